// The same table over a zintu-server in this process: seats, the master's deck and a few
// moves and a claim reach both devices through the real room service, equal on both.
#include <gtest/gtest.h>

#include "match/MatchFixture.h"

namespace {

using namespace zintu;
using namespace zintu::match;
using namespace zintu::match::testing;

class OnlineTableOverServer : public OnlineTable {
  protected:
    OnlineTableOverServer() : OnlineTable(true) {}
};

TEST_F(OnlineTableOverServer, SeatsDeckMovesAndAClaimAgreeOnBothDevices) {
    seatBoth(false);
    EXPECT_EQ(m(a).common.PlayerSeatNumber, 0);
    EXPECT_EQ(m(b).common.PlayerSeatNumber, 1);
    startWith(knownDeck(), 0);
    ASSERT_TRUE(play(0, 9));
    ASSERT_TRUE(net->pumpUntil([&] { return bothCanAct(); }));
    ASSERT_TRUE(play(1, 3));
    ASSERT_TRUE(net->pumpUntil([&] { return bothCanAct(); }));
    ASSERT_TRUE(play(0, 5, true));  // a bluff on the lone 5
    ASSERT_TRUE(net->pumpUntil([&] { return bothCanAct(); }));
    ASSERT_TRUE(answer(true));
    ASSERT_TRUE(settled());
    EXPECT_EQ(m(a).rules.playersTotalPoints[1], 10);  // the caught bluff
    EXPECT_EQ(m(a).appliedHashes, m(b).appliedHashes);
    EXPECT_TRUE(m(a).dropped.empty());
    EXPECT_TRUE(m(b).dropped.empty());
}

}  // namespace
