/*
 * Integer and real draws are served front first from two separate queues. When the integer queue
 * is empty `fallback` decides, and when the real queue is empty the low bound is returned. Each
 * request is logged with its range, scripted or not.
 */
#pragma once
// A random source that replays scripted draws, then falls back to a rule.
#include <deque>
#include <functional>
#include <utility>
#include <vector>

#include "offline/Rules.h"

namespace zintu::offline::testing {

class ScriptedRandom : public RandomSource {
  public:
    ScriptedRandom() = default;
    explicit ScriptedRandom(std::vector<int> ints) : ints_(ints.begin(), ints.end()) {}

    void pushInts(std::vector<int> v) { ints_.insert(ints_.end(), v.begin(), v.end()); }
    void pushReals(std::vector<double> v) { reals_.insert(reals_.end(), v.begin(), v.end()); }
    // What an unscripted integer draw returns (default: the low end).
    std::function<int(int lo, int hi, long call)> fallback = [](int lo, int, long) { return lo; };

    int intIn(int lo, int hi) override {
        calls.emplace_back(lo, hi);
        // k counts scripted draws too: after two scripted values the first fallback call gets 2.
        const long k = intCalls++;
        if (!ints_.empty()) {
            // Returned as it stands, without a check against lo and hi: a scripted 7 answers a 0
            // to 3 draw with 7.
            const int v = ints_.front();
            ints_.pop_front();
            return v;
        }
        return fallback(lo, hi, k);
    }
    double realIn(double a, double b) override {
        realRanges.emplace_back(a, b);
        if (!reals_.empty()) {
            const double v = reals_.front();
            reals_.pop_front();
            return v;
        }
        return a;
    }
    size_t scriptedLeft() const { return ints_.size(); }

    long intCalls = 0;
    std::vector<std::pair<int, int>> calls;
    std::vector<std::pair<double, double>> realRanges;

  private:
    std::deque<int> ints_;
    std::deque<double> reals_;
};

}  // namespace zintu::offline::testing
