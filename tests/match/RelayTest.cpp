// The move relay between two devices: one move in flight, moves and answers applied one at a
// time in the room's order behind a capture slide, and the table's reactions to players who
// leave or who enter a running match.
#include <gtest/gtest.h>

#include "match/MatchFixture.h"
#include "platform/engine/Context.h"
#include "platform/engine/Widgets.h"

namespace {

using namespace zintu;
using namespace zintu::match;
using namespace zintu::match::testing;

TEST_F(OnlineTable, ASecondTapBeforeTheFirstMoveCameBackSendsNothing) {
    seatBoth(false);
    startWith(knownDeck(), 0);
    const int sent = m(a).sentCalls;
    const auto applied = m(b).appliedHashes.size();
    net->with(a, [&] {
        EXPECT_TRUE(m(a).sendPlayerCard(0, 9, false));
        EXPECT_FALSE(m(a).canSendBotRpc);
        EXPECT_FALSE(m(a).sendPlayerCard(0, 16, false));
    });
    EXPECT_EQ(m(a).sentCalls, sent + 1);
    // Only the seat's own device (or the master for a computer seat) plays for a seat.
    net->with(b, [&] { EXPECT_FALSE(m(b).sendPlayerCard(0, 16, false)); });
    ASSERT_TRUE(net->pumpUntil([&] {
        return m(a).appliedHashes.size() == applied + 1 && m(b).appliedHashes.size() == applied + 1;
    }));
    net->pumpFor(0.5);
    EXPECT_EQ(m(b).appliedHashes.size(), applied + 1);
    EXPECT_EQ(m(a).rules.playerCards[0][1], 16);
    // The move came back: the gate is open again.
    EXPECT_TRUE(m(a).canSendBotRpc);
}

TEST_F(OnlineTable, CallsArrivingDuringACaptureSlideWaitAndKeepTheirOrder) {
    seatBoth(false);
    startWith(knownDeck(), 0);
    net->with(a, [&] { ASSERT_TRUE(m(a).sendPlayerCard(0, 9, false)); });
    ASSERT_TRUE(net->pumpUntil([&] { return m(a).common.isSlidingActive; }));
    const auto appliedBefore = m(a).appliedHashes.size();

    // While the Jack's capture slides on this device, the room delivers the next three calls:
    // the opponent's lone card, the claim on it and the opponent's accept.
    const services::rooms::MessageInfo fromA{rooms(a).localPlayer().actorNumber, a.playerId},
        fromB{rooms(b).localPlayer().actorNumber, b.playerId};
    net->with(a, [&] {
        auto& g = m(a);
        g.receive(names::kMatchChannel, names::kCardReceived, cardArgs(1, 3, false), fromB);
        g.receive(names::kMatchChannel, names::kCardReceived, cardArgs(0, 16, true), fromA);
        g.receive(names::kMatchChannel, names::kOkButton, {}, fromB);
    });
    EXPECT_EQ(m(a).appliedHashes.size(), appliedBefore) << "applied before the slide ended";
    EXPECT_TRUE(m(a).dropped.empty());

    ASSERT_TRUE(net->pumpUntil([&] {
        return m(a).appliedHashes.size() == appliedBefore + 3 && !m(a).common.isSlidingActive;
    }));
    EXPECT_TRUE(m(a).dropped.empty());
    const RulesState& s = m(a).rules;
    EXPECT_FALSE(s.claimPending);
    EXPECT_EQ(s.playersTotalPoints[0], 4 + 10);  // the capture, then the accepted claim
    EXPECT_TRUE(s.cardsOnDeskID.empty());
    EXPECT_EQ(s.throwCardPlayerSeatID, 1);
}

TEST_F(OnlineTable, ALeaversLastMoveWaitingBehindASlideIsStillApplied) {
    seatBoth(false);
    startWith(knownDeck(), 0);
    net->with(a, [&] { ASSERT_TRUE(m(a).sendPlayerCard(0, 9, false)); });
    ASSERT_TRUE(net->pumpUntil([&] { return m(a).common.isSlidingActive; }));
    const auto appliedBefore = m(a).appliedHashes.size();
    const services::rooms::MessageInfo fromB{rooms(b).localPlayer().actorNumber, b.playerId};
    net->with(a, [&] {
        m(a).receive(names::kMatchChannel, names::kCardReceived, cardArgs(1, 3, false), fromB);
    });
    // Its leave is handled while the move still waits.
    net->with(b, [&] { ASSERT_TRUE(online::Rooms().leaveRoom()); });
    ASSERT_TRUE(net->pumpUntil([&] { return m(a).common.isBot[1]; }));
    EXPECT_TRUE(m(a).common.isSlidingActive);
    ASSERT_TRUE(net->pumpUntil([&] { return m(a).appliedHashes.size() == appliedBefore + 1; }));
    EXPECT_TRUE(m(a).dropped.empty());
    EXPECT_EQ(m(a).rules.cardsOnDeskID, (std::vector<int>{3}));
}

TEST_F(OnlineTable, AnOpponentLeavingBeforeTheMatchEmptiesItsSeat) {
    seatBoth(false);
    net->with(b, [&] { ASSERT_TRUE(online::Rooms().leaveRoom()); });
    ASSERT_TRUE(net->pumpUntil([&] { return m(a).common.isBot[1]; }));
    net->with(a, [&] {
        EXPECT_EQ(m(a).slot(2).name->text, "");
        EXPECT_EQ(m(a).slot(2).coin->text, "");
        EXPECT_EQ(m(a).slot(2).picture->sprite, "defaultPlayerIcon");
        const auto* seat = online::Rooms().roomProperty("SEAT1");
        ASSERT_TRUE(seat);
        EXPECT_EQ(std::get<std::string>(*seat), "-1");  // this device's mark
    });
}

TEST_F(OnlineTable, AnOpponentLeavingOnItsTurnBecomesAComputerSeat) {
    seatBoth(false);
    startWith(knownDeck(), 1);
    net->with(b, [&] { ASSERT_TRUE(online::Rooms().leaveRoom()); });
    ASSERT_TRUE(net->pumpUntil([&] { return m(a).common.isBot[1]; }));
    // The match resumed for the computer seat: its move is on the way.
    EXPECT_TRUE(m(a).isBotSendingCard);
    net->with(a, [&] {
        EXPECT_EQ(m(a).slot(2).name->text, "Bot1");
        EXPECT_EQ(m(a).slot(2).coin->text, "100");
    });
    EXPECT_TRUE(m(a).rules.isGameStarted);
    // The master now plays for the computer seat (holding the first mover's hand, 47..44).
    net->with(a, [&] { EXPECT_TRUE(m(a).sendPlayerCard(1, 16, false)); });
    ASSERT_TRUE(net->pumpUntil([&] { return m(a).rules.throwCardPlayerSeatID == 0; }));
    EXPECT_TRUE(m(a).dropped.empty());
}

TEST_F(OnlineTable, AStrangerEnteringARunningMatchIsKickedAndNothingElseChanges) {
    seatBoth(false, 40, true, 3);
    startWith(knownDeck(), 0);
    auto& c = net->add("cem");
    Entry cEntry;
    CallLog cLog;
    prepare(c, cEntry, cLog, "Cem", 800, 3, "?");
    ASSERT_TRUE(net->pumpUntil([&] { return rooms(c).connectedAndReady(); }));
    int leftLobby = 0;
    m(c).neighbours.onBackToLobby = [&](bool done) { leftLobby += done ? 1 : 0; };
    const auto hashA = hashOf(m(a).rules), hashB = hashOf(m(b).rules);
    net->with(c, [&] { ASSERT_TRUE(online::Rooms().joinRoom("table-1")); });
    ASSERT_TRUE(net->pumpUntil([&] { return leftLobby >= 1; }));
    EXPECT_EQ(m(c).common.PlayerSeatNumber, -1);
    EXPECT_EQ(hashOf(m(a).rules), hashA);
    EXPECT_EQ(hashOf(m(b).rules), hashB);
    EXPECT_EQ(m(a).common.PlayerSeatNumber, 0);
    EXPECT_EQ(m(b).common.PlayerSeatNumber, 1);
    // A seated device takes no kick from another device: each dropped the other's kick of the
    // stranger, and nothing else.
    for (auto* d : {&a, &b})
        for (const auto& why : m(*d).dropped)
            EXPECT_EQ(why.rfind(names::kKickPlayer, 0), 0u) << why;
    net->remove(c);
}

}  // namespace

namespace {

TEST_F(OnlineTable, TheSwitchToOfflineLoadsTheSceneOnceAfterTheDisconnect) {
    seatBoth(false);
    int built = 0;
    bool connectedWhenBuilt = true;
    net->with(a, [&] {
        engine::ctx().prefs().setString("LastPlayedRoomName", "table-1");
        engine::ctx().scenes().registerScene("Offline", 0, [&](engine::Node&) {
            ++built;
            connectedWhenBuilt = rooms(a).connected();
        });
        m(a).LoadOfflineLevel();
        EXPECT_TRUE(m(a).common.changingToOfflineLevel);
        EXPECT_FALSE(engine::ctx().prefs().hasKey("LastPlayedRoomName"));
    });
    ASSERT_TRUE(net->pumpUntil([&] { return built == 1; }));
    EXPECT_FALSE(connectedWhenBuilt);
    net->pumpFor(1);
    EXPECT_EQ(built, 1);
}

}  // namespace
