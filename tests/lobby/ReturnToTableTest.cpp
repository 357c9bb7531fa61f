// The roads back to a running match as players take them in the Online scene: the app sent to
// the background mid-match and brought back, the room gone meanwhile, the process killed and
// started again with the same profile.
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "LobbyFixture.h"
#include "match/GameLogicIkiliManager.h"
#include "match/MatchRules.h"
#include "platform/engine/Input.h"
#include "platform/engine/Widgets.h"
#include "support/TableTaps.h"

namespace zintu::test {
namespace {

using Client = LobbyClients::Client;

class ReturnToTable : public ::testing::Test {
  protected:
    ReturnToTable() : t(OnlineClients::realServer()) {}

    match::GameLogicIkiliManager& m(Client& c) {
        return t.net->with(c, []() -> match::GameLogicIkiliManager& {
            return match::GameLogicIkiliManager::current();
        });
    }
    std::uint64_t hash(Client& c) { return match::hashOf(m(c).rules); }
    // The name drawn at the device's own seat.
    std::string ownSeatName(Client& c) {
        const auto* n = m(c).slot(0).name;
        return n ? n->text : std::string();
    }
    bool dealt(Client& c) {
        const auto& s = m(c).rules;
        return s.isGameStarted && cardsInHand(s, 0) + cardsInHand(s, 1) > 0 &&
               !m(c).common.isDeliveringCards;
    }
    std::string prefText(Client& c, const char* key) {
        return t.net->with(c, [&] { return c.ctx().prefs().getString(key, ""); });
    }
    // What a device's lobby and table hold, for a failure's message.
    std::string state(Client& c) {
        auto& l = t.lobbyOf(c);
        return "inRoom " + std::to_string(t.inRoom(c)) + " room '" + t.roomOf(c) + "' state " +
               std::to_string(static_cast<int>(t.rooms(c).state())) + " reconnecting " +
               std::to_string(l.isReconnecting) + " inGame " + std::to_string(l.isInGameScreen) +
               " resumeAlone " + std::to_string(l.isCreateNewRoomForResumeAlone) + " returner " +
               std::to_string(m(c).common.isReconnectedPlayer) + " started " +
               std::to_string(m(c).rules.isGameStarted) + " seat " +
               std::to_string(m(c).common.PlayerSeatNumber) + " mark '" +
               prefText(c, "LastPlayedRoomName") + "' snapshot " +
               std::to_string(m(c).alone_is_game_state_loaded()) + " paused " +
               std::to_string(l.gamePauseStatus) + " lobby " +
               std::to_string(t.screenShown(c, "LobbyScreen")) + " gate " +
               std::to_string(m(c).canSendBotRpc) + " sent " + std::to_string(m(c).sentCalls) +
               " applied " + std::to_string(m(c).appliedHashes.size()) + " overlay " +
               std::to_string(t.screenShown(c, "WaitingOverlay")) + " reconnectingPanel " +
               std::to_string(lobby::nodeShown(l.view.panelReconnecting)) + " table " +
               std::to_string(t.screenShown(c, "TableScreen")) + " dropped '" +
               (m(c).dropped.empty() ? std::string() : m(c).dropped.back()) + "' hand " +
               handText(c) + " first " + (handCard(c) ? handCard(c)->name() : std::string("-"));
    }
    std::string handText(Client& c) {
        std::string out;
        for (int seat = 0; seat < 2; ++seat) {
            for (int card : m(c).rules.playerCards[static_cast<std::size_t>(seat)])
                out += std::to_string(card) + ",";
            out += "|";
        }
        return out;
    }
    void sendToBackground(Client& c, bool paused) {
        t.net->with(c, [&] { c.ctx().input().applicationPause(paused); });
    }

    // Both press play and are dealt one match; the turn timers are long enough that no
    // automatic move removes a player while the test waits.
    void startMatch() {
        ASSERT_TRUE(t.signIn(ayse, 5000));
        ASSERT_TRUE(t.signIn(bora, 50000));
        ASSERT_TRUE(t.bothPlay(ayse, bora));
        for (Client* c : {&ayse, &bora}) m(*c).common.PlayTimeLimitInSecond = 100000;
        ASSERT_TRUE(t.net->pumpUntil([&] { return dealt(ayse) && dealt(bora); }, 20));
        ASSERT_TRUE(t.net->pumpUntil([&] { return hash(ayse) == hash(bora); }));
    }

