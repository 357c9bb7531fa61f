// The room-service connection over the in-process fakes: the bounded reconnect and its give-up,
// a service that comes back within the tries, background and return, a hostile table, and the
// master's pre-game count.
#include <gtest/gtest.h>

#include "LobbyFixture.h"
#include "platform/services/rooms/FakeRoomServer.h"
#include "shared/Localization.h"

namespace {

using namespace zintu;
using services::rooms::ClientState;
using services::rooms::Properties;
using services::rooms::Value;
using test::LobbyClients;
using test::OnlineClients;

// Drives the lobby's connection to a fake room service and reads the outcome from the lobby's
// counters and flags, the screens shown and the service's own user and room counts. A typical test
// signs a client in, then cuts the service, pauses the app or changes the ping, and pumps time
// forward. Landings are counted from the log, so a repeated one shows even when the screen looks
// the same. HostileTable runs one scenario over several bad room properties, and the tests of the
// master's count replace LobbyNeighbours hooks to see when a match would start.
class LobbyConnection : public ::testing::Test {
  protected:
    LobbyConnection() : t(OnlineClients::fakes()) {}

    // The lobby landings of a client so far (each asks for a pending rejoin once).
    int landingsOf(LobbyClients::Client& c) {
        int n = 0;
        // The whole record text is compared, so rewording that log line would make every count 0.
        // The count is cumulative: the first sign-in gives 1 and each later landing adds one.
        for (const auto& rec : c.ctx().log().records())
            if (rec.text == "lobby landing") ++n;
        return n;
    }
    void pause(LobbyClients::Client& c, bool paused) {
        t.net->with(c, [&] { c.ctx().engine().applicationPause(paused); });
    }

