// Leaving a running match the way a player does it, over a zintu-server: the table's leave
// button asks first, the answer leaves the room for the lobby, the match counts once as played
// and unfinished with no coins, the rejoin mark and any play-alone snapshot go; a leave the
// player did not ask for keeps both.
#include <gtest/gtest.h>

#include "LobbyFixture.h"
#include "account/UIManagerIhaleliIhalesizEsli.h"
#include "match/GameLogicIkiliManager.h"
#include "server/ZintuServer.h"
#include "server/core/Db.h"
#include "shop/AdManager.h"

namespace zintu::test {
namespace {

using account::AccountDataScript;

match::GameLogicIkiliManager& matchOf(LobbyClients& t, LobbyClients::Client& c) {
    return t.net->with(c, []() -> match::GameLogicIkiliManager& {
        return match::GameLogicIkiliManager::current();
    });
}

long long coinsOnServer(LobbyClients& t, LobbyClients::Client& c) {
    return t.net->coinsOnServer(c.playerId);
}

std::string markOf(LobbyClients& t, LobbyClients::Client& c) {
    return t.net->with(c, [] { return engine::ctx().prefs().getString("LastPlayedRoomName"); });
}

// Both players pressed play and were dealt one match; the stake is taken.
struct MatchUnderWay {
    LobbyClients t{OnlineClients::realServer()};
    LobbyClients::Client& ayse = t.open("ayse");
    LobbyClients::Client& bora = t.open("bora");

    bool start() {
        if (!t.signIn(ayse, 5000) || !t.signIn(bora, 50000)) return false;
        if (!t.bothPlay(ayse, bora)) return false;
        return t.net->pumpUntil(
            [&] {
                for (auto* c : {&ayse, &bora}) {
                    auto& g = matchOf(t, *c);
                    if (!g.rules.isGameStarted || !g.common.isCardThrowingScreen) return false;
                }
                return !markOf(t, ayse).empty() && !markOf(t, bora).empty();
            },
            30);
    }
};

TEST(LeaveRoad, TheLeaveButtonAsksFirstAndTheAnswerLeavesForGood) {
    MatchUnderWay w;
    ASSERT_TRUE(w.start());
    auto& t = w.t;
    auto& ayse = w.ayse;
    auto& g = matchOf(t, ayse);
    const int ayseSeat = g.common.PlayerSeatNumber;
    // The stake's subtraction has reached the server.
    t.net->pumpFor(1.0);
    const long long coinsAtTable = coinsOnServer(t, ayse);
    const auto [played, unfinished] = t.net->with(ayse, [] {
        const auto& r = AccountDataScript::record();
        return std::pair{r.NUM_PLAYED, r.NUM_UNFINISHED};
    });

    // The table's back button during the match only asks; "continue" stays at the table.
    ASSERT_TRUE(ayse.harness->tap("TableScreen/TopBarButton"));
    ASSERT_TRUE(t.net->pumpUntil([&] { return t.screenShown(ayse, "AreYouSureLeavePanel"); }));
    t.net->pumpFor(0.6);
    ASSERT_TRUE(ayse.harness->tap("AreYouSureLeavePanel/Body/NoButton"));
    ASSERT_TRUE(t.net->pumpUntil([&] { return !t.screenShown(ayse, "AreYouSureLeavePanel"); }));
    EXPECT_TRUE(t.inRoom(ayse));
    EXPECT_TRUE(g.rules.isGameStarted);

    // The leave-table button of the settings panel asks the same.
    t.net->with(ayse, [] {
        auto* ui = account::UIManagerIhaleliIhalesizEsli::instance();
        ui->canUseSettings = true;
        ui->OpenCloseSettingsPanel();
    });
    t.net->pumpFor(0.5);
    ASSERT_TRUE(ayse.harness->tap("SettingsPanel/Body/LeaveTableButton"));
    ASSERT_TRUE(t.net->pumpUntil([&] { return t.screenShown(ayse, "AreYouSureLeavePanel"); }));
    t.net->pumpFor(0.6);
    EXPECT_TRUE(t.inRoom(ayse));
    EXPECT_TRUE(g.rules.isGameStarted);
    EXPECT_TRUE(t.screenShown(ayse, "TableScreen"));

    // A snapshot held from an earlier interruption goes with the answer.
    g.alone = match::AloneSnapshot{};
    // Leaving is permitted an interstitial, but Ayşe's XP is below the minimum.
    t.net->with(ayse, [&] { g.CanShowInterstitialOnlineTrue(); });
    ASSERT_TRUE(ayse.harness->tap("AreYouSureLeavePanel/Body/YesButton"));
    ASSERT_TRUE(t.net->pumpUntil([&] { return t.landed(ayse); }, 20));
    EXPECT_FALSE(t.inRoom(ayse));
    EXPECT_TRUE(markOf(t, ayse).empty()) << "no rejoin after a leave the player asked for";
    EXPECT_FALSE(g.alone);
    t.net->pumpFor(1.0);
    EXPECT_FALSE(t.screenShown(ayse, "AreYouSureLeavePanel"));
    EXPECT_FALSE(t.screenShown(ayse, "TableScreen"));
    t.net->with(ayse, [&] {
        const auto& r = AccountDataScript::record();
        EXPECT_EQ(r.NUM_PLAYED, played + 1);
        EXPECT_EQ(r.NUM_UNFINISHED, unfinished + 1);
        EXPECT_EQ(r.GAME_START_COIN, r.MIN_START_COIN);
        EXPECT_FALSE(g.canShowInterstitialOnline);
        auto* ads = shop::AdManager::instance();
        ASSERT_TRUE(ads);
        EXPECT_FALSE(ads->overlayNode() && ads->overlayNode()->activeInHierarchy());
    });
    EXPECT_EQ(coinsOnServer(t, ayse), coinsAtTable) << "an unfinished match pays nothing";
    // Bora's table plays Ayşe's seat on.
    EXPECT_TRUE(t.net->pumpUntil([&] { return matchOf(t, w.bora).common.isBot[ayseSeat]; }));

    // A later leave of the same match counts nothing more.
    t.net->with(ayse, [&] { lobby::PhotonLobbyScript::instance()->leaveToLobby(true); });
    t.net->with(ayse,
                [&] { EXPECT_EQ(AccountDataScript::record().NUM_UNFINISHED, unfinished + 1); });
}

TEST(LeaveRoad, ALeaveThePlayerDidNotAskForKeepsTheMarkAndTheMatch) {
    MatchUnderWay w;
    ASSERT_TRUE(w.start());
    auto& t = w.t;
    auto& bora = w.bora;
    auto& g = matchOf(t, bora);
    const std::string room = t.roomOf(bora);
    const int unfinished =
        t.net->with(bora, [] { return AccountDataScript::record().NUM_UNFINISHED; });
    // The app sent to the background, as the lobby handles it.
    t.net->with(bora, [] { lobby::PhotonLobbyScript::instance()->leaveToLobby(false); });
    EXPECT_EQ(markOf(t, bora), room);
    ASSERT_TRUE(g.alone);
    EXPECT_EQ(g.alone->roomName, room);
    EXPECT_TRUE(g.alone->stakeTaken);
    t.net->with(bora, [&] {
        EXPECT_EQ(AccountDataScript::record().NUM_UNFINISHED, unfinished);
        EXPECT_FALSE(lobby::PhotonLobbyScript::instance()->isInGameScreen);
    });
}

}  // namespace
}  // namespace zintu::test
