#pragma once
// The one shared random source (seedable; tests can script exact draws).
#include <cstdint>
#include <deque>
#include <random>

namespace zintu::engine {

class Random {
  public:
    explicit Random(std::uint32_t seed = 5489u) : gen_(seed) {}
    void seed(std::uint32_t s) { gen_.seed(s); }
    // Integer in [min, maxExclusive); min when maxExclusive <= min.
    int range(int min, int maxExclusive);
    // Real in [min, maxInclusive].
    float range(float min, float maxInclusive);
    // Real in [0, 1].
    float value();

    // Scripted draws: the next integer range() returns the front of the int queue (as is, even
    // outside the range); the next real range()/value() the front of the real queue.
    void forceInt(int v) { forcedInts_.push_back(v); }
    void forceFloat(float v) { forcedFloats_.push_back(v); }
    void clearForced();
    std::size_t forcedLeft() const { return forcedInts_.size() + forcedFloats_.size(); }

    std::mt19937& generator() { return gen_; }

  private:
    std::mt19937 gen_;
    std::deque<int> forcedInts_;
    std::deque<float> forcedFloats_;
};

}  // namespace zintu::engine
