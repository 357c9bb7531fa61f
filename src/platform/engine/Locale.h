#pragma once
// Number and date texts by culture ("tr", "en", "de", "fr"), never from the process locale.
// Unknown cultures format like "en". Stored and exchanged dates use ISO 8601 (invariant).
#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace zintu::engine {

struct CultureInfo {
    std::string name;     // "tr"
    std::string group;    // grouping mark (UTF-8)
    std::string decimal;  // decimal mark
};
CultureInfo culture(std::string_view name);

// Standard numeric formats: "n0".."nN"/"N.." grouped with N decimals (default 2), "f"/"F" fixed
// without grouping (default 2), "d"/"D" integer digits (with minimum width), "0", "0.0", "0.00"
// and "#,##0" custom patterns. Midpoints round away from zero. Unknown formats fall back to
// the shortest round-trip text with the culture's decimal mark.
std::string formatNumber(double value, std::string_view format, std::string_view cultureName);
std::string formatNumber(std::int64_t value, std::string_view format, std::string_view cultureName);
inline std::string formatNumber(int value, std::string_view format, std::string_view cultureName) {
    return formatNumber(static_cast<std::int64_t>(value), format, cultureName);
}
// Invariant number text for SQL filters and labels ("1234.5", no grouping).
std::string invariantNumber(double value);

// Date-time text. Custom patterns: yyyy yy MMMM MMM MM M dddd ddd dd d HH H hh h mm m ss s fff
// tt, 'quoted' literals, other characters literal ('/' and ':' are literal too). Single-letter
// standard formats by culture: "d" short date, "D" long date, "t" short time, "T" long time,
// "g" short date + short time, "G" short date + long time. Month and day names by culture.
// The time point's civil fields are used as they are (pass a local time for a local text).
std::string formatDateTime(std::chrono::system_clock::time_point tp, std::string_view pattern,
                           std::string_view cultureName);
// Parses text with exactly that custom pattern (numeric fields only); nullopt when it does not
// fit or the date is impossible.
std::optional<std::chrono::system_clock::time_point> parseDateTimeExact(std::string_view text,
                                                                        std::string_view pattern);

// "2026-12-27T13:25:46Z" (with ".mmm" when the time has milliseconds and withMillis).
std::string toIso8601(std::chrono::system_clock::time_point utc, bool withMillis = false);
// Accepts YYYY-MM-DD[THH:MM[:SS[.fff]]][Z|±HH:MM]; without a zone the time is UTC.
std::optional<std::chrono::system_clock::time_point> parseIso8601(std::string_view text);

}  // namespace zintu::engine
