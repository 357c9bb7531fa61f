/*
 * Pins down the gold paid at the end of a game: a case fills a GameEndGold with points and
 * balances, SettleGame works out the result, and the test compares gains, new balances and the
 * bonus offer. Points turn into gold one to one, and a side or seat holding the top total gets
 * double. Gains are 64-bit, while balances and the bonus are held to the int32 range. The pending
 * bonus at the end is a separate object that pays an offer once.
 */
#include <gtest/gtest.h>

#include <limits>

#include "offline/Gold.h"

using namespace zintu::offline;

namespace {

// Points in, gold out. 30:20 pays 60 and 20; a draw counts as a win for both, so 5:5 pays 10 and
// 10.
struct TwoSeatCase {
    int us, op;
    std::int64_t humanGain, computerGain;
    // The human's gain, but at least 10: a gain of 3 still offers 10, while 11 offers 11.
    int bonus;
    const char* offer;
};

TEST(GoldPayout, TwoSeatTable) {
    const TwoSeatCase cases[] = {
        {30, 20, 60, 20, 60, "Ödüllü video izle <color=orange> 60</color> puan kazan."},
        {5, 5, 10, 10, 10, "Ödüllü video izle <color=orange>10</color> puan kazan."},
        {3, 40, 3, 80, 10, "Ödüllü video izle <color=orange>10</color> puan kazan."},
        {0, 0, 0, 0, 10, "Ödüllü video izle <color=orange>10</color> puan kazan."},
        // A gain of 11 is the first that names its own number.
        {11, 60, 11, 120, 11, "Ödüllü video izle <color=orange> 11</color> puan kazan."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.us) + ":" + std::to_string(c.op));
        GameEndGold in;
        in.usPoint = c.us;
        in.opponentPoint = c.op;
        in.usGold = 1000;
        in.opponentGold = 700;
        in.playersGold = {1000, 0, 0, 0};
        const auto out = SettleGame(in);
        EXPECT_EQ(out.humanGain, c.humanGain);
        EXPECT_EQ(out.computerGain, c.computerGain);
        EXPECT_EQ(out.usGold, 1000 + c.humanGain);
        EXPECT_EQ(out.playersGold[0], out.usGold);
        EXPECT_EQ(out.opponentGold, 700 + c.computerGain);
        EXPECT_EQ(out.pendingBonus, c.bonus);
        EXPECT_EQ(out.offerText, c.offer);
    }
}

// Totals and goldAfter go by seat, rows by line of the result list. In the second case rows {122,
// 122, 30, 30} belong to seats 0, 2, 1, 3, so seat 1 ends at 200 + 30 = 230 and seat 2 at 300 +
// 122 = 422.
struct FourSeatCase {
    bool esli;
    std::array<int, 4> totals;
    std::array<std::int64_t, 4> rows;
    std::array<int, 4> goldAfter;
};

TEST(GoldPayout, FourSeatTable) {
    const FourSeatCase cases[] = {
        {false, {55, 55, 20, 10}, {110, 110, 20, 10}, {210, 310, 320, 410}},
        // Partners stand in adjacent rows: seats 0, 2, 1, 3. Only seats at the top total double.
        {true, {61, 30, 61, 30}, {122, 122, 30, 30}, {222, 230, 422, 430}},
        {true, {10, 70, 10, 70}, {10, 10, 140, 140}, {110, 340, 310, 540}},
    };
    for (const auto& c : cases) {
        GameEndGold in;
        in.isDortlu = true;
        in.isEsli = c.esli;
        in.playerPoints = c.totals;
        in.usGold = 100;
        // Each seat starts from a different balance, so a gain credited to the wrong seat shows
        // up.
        in.playersGold = {100, 200, 300, 400};
        const auto out = SettleGame(in);
        EXPECT_EQ(out.rowGains, c.rows);
        EXPECT_EQ(out.playersGold, c.goldAfter);
        EXPECT_EQ(out.usGold, c.goldAfter[0]);
        EXPECT_EQ(out.humanGain, out.rowGains[0]);
    }
}

TEST(GoldPayout, SeatZeroFollowsTheHumanBalanceAcrossModes) {
    // A two-seat game leaves the four-seat array's seat 0 stale; the four-seat payout must start
    // from the human's balance, not from the stale seat.
    GameEndGold in;
    in.isDortlu = true;
    in.playerPoints = {20, 10, 5, 0};
    in.usGold = 5000;
    in.playersGold = {40, 1, 2, 3};
    const auto out = SettleGame(in);
    // Seat 0 has the top total, so 20 doubles to 40 and 5000 becomes 5040. Starting from the stale
    // seat would give 80.
    EXPECT_EQ(out.usGold, 5040);
    EXPECT_EQ(out.playersGold[0], 5040);
}

TEST(GoldPayout, SumsAreClampedToInt32) {
    const int max = std::numeric_limits<int>::max();
    GameEndGold two;
    two.usPoint = max;
    two.opponentPoint = 1;
    two.usGold = max - 5;
    two.opponentGold = max;
    const auto out = SettleGame(two);
    // The doubled gain does not fit an int, so it is kept in 64 bits and only the sums made from
    // it are clamped.
    EXPECT_EQ(out.humanGain, 2 * static_cast<std::int64_t>(max));
    EXPECT_EQ(out.usGold, max);
    EXPECT_EQ(out.opponentGold, max);
    EXPECT_EQ(out.pendingBonus, max);

    GameEndGold four;
    four.isDortlu = true;
    four.playerPoints = {max, 0, 0, 0};
    four.usGold = 10;
    EXPECT_EQ(SettleGame(four).usGold, max);
    EXPECT_EQ(ClampGold(std::numeric_limits<std::int64_t>::min()), std::numeric_limits<int>::min());
}

TEST(PendingGoldBonus, PaysOnceAndNotAfterANewGame) {
    PendingGoldBonus bonus;
    EXPECT_FALSE(bonus.Take().has_value()) << "nothing pending before any game ends";
    bonus.Offer(60);
    EXPECT_EQ(bonus.Take(), 60);
    EXPECT_FALSE(bonus.Take().has_value()) << "a second video must not pay again";
    bonus.Offer(10);
    bonus.Clear();  // a new game withdraws the offer
    EXPECT_FALSE(bonus.IsPending());
    EXPECT_FALSE(bonus.Take().has_value());
}

}  // namespace
