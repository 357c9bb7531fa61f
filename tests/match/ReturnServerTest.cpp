// A player's process ends mid-match over a zintu-server in this process and a new one with the
// same data folder comes back into the room: the staying device plays on against the computer
// seat, hands the state over with its next move, and the match goes on to its end with both
// rules states equal after every call, the gifts shown again and the coins settled once.
#include <gtest/gtest.h>

#include "match/ReturnFixture.h"
#include "server/ZintuServer.h"
#include "server/core/Db.h"

namespace {

using namespace zintu;
using namespace zintu::match;
using namespace zintu::match::testing;

class ReturnOverServer : public ReturnTable {
  protected:
    ReturnOverServer() : ReturnTable(true, true) {}

    long long coinsOnServer(const std::string& id) { return net->coinsOnServer(id); }
    // The account as its sign-in would have loaded it.
    void loadAccount(Client& c) {
        const long long held = coinsOnServer(c.playerId);
        net->with(c, [&] {
            auto& r = account::AccountDataScript::record();
            r.BC_COIN = static_cast<int>(held);
            r.isStatsLoaded = true;
        });
    }
};

TEST_F(ReturnOverServer, ANewProcessOfTheMastersProfileTakesItsSeatAndTheMatchEndsEqualPaidOnce) {
    seatBoth(false, 10, false);
    for (Client* c : {&a, &b}) loadAccount(*c);
    const std::string aId = a.playerId;
    const long long startA = coinsOnServer(aId), startB = coinsOnServer(b.playerId);
    startRecorded(knownDeck(), 0);
    ASSERT_TRUE(play(0, 5));
    ASSERT_TRUE(net->pumpUntil([&] { return bothCanAct(); }));
    ASSERT_TRUE(play(1, 3));
    ASSERT_TRUE(net->pumpUntil([&] { return bothCanAct(); }));
    ASSERT_TRUE(net->pumpUntil(
        [&] {
            return coinsOnServer(aId) == startA - 100 && coinsOnServer(b.playerId) == startB - 100;
        },
        20));
    // Gifts shown at both seats.
    m(b).common.playerGiftIndex = {1, 2, -1, -1};

    // The master's process ends on its turn: Bora becomes master and plays its seat by computer.
    const auto beforeAlone = m(b).appliedHashes.size();
    net->remove(a);
    ASSERT_TRUE(
        net->pumpUntil([&] { return m(b).common.isBot[0] && rooms(b).isMasterClient(); }, 20));
    ASSERT_TRUE(net->pumpUntil(
        [&] { return m(b).appliedHashes.size() == beforeAlone + 1 && quiet({&b}); }, 20));
    EXPECT_EQ(m(b).rules.throwCardPlayerSeatID, 1);
    // Bora plays on against it.
    net->with(b, [&] { ASSERT_TRUE(m(b).sendPlayerCard(1, botCardChoice(m(b).rules, 1), false)); });
    ASSERT_TRUE(net->pumpUntil(
        [&] { return m(b).appliedHashes.size() == beforeAlone + 3 && quiet({&b}); }, 20));

    // Ayşe's profile comes back as a new process.
    Client& r = net->add("ayse", aData->path());
    ASSERT_TRUE(net->loginAsGuest(r));
    ASSERT_EQ(r.playerId, aId);
    loadAccount(r);
    ReturnEntry entry;
    net->with(r, [&] {
        auto& rec = account::AccountDataScript::record();
        rec.PLAYFAB_ID = r.playerId;
        rec.GAME_START_COIN = 100;
        // The rejoin mark the stake wrote outlived the process.
        EXPECT_EQ(engine::ctx().prefs().getString("LastPlayedRoomName"), "table-1");
        online::Rooms().addListener(&entry);
        ASSERT_TRUE(online::Rooms().connect({"ZintuHDOnlineServer", r.ticket}));
        online::Rooms().setLocalPlayerProperties({{"DisplayName", "Ayşe"},
                                                  {"PLAYFAB_ID", r.playerId},
                                                  {"BC_COIN", 5000},
                                                  {"LEVEL", 7},
                                                  {"FACEBOOK_ID", "?"}});
        engine::Node* t = r.harness->root().addChild("Table");
        GameLogicIkiliManager::current().bindTable(t);
        GiftManager::current().bindTable(t);
    });
    ASSERT_TRUE(net->pumpUntil([&] { return rooms(r).connectedAndReady(); }, 20));
    const auto beforeReturn = m(b).appliedHashes.size();
    net->with(r, [&] { ASSERT_TRUE(online::Rooms().joinRoom("table-1")); });
    ASSERT_TRUE(net->pumpUntil([&] { return m(r).common.isReconnectedPlayer; }, 20));
    EXPECT_EQ(entry.seat, 0);
    // Bora's device sees the returner, draws it and sends the state with the next move: its
    // computer's for the returner's seat when that seat is to move, else its own.
    ASSERT_TRUE(net->pumpUntil(
        [&] {
            return m(b).common.isReconnectedPlayerWaitingForGameState ||
                   m(r).appliedHashes.size() == 1;
        },
        20));
    EXPECT_EQ(net->with(b, [&] { return m(b).slot(2).name->text; }), "Ayşe");
    if (m(b).rules.throwCardPlayerSeatID == 1)
        net->with(
            b, [&] { ASSERT_TRUE(m(b).sendPlayerCard(1, botCardChoice(m(b).rules, 1), false)); });
    ASSERT_TRUE(net->pumpUntil(
        [&] {
            return !m(r).common.isReconnectedPlayer && m(r).appliedHashes.size() == 1 &&
                   !m(b).common.isReconnectedPlayerWaitingForGameState;
        },
        20));
    EXPECT_EQ(m(b).appliedHashes.size(), beforeReturn + 1);
    EXPECT_EQ(m(r).appliedHashes.back(), m(b).appliedHashes.back());
    EXPECT_FALSE(m(b).common.isBot[0]);  // the returner plays its seat again
    // The gifts shown again at both seats of the returner's table.
    net->with(r, [&] {
        EXPECT_TRUE(GiftManager::current().shownGift(0));
        EXPECT_TRUE(GiftManager::current().shownGift(2));
    });

    seats[0] = &r;
    seats[1] = &b;
    ASSERT_TRUE(playToTheEnd(b, r));
    const std::size_t n = m(r).appliedHashes.size();
    EXPECT_GT(n, 2u);
    EXPECT_TRUE(sameTail(m(b).appliedHashes, m(r).appliedHashes, n));
    EXPECT_TRUE(m(b).dropped.empty());
    EXPECT_TRUE(m(r).dropped.empty());

    // One stake and one payout each, nothing for the gifts shown again.
    const int pa = m(b).rules.playersTotalPoints[0], pb = m(b).rules.playersTotalPoints[1];
    const long long payA = pa >= pb ? 200 : 0, payB = pb >= pa ? 200 : 0;
    EXPECT_GT(payA, 0);  // the returner's payout is made by its new process
    auto settled = [&] {
        return coinsOnServer(aId) == startA - 100 + payA &&
               coinsOnServer(b.playerId) == startB - 100 + payB;
    };
    ASSERT_TRUE(net->pumpUntil(settled, 20));
    net->pumpFor(0.5);
    EXPECT_TRUE(settled());
}

}  // namespace
