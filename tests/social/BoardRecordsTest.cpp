// Reading the board and stats replies, and the texts of the stats card.
#include <gtest/gtest.h>

#include <map>

#include "platform/services/backend/wire.h"
#include "social/BoardRecords.h"

namespace zintu::social {
namespace {

// Builds a reader's input from plain text, one record per string, split into fields by the wire
// format's own splitter. "8/B/fb1/Ali Veli" becomes the four fields 8, B, fb1 and Ali Veli, so a
// space inside a name does not break it up.
Records records(const std::vector<std::string>& lines) {
    Records out;
    for (const auto& l : lines) out.push_back(backend::wire::splitRecord(l));
    return out;
}

// A reply is a head record, a count record and then the entries. The rank after the head's slash
// counts from zero, so place is rank plus one: 11 gives 12. The weekly head also carries the gain
// after its first dash and up to the next dash or the field's end, so "x-750-9" gives 750.
TEST(BoardReply, OwnPlaceWeeklyGainAndEntries) {
    struct Case {
        const char* what;
        std::vector<std::string> lines;
        bool weekly;
        std::optional<int> place, gain;
        std::size_t entries;
        // False as soon as some part could not be read. What was read before that point is kept,
        // so an unreadable reply can still carry a place and entries. A missing place alone does
        // not make a reply unreadable.
        bool readable;
    } cases[] = {
        {"rank 11 is the 12th place",
         {"BC_COIN/11", "COUNT/1", "500/P1/undefined"},
         false,
         12,
         std::nullopt,
         1,
         true},
        {"weekly gain between the dashes", {"WEEKLY-750/3", "COUNT/0"}, true, 4, 750, 0, true},
        {"weekly gain with a third part", {"x-750-9/0", "COUNT/0"}, true, 1, 750, 0, true},
        {"no place: own row untouched, entries read",
         {"?", "COUNT/2", "9/A/undefined", "8/B/fb1/Ali Veli"},
         false,
         std::nullopt,
         std::nullopt,
         2,
         true},
        {"weekly head without a dash is unreadable",
         {"WEEKLY/0", "COUNT/0"},
         true,
         std::nullopt,
         std::nullopt,
         0,
         false},
        {"a short entry ends the reading, earlier ones stay",
         {"BC_COIN/0", "COUNT/3", "9/A/undefined", "8/B", "7/C/undefined"},
         false,
         1,
         std::nullopt,
         1,
         false},
        {"a social entry needs its name",
         {"BC_COIN/0", "COUNT/1", "9/A/fb1"},
         false,
         1,
         std::nullopt,
         0,
         false},
        {"count beyond the records",
         {"BC_COIN/0", "COUNT/2", "9/A/undefined"},
         false,
         1,
         std::nullopt,
         1,
         false},
        {"no records at all", {}, false, std::nullopt, std::nullopt, 0, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        BoardReply r = ReadBoardReply(records(c.lines), c.weekly);
        EXPECT_EQ(r.place, c.place);
        EXPECT_EQ(r.weeklyGain, c.gain);
        EXPECT_EQ(r.entries.size(), c.entries);
        EXPECT_EQ(r.readable, c.readable);
    }
}

// Entry fields come as gold, player id, social id, name. With "undefined" as the social id the
// name is made from the id's last five characters, AB12345CDEF giving Misafir_5CDEF, and a fourth
// field is not used.
TEST(BoardReply, EntryFieldsAndTheGuestName) {
    BoardReply r = ReadBoardReply(records({"?", "COUNT/2", "1200/AB12345CDEF/undefined/ignored",
                                           "900/X9/fb77/Ayşe Nur Kaya"}),
                                  false);
    ASSERT_EQ(r.entries.size(), 2u);
    EXPECT_EQ(r.entries[0].playerGold, "1200");
    EXPECT_EQ(r.entries[0].playerPlayfabID, "AB12345CDEF");
    EXPECT_EQ(r.entries[0].playerFullName, "Misafir_5CDEF");
    EXPECT_EQ(r.entries[1].playerFaceBookID, "fb77");
    EXPECT_EQ(r.entries[1].playerFullName, "Ayşe Nur Kaya");
}

// Unlike the other boards, this reply has no head record: the count comes first. A count that is
// not a number and an empty reply are both unreadable.
TEST(FriendBoardReply, CountThenEntries) {
    auto r = ReadFriendBoardReply(records({"COUNT/2", "5/A/undefined", "4/B/undefined"}));
    EXPECT_TRUE(r.readable);
    EXPECT_EQ(r.count, 2);
    ASSERT_EQ(r.entries.size(), 2u);
    EXPECT_EQ(r.entries[1].playerPlayfabID, "B");
    EXPECT_FALSE(ReadFriendBoardReply(records({"COUNT/x"})).readable);
    EXPECT_FALSE(ReadFriendBoardReply({}).readable);
}

// Being complete takes a value in each of the four records, not just four records: the last input
// has all four names, but NUM_WIN comes without its value.
TEST(StatsValues, CompleteWithFourValues) {
    EXPECT_TRUE(
        ReadStatsValues(records({"NUM_PLAYED/7", "NUM_WIN/4", "XP/100", "BC/5"})).complete());
    EXPECT_FALSE(ReadStatsValues(records({"NUM_PLAYED/7", "NUM_WIN/4", "XP/100"})).complete());
    EXPECT_FALSE(
        ReadStatsValues(records({"NUM_PLAYED/7", "NUM_WIN", "XP/100", "BC/5"})).complete());
}

// The rate is a percentage with one decimal and the sign in front, 4 of 7 being 57.14 and so
// %57.1. The culture picks the decimal mark. No games played must give zero, not a division by
// zero.
TEST(CardTexts, WinRateAndCoinsByCulture) {
    struct Case {
        int won, played;
        const char* culture;
        const char* rate;
    } cases[] = {{4, 7, "en", "%57.1"},
                 {4, 7, "tr", "%57,1"},
                 {0, 0, "en", "%0.0"},
                 {3, 3, "de", "%100,0"},
                 {1, 3, "fr", "%33,3"}};
    for (const auto& c : cases)
        EXPECT_EQ(WinRateText(c.won, c.played, c.culture), c.rate) << c.culture;
    EXPECT_EQ(GroupedCoins(1234567, "en"), "1,234,567");
    EXPECT_EQ(GroupedCoins(1000, "tr"), "1.000");
    EXPECT_EQ(GroupedCoins(1000, "de"), "1.000");
}

// Anything under a minute is empty, and so is a negative span. From one day on only whole days
// count, cut and not rounded: a second short of two days is still 1 day. The English text with
// hours and minutes has a line break before the minutes' word.
TEST(CardTexts, TimeSinceLastLogin) {
    const std::map<std::string, std::string> tr{
        {"gün önce", "gün önce"}, {"saat", "saat"}, {"dakika", "dk"}, {"önce", "önce"}};
    const std::map<std::string, std::string> en{
        {"gün önce", "days ago"}, {"saat", "hours"}, {"dakika", "min"}, {"önce", "ago"}};
    // Stands in for the translation lookup. It holds the map by reference, so the map must outlive
    // it, and at() throws on a key the map lacks, which makes a new or misspelt key fail the test.
    auto in = [](const std::map<std::string, std::string>& t) {
        return [&t](std::string_view k) { return t.at(std::string(k)); };
    };
    using std::chrono::seconds;
    struct Case {
        long long s;
        bool english;
        const char* text;
    } cases[] = {
        {59, false, ""},
        {45 * 60, false, "45 dk önce"},
        {3 * 3600, false, "3 saat önce"},
        {86400 + 23 * 3600 + 59 * 60 + 59, false, "1 gün önce"},
        {2 * 3600 + 5 * 60, true, "2 hours,5\nmin ago"},
        {3 * 86400 + 4 * 3600, true, "3 days ago"},
        {-120, true, ""},  // a login stamped after the server's time
    };
    for (const auto& c : cases)
        EXPECT_EQ(LastLoginText(seconds(c.s), c.english ? in(en) : in(tr)), c.text) << c.s;
}

// A row shows one word of a two-word name and two words of a longer one, so Ali Can Veli Kaya
// becomes Ali Can. Guest names are left whole, even with spaces in them.
TEST(CardTexts, NamesOfRowsAndEntries) {
    struct Case {
        const char* name;
        const char* shown;
    } rows[] = {{"Ali", "Ali"},
                {"Ali Veli", "Ali"},
                {"Ayşe Nur Kaya", "Ayşe Nur"},
                {"Ali Can Veli Kaya", "Ali Can"},
                {"Misafir_12345 iki üç", "Misafir_12345 iki üç"}};
    for (const auto& c : rows) EXPECT_EQ(FriendRowName(c.name), c.shown) << c.name;

    // The stored guest name begins with the Turkish word. The board puts the given word in its
    // place and keeps the five characters after it.
    LeaderBoardsProperties guest{"AB12345CDEF", "undefined", "Misafir_5CDEF", "1", "", "", 0};
    EXPECT_EQ(BoardEntryName(guest, "Guest"), "Guest_5CDEF");
    LeaderBoardsProperties social{"X1", "fb", "Ayşe Nur Kaya", "1", "", "", 0};
    EXPECT_EQ(BoardEntryName(social, "Guest"), "Ayşe Nur");
}

}  // namespace
}  // namespace zintu::social
