/*
 * Turns the split records of board, friends and stats replies into structs, and formats the names,
 * rates, coins and login times shown with them. The functions share no state and can be called in
 * any order. Malformed replies are reported through a readable flag or an empty optional. ReadInt
 * does the strict number check for ranks, gains and counts, and both boards read their entries
 * with the same helper, which gives guests a made-up name that BoardEntryName later replaces with
 * the caller's guest word.
 */
#include "social/BoardRecords.h"

#include <charconv>

#include "platform/engine/Locale.h"

namespace zintu::social {

std::optional<int> ReadInt(std::string_view text) {
    int v = 0;
    const char* end = text.data() + text.size();
    auto [p, ec] = std::from_chars(text.data(), end, v);
    // All three checks matter: "12a" stops before the end, "3000000000" overflows, and an empty
    // text has no digits. Leading blanks and a plus sign are refused too, while "-5" is read.
    if (ec != std::errc() || p != end || text.empty()) return std::nullopt;
    return v;
}

namespace {

// The last n UTF-8 letters of a text (ids are ASCII, but a broken one must not be cut mid-letter).
std::string lastLetters(const std::string& s, std::size_t n) {
    std::size_t i = s.size();
    std::size_t letters = 0;
    while (i > 0 && letters < n) {
        --i;
        // Bytes of the form 10xxxxxx continue a letter, so only a letter's first byte is counted.
        // For "aşb" and n = 2 the walk stops on the first byte of "ş" and returns "şb". A shorter
        // text comes back whole.
        if ((static_cast<unsigned char>(s[i]) & 0xC0) != 0x80) ++letters;
    }
    return s.substr(i);
}

// Fields are gold, player id, Facebook id and name. A guest needs only the first three, and the id
// "A1B2C3D4" gives the name "Misafir_2C3D4"; anyone else without a fourth field is unreadable.
std::optional<LeaderBoardsProperties> readEntry(const std::vector<std::string>& f) {
    if (f.size() < 3) return std::nullopt;
    LeaderBoardsProperties e;
    e.playerGold = f[0];
    e.playerPlayfabID = f[1];
    e.playerFaceBookID = f[2];
    if (e.playerFaceBookID != "undefined") {
        if (f.size() < 4) return std::nullopt;
        e.playerFullName = f[3];
    } else {
        e.playerFullName = "Misafir_" + lastLetters(e.playerPlayfabID, 5);
    }
    return e;
}

// The count stands in field 1. A negative one is refused like a missing one.
std::optional<int> countOf(const std::vector<std::string>& record) {
    if (record.size() < 2) return std::nullopt;
    auto n = ReadInt(record[1]);
    if (!n || *n < 0) return std::nullopt;
    return n;
}

}  // namespace

// Record 0 is the player's own standing, record 1 the entry count, and the entries start at record
// 2.
BoardReply ReadBoardReply(const Records& records, bool weekly) {
    BoardReply out;
    if (records.size() < 2) {
        out.readable = false;
        return out;
    }
    const auto& own = records[0];
    // A lone "?" means there is no standing to read: place and weeklyGain stay empty, and the
    // entries are still read.
    if (!(own.size() == 1 && own[0] == "?")) {
        auto rank = own.size() >= 2 ? ReadInt(own[1]) : std::nullopt;
        if (!rank) {
            out.readable = false;
            return out;
        }
        if (weekly) {
            // The gain stands between the first and the second "-" of field 0.
            const std::string& head = own[0];
            auto first = head.find('-');
            if (first == std::string::npos) {
                out.readable = false;
                return out;
            }
            // For "x-250-y" the dashes are at 1 and 5, so three characters from position 2 give
            // "250". Without a second dash the rest of the field is taken.
            auto second = head.find('-', first + 1);
            auto gain = ReadInt(std::string_view(head).substr(
                first + 1, second == std::string::npos ? std::string::npos : second - first - 1));
            if (!gain) {
                out.readable = false;
                return out;
            }
            out.weeklyGain = gain;
        }
        // The reply counts ranks from 0, so rank 0 is shown as place 1.
        out.place = *rank + 1;
    }
    auto n = countOf(records[1]);
    if (!n) {
        out.readable = false;
        return out;
    }
    for (int k = 0; k < *n; ++k) {
        // A count larger than the records sent ends as unreadable at the first missing one.
        // Records beyond the count are ignored.
        std::size_t at = static_cast<std::size_t>(k) + 2;
        auto e = at < records.size() ? readEntry(records[at]) : std::nullopt;
        if (!e) {
            out.readable = false;
            return out;
        }
        out.entries.push_back(std::move(*e));
    }
    return out;
}

FriendBoardReply ReadFriendBoardReply(const Records& records) {
    FriendBoardReply out;
    auto n = records.empty() ? std::nullopt : countOf(records[0]);
    if (!n) {
        out.readable = false;
        return out;
    }
    out.count = *n;
    for (int k = 1; k <= *n; ++k) {
        auto e =
            static_cast<std::size_t>(k) < records.size() ? readEntry(records[k]) : std::nullopt;
        if (!e) {
            out.readable = false;
            break;
        }
        out.entries.push_back(std::move(*e));
    }
    // Replaces the announced count with the entries really read, so the two agree. If 5 are
    // announced and the third is broken, count becomes 2 and readable is false.
    out.count = static_cast<int>(out.entries.size());
    return out;
}

// Only the first four values are checked; more may follow.
bool StatsValues::complete() const {
    if (values.size() < 4) return false;
    for (std::size_t i = 0; i < 4; ++i)
        if (!values[i]) return false;
    return true;
}

// A record that is too short still adds an empty value, so the ones after it keep their positions.
StatsValues ReadStatsValues(const Records& records) {
    StatsValues out;
    for (const auto& r : records)
        out.values.push_back(r.size() >= 2 ? std::optional<std::string>(r[1]) : std::nullopt);
    return out;
}

std::string WinRateText(int won, int played, std::string_view culture) {
    // Converted before dividing, because whole-number division would turn 3 of 4 into 0 instead of
    // 75.
    float rate = played > 0 ? static_cast<float>(won) / static_cast<float>(played) * 100.0f : 0.0f;
    return "%" + engine::formatNumber(static_cast<double>(rate), "F1", culture);
}

std::string GroupedCoins(long long coins, std::string_view culture) {
    return engine::formatNumber(static_cast<std::int64_t>(coins), "n0", culture);
}

std::string LastLoginText(std::chrono::seconds span,
                          const std::function<std::string(std::string_view)>& L) {
    using namespace std::chrono;
    long long total = span.count();
    if (total < 0) total = 0;  // a login after the server's time reads as just now
    // Each remainder drops the larger units: 7500 seconds is 0 days, 2 hours and 5 minutes. From
    // one day on, only the days are shown.
    long long d = total / 86400, h = total % 86400 / 3600, m = total % 3600 / 60;
    if (d != 0) return std::to_string(d) + " " + L("gün önce");
    if (h != 0 && m != 0)
        return std::to_string(h) + " " + L("saat") + "," + std::to_string(m) + "\n" + L("dakika") +
               " " + L("önce");
    if (h != 0) return std::to_string(h) + " " + L("saat") + " " + L("önce");
    if (m != 0) return std::to_string(m) + " " + L("dakika") + " " + L("önce");
    // Under a minute there is no text at all, which the caller has to expect.
    return "";
}

std::string FriendRowName(const std::string& name) {
    if (name.find("Misafir") != std::string::npos) return name;
    std::vector<std::string> words;
    // Split at single blanks, keeping empty words as the game's split does.
    std::size_t start = 0;
    // Two blanks in a row make an empty word that counts: "A  B" has three words and shows as "A"
    // with a blank after it.
    while (true) {
        auto blank = name.find(' ', start);
        words.push_back(
            name.substr(start, blank == std::string::npos ? std::string::npos : blank - start));
        if (blank == std::string::npos) break;
        start = blank + 1;
    }
    if (words.size() >= 3) return words[0] + " " + words[1];
    // There is at least one word even for an empty name, because the loop adds one before it can
    // end.
    return words[0];
}

// The name is checked as well as the Facebook id, so a name that already holds "Misafir" also gets
// the caller's word. "Guest" and an id ending in "2C3D4" give "Guest_2C3D4".
std::string BoardEntryName(const LeaderBoardsProperties& e, const std::string& guestWord) {
    if (e.playerFaceBookID == "undefined" || e.playerFullName.find("Misafir") != std::string::npos)
        return guestWord + "_" + lastLetters(e.playerPlayfabID, 5);
    return FriendRowName(e.playerFullName);
}

}  // namespace zintu::social
