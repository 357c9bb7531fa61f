/*
 * Checks number and date formatting by an explicit culture code, and the parsing of dates back
 * into time points. These are plain tests without an engine context. The helper at() turns
 * calendar fields into the time points that serve as inputs and expected results. One test changes
 * the process-wide C locale and must restore it.
 */
#include <gtest/gtest.h>

#include <clocale>
#include <locale>

#include "platform/engine/Clock.h"
#include "platform/engine/Locale.h"

using namespace zintu::engine;

namespace {
// The French group separator, spelled as bytes because it looks like an ordinary space in source
// text.
const std::string kNarrowNbsp = "\xE2\x80\xAF";

// The fields are taken as UTC: 13:25 given here is printed as 13:25 with a Z by toIso8601.
std::chrono::system_clock::time_point at(int y, int mo, int d, int h, int mi, int s, int ms = 0) {
    CivilTime c;
    c.year = y;
    c.month = mo;
    c.day = d;
    c.hour = h;
    c.minute = mi;
    c.second = s;
    c.millisecond = ms;
    return fromCivil(c);
}
}  // namespace

TEST(LocaleTest, NumberFormatsByCulture) {
    struct Case {
        double v;
        const char* fmt;
        const char* culture;
        std::string want;
    };
    // "n" groups thousands and "f" does not, in either letter case; the digit sets the decimals,
    // and a bare "n" gives two. Rounding can carry into a new digit (999.996 to 1000,00), and a
    // negative that rounds to zero loses its sign (-0.004 to 0.00).
    const Case cases[] = {
        {1234567, "n0", "tr", "1.234.567"},
        {1234567, "n0", "de", "1.234.567"},
        {1234567, "n0", "en", "1,234,567"},
        {1234567, "n0", "fr", "1" + kNarrowNbsp + "234" + kNarrowNbsp + "567"},
        {1234.5, "N1", "tr", "1.234,5"},
        {1234.5, "N1", "en", "1,234.5"},
        {1234.567, "F1", "tr", "1234,6"},
        {1234.567, "f2", "en", "1234.57"},
        {0.5, "n0", "en", "1"},  // midpoint away from zero
        {2.5, "n0", "en", "3"},
        {-2.5, "n0", "en", "-3"},
        {-0.004, "f2", "en", "0.00"},
        {999.996, "f2", "de", "1000,00"},
        {999999.5, "n0", "tr", "1.000.000"},
        {12, "n", "en", "12.00"},
        {-1234567.891, "n2", "de", "-1.234.567,89"},
        {5, "d3", "en", "005"},
        {0, "n0", "tr", "0"},
        {1234567, "#,##0", "tr", "1.234.567"},
        {3.14159, "0.00", "fr", "3,14"},
    };
    for (auto& c : cases)
        EXPECT_EQ(formatNumber(c.v, c.fmt, c.culture), c.want)
            << c.v << " " << c.fmt << " " << c.culture;
}

TEST(LocaleTest, IntegerFormatsIncludingExtremes) {
    // A double cannot hold this value; going through one would give a last digit of 8.
    EXPECT_EQ(formatNumber(std::int64_t{9223372036854775807}, "n0", "en"),
              "9,223,372,036,854,775,807");
    // Written as a subtraction because the positive literal does not fit in 64 signed bits. The
    // value has no positive counterpart either, so plain negation would overflow.
    EXPECT_EQ(formatNumber(std::int64_t{-9223372036854775807 - 1}, "n0", "tr"),
              "-9.223.372.036.854.775.808");
    EXPECT_EQ(formatNumber(1500, "N1", "de"), "1.500,0");
    EXPECT_EQ(formatNumber(-42, "f0", "en"), "-42");
}

TEST(LocaleTest, IndependentOfTheProcessLocale) {
    const char* before = std::setlocale(LC_ALL, nullptr);
    // Copied at once, since a later setlocale call may overwrite the string that before points to.
    std::string saved = before ? before : "C";
    // Takes the first locale that is installed. The German and French ones use a decimal comma,
    // which would show up in the English result if the formatter read the process locale.
    bool switched = std::setlocale(LC_ALL, "de_DE.UTF-8") ||
                    std::setlocale(LC_ALL, "fr_FR.UTF-8") || std::setlocale(LC_ALL, "C.UTF-8");
    EXPECT_EQ(formatNumber(1234.5, "n1", "en"), "1,234.5");
    EXPECT_EQ(formatNumber(1234.5, "f1", "tr"), "1234,5");
    EXPECT_EQ(invariantNumber(0.25), "0.25");
    std::setlocale(LC_ALL, saved.c_str());
    (void)switched;
}

