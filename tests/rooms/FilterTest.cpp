// The lobby filter grammar: the filters the lobby really sends, and what must be refused.
#include <gtest/gtest.h>

#include <string>

#include "platform/services/rooms/wire.h"

namespace {

using namespace zintu::services::rooms;
using wire::matches;
using wire::parseFilter;

// A room with all five lobby keys set as integers. Cases that need a missing key or a text value
// spell out their properties instead.
Properties table(int stake, int kind, int started, int version, int bluff) {
    return {{"C0", stake}, {"C1", kind}, {"C2", started}, {"C3", version}, {"C4", bluff}};
}

struct MatchCase {
    const char* filter;
    Properties room;
    bool expected;
};

TEST(LobbyFilter, TheLobbyFiltersMatchTheRightTables) {
    // A stake ceiling with every other key fixed. The ceiling is inclusive: 1000 matches and 1001
    // does not.
    const char* quick = "C0 <= 1000 AND C1 = 0 AND C2 = 0 AND C3 = 2";
    // Names the same key twice to form a range, with both ends included: C0 from 1 to 2000, and C4
    // as 0 or 1.
    const char* searchAny =
        "C1 = 0 AND C0 >= 1 AND C0 <= 2000 AND C2 = 0 AND C3 = 2 AND C4 >= 0 AND C4 <= 1";
    // Here the C4 range closes to a single value, which gives the same condition twice. The parser
    // has to accept the repetition.
    const char* searchBluff =
        "C1 = 0 AND C0 >= 500 AND C0 <= 1000 AND C2 = 0 AND C3 = 2 AND C4 = 1 AND C4 = 1";
    // Each row changes little from a matching room, so a failure points at one condition. With
    // searchAny, table(10, 0, 0, 2, 2) passes on stake and fails only on C4 <= 1. The empty filter
    // matches any room, while a key the room lacks, such as C9, makes its comparison false.
    const MatchCase cases[] = {
        {quick, table(1000, 0, 0, 2, 1), true},
        {quick, table(1, 0, 0, 2, 0), true},
        {quick, table(1001, 0, 0, 2, 1), false},            // stake above the ceiling
        {quick, table(500, 1, 0, 2, 1), false},             // another table kind
        {quick, table(500, 0, 1, 2, 1), false},             // private or started
        {quick, table(500, 0, 0, 3, 1), false},             // another app version
        {quick, {{"C0", 5}, {"C1", 0}, {"C3", 2}}, false},  // no "C2": compares false
        {quick, {{"C0", std::string("5")}, {"C1", 0}, {"C2", 0}, {"C3", 2}}, false},  // text
        {searchAny, table(2000, 0, 0, 2, 0), true},
        {searchAny, table(0, 0, 0, 2, 0), false},
        {searchAny, table(2001, 0, 0, 2, 1), false},
        {searchAny, table(10, 0, 0, 2, 2), false},
        {searchBluff, table(500, 0, 0, 2, 1), true},
        {searchBluff, table(1000, 0, 0, 2, 0), false},
        {searchBluff, table(499, 0, 0, 2, 1), false},
        {"C0 <> 3", table(3, 0, 0, 0, 0), false},
        {"C0 <> 3", table(4, 0, 0, 0, 0), true},
        {"C0 < -5", table(-6, 0, 0, 0, 0), true},
        {"C0 > -5", table(-5, 0, 0, 0, 0), false},
        {"", table(1, 1, 1, 1, 1), true},
        {"C9 = 0", table(1, 1, 1, 1, 1), false},
    };
    for (const auto& c : cases) {
        auto f = parseFilter(c.filter);
        // Must be an ASSERT, since the next line dereferences the result.
        ASSERT_TRUE(f) << c.filter;
        EXPECT_EQ(matches(*f, c.room), c.expected) << c.filter;
    }
}

TEST(LobbyFilter, AnythingOutsideTheGrammarIsRefused) {
    // Each text departs from the grammar in one way or another: quotes, OR, lower-case words,
    // other operators, key names that are not C and one digit, or numbers that are not plain
    // 32-bit integers. The string with \0 gives its length, 18, because without it the text would
    // end at the NUL and read as the valid "C0 = 1".
    const std::string refused[] = {
        "C0 = '1'",
        "C0 = \"1\"",
        "C0 = 1; DROP TABLE rooms",
        "C0 = 1 OR 1=1",
        "C0 = 1 AND",
        "AND C0 = 1",
        "C0 = 1 AND AND C1 = 2",
        "C0 = 1 and C1 = 2",
        "C0 == 1",
        "C0 = 1.5",
        "C0 = 0x10",
        "C0 = 99999999999",
        "C0 = 2147483648",
        "C10 = 1",
        "c0 = 1",
        "GAME_MODE = 1",
        "C = 1",
        "C0 =",
        "C0 1",
        "(C0 = 1)",
        "C0 = 1 -- comment",
        "C0 = 1AND C1 = 2",
        "C0 IN (1,2)",
        "C0 LIKE 1",
        std::string("C0 = 1\0 AND C1 = 2", 18),
        std::string(10 * 1024, 'C'),
        [] {
            std::string s = "C0 = 1";
            // Twenty more conditions on top of the first make 21; sixteen are still accepted in
            // LimitsAndSpacing.
            for (int i = 0; i < 20; ++i) s += " AND C1 = 1";
            return s;
        }(),
    };
    for (const auto& text : refused) {
        std::string why;
        EXPECT_FALSE(parseFilter(text, &why)) << text.substr(0, 60);
        // A refusal must also give its reason, not just an empty result.
        EXPECT_FALSE(why.empty()) << text.substr(0, 60);
    }
}

TEST(LobbyFilter, LimitsAndSpacing) {
    // Spaces around an operator are optional, but not before AND: "C0 = 1AND C1 = 2" is among the
    // refused.
    EXPECT_TRUE(parseFilter("C0<=5 AND C1=0"));
    EXPECT_TRUE(parseFilter("  C0 <= 5  AND  C1 = 0  "));
    // The two ends of the signed 32-bit range are valid; 2147483648, one higher, is refused above.
    EXPECT_TRUE(parseFilter("C0 = -2147483648"));
    EXPECT_TRUE(parseFilter("C0 = 2147483647"));
    std::string sixteen = "C0 = 1";
    // Counts from 1 because the string already holds one condition, so the total is sixteen.
    for (int i = 1; i < 16; ++i) sixteen += " AND C1 = 1";
    EXPECT_TRUE(parseFilter(sixteen));
}

TEST(RoomWriters, OnlyTheMasterWritesTheTableAndPlayersTheirOwnCoins) {
    // Seat ownership is read from these properties: AAA sits in seat 0 and BBB in seat 1.
    Properties room{{"SEAT0", std::string("AAA")}, {"SEAT1", std::string("BBB")}};
    struct Case {
        const char* key;
        bool master;
        const char* user;
        bool allowed;
    };
    // For SEAT1_BC_COIN the user is compared with the value of SEAT1, here BBB, so BBB may write
    // it without being master. SEAT2 is not in the room, so SEAT2_BC_COIN belongs to nobody and is
    // refused.
    const Case cases[] = {
        {"C0", true, "AAA", true},
        {"C0", false, "BBB", false},
        {"C2", false, "BBB", false},
        {"GAME_MODE", false, "BBB", false},
        {"FINISH_NUM", false, "BBB", false},
        {"BLOF_ENABLED", false, "BBB", false},
        {"PRIVATE", false, "BBB", false},
        {"TIER", false, "BBB", false},
        {"SEAT1", false, "BBB", false},
        {"SEAT0_DISPLAY_NAME", false, "BBB", false},
        {"FIRST_ID_SEAT0", false, "BBB", false},
        {"SEAT1_BC_COIN", false, "BBB", true},   // its own seat
        {"SEAT0_BC_COIN", false, "BBB", false},  // the other seat
        {"SEAT2_BC_COIN", false, "BBB", false},  // nobody's seat
        {"SEAT0_BC_COIN", true, "AAA", true},
        {"SEAT1_BC_COIN", true, "AAA", true},
        {"CHAT_ENABLED", false, "BBB", true},
        {"GAME_COIN", false, "BBB", true},
    };
    for (const auto& c : cases)
        EXPECT_EQ(wire::mayWrite(c.key, c.master, c.user, room), c.allowed) << c.key;
}

TEST(WireValues, EveryTypeComesBackAsSent) {
    // One value of each kind, the empty one included. 0.25f has an exact binary form, so it can be
    // compared for equality after passing through text.
    const Args args{Value{},
                    Value{std::int32_t{-7}},
                    Value{true},
                    Value{0.25f},
                    Value{std::vector<std::int32_t>{51, 0, -1}},
                    Value{std::string("ü/x")}};
    auto back = wire::argsFromJson(wire::json::parse(wire::argsToJson(args).dump()));
    ASSERT_TRUE(back);
    EXPECT_EQ(*back, args);
    // In turn: an integer one past the 32-bit range, a fraction tagged as integer, a number tagged
    // as bool, a mixed array, an unknown tag, two tags on one value, a value with no tag, and an
    // object where the outer array belongs.
    for (const char* bad :
         {R"([{"i":2147483648}])", R"([{"i":1.5}])", R"([{"b":1}])", R"([{"a":[1,"x"]}])",
          R"([{"q":1}])", R"([{"i":1,"b":true}])", R"([5])", R"({"i":1})"})
        EXPECT_FALSE(wire::argsFromJson(wire::json::parse(bad))) << bad;
}

}  // namespace