    LobbyClients t;
};

TEST_F(LobbyConnection, ALostServiceIsTriedTenTimesOneTickASecondThenSignInShows) {
    auto& ayse = t.open("ayse");
    ASSERT_TRUE(t.signIn(ayse, 5000));
    EXPECT_EQ(landingsOf(ayse), 1);
    auto& lobby = t.lobbyOf(ayse);

    // Made unreachable before the drop; in the other order a quick reconnect could succeed and no
    // retries would be seen.
    t.net->fakeRooms()->setReachable(false);
    t.net->fakeRooms()->dropAll();
    // Stopping half a second past a whole second keeps the check away from a tick's edge: one tick
    // a second gives 5 or 6 here, while a second ticker running alongside would give about twice
    // that.
    t.net->pumpFor(5.5);
    // One retry tick for the whole episode, however many attempts failed.
    EXPECT_GE(lobby.max_call_counter, 5);
    EXPECT_LE(lobby.max_call_counter, 6);
    EXPECT_TRUE(t.screenShown(ayse, "PanelReconnecting"));
    EXPECT_FALSE(t.screenShown(ayse, "SignInScreen"));

    // About five of the ten ticks are left, so ten seconds is ample.
    ASSERT_TRUE(t.net->pumpUntil([&] { return lobby.isMaxCallFinished; }, 10));
    t.net->pumpFor(1);
    EXPECT_TRUE(t.screenShown(ayse, "SignInScreen"));
    EXPECT_FALSE(t.screenShown(ayse, "PanelReconnecting"));
    // Giving up also clears the counter, so a later drop does not start with its tries used up.
    EXPECT_EQ(lobby.max_call_counter, 0);
    // The stored login stays for the next sign-in; no further attempts are made.
    EXPECT_EQ(t.net->with(ayse, [] { return account::AccountDataScript::record().LOGIN_TYPE; }),
              account::AccountRecord::LOGIN_GUEST);
    EXPECT_FALSE(lobby.isInvoking("InvokeOnDisconnectedFromPhoton"));
    // The service is back, yet three seconds pass without a connection: after giving up, nothing
    // retries until the player signs in.
    t.net->fakeRooms()->setReachable(true);
    t.net->pumpFor(3);
    EXPECT_EQ(t.rooms(ayse).state(), ClientState::Disconnected);
    EXPECT_EQ(landingsOf(ayse), 1);
}

TEST_F(LobbyConnection, AServiceBackWithinTheTriesLandsOnceAndTheNextDropGetsFreshTries) {
    auto& ayse = t.open("ayse");
    ASSERT_TRUE(t.signIn(ayse, 5000));
    auto& lobby = t.lobbyOf(ayse);

    // The second pass shows that a successful reconnect restores the full number of tries.
    for (int episode = 0; episode < 2; ++episode) {
        t.net->fakeRooms()->setReachable(false);
        t.net->fakeRooms()->dropAll();
        t.net->pumpFor(3.5);
        EXPECT_GE(lobby.max_call_counter, 3) << episode;
        t.net->fakeRooms()->setReachable(true);
        ASSERT_TRUE(t.net->pumpUntil([&] { return t.landed(ayse); }, 5)) << episode;
        // Extra time in which a leftover tick or a second connect would show up as another landing
        // or another user.
        t.net->pumpFor(4);
        // Sign-in made the first landing, so episode 0 ends with 2 and episode 1 with 3.
        EXPECT_EQ(landingsOf(ayse), 2 + episode) << episode;
        EXPECT_EQ(lobby.max_call_counter, 0);
        EXPECT_FALSE(lobby.isInvoking("InvokeOnDisconnectedFromPhoton"));
        EXPECT_FALSE(t.screenShown(ayse, "PanelReconnecting"));
        EXPECT_EQ(t.net->fakeRooms()->connectedUsers(), 1u);
    }
}

TEST_F(LobbyConnection, BackgroundPastTheTimeOutReconnectsOnReturnAShortOneLosesNothing) {
    auto& ayse = t.open("ayse");
    ASSERT_TRUE(t.signIn(ayse, 5000));
    auto& lobby = t.lobbyOf(ayse);

    // Shorter than the room client's 0.11 s: the same connection goes on.
    pause(ayse, true);
    EXPECT_TRUE(lobby.gamePauseStatus);
    t.net->pumpFor(0.05);
    pause(ayse, false);
    // Two seconds are allowed so that a late drop caused by the short pause would still be
    // noticed.
    t.net->pumpFor(2);
    EXPECT_FALSE(lobby.gamePauseStatus);
    EXPECT_EQ(t.rooms(ayse).state(), ClientState::ConnectedToMaster);
    EXPECT_EQ(landingsOf(ayse), 1);
    EXPECT_FALSE(t.screenShown(ayse, "PanelReconnecting"));

    // Longer: the service dropped the connection; the return connects again and lands.
    pause(ayse, true);
    t.net->pumpFor(1);
    // The service has already let the user go while the paused client has not reacted; both sides
    // are checked before the return.
    EXPECT_EQ(t.net->fakeRooms()->connectedUsers(), 0u);
    EXPECT_EQ(landingsOf(ayse), 1);  // nothing reaches a paused app
    pause(ayse, false);
    // The landing count is part of the wait so that the landing from before the pause cannot
    // satisfy it.
    ASSERT_TRUE(t.net->pumpUntil([&] { return landingsOf(ayse) == 2 && t.landed(ayse); }, 5));
    EXPECT_EQ(t.net->fakeRooms()->connectedUsers(), 1u);
    t.net->pumpFor(2);
    EXPECT_EQ(landingsOf(ayse), 2);
}

TEST_F(LobbyConnection, TheMatchsPauseRoundTripNeverLeavesTheConnectionPaused) {
    auto& ayse = t.open("ayse");
    ASSERT_TRUE(t.signIn(ayse, 5000));
    auto& lobby = t.lobbyOf(ayse);
    // This one call has to leave the pause flag cleared, as the reconnect below depends on it.
    t.net->with(ayse, [&] { lobby.onDebugApplicationPauseChange(); });
    EXPECT_FALSE(lobby.gamePauseStatus);
    // A drop now reconnects: the connect is not held back by a latched pause.
    t.net->fakeRooms()->dropAll();
    ASSERT_TRUE(t.net->pumpUntil([&] { return landingsOf(ayse) == 2 && t.landed(ayse); }, 5));
    EXPECT_EQ(t.net->fakeRooms()->connectedUsers(), 1u);
}

// A peer that made a table with a value no creator of this game writes; the table matches the
// quick-play filter, so the victim's random join lands in it.
struct HostileCase {
    const char* name;
    const char* key;
    Value value;
};

// WithParamInterface is used because LobbyConnection already derives from ::testing::Test;
// TestWithParam would bring in a second Test base.
class HostileTable : public LobbyConnection, public ::testing::WithParamInterface<HostileCase> {};

TEST_P(HostileTable, TheReaderRefusesTheRoomAndThePlayerIsBackInTheLobby) {
    auto& ayse = t.open("ayse");
    auto& host = t.net->add("host");  // a bare client: no lobby of this game behind it
    ASSERT_TRUE(t.net->loginAsGuest(host));
    t.net->with(host, [&] {
        // Starts from a valid quick-play table and overwrites a single property, so that value
        // alone can be the reason for the refusal.
        auto o = lobby::MakeRoomOptions(lobby::QuickPlayTable(100, 2, "TWO PLAYERS"));
        o.customRoomProperties[GetParam().key] = GetParam().value;
        auto& rooms = services::online::Rooms();
        ASSERT_TRUE(rooms.connect({lobby::kGameVersion, host.ticket}));
        ASSERT_TRUE(t.net->pumpUntil([&] { return rooms.connectedAndReady(); }));
        ASSERT_TRUE(rooms.createRoom("", o, {lobby::kLobbyName}));
    });
    // The table must exist before Ayşe presses play, or her random join would have nothing to
    // find.
    ASSERT_TRUE(t.net->pumpUntil([&] { return t.inRoom(host); }));
    ASSERT_TRUE(t.signIn(ayse, 5000));

    ASSERT_TRUE(t.tapPlay(ayse));
    // Seeing two players first proves that she really entered. With only the wait for one player
    // below, a join that never happened would pass as a refusal.
    ASSERT_TRUE(t.net->pumpUntil([&] { return t.rooms(host).roomPlayerCount() == 2; }))
        << "the filter did not find the table";
    ASSERT_TRUE(t.net->pumpUntil([&] { return t.rooms(host).roomPlayerCount() == 1; }));
    ASSERT_TRUE(t.net->pumpUntil([&] { return t.landed(ayse); }));
    t.net->pumpFor(1);  // the waiting table's fade
    EXPECT_FALSE(t.inRoom(ayse));
    EXPECT_FALSE(t.screenShown(ayse, "WaitingOverlay"));
    EXPECT_TRUE(t.screenShown(ayse, "LobbyScreen"));
    // The one room left is the host's, so being refused did not make her create another.
    EXPECT_EQ(t.net->fakeRooms()->roomCount(), 1u);  // no table of her own either
}

// The generator appends each name to the test name, as in a test ending in /NegativeStake, so
// names must be unique and use only letters, digits and underscores. A new row must also still
// match the quick-play filter, or the wait for two players fails.
INSTANTIATE_TEST_SUITE_P(Values, HostileTable,
                         ::testing::Values(HostileCase{"NegativeStake", "C0", Value{-5}},
                                           HostileCase{"ZeroStake", "C0", Value{0}},
                                           HostileCase{"TargetOutOfRange", "FINISH_NUM",
                                                       Value{9999}},
                                           HostileCase{"BluffFlag", "BLOF_ENABLED", Value{7}},
                                           HostileCase{"BluffFilterFlag", "C4", Value{3}}),
                         [](const auto& p) { return std::string(p.param.name); });

TEST_F(LobbyConnection, TheMastersCountStartsAPublicTableWithTwoPlayersOnTheTenthTick) {
    auto& ayse = t.open("ayse");
    auto& bora = t.open("bora");
    ASSERT_TRUE(t.signIn(ayse, 5000));
    ASSERT_TRUE(t.signIn(bora, 5000));
    int starts = 0, boraStarts = 0;
    // The lobby's own count: no match at the table (it starts a full table by itself).
    t.net->with(ayse, [&] {
        lobby::LobbyNeighbours::current().SetNewRoom = [](const lobby::RoomValues&) {};
        lobby::LobbyNeighbours::current().InGameScriptStartNewGame = [&starts] { ++starts; };
    });
    // Bora's hook is counted as well, so a start made by the player who is not master would be
    // seen.
    t.net->with(bora, [&] {
        lobby::LobbyNeighbours::current().SetNewRoom = [](const lobby::RoomValues&) {};
        lobby::LobbyNeighbours::current().InGameScriptStartNewGame = [&boraStarts] {
            ++boraStarts;
        };
    });
    ASSERT_TRUE(t.tapPlay(ayse));
    ASSERT_TRUE(t.net->pumpUntil([&] { return t.inRoom(ayse); }));
    // Taken as soon as Ayşe is in the room, before Bora joins, because the count runs from the
    // master's entry and not from the second player's.
    const double entered = ayse.harness->now();
    ASSERT_TRUE(t.tapPlay(bora));
    ASSERT_TRUE(t.net->pumpUntil([&] { return t.inRoom(bora); }));
    // The limit of 12 seconds leaves room beyond the expected nine; the exact time is checked
    // next.
    ASSERT_TRUE(t.net->pumpUntil([&] { return starts == 1; }, 12));
    // The tenth tick: about nine seconds after the master's entry.
    EXPECT_NEAR(ayse.harness->now() - entered, 9.0, 0.5);
    // A count that went on ticking after the start would raise starts again within these three
    // seconds.
    t.net->pumpFor(3);
    EXPECT_EQ(starts, 1);
    EXPECT_EQ(boraStarts, 0);  // only the master counts
    EXPECT_TRUE(t.lobbyOf(ayse).isNewGameTimerFinished);
    EXPECT_EQ(ayse.harness->text("WaitingOverlay/RoomStatus"), "THE GAME IS STARTING...");
}

TEST_F(LobbyConnection, ALoneMasterDoesNotStartButLetsTheMatchStartWhenSomeoneComes) {
    auto& ayse = t.open("ayse");
    int starts = 0;
    t.net->with(ayse, [&] {
        // Installed before sign-in, so a start at any point after it would be counted.
        lobby::LobbyNeighbours::current().InGameScriptStartNewGame = [&starts] { ++starts; };
    });
    ASSERT_TRUE(t.signIn(ayse, 5000));
    ASSERT_TRUE(t.tapPlay(ayse));
    ASSERT_TRUE(t.net->pumpUntil([&] { return t.inRoom(ayse); }));
    // The count runs to its end even with one player: the finished flag is set, starts stays 0 and
    // the tick is no longer scheduled.
    ASSERT_TRUE(t.net->pumpUntil([&] { return t.lobbyOf(ayse).isNewGameTimerFinished; }, 12));
    t.net->pumpFor(2);
    EXPECT_EQ(starts, 0);
    EXPECT_FALSE(t.lobbyOf(ayse).isInvoking("GameStartTimer"));
    EXPECT_EQ(ayse.harness->text("WaitingOverlay/RoomStatus"), "WAITING FOR \n OTHER PLAYERS...");
}

}  // namespace

