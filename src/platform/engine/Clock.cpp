/*
 * Advances frame time and wall time, and converts between time points and calendar fields. A
 * frame's delta is clamped first and scaled second, while the real-time total takes it raw. The
 * wall clock either reads the system or holds a fixed instant that explicit advances and frame
 * deltas push forward; in real mode both do nothing.
 */
#include "platform/engine/Clock.h"

#include <ctime>

namespace zintu::engine {

// With a 1 s stall, a 1/3 s limit and scale 0.5, realtime_ gains 1, unscaledTime_ 0.333 and time_
// 0.167. A negative dt counts as 0 but still counts a frame.
void Clock::advance(double dt) {
    if (dt < 0) dt = 0;
    realtime_ += dt;
    double clamped = dt > maxDelta_ ? maxDelta_ : dt;
    unscaledDt_ = clamped;
    unscaledTime_ += clamped;
    deltaTime_ = clamped * timeScale_;
    time_ += deltaTime_;
    ++frameCount_;
}

WallClock::TimePoint WallClock::nowUtc() const {
    if (fixed_) return fixedNow_;
    return std::chrono::system_clock::now();
}

std::chrono::minutes WallClock::localOffset() const {
    if (fixed_) return offset_;
    std::time_t t = std::time(nullptr);
    std::tm local{};
    localtime_r(&t, &local);
    // tm_gmtoff is in seconds east of UTC, so 19800 gives 330 minutes.
    return std::chrono::minutes(local.tm_gmtoff / 60);
}

void WallClock::setFixed(TimePoint utc, std::chrono::minutes offset) {
    fixed_ = true;
    fixedNow_ = utc;
    offset_ = offset;
    // Drops the fraction left from earlier frames, which would otherwise shift the new instant.
    frameCarry_ = 0;
}

void WallClock::advance(std::chrono::duration<double> d) {
    if (!fixed_) return;
    fixedNow_ += std::chrono::duration_cast<std::chrono::system_clock::duration>(d);
}

void WallClock::useReal() {
    fixed_ = false;
}

void WallClock::onFrame(double unscaledDt) {
    if (!fixed_) return;
    // Whole microseconds only, carrying the rest, so many small frames add up exactly.
    frameCarry_ += unscaledDt * 1e6;
    // The cast truncates: a 1/60 s frame is 16666.67, so 16666 is added and 0.67 carried; the next
    // frame then adds 16667.
    auto whole = static_cast<long long>(frameCarry_);
    frameCarry_ -= static_cast<double>(whole);
    fixedNow_ += std::chrono::microseconds(whole);
}

namespace {
// Days from 1970-01-01 for a civil date (proleptic Gregorian).
long long daysFromCivil(int y, int m, int d) {
    // Counts years from March, which puts the leap day at the year's end. For 1970-01-01 y becomes
    // 1969, doy 306 and doe 135080; with era 4 that is 584388 + 135080 - 719468 = 0.
    y -= m <= 2;
    const long long era = (y >= 0 ? y : y - 399) / 400;
    const unsigned yoe = static_cast<unsigned>(y - era * 400);
    const unsigned doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
    const unsigned doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    return era * 146097 + static_cast<long long>(doe) - 719468;
}
}  // namespace

CivilTime toCivil(std::chrono::system_clock::time_point tp) {
    using namespace std::chrono;
    auto ms = duration_cast<milliseconds>(tp.time_since_epoch()).count();
    // Rounds down, not toward zero, so rem stays in 0..86399999 before 1970 too: ms = -1 gives day
    // -1 and 23:59:59.999.
    long long days = ms >= 0 ? ms / 86400000 : -((-ms + 86399999) / 86400000);
    long long rem = ms - days * 86400000;
    year_month_day ymd{sys_days{std::chrono::days{days}}};
    CivilTime c;
    c.year = int(ymd.year());
    c.month = int(unsigned(ymd.month()));
    c.day = int(unsigned(ymd.day()));
    c.hour = int(rem / 3600000);
    c.minute = int(rem / 60000 % 60);
    c.second = int(rem / 1000 % 60);
    c.millisecond = int(rem % 1000);
    c.dayOfWeek = int(weekday{sys_days{std::chrono::days{days}}}.c_encoding());
    c.dayOfYear = int(days - daysFromCivil(c.year, 1, 1)) + 1;
    return c;
}

std::chrono::system_clock::time_point fromCivil(const CivilTime& c) {
    using namespace std::chrono;
    long long days = daysFromCivil(c.year, c.month, c.day);
    // Time fields are not range-checked; hour 24 simply carries into the next day.
    long long ms = days * 86400000LL + c.hour * 3600000LL + c.minute * 60000LL + c.second * 1000LL +
                   c.millisecond;
    return system_clock::time_point(duration_cast<system_clock::duration>(milliseconds(ms)));
}

}  // namespace zintu::engine
