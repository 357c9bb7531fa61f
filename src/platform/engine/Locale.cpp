/*
 * Formats numbers and dates for four languages and parses dates, using its own tables and to_chars
 * rather than the process locale. A culture name is reduced to a two-letter code that selects
 * separators and name tables, with English as the fallback. Numbers pass from parseFormat to digit
 * strings, rounded as text where the input is a double, and assemble adds sign, grouping and
 * decimal mark. Dates are split into civil fields and written or read by walking a pattern in runs
 * of equal letters. The ISO 8601 parser is built on the exact parser and adds fraction and offset
 * itself.
 */
#include "platform/engine/Locale.h"

#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstdlib>

#include "platform/engine/Clock.h"

namespace zintu::engine {

// Only the first two letters count, whatever their case, so "tr-TR" and "TR" both give Turkish. An
// empty or unlisted name gives English.
CultureInfo culture(std::string_view name) {
    std::string n(name.substr(0, 2));
    // The cast to unsigned char is required: tolower is undefined for negative values, which bytes
    // above 127 may be when char is signed.
    for (auto& c : n) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    if (n == "tr") return {"tr", ".", ","};
    if (n == "de") return {"de", ".", ","};
    // This group mark takes several bytes in UTF-8, so separators are strings and not single
    // characters.
    if (n == "fr") return {"fr", "\xE2\x80\xAF", ","};
    return {"en", ",", "."};
}

namespace {

// decimals is the exact number of fraction digits for Grouped and Fixed, and minDigits is the
// width to which the integer part is filled with zeros.
struct NumFormat {
    enum Kind { Grouped, Fixed, Digits, General } kind = General;
    int decimals = 2;
    int minDigits = 0;
};

// "N0" gives grouping without decimals, "F" two decimals, "D3" at least three digits, and
// "#,##0.00" grouping, two decimals and at least one integer digit. Text that fits neither form
// falls back to General.
NumFormat parseFormat(std::string_view f) {
    NumFormat nf;
    if (f.empty()) return nf;
    char k = static_cast<char>(std::tolower(static_cast<unsigned char>(f[0])));
    bool allDigits = f.size() > 1;
    for (std::size_t i = 1; i < f.size(); ++i)
        if (f[i] < '0' || f[i] > '9') allDigits = false;
    if ((k == 'n' || k == 'f' || k == 'd') && (f.size() == 1 || allDigits)) {
        // -1 marks a letter without a count, so "N" can default to 2 while "N0" keeps its zero.
        int digits = f.size() > 1 ? std::atoi(std::string(f.substr(1)).c_str()) : -1;
        if (digits > 15) digits = 15;
        if (k == 'n') nf = {NumFormat::Grouped, digits < 0 ? 2 : digits, 0};
        if (k == 'f') nf = {NumFormat::Fixed, digits < 0 ? 2 : digits, 0};
        if (k == 'd') nf = {NumFormat::Digits, 0, digits < 0 ? 0 : digits};
        return nf;
    }
    // Custom patterns made of 0 # , .
    bool custom = true;
    for (char c : f)
        if (c != '0' && c != '#' && c != ',' && c != '.') custom = false;
    if (custom) {
        // Without a dot, find returns npos and substr takes the whole pattern as the integer part.
        auto dot = f.find('.');
        auto intPart = f.substr(0, dot);
        bool grouped = intPart.find(',') != std::string_view::npos;
        int decimals = 0;
        if (dot != std::string_view::npos)
            for (char c : f.substr(dot + 1))
                if (c == '0' || c == '#') ++decimals;
        int minInt = 0;
        for (char c : intPart)
            if (c == '0') ++minInt;
        nf = {grouped ? NumFormat::Grouped : NumFormat::Fixed, decimals, minInt};
        return nf;
    }
    return nf;
}

// A mark follows a digit when the number of digits still to come is a multiple of three: in
// "1234567" that is after the 1 (six left) and after the 4 (three left), giving 1,234,567.
std::string group(const std::string& digits, const std::string& mark) {
    std::string out;
    int n = static_cast<int>(digits.size());
    for (int i = 0; i < n; ++i) {
        out += digits[static_cast<std::size_t>(i)];
        int left = n - 1 - i;
        if (left > 0 && left % 3 == 0) out += mark;
    }
    return out;
}

// |v| rounded half away from zero to `decimals`, as integer and fraction digit strings.
void roundDecimal(double v, int decimals, std::string& intDigits, std::string& fracDigits) {
    // The largest double has 309 integer digits; with the point and 40 decimals it still fits.
    char buf[512];
    // The exact binary value in decimal (so ties are only real ties), never locale-dependent.
    auto res = std::to_chars(buf, buf + sizeof buf, std::fabs(v), std::chars_format::fixed, 40);
    std::string s(buf, res.ptr);
    auto dot = s.find('.');
    std::string ip = s.substr(0, dot), fp = s.substr(dot + 1);
    // One digit beyond the wanted precision is kept, filled with zeros if need be, because that
    // digit alone decides the rounding.
    fp.resize(static_cast<std::size_t>(std::max(decimals + 1, 1)), '0');
    // 0.125 is stored exactly, so two decimals give 0.13. 2.675 is stored slightly below its
    // written value, so its third decimal is a 4 and the result is 2.67.
    bool up = fp[static_cast<std::size_t>(decimals)] >= '5';
    std::string digits = ip + fp.substr(0, static_cast<std::size_t>(decimals));
    // Adds one to the last digit and carries through nines. For 99.5 with no decimals, "99"
    // becomes "00", the carry runs off the front and a leading 1 makes "100".
    if (up) {
        int i = static_cast<int>(digits.size()) - 1;
        while (i >= 0) {
            if (digits[static_cast<std::size_t>(i)] == '9') {
                digits[static_cast<std::size_t>(i)] = '0';
                --i;
            } else {
                ++digits[static_cast<std::size_t>(i)];
                break;
            }
        }
        if (i < 0) digits.insert(digits.begin(), '1');
    }
    intDigits = digits.substr(0, digits.size() - static_cast<std::size_t>(decimals));
    fracDigits = digits.substr(digits.size() - static_cast<std::size_t>(decimals));
    std::size_t nz = intDigits.find_first_not_of('0');
    intDigits = nz == std::string::npos ? "0" : intDigits.substr(nz);
}

std::string assemble(bool negative, std::string intDigits, const std::string& frac,
                     const NumFormat& nf, const CultureInfo& c) {
    if (static_cast<int>(intDigits.size()) < nf.minDigits)
        intDigits.insert(0, static_cast<std::size_t>(nf.minDigits) - intDigits.size(), '0');
    // The sign depends on the rounded digits: -0.004 with two decimals prints as 0.00, not -0.00.
    bool zero = intDigits.find_first_not_of('0') == std::string::npos &&
                frac.find_first_not_of('0') == std::string::npos;
    std::string out = negative && !zero ? "-" : "";
    out += nf.kind == NumFormat::Grouped ? group(intDigits, c.group) : intDigits;
    if (!frac.empty()) out += c.decimal + frac;
    return out;
}

}  // namespace

std::string formatNumber(double value, std::string_view format, std::string_view cultureName) {
    CultureInfo c = culture(cultureName);
    // NaN and the infinities are answered first, since the digit code below needs a finite value.
    if (std::isnan(value)) return "NaN";
    if (std::isinf(value)) return value < 0 ? "-\xE2\x88\x9E" : "\xE2\x88\x9E";
    NumFormat nf = parseFormat(format);
    // Rounds to the nearest integer, halves away from zero, and lets the integer overload do the
    // padding: 6.5 with "D3" becomes "007".
    if (nf.kind == NumFormat::Digits)
        return formatNumber(static_cast<std::int64_t>(std::llround(value)), format, cultureName);
    // Only the decimal mark is localized here; no group marks are added.
    if (nf.kind == NumFormat::General) {
        std::string s = invariantNumber(value);
        if (auto p = s.find('.'); p != std::string::npos) s.replace(p, 1, c.decimal);
        return s;
    }
    std::string ip, fp;
    roundDecimal(value, nf.decimals, ip, fp);
    return assemble(value < 0, ip, fp, nf, c);
}

// Works on the integer's own digits and never goes through double, so large values keep full
// precision. Decimals are plain zeros: 1234567 with "N2" in English is 1,234,567.00.
std::string formatNumber(std::int64_t value, std::string_view format,
                         std::string_view cultureName) {
    CultureInfo c = culture(cultureName);
    NumFormat nf = parseFormat(format);
    bool neg = value < 0;
    // Via unsigned so the smallest int64 has a magnitude too.
    std::uint64_t mag =
        neg ? 0 - static_cast<std::uint64_t>(value) : static_cast<std::uint64_t>(value);
    std::string digits = std::to_string(mag);
    if (nf.kind == NumFormat::General) return (neg ? "-" : "") + digits;
    std::string frac(static_cast<std::size_t>(nf.kind == NumFormat::Digits ? 0 : nf.decimals), '0');
    return assemble(neg, digits, frac, nf, c);
}

// Fifteen significant digits hide binary noise, so 0.1 + 0.2 prints as 0.3. The general style
// switches to an exponent for very large or very small values, such as 1e+20.
std::string invariantNumber(double value) {
    char buf[64];
    auto res = std::to_chars(buf, buf + sizeof buf, value, std::chars_format::general, 15);
    return std::string(buf, res.ptr);
}

// ---- dates ----

namespace {
// Month tables start at January, so callers index with month - 1; day tables start at Sunday,
// matching a dayOfWeek of 0. The last four strings are the patterns that formatDateTime puts in
// place of a one-letter format.
struct Names {
    const char* months[12];
    const char* monthsShort[12];
    const char* days[7];
    const char* daysShort[7];
    const char* d;
    const char* D;
    const char* t;
    const char* T;
};

// Expects the code already reduced by culture(). The tables are function statics, so the returned
// reference stays valid after the call.
const Names& namesFor(const std::string& c) {
    static const Names tr{
        {"Ocak",
         "\xC5\x9E"
         "ubat",
         "Mart", "Nisan", "May\xC4\xB1s", "Haziran", "Temmuz", "A\xC4\x9Fustos", "Eyl\xC3\xBCl",
         "Ekim", "Kas\xC4\xB1m", "Aral\xC4\xB1k"},
        {"Oca",
         "\xC5\x9E"
         "ub",
         "Mar", "Nis", "May", "Haz", "Tem", "A\xC4\x9Fu", "Eyl", "Eki", "Kas", "Ara"},
        {"Pazar", "Pazartesi", "Sal\xC4\xB1",
         "\xC3\x87"
         "ar\xC5\x9F"
         "amba",
         "Per\xC5\x9F"
         "embe",
         "Cuma", "Cumartesi"},
        {"Paz", "Pzt", "Sal",
         "\xC3\x87"
         "ar",
         "Per", "Cum", "Cmt"},
        "dd.MM.yyyy",
        "d MMMM yyyy dddd",
        "HH:mm",
        "HH:mm:ss"};
    static const Names en{
        {"January", "February", "March", "April", "May", "June", "July", "August", "September",
         "October", "November", "December"},
        {"Jan", "Feb", "Mar", "Apr", "May", "Jun", "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"},
        {"Sunday", "Monday", "Tuesday", "Wednesday", "Thursday", "Friday", "Saturday"},
        {"Sun", "Mon", "Tue", "Wed", "Thu", "Fri", "Sat"},
        "M/d/yyyy",
        "dddd, MMMM d, yyyy",
        "h:mm tt",
        "h:mm:ss tt"};
    static const Names de{
        {"Januar", "Februar", "M\xC3\xA4rz", "April", "Mai", "Juni", "Juli", "August", "September",
         "Oktober", "November", "Dezember"},
        {"Jan", "Feb", "M\xC3\xA4r", "Apr", "Mai", "Jun", "Jul", "Aug", "Sep", "Okt", "Nov", "Dez"},
        {"Sonntag", "Montag", "Dienstag", "Mittwoch", "Donnerstag", "Freitag", "Samstag"},
        {"So", "Mo", "Di", "Mi", "Do", "Fr", "Sa"},
        "dd.MM.yyyy",
        "dddd, d. MMMM yyyy",
        "HH:mm",
        "HH:mm:ss"};
    // Some literals are split after a hex escape because the escape would otherwise swallow
    // following letters that are hex digits, such as the c in "cembre".
    static const Names fr{{"janvier", "f\xC3\xA9vrier", "mars", "avril", "mai", "juin", "juillet",
                           "ao\xC3\xBBt", "septembre", "octobre", "novembre",
                           "d\xC3\xA9"
                           "cembre"},
                          {"janv.", "f\xC3\xA9vr.", "mars", "avr.", "mai", "juin", "juil.",
                           "ao\xC3\xBBt", "sept.", "oct.", "nov.",
                           "d\xC3\xA9"
                           "c."},
                          {"dimanche", "lundi", "mardi", "mercredi", "jeudi", "vendredi", "samedi"},
                          {"dim.", "lun.", "mar.", "mer.", "jeu.", "ven.", "sam."},
                          "dd/MM/yyyy",
                          "dddd d MMMM yyyy",
                          "HH:mm",
                          "HH:mm:ss"};
    if (c == "tr") return tr;
    if (c == "de") return de;
    if (c == "fr") return fr;
    return en;
}

// Fills but never cuts: 7 at width 2 gives "07", while 2024 at width 3 stays "2024".
std::string pad(int v, int width) {
    std::string s = std::to_string(v);
    if (static_cast<int>(s.size()) < width)
        s.insert(0, static_cast<std::size_t>(width) - s.size(), '0');
    return s;
}

// Needs i inside the string. The result is then at least 1, so the pattern loops that add it to
// their index keep moving.
std::size_t runOf(std::string_view p, std::size_t i) {
    std::size_t j = i;
    while (j < p.size() && p[j] == p[i]) ++j;
    return j - i;
}
}  // namespace

// A one-letter standard format is first replaced by the culture's full pattern; then the pattern
// is consumed one run of equal characters at a time, the run length choosing the form of the
// field.
std::string formatDateTime(std::chrono::system_clock::time_point tp, std::string_view pattern,
                           std::string_view cultureName) {
    CultureInfo ci = culture(cultureName);
    const Names& nm = namesFor(ci.name);
    std::string pat(pattern);
    if (pattern.size() == 1) {
        switch (pattern[0]) {
            case 'd':
                pat = nm.d;
                break;
            case 'D':
                pat = nm.D;
                break;
            case 't':
                pat = nm.t;
                break;
            case 'T':
                pat = nm.T;
                break;
            case 'g':
                pat = std::string(nm.d) + " " + nm.t;
                break;
            case 'G':
                pat = std::string(nm.d) + " " + nm.T;
                break;
            // Other single characters are kept and read as an ordinary field, so "M" prints the
            // month number.
            default:
                break;
        }
    }
    CivilTime c = toCivil(tp);
    std::string out;
    for (std::size_t i = 0; i < pat.size();) {
        char ch = pat[i];
        std::size_t n = runOf(pat, i);
        // Quoted text is copied without being read as fields. If the closing quote is absent, the
        // rest of the pattern is literal and the loop ends.
        if (ch == '\'' || ch == '"') {
            std::size_t end = pat.find(ch, i + 1);
            if (end == std::string::npos) end = pat.size();
            out += pat.substr(i + 1, end - i - 1);
            i = end + 1;
            continue;
        }
        // The escaped character is copied as it is. A backslash at the very end has nothing to
        // escape and is printed by the default case.
        if (ch == '\\' && i + 1 < pat.size()) {
            out += pat[i + 1];
            i += 2;
            continue;
        }
        switch (ch) {
            case 'y':
                // For 2024, "yy" gives 24 and "yyyy" gives 2024.
                out += n <= 2 ? pad(c.year % 100, 2) : pad(c.year, static_cast<int>(n));
                break;
            case 'M':
                // In March, "M" gives 3, "MM" 03, "MMM" the short name and "MMMM" the full name.
                // The day field below follows the same scheme.
                if (n >= 4)
                    out += nm.months[c.month - 1];
                else if (n == 3)
                    out += nm.monthsShort[c.month - 1];
                else
                    out += pad(c.month, static_cast<int>(n));
                break;
            case 'd':
                if (n >= 4)
                    out += nm.days[c.dayOfWeek];
                else if (n == 3)
                    out += nm.daysShort[c.dayOfWeek];
                else
                    out += pad(c.day, static_cast<int>(n));
                break;
            case 'H':
                out += pad(c.hour, static_cast<int>(std::min<std::size_t>(n, 2)));
                break;
            case 'h': {
                // Midnight and noon both leave 0 and are shown as 12; 13 becomes 1.
                int h = c.hour % 12;
                out += pad(h == 0 ? 12 : h, static_cast<int>(std::min<std::size_t>(n, 2)));
                break;
            }
            case 'm':
                out += pad(c.minute, static_cast<int>(std::min<std::size_t>(n, 2)));
                break;
            case 's':
                out += pad(c.second, static_cast<int>(std::min<std::size_t>(n, 2)));
                break;
            case 'f': {
                // Padding to three digits comes first so that the leading digits are tenths and
                // hundredths: 45 ms is "045", "ff" prints 04, and the rest is cut, not rounded.
                std::string ms = pad(c.millisecond, 3);
                out += ms.substr(0, std::min<std::size_t>(n, 3));
                break;
            }
            case 't':
                // Cultures other than English print nothing for this field. A single t takes just
                // the first letter, A or P.
                if (ci.name == "en")
                    out += (c.hour < 12 ? std::string("AM") : std::string("PM")).substr(0, n);
                break;
            default:
                out.append(n, ch);
                break;
        }
        i += n;
    }
    return out;
}

// Strict: the text must match the pattern from start to end. Quotes and backslashes have no
// special meaning here, unlike in formatDateTime, and month or day names are rejected.
std::optional<std::chrono::system_clock::time_point> parseDateTimeExact(std::string_view text,
                                                                        std::string_view pattern) {
    CivilTime c;  // fields the pattern leaves out read 1970-01-01 00:00:00
    std::size_t pos = 0;
    bool pm = false, hasPm = false, twelve = false;
    // Takes as many digits as it can up to maxLen. With "d" the text "15" is read whole, while
    // "dd" rejects a lone "5". A failure may leave pos advanced, so callers give up at once.
    auto readNum = [&](std::size_t minLen, std::size_t maxLen, int& out) {
        std::size_t start = pos;
        while (pos < text.size() && pos - start < maxLen && text[pos] >= '0' && text[pos] <= '9')
            ++pos;
        if (pos - start < minLen) return false;
        out = std::atoi(std::string(text.substr(start, pos - start)).c_str());
        return true;
    };
    for (std::size_t i = 0; i < pattern.size();) {
        char ch = pattern[i];
        std::size_t n = runOf(pattern, i);
        int v = 0;
        switch (ch) {
            case 'y':
                // Two-digit years are placed in the 2000s, so "24" is 2024. Longer runs need
                // exactly as many digits as there are letters.
                if (n <= 2) {
                    if (!readNum(2, 2, v)) return std::nullopt;
                    c.year = 2000 + v;
                } else {
                    if (!readNum(n, n, v)) return std::nullopt;
                    c.year = v;
                }
                break;
            case 'M':
                if (n > 2 || !readNum(n, 2, v)) return std::nullopt;
                c.month = v;
                break;
            case 'd':
                if (n > 2 || !readNum(n, 2, v)) return std::nullopt;
                c.day = v;
                break;
            case 'H':
            case 'h':
                if (!readNum(std::min<std::size_t>(n, 2), 2, v)) return std::nullopt;
                c.hour = v;
                // Remembered for the check after the loop, because the AM or PM marker may stand
                // before or after the hour.
                twelve = ch == 'h';
                break;
            case 'm':
                if (!readNum(std::min<std::size_t>(n, 2), 2, v)) return std::nullopt;
                c.minute = v;
                break;
            case 's':
                if (!readNum(std::min<std::size_t>(n, 2), 2, v)) return std::nullopt;
                c.second = v;
                break;
            case 'f': {
                std::size_t start = pos;
                if (!readNum(n, n, v)) return std::nullopt;
                std::size_t len = pos - start;
                // Scales the digits to milliseconds: "5" read by "f" becomes 500, and "123456"
                // read by six letters becomes 123.
                while (len < 3) {
                    v *= 10;
                    ++len;
                }
                while (len > 3) {
                    v /= 10;
                    --len;
                }
                c.millisecond = v;
                break;
            }
            case 't':
                // The marker is matched in capitals and both letters are needed, even for a single
                // t.
                if (text.substr(pos, 2) == "AM" || text.substr(pos, 2) == "PM") {
                    hasPm = true;
                    pm = text.substr(pos, 2) == "PM";
                    pos += 2;
                } else {
                    return std::nullopt;
                }
                break;
            default:
                for (std::size_t k = 0; k < n; ++k) {
                    if (pos >= text.size() || text[pos] != ch) return std::nullopt;
                    ++pos;
                }
                break;
        }
        i += n;
    }
    // Text left over after the pattern is an error, so trailing characters are not silently
    // ignored.
    if (pos != text.size()) return std::nullopt;
    // 12 AM becomes 0, 12 PM stays 12 and 3 PM becomes 15. Without a marker the hour is kept as
    // read.
    if (twelve) {
        if (c.hour < 1 || c.hour > 12) return std::nullopt;
        if (hasPm) c.hour = (c.hour % 12) + (pm ? 12 : 0);
    }
    // The month must be checked before it indexes the day table below. Negative values cannot
    // occur, since only digits are read.
    if (c.month < 1 || c.month > 12 || c.day < 1 || c.hour > 23 || c.minute > 59 || c.second > 59)
        return std::nullopt;
    // The clock counts nanoseconds: keep to the years it can hold.
    if (c.year < 1678 || c.year > 2261) return std::nullopt;
    static const int kDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    // 2000 and 2024 are leap years, 1900 is not.
    bool leap = (c.year % 4 == 0 && c.year % 100 != 0) || c.year % 400 == 0;
    int maxDay = kDays[c.month - 1] + (c.month == 2 && leap ? 1 : 0);
    if (c.day > maxDay) return std::nullopt;
    return fromCivil(c);
}

// The trailing Z is added without converting, so the caller must pass a UTC time.
std::string toIso8601(std::chrono::system_clock::time_point utc, bool withMillis) {
    CivilTime c = toCivil(utc);
    std::string s = pad(c.year, 4) + "-" + pad(c.month, 2) + "-" + pad(c.day, 2) + "T" +
                    pad(c.hour, 2) + ":" + pad(c.minute, 2) + ":" + pad(c.second, 2);
    if (withMillis) s += "." + pad(c.millisecond, 3);
    return s + "Z";
}

// Reads a date, then optionally a separator, a time, a fraction and a zone; the result is in UTC.
// A date alone means midnight.
std::optional<std::chrono::system_clock::time_point> parseIso8601(std::string_view text) {
    auto date =
        parseDateTimeExact(text.substr(0, std::min<std::size_t>(10, text.size())), "yyyy-MM-dd");
    if (!date) return std::nullopt;
    // The minimum keeps the start within the string, because substr throws when it begins beyond
    // the end.
    std::string_view rest = text.substr(std::min<std::size_t>(10, text.size()));
    if (rest.empty()) return date;
    if (rest[0] != 'T' && rest[0] != 't' && rest[0] != ' ') return std::nullopt;
    rest = rest.substr(1);
    // Time part up to the zone.
    std::size_t zoneAt = rest.find_first_of("Zz+-");
    std::string_view timePart = rest.substr(0, zoneAt);
    std::string_view zone =
        zoneAt == std::string_view::npos ? std::string_view{} : rest.substr(zoneAt);
    std::optional<std::chrono::system_clock::time_point> t;
    std::string_view frac;
    if (auto dot = timePart.find('.'); dot != std::string_view::npos) {
        frac = timePart.substr(dot + 1);
        timePart = timePart.substr(0, dot);
    }
    // Five characters mean hours and minutes; other lengths must match the form with seconds.
    if (timePart.size() == 5)
        t = parseDateTimeExact(timePart, "HH:mm");
    else
        t = parseDateTimeExact(timePart, "HH:mm:ss");
    if (!t) return std::nullopt;
    // The time was parsed on the default date 1970-01-01, so subtracting the epoch leaves the time
    // since midnight, which can be added to the date.
    auto result = *date + (*t - std::chrono::system_clock::time_point{});
    if (!frac.empty()) {
        if (frac.size() > 9) return std::nullopt;
        for (char ch : frac)
            if (ch < '0' || ch > '9') return std::nullopt;
        std::string f(frac);
        // Brings the fraction to microseconds: "25" becomes "250000", and digits after the sixth
        // are dropped.
        f.resize(6, '0');
        result += std::chrono::microseconds(std::atoi(f.c_str()));
    }
    // A time without a zone is treated as UTC.
    if (zone.empty() || zone == "Z" || zone == "z") return result;
    int sign = zone[0] == '-' ? -1 : 1;
    // Six characters fit "+03:00", and other lengths must fit "+0300". The offset is parsed as a
    // time of day, so its hours go up to 23.
    auto off = parseDateTimeExact(zone.substr(1), zone.size() == 6 ? "HH:mm" : "HHmm");
    if (!off) return std::nullopt;
    auto offset = *off - std::chrono::system_clock::time_point{};
    // Local time minus its offset is UTC: 10:00+03:00 becomes 07:00, and 10:00-05:00 becomes
    // 15:00.
    return result - sign * offset;
}

}  // namespace zintu::engine