TEST(LocaleTest, DateTimeTextsByCulture) {
    auto t = at(2026, 3, 7, 15, 4, 9);
    EXPECT_EQ(formatDateTime(t, "dd/MM/yyyy HH:mm:ss", "tr"), "07/03/2026 15:04:09");
    EXPECT_EQ(formatDateTime(t, "g", "tr"), "07.03.2026 15:04");
    EXPECT_EQ(formatDateTime(t, "g", "en"), "3/7/2026 3:04 PM");
    EXPECT_EQ(formatDateTime(t, "d", "fr"), "07/03/2026");
    EXPECT_EQ(formatDateTime(t, "D", "de"), "Samstag, 7. M\xC3\xA4rz 2026");
    EXPECT_EQ(formatDateTime(t, "dddd d MMMM", "tr"), "Cumartesi 7 Mart");
    // Quoted parts are copied literally, so the last h is a letter and not an hour field.
    EXPECT_EQ(formatDateTime(t, "'at' HH'h'", "en"), "at 15h");
}

TEST(LocaleTest, ExactPatternParsing) {
    auto t = parseDateTimeExact("07/03/2026 15:04:09", "dd/MM/yyyy HH:mm:ss");
    ASSERT_TRUE(t.has_value());
    EXPECT_EQ(*t, at(2026, 3, 7, 15, 4, 9));
    // Covers missing zero padding, missing seconds, impossible dates and hours, wrong separators,
    // a trailing space and empty text.
    const char* bad[] = {
        "7/3/2026 15:04:09",   "07/03/2026 15:04",    "31/02/2026 10:00:00",  "07/13/2026 10:00:00",
        "07/03/2026 24:00:00", "07-03-2026 15:04:09", "07/03/2026 15:04:09 ", ""};
    for (const char* b : bad)
        EXPECT_FALSE(parseDateTimeExact(b, "dd/MM/yyyy HH:mm:ss").has_value()) << b;
    EXPECT_TRUE(parseDateTimeExact("29/02/2024 00:00:00", "dd/MM/yyyy HH:mm:ss").has_value());
}

TEST(LocaleTest, Iso8601RoundTripAndZones) {
    auto t = at(2026, 12, 27, 13, 25, 46, 120);
    EXPECT_EQ(toIso8601(t), "2026-12-27T13:25:46Z");
    EXPECT_EQ(toIso8601(t, true), "2026-12-27T13:25:46.120Z");
    EXPECT_EQ(parseIso8601("2026-12-27T13:25:46.120Z").value(), t);
    // 16:25 at three hours ahead is 13:25 UTC, the same instant as t.
    EXPECT_EQ(parseIso8601("2026-12-27T16:25:46.120+03:00").value(), t);
    EXPECT_EQ(parseIso8601("2026-12-27").value(), at(2026, 12, 27, 0, 0, 0));
    for (const char* bad :
         {"2026-13-01T00:00:00Z", "yesterday", "2026-12-27T25:00:00Z", "2026-12-27T10:00:00+x"})
        EXPECT_FALSE(parseIso8601(bad).has_value()) << bad;
}

TEST(LocaleTest, CivilTimeFields) {
    CivilTime c = toCivil(at(2024, 2, 29, 23, 59, 58, 7));
    EXPECT_EQ(c.year, 2024);
    EXPECT_EQ(c.month, 2);
    EXPECT_EQ(c.day, 29);
    EXPECT_EQ(c.dayOfWeek, 4);  // a Thursday
    // 31 days of January plus 29 of February, counting from 1.
    EXPECT_EQ(c.dayOfYear, 60);
    EXPECT_EQ(c.millisecond, 7);
    // One hour before the Unix epoch: dividing by days must round down, as rounding toward zero
    // would land in 1970.
    EXPECT_EQ(toCivil(at(1969, 12, 31, 23, 0, 0)).year, 1969);
}
