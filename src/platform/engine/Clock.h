#pragma once
// The frame clock (driven by Engine::tick) and the wall clock (date and time of day).
#include <chrono>
#include <cstdint>

namespace zintu::engine {

// Game time. One clock drives frames, tweens and timers. The app ticks it with real elapsed
// time; tests tick it with fixed steps (virtual time). Nothing here reads the system clock.
class Clock {
  public:
    double time() const { return time_; }                  // scaled seconds since start
    double deltaTime() const { return deltaTime_; }        // scaled seconds of this frame
    double unscaledTime() const { return unscaledTime_; }  // real seconds since start
    double unscaledDeltaTime() const { return unscaledDt_; }
    // Seconds since start, never scaled or clamped: a monotonic clock for rate limits.
    double realtimeSinceStartup() const { return realtime_; }
    std::uint64_t frameCount() const { return frameCount_; }
    double timeScale() const { return timeScale_; }
    void setTimeScale(double s) { timeScale_ = s < 0 ? 0 : s; }
    // A frame's delta is clamped to this (a long stall does not jump the game).
    double maximumDeltaTime() const { return maxDelta_; }
    void setMaximumDeltaTime(double s) { maxDelta_ = s; }
    double fixedDeltaTime() const { return fixedDelta_; }
    void setFixedDeltaTime(double s) { fixedDelta_ = s; }

    // Starts a frame of dt real seconds (called by Engine::tick).
    void advance(double dt);

  private:
    double time_ = 0, deltaTime_ = 0, unscaledTime_ = 0, unscaledDt_ = 0, realtime_ = 0;
    double timeScale_ = 1, maxDelta_ = 1.0 / 3.0, fixedDelta_ = 0.02;
    std::uint64_t frameCount_ = 0;
};

// Date and time. Real by default; tests fix it (and it then moves only with advance() and with
// the frames: each tick adds its unscaled delta).
class WallClock {
  public:
    using TimePoint = std::chrono::system_clock::time_point;
    TimePoint nowUtc() const;
    // Offset of local time from UTC.
    std::chrono::minutes localOffset() const;
    // UTC shifted by the local offset: its civil fields read as local date and time.
    TimePoint nowLocal() const { return nowUtc() + localOffset(); }
    bool isFixed() const { return fixed_; }

    // Fix the clock at a UTC instant with a local offset (tests).
    void setFixed(TimePoint utc, std::chrono::minutes offset = std::chrono::minutes(0));
    void setLocalOffset(std::chrono::minutes offset) { offset_ = offset; }
    void advance(std::chrono::duration<double> d);
    void useReal();

    // Called by the engine each frame with the unscaled delta.
    void onFrame(double unscaledDt);

  private:
    bool fixed_ = false;
    TimePoint fixedNow_{};
    double frameCarry_ = 0;
    std::chrono::minutes offset_{0};
};

// Civil date-time fields of a time point (no time zone applied; use nowLocal() for local).
struct CivilTime {
    int year = 1970, month = 1, day = 1, hour = 0, minute = 0, second = 0, millisecond = 0;
    int dayOfWeek = 4;  // 0 Sunday .. 6 Saturday
    int dayOfYear = 1;  // 1..366
};
CivilTime toCivil(std::chrono::system_clock::time_point tp);
std::chrono::system_clock::time_point fromCivil(const CivilTime& c);  // dayOfWeek/Year ignored

}  // namespace zintu::engine
