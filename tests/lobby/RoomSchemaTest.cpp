// The stakes quick play draws from the coins, its filter, the options a creator sends, and the
// reader that refuses a room whose values no creator of this game writes.
#include <gtest/gtest.h>

#include "lobby/RoomSchema.h"

namespace {

using namespace zintu;
using lobby::RoomRefusal;
using services::rooms::Properties;
using services::rooms::Value;

struct StakeCase {
    const char* what;
    // 200000000 * 20 is 4000000000, above the int32 maximum of 2147483647, so the percentage of a
    // large balance has to be worked out in a wider type.
    long long coins;
    int ratio, minStake, maxStake;
    float multiplier;
    int ceiling, fallback;
};

// The rows expect the ceiling to be the percentage cut to a whole number and held between the
// minimum and maximum stake: 4999 * 20 / 100 = 999.8 gives 999, and 100 coins give 20, raised to a
// minimum of 100. The fallback takes the multiplier within the same limits, so 4999 * 0.25 =
// 1249.75 becomes 1000. A multiplier of 1.5 switches it to the percentage, 20 for 100 coins, and 3
// coins give 1 rather than 0.
TEST(Stakes, CeilingAndFallbackFollowTheCoins) {
    const StakeCase cases[] = {
        {"capped at the search maximum", 12500, 20, 1, 1000, 0.25f, 1000, 1000},
        {"5 000 coins reach the cap", 5000, 20, 1, 1000, 0.25f, 1000, 1000},
        {"4 999 coins truncate 999.8", 4999, 20, 1, 1000, 0.25f, 999, 1000},
        {"exactly the minimum stake", 100, 20, 100, 1000, 0.25f, 100, 100},
        {"a huge balance does not wrap", 200000000, 20, 1, 1000, 0.25f, 1000, 1000},
        {"int32 balance near the top", 2147483647, 20, 1, 100000, 0.25f, 100000, 100000},
        {"multiplier above one takes the percentage", 100, 20, 1, 1000, 1.5f, 20, 20},
        {"a percentage of zero becomes one", 3, 20, 0, 1000, 1.5f, 0, 1},
    };
    for (const auto& c : cases) {
        lobby::StakeRules r;
        r.coins = c.coins;
        r.ROOM_SEARCH_RATIO = c.ratio;
        r.MIN_START_COIN = c.minStake;
        r.MAX_SEARCH_ROOM_COIN = c.maxStake;
        r.CREATE_ROOM_MULTIPLIER = c.multiplier;
        EXPECT_EQ(lobby::StakeCeiling(r), c.ceiling) << c.what;
        EXPECT_EQ(lobby::FallbackStake(r), c.fallback) << c.what;
    }
}

TEST(Stakes, QuickPlayFilterIsPlainDecimal) {
    EXPECT_EQ(lobby::QuickPlayFilter(1000, 0, 2), "C0 <= 1000 AND C1 = 0 AND C2 = 0 AND C3 = 2");
    // Six digits would bring out a grouping separator or an exponent such as 1e+05, and the
    // two-digit last argument shows that C3 carries the whole number.
    EXPECT_EQ(lobby::QuickPlayFilter(100000, 0, 12),
              "C0 <= 100000 AND C1 = 0 AND C2 = 0 AND C3 = 12");
}

TEST(RoomOptions, TheFallbackTableIsPublicAndListsTheFilteredKeys) {
    auto o = lobby::MakeRoomOptions(lobby::QuickPlayTable(250, 2, "İKİLİ"));
    EXPECT_EQ(o.maxPlayers, 2);
    const Properties want{{"C0", 250},        {"C1", 0},          {"C2", 0},
                          {"C3", 2},          {"C4", 1},          {"GAME_MODE", "İKİLİ"},
                          {"FINISH_NUM", 51}, {"PRIVATE", 0},     {"CHAT_ENABLED", 1},
                          {"TIER", 1},        {"GAME_COIN", 250}, {"BLOF_ENABLED", 1}};
    // The whole map is compared, so a key added to the options fails here until it is expected
    // too. The single stake of 250 must stand under both C0 and GAME_COIN.
    EXPECT_EQ(o.customRoomProperties, want);
    // Order counts in this comparison. PRIVATE and TIER are set on the room but stay out of the
    // lobby's list.
    EXPECT_EQ(o.customRoomPropertiesForLobby,
              (std::vector<std::string>{"C0", "C1", "C2", "C3", "C4", "GAME_MODE", "FINISH_NUM",
                                        "CHAT_ENABLED", "GAME_COIN", "BLOF_ENABLED"}));
    // What quick play expects is never listed, so it is matched against all properties.
    for (const auto& [key, value] : lobby::QuickPlayExpected("İKİLİ"))
        EXPECT_EQ(o.customRoomProperties.at(key), value) << key;
}

// A room as quick play's fallback makes it, with one key changed or removed.
Properties tableWith(const std::string& key, std::optional<Value> value) {
    // The starting table is one the reader accepts, so a refusal in a row can only come from the
    // key that row changes.
    Properties p =
        lobby::MakeRoomOptions(lobby::QuickPlayTable(500, 2, "İKİLİ")).customRoomProperties;
    // An empty optional removes the key, which is not the same as a bad value: without C1 the
    // reader answers NoGameMode, with C1 = 5 it answers BadGameMode.
    if (value)
        p[key] = *value;
    else
        p.erase(key);
    return p;
}

TEST(ReadRoom, RefusesValuesNoCreatorWrites) {
    struct Case {
        const char* key;
        std::optional<Value> value;
        RoomRefusal refusal;
    };
    // The rows sit on both sides of each limit: with a maximum of 1000, a stake of 1000 passes and
    // 1001 is refused. A stake sent as text passes in plain digits (750) but not with an exponent
    // (5e2).
    const Case cases[] = {
        {"C0", Value{500}, RoomRefusal::None},
        {"C0", Value{std::string("750")}, RoomRefusal::None},  // read as text
        {"C0", Value{1000}, RoomRefusal::None},                // the maximum itself
        {"C0", Value{0}, RoomRefusal::BadStake},
        {"C0", Value{-500}, RoomRefusal::BadStake},
        {"C0", Value{1001}, RoomRefusal::BadStake},
        {"C0", Value{std::string("5e2")}, RoomRefusal::BadStake},
        {"C0", Value{true}, RoomRefusal::BadStake},
        {"C0", std::nullopt, RoomRefusal::None},  // absent: the stake in force
        {"C1", std::nullopt, RoomRefusal::NoGameMode},
        {"C1", Value{5}, RoomRefusal::BadGameMode},
        {"C1", Value{std::string("x")}, RoomRefusal::BadGameMode},
        {"FINISH_NUM", Value{31}, RoomRefusal::None},
        {"FINISH_NUM", Value{101}, RoomRefusal::None},
        {"FINISH_NUM", Value{0}, RoomRefusal::BadFinish},
        {"FINISH_NUM", Value{-51}, RoomRefusal::BadFinish},
        {"FINISH_NUM", Value{9999}, RoomRefusal::BadFinish},
        {"C2", Value{2}, RoomRefusal::BadFlag},
        {"C4", Value{-1}, RoomRefusal::BadFlag},
        {"BLOF_ENABLED", Value{7}, RoomRefusal::BadFlag},
        {"PRIVATE", Value{std::string("yes")}, RoomRefusal::BadFlag},
        {"BLOF_ENABLED", std::nullopt, RoomRefusal::None},
    };
    for (const auto& c : cases) {
        auto reading = lobby::ReadRoom(tableWith(c.key, c.value), 1000);
        EXPECT_EQ(reading.refusal, c.refusal)
            << c.key << " -> " << lobby::toString(reading.refusal);
    }
}

TEST(ReadRoom, TakesTheTablesValuesAndTheFallBacks) {
    // The target is 31 because 51 is also what a room without FINISH_NUM reads as, so 51 could not
    // show that the value came from the room.
    auto full = lobby::ReadRoom(tableWith("FINISH_NUM", Value{31}), 1000);
    ASSERT_TRUE(full.ok());
    EXPECT_EQ(full.values.stake, 500);
    EXPECT_EQ(full.values.finishNum, 31);
    EXPECT_TRUE(full.values.finishNumGiven);
    EXPECT_EQ(full.values.isBloflu, 1);
    EXPECT_EQ(full.values.isPrivateRoom, false);

    // C1 alone makes a readable room. The stake stays empty instead of becoming a number, and a
    // missing bluff flag reads as off although quick play's own table sets it to 1.
    Properties bare{{"C1", 0}};
    auto least = lobby::ReadRoom(bare, 1000);
    ASSERT_TRUE(least.ok());
    EXPECT_FALSE(least.values.stake);
    EXPECT_EQ(least.values.finishNum, 51);
    EXPECT_FALSE(least.values.finishNumGiven);
    EXPECT_EQ(least.values.isBloflu, 0);
    EXPECT_FALSE(least.values.isPrivateRoom);
}

}  // namespace