namespace {

TEST_F(LobbyConnection, ASlowPingWarnsOnceAndTheTilesCountThePlayers) {
    auto& ayse = t.open("ayse");
    ASSERT_TRUE(t.signIn(ayse, 5000));
    t.net->pumpFor(0.5);
    EXPECT_EQ(ayse.harness->text("LobbyScreen/GameModesScrollView/Content/PlayNowTile/Players"),
              "1 Player");
    EXPECT_FALSE(t.screenShown(ayse, "PingWarningPanel"));
    t.net->fakeRooms()->setPing(900);
    // The warning need not follow the slow ping at once, so up to 11 seconds are allowed for it.
    ASSERT_TRUE(t.net->pumpUntil([&] { return t.screenShown(ayse, "PingWarningPanel"); }, 11));
    t.net->pumpFor(1);  // the panel slides in
    ASSERT_TRUE(ayse.harness->tap("PingWarningPanel/Body/OkButton"));
    t.net->pumpFor(1);
    EXPECT_FALSE(t.screenShown(ayse, "PingWarningPanel"));
    // The ping is still 900 and this is more than twice the time allowed for the first warning, so
    // a repeated one would have appeared.
    t.net->pumpFor(25);
    EXPECT_FALSE(t.screenShown(ayse, "PingWarningPanel"));  // once while the scene lives
}

}  // namespace

