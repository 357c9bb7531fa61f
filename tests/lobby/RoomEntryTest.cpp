// Room entry by name (the road of an accepted invitation or a table chosen from a list): the
// table's values on the waiting table, a stake above the coins sends the player back, and a
// long absence in the background signs out. The rate prompt speaks the player's language.
#include <gtest/gtest.h>

#include <chrono>

#include "LobbyFixture.h"
#include "platform/services/rate/RatePrompt.h"
#include "platform/services/rooms/FakeRoomServer.h"

namespace {

using namespace zintu;
using test::LobbyClients;
using test::OnlineClients;

// A bare client holding a table with this stake and target score.
std::string hostTable(LobbyClients& t, int stake, int finish) {
    auto& host = t.net->add("host");
    EXPECT_TRUE(t.net->loginAsGuest(host));
    auto o = lobby::MakeRoomOptions(lobby::QuickPlayTable(stake, 2, "İKİLİ"));
    o.customRoomProperties["FINISH_NUM"] = finish;
    auto& rooms = t.rooms(host);
    t.net->with(host, [&] { rooms.connect({lobby::kGameVersion, host.ticket}); });
    EXPECT_TRUE(t.net->pumpUntil([&] { return rooms.connectedAndReady(); }));
    t.net->with(host, [&] { rooms.createRoom("", o, {lobby::kLobbyName}); });
    EXPECT_TRUE(t.net->pumpUntil([&] { return rooms.inRoom(); }));
    return rooms.roomName();
}

// Joins by name the way an accepted invitation does: the lobby is told a table is coming.
void joinByName(LobbyClients& t, LobbyClients::Client& c, const std::string& table) {
    t.net->with(c, [&] {
        lobby::PhotonLobbyScript::instance()->isInGameScreen = true;
        services::online::Rooms().joinRoom(table);
    });
}

TEST(RoomEntry, TheWaitingTableShowsTheTablesTargetAndPotInThePlayersNumbers) {
    LobbyClients t(OnlineClients::fakes());
    auto& ayse = t.open("ayse", "tr");
    ASSERT_TRUE(t.signIn(ayse, 9000));
    t.net->with(ayse, [] { account::AccountDataScript::record().MAX_SEARCH_ROOM_COIN = 100000; });
    const std::string table = hostTable(t, 2500, 31);
    joinByName(t, ayse, table);
    ASSERT_TRUE(t.net->pumpUntil([&] { return t.inRoom(ayse); }));
    t.net->pumpFor(1);
    EXPECT_TRUE(t.screenShown(ayse, "WaitingOverlay"));
    EXPECT_EQ(ayse.harness->text("WaitingOverlay/Target"), "Bitiş\n31");
    EXPECT_EQ(ayse.harness->text("WaitingOverlay/Pot"), "5.000");
    EXPECT_EQ(ayse.harness->text("TableScreen/TopBarInGame/GameType"), "İKİLİ");
    EXPECT_EQ(ayse.harness->text("TableScreen/TopBarInGame/RoundText"), "1/");
    EXPECT_EQ(ayse.harness->text("TableScreen/TopBarInGame/TotalText"), "31");
    EXPECT_EQ(
        t.net->with(ayse, [] { return account::AccountDataScript::record().GAME_START_COIN; }),
        2500);
    EXPECT_EQ(t.lobbyOf(ayse).enteredRoom.finishNum, 31);
}

TEST(RoomEntry, AStakeAboveTheCoinsSendsThePlayerBackWithTheNotice) {
    struct Case {
        int coins;
        bool stays;
    };
    for (const Case c : {Case{900, false}, Case{1000, true}}) {
        LobbyClients t(OnlineClients::fakes());
        auto& ayse = t.open("ayse");
        ASSERT_TRUE(t.signIn(ayse, c.coins));
        const std::string table = hostTable(t, 1000, 51);
        joinByName(t, ayse, table);
        t.net->pumpFor(2);
        EXPECT_EQ(t.inRoom(ayse), c.stays) << c.coins;
        EXPECT_EQ(t.screenShown(ayse, "YouCantSitOnThisTableNotification"), !c.stays) << c.coins;
        EXPECT_EQ(t.screenShown(ayse, "LobbyScreen"), !c.stays) << c.coins;
    }
}

TEST(RoomEntry, TwoHoursInTheBackgroundSignOutALittleLessKeepsThePlayer) {
    struct Case {
        std::chrono::minutes away;
        bool signedOut;
    };
    for (const Case c :
         {Case{std::chrono::minutes(119), false}, Case{std::chrono::minutes(120), true}}) {
        LobbyClients t(OnlineClients::fakes());
        auto& ayse = t.open("ayse");
        ayse.ctx().wallClock().setFixed(std::chrono::sys_days{std::chrono::year{2026} / 12 / 27} +
                                        std::chrono::hours(10));
        ASSERT_TRUE(t.signIn(ayse, 5000));
        t.net->with(ayse, [&] { ayse.ctx().engine().applicationPause(true); });
        ayse.ctx().wallClock().advance(c.away);
        t.net->with(ayse, [&] { ayse.ctx().engine().applicationPause(false); });
        t.net->pumpFor(2);
        EXPECT_EQ(t.screenShown(ayse, "SignInScreen"), c.signedOut) << c.away.count();
        EXPECT_EQ(t.screenShown(ayse, "LobbyScreen"), !c.signedOut) << c.away.count();
        // Signed out or not, the stored login stays.
        EXPECT_EQ(ayse.ctx().prefs().getInt("LOGIN_TYPE", 0), account::AccountRecord::LOGIN_GUEST);
    }
}

TEST(RoomEntry, TheRatePromptAsksInThePlayersLanguage) {
    LobbyClients t(OnlineClients::fakes());
    const std::pair<const char*, const char*> cases[] = {{"tr", "Oyunumuzu beğendiniz mi?"},
                                                         {"en", "Do you like our game?"},
                                                         {"de", "Magst du unser Spiel?"},
                                                         {"fr", "Aimez-vous notre jeu?"}};
    for (const auto& [lang, title] : cases) {
        auto& c = t.open(std::string("rate_") + lang, lang);
        t.net->pumpFor(0.5);
        auto* prompt = t.net->with(c, [] { return services::rate::RateStandInOf(); });
        ASSERT_TRUE(prompt);
        ASSERT_EQ(prompt->requests().size(), 1u) << lang;
        EXPECT_EQ(prompt->requests()[0].texts.title, title) << lang;
    }
}

}  // namespace

