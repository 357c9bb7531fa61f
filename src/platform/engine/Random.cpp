/*
 * Serves draws from the queue of scripted values first and from the generator only when the
 * matching queue is empty, so a scripted draw leaves the generator's state untouched.
 */
#include "platform/engine/Random.h"

namespace zintu::engine {

int Random::range(int min, int maxExclusive) {
    if (!forcedInts_.empty()) {
        int v = forcedInts_.front();
        forcedInts_.pop_front();
        return v;
    }
    if (maxExclusive <= min) return min;
    // Both bounds of the distribution are inclusive, hence the - 1: range(0, 6) yields 0 to 5.
    std::uniform_int_distribution<long long> d(min, static_cast<long long>(maxExclusive) - 1);
    return static_cast<int>(d(gen_));
}

float Random::range(float min, float maxInclusive) {
    if (!forcedFloats_.empty()) {
        float v = forcedFloats_.front();
        forcedFloats_.pop_front();
        return v;
    }
    if (maxInclusive <= min) return min;
    // A 24-bit draw over [0, 2^24] so both ends can come out.
    std::uniform_int_distribution<std::uint32_t> d(0, 1u << 24);
    double t = static_cast<double>(d(gen_)) / static_cast<double>(1u << 24);
    // Subtracting in double keeps the span finite even between the largest floats.
    return static_cast<float>(min + (static_cast<double>(maxInclusive) - min) * t);
}

float Random::value() {
    return range(0.0f, 1.0f);
}

void Random::clearForced() {
    forcedInts_.clear();
    forcedFloats_.clear();
}

}  // namespace zintu::engine