namespace {

TEST_F(LobbyConnection, AFullServiceSendsThePlayerToSignInWithTheThankYouText) {
    auto& ayse = t.open("ayse");
    // A room service that already holds its one allowed user.
    services::rooms::FakeRoomServer full(1);
    auto& other = t.net->add("other");
    ASSERT_TRUE(t.net->loginAsGuest(other));
    // This client takes the only place on the full service. Its room client posts callbacks to its
    // own dispatch queue, so they run with that client's other work and not inside the service's
    // call.
    t.net->with(other, [&] {
        engine::Dispatch* d = &other.ctx().dispatch();
        services::online::InstallRooms(std::make_unique<services::rooms::RoomClient>(
            full.connector(), [d](std::function<void()> fn) { d->post(std::move(fn)); }));
        services::online::Rooms().connect(
            {lobby::kGameVersion, services::rooms::FakeRoomServer::ticketFor(other.playerId)});
    });
    // The place must be taken before Ayşe connects, otherwise she could get it herself.
    ASSERT_TRUE(t.net->pumpUntil([&] { return full.connectedUsers() == 1; }));
    t.net->with(ayse, [&] {
        engine::Dispatch* d = &ayse.ctx().dispatch();
        services::online::InstallRooms(std::make_unique<services::rooms::RoomClient>(
            full.connector(), [d](std::function<void()> fn) { d->post(std::move(fn)); }));
        // InstallRooms has just been given a new room client, so the raw pointer held by the
        // account side is set to that one.
        account::OnlineServices::current().rooms = &services::online::Rooms();
    });
    ASSERT_TRUE(t.net->loginAsGuest(ayse));
    t.net->with(ayse, [&] {
        // The account data a sign-in would load is filled in by hand, and the connection is then
        // started directly, so the full service is the first one she reaches.
        auto& r = account::AccountDataScript::record();
        r.PLAYFAB_ID = ayse.playerId;
        r.PLAYFAB_SESSION_TICKET = services::rooms::FakeRoomServer::ticketFor(ayse.playerId);
        r.isCoinLoaded = r.isStatsLoaded = true;
        lobby::PhotonLobbyScript::ConnectToPhotonNetwork();
    });
    t.net->pumpFor(2);
    EXPECT_TRUE(t.screenShown(ayse, "SignInScreen"));
    EXPECT_FALSE(t.screenShown(ayse, "LobbyScreen"));
    EXPECT_EQ(ayse.harness->text("SignInScreen/Status"),
              "THANK YOU! We cannot connect you to our server right now. We have reached the "
              "maximum number of users, please try again later.");
    // A full service is not treated as a lost one: no retry tick is left running.
    EXPECT_FALSE(t.lobbyOf(ayse).isInvoking("InvokeOnDisconnectedFromPhoton"));
}

}  // namespace