namespace {

TEST(RoomEntry, APrivateTableNeverStartsThroughTheCountEvenWithTwoPlayers) {
    LobbyClients t(OnlineClients::fakes());
    auto& ayse = t.open("ayse");
    auto& bora = t.open("bora");
    ASSERT_TRUE(t.signIn(ayse, 5000));
    ASSERT_TRUE(t.signIn(bora, 5000));
    int starts = 0;
    // Ayşe makes a private table the way the creation panel does; the lobby's count alone, with
    // no match at the table (it starts a full table by itself).
    t.net->with(ayse, [&] {
        lobby::LobbyNeighbours::current().SetNewRoom = [](const lobby::RoomValues&) {};
        lobby::LobbyNeighbours::current().InGameScriptStartNewGame = [&starts] { ++starts; };
        lobby::TableSpec spec = lobby::QuickPlayTable(500, 2, "TWO PLAYERS");
        spec.isPrivate = true;
        lobby::PhotonLobbyScript::instance()->isInGameScreen = true;
        services::online::Rooms().createRoom(ayse.playerId + "_12345", lobby::MakeRoomOptions(spec),
                                             {lobby::kLobbyName});
    });
    ASSERT_TRUE(t.net->pumpUntil([&] { return t.inRoom(ayse); }));
    joinByName(t, bora, t.roomOf(ayse));
    ASSERT_TRUE(t.net->pumpUntil([&] { return t.rooms(ayse).roomPlayerCount() == 2; }));
    t.net->pumpFor(12);
    EXPECT_EQ(starts, 0);
    EXPECT_TRUE(t.lobbyOf(ayse).isNewGameTimerFinished);  // the match's own start applies
    EXPECT_TRUE(t.inRoom(bora));
}

}  // namespace