    engine::Node* handCard(Client& c) { return firstHandCard(m(c)); }
    // The device can take its player's tap: its turn with the hand shown, or its answer.
    engine::Node* tapTarget(Client& c) {
        auto& g = m(c);
        if (!g.rules.isGameStarted || g.common.isReconnectedPlayer) return nullptr;
        if (g.rules.throwCardPlayerSeatID != g.common.PlayerSeatNumber) return nullptr;
        if (g.common.isCardProcessing || g.common.isSlidingActive) return nullptr;
        if (g.common.isPlayerInBlofSelection) return openFace(g.widgets().okButton);
        return g.common.canThrow && !g.common.isDeliveringCards ? handCard(c) : nullptr;
    }
    // Pumps until pred holds while the players tap whenever their table lets them.
    bool playUntil(std::vector<Client*> players, const std::function<bool()>& pred,
                   double seconds) {
        return t.net->pumpUntil(
            [&] {
                if (pred()) return true;
                for (Client* p : players)
                    if (engine::Node* n = tapTarget(*p))
                        t.net->with(*p, [&] { p->harness->tapNode(n); });
                return false;
            },
            seconds);
    }

    // Plays `moves` moves on `table`'s table by taps (a card is tapped to raise it and again to
    // play it; a computer seat moves by itself), each applied before the next.
    bool playMoves(std::vector<Client*> players, Client& table, int moves) {
        for (int done = 0; done < moves; ++done) {
            const auto before = m(table).appliedHashes.size();
            if (!playUntil(
                    players, [&] { return m(table).appliedHashes.size() > before; }, 30))
                return false;
        }
        return true;
    }

    TempDir dataA;
    LobbyClients t;
    Client& ayse = t.open("ayse", "en", dataA.path());
    Client& bora = t.open("bora");
};

// Ayşe's app goes to the background mid-match; Bora plays on against the computer in her seat;
// she comes back, the lobby takes her to her seat, Bora's device hands her the match and both
// tables go on alike.
TEST_F(ReturnToTable, ThePlayerWhoWentAwayTakesHerSeatAndTheMatchGoesOnAlike) {
    startMatch();
    const int seatA = m(ayse).common.PlayerSeatNumber;
    const std::string room = t.roomOf(ayse);
    const std::string nameA = ownSeatName(ayse);
    ASSERT_FALSE(nameA.empty());
    EXPECT_EQ(prefText(ayse, "LastPlayedRoomName"), room);

    sendToBackground(ayse, true);
    ASSERT_TRUE(t.net->pumpUntil([&] { return !t.inRoom(ayse) && m(bora).common.isBot[seatA]; }));
    EXPECT_TRUE(m(ayse).alone_is_game_state_loaded());
    EXPECT_EQ(prefText(ayse, "LastPlayedRoomName"), room);
    // Bora and the computer seat go on meanwhile.
    ASSERT_TRUE(playMoves({&bora}, bora, 3));

    // Bora goes on playing while she comes back: his device hands her the match with the next
    // move made at his table.
    sendToBackground(ayse, false);
    ASSERT_TRUE(playUntil(
        {&bora},
        [&] {
            return t.inRoom(ayse) && t.roomOf(ayse) == room && m(ayse).rules.isGameStarted &&
                   !m(ayse).common.isReconnectedPlayer;
        },
        40))
        << state(ayse) << " | bora " << state(bora);
    EXPECT_EQ(m(ayse).common.PlayerSeatNumber, seatA);
    EXPECT_TRUE(t.screenShown(ayse, "TableScreen"));
    // Her own seat is drawn again with her name.
    EXPECT_EQ(ownSeatName(ayse), nameA);
    ASSERT_TRUE(t.net->pumpUntil([&] { return hash(ayse) == hash(bora); }));
    EXPECT_FALSE(m(bora).common.isBot[seatA]);

    // From here both play by taps; after every move the two tables hold one state.
    for (int k = 0; k < 6; ++k) {
        ASSERT_TRUE(playMoves({&ayse, &bora}, bora, 1))
            << "move " << k << " " << state(ayse) << " | bora " << state(bora);
        ASSERT_TRUE(t.net->pumpUntil([&] { return hash(ayse) == hash(bora); })) << "move " << k;
    }
}

// Bora leaves for good while Ayşe is away: the room is gone when she comes back, so the lobby
// makes her a private table of her own and her match goes on against the computer from where it
// stood.
TEST_F(ReturnToTable, WhenTheRoomIsGoneTheMatchGoesOnAloneFromWhereItStood) {
    startMatch();
    const int seatA = m(ayse).common.PlayerSeatNumber;
    const std::string room = t.roomOf(ayse);
    const auto totals = m(ayse).rules.playersTotalPoints;

    sendToBackground(ayse, true);
    ASSERT_TRUE(t.net->pumpUntil([&] { return !t.inRoom(ayse); }));
    ASSERT_TRUE(m(ayse).alone_is_game_state_loaded());
    const match::RulesState before = m(ayse).alone->rules;
    t.net->remove(bora);
    t.net->pumpFor(0.5);

    sendToBackground(ayse, false);
    ASSERT_TRUE(t.net->pumpUntil(
        [&] {
            return t.inRoom(ayse) && t.roomOf(ayse) != room && m(ayse).rules.isGameStarted &&
                   !m(ayse).alone_is_game_state_loaded();
        },
        40));
    const std::string own = ayse.playerId;
    EXPECT_EQ(t.roomOf(ayse).rfind(own + "_", 0), 0u) << t.roomOf(ayse);
    EXPECT_EQ(m(ayse).common.PlayerSeatNumber, seatA);
    EXPECT_TRUE(m(ayse).common.isBot[1 - seatA]);
    EXPECT_FALSE(m(ayse).common.isBot[seatA]);
    // The hands, pile and points are the ones she left (no claim was waiting).
    EXPECT_EQ(m(ayse).rules.playerCards, before.playerCards);
    EXPECT_EQ(m(ayse).rules.cardsOnDeskID, before.cardsOnDeskID);
    EXPECT_EQ(m(ayse).rules.playersTotalPoints, totals);
    // The new room is private: it is hers alone, and the rejoin mark names it now.
    auto& rooms = t.rooms(ayse);
    ASSERT_NE(rooms.roomProperty("PRIVATE"), nullptr);
    EXPECT_EQ(*rooms.roomProperty("PRIVATE"), services::rooms::Value{std::int32_t{1}});
    EXPECT_EQ(prefText(ayse, "LastPlayedRoomName"), t.roomOf(ayse));
    // The match goes on: she and the computer move in turn.
    for (int k = 0; k < 6; ++k)
        ASSERT_TRUE(playMoves({&ayse}, ayse, 1))
            << "move " << k << " " << state(ayse) << " mover "
            << m(ayse).rules.throwCardPlayerSeatID << " canThrow " << m(ayse).common.canThrow
            << " bot " << m(ayse).common.isBot[0] << m(ayse).common.isBot[1] << " hand "
            << (handCard(ayse) != nullptr) << " dealing " << m(ayse).common.isDeliveringCards
            << " processing " << m(ayse).common.isCardProcessing << " sliding "
            << m(ayse).common.isSlidingActive;
}

// The process is killed mid-match and started again with the same profile: after signing in,
// the lobby takes the player back to her seat and both tables go on alike.
TEST_F(ReturnToTable, AKilledClientStartedAgainRejoinsItsTable) {
    startMatch();
    const int seatA = m(ayse).common.PlayerSeatNumber;
    const std::string room = t.roomOf(ayse);
    const std::string id = ayse.playerId;
    const std::string nameA = ownSeatName(ayse);
    ASSERT_FALSE(nameA.empty());
    t.net->remove(ayse);
    ASSERT_TRUE(t.net->pumpUntil([&] { return m(bora).common.isBot[seatA]; }));
    ASSERT_TRUE(playMoves({&bora}, bora, 2));

    Client& again = t.open("ayse", "en", dataA.path());
    ASSERT_EQ(prefText(again, "LastPlayedRoomName"), room);
    // Signed in as before (the same device, the same account): the lobby lands, finds the mark
    // and joins that room.
    ASSERT_TRUE(t.startSignIn(again, 5000));
    EXPECT_EQ(again.playerId, id);
    ASSERT_TRUE(playUntil(
        {&bora},
        [&] {
            return t.inRoom(again) && t.roomOf(again) == room && m(again).rules.isGameStarted &&
                   !m(again).common.isReconnectedPlayer;
        },
        40));
    EXPECT_EQ(m(again).common.PlayerSeatNumber, seatA);
    EXPECT_EQ(ownSeatName(again), nameA);
    ASSERT_TRUE(t.net->pumpUntil([&] { return hash(again) == hash(bora); }));
    for (int k = 0; k < 4; ++k) {
        ASSERT_TRUE(playMoves({&again, &bora}, bora, 1)) << "move " << k;
        ASSERT_TRUE(t.net->pumpUntil([&] { return hash(again) == hash(bora); })) << "move " << k;
    }
}

}  // namespace
}  // namespace zintu::test
