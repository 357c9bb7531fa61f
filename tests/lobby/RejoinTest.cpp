// The rejoin of an interrupted match as the player meets it at the next lobby landing: the mark's
// age, the recorded seat taken back with the seat map rebuilt on this device only, a player who
// had no seat sent round again, a room that is gone ending in the notice or in the private resume
// room, a resume room the service keeps refusing, and missing player properties.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <optional>
#include <string>
#include <vector>

#include "LobbyFixture.h"
#include "account/LoginManager.h"
#include "lobby/RoomCreator.h"
#include "platform/engine/Locale.h"
#include "platform/engine/Random.h"
#include "platform/services/analytics/Analytics.h"
#include "platform/services/rooms/FakeRoomServer.h"
#include "social/FriendsAndLeaderBoard.h"

namespace {

using namespace zintu;
using services::rooms::Properties;
using services::rooms::Value;
using test::LobbyClients;
using test::OnlineClients;
using Client = LobbyClients::Client;

// Preference key holding the room name to rejoin. Its presence alone counts as the mark; the start
// time lives under its own key and can outlast it.
constexpr const char* kMark = "LastPlayedRoomName";
constexpr const char* kMarkTime = "LastPlayedRoomStartTime";
constexpr const char* kTableClosed = "Social/FriendCloseTableNotification";

// The match's side of the rejoin as the lobby calls it.
struct MatchSide {
    // Empty stands for a match that kept nothing to resume from, which turns a failed rejoin into
    // the closed-table notice instead of a private resume room.
    std::optional<lobby::ResumeRoomValues> snapshot;
    // One entry per call in call order, so the size tells how often the player was seated and the
    // values tell where.
    std::vector<int> reconnectedAt;
    int aloneResumes = 0, giftMarksCleared = 0, opponents = 0;
    std::vector<bool> leaves;              // the leave's flag
    std::vector<std::string> markAtLeave;  // the mark as the leave found it
};

// Swaps the lobby's hooks into the match for recorders writing to m. They hold m by reference and
// the snapshot is read when the lobby asks for it, so the test's current value counts. Call it
// before the sign-in, since the landing may start the rejoin at once.
void fakeMatch(LobbyClients& t, Client& c, MatchSide& m) {
    t.net->with(c, [&] {
        auto& n = lobby::LobbyNeighbours::current();
        n.SetNewRoom = [](const lobby::RoomValues&) {};
        n.InGameScriptStartNewGame = [] {};
        n.aloneSnapshot = [&m] { return m.snapshot; };
        n.onPlayerReconnected = [&m](int seat) { m.reconnectedAt.push_back(seat); };
        n.sendAloneResumeGame = [&m] { ++m.aloneResumes; };
        n.clearGiftMarks = [&m] { ++m.giftMarksCleared; };
        n.showResumeOpponent = [&m] { ++m.opponents; };
        auto* app = &c.ctx();
        n.onBackToLobby = [&m, app](bool deleteMark) {
            m.leaves.push_back(deleteMark);
            // Copied at the moment of the leave, because the mark is replaced just before and may
            // be dropped by the attempt that follows; reading the preference at the end of the
            // test would be too late.
            m.markAtLeave.push_back(app->prefs().getString(kMark));
        };
    });
}

// An empty time writes no time key at all, which is how the "no time" case is made. It does not
// clear a time stored earlier.
void setMark(Client& c, const std::string& room, const std::string& time) {
    c.ctx().prefs().setString(kMark, room);
    if (!time.empty()) c.ctx().prefs().setString(kMarkTime, time);
}

// Counts back from the client's own wall clock, not the system's, and writes the result as ISO
// 8601 text, the readable form of the stored time.
std::string minutesAgo(Client& c, int minutes) {
    return engine::toIso8601(c.ctx().wallClock().nowUtc() - std::chrono::minutes(minutes));
}

bool hasMark(Client& c) {
    return c.ctx().prefs().hasKey(kMark);
}

// A bare client (no lobby of this game behind it) holding a room as a running match left it.
void hostRoom(LobbyClients& t, Client& host, const std::string& name, const Properties& extra) {
    // The fatal assertions need a function returning void, and a failing one ends this helper, not
    // the test that called it.
    ASSERT_TRUE(t.net->loginAsGuest(host));
    t.net->with(host, [&] {
        auto o = lobby::MakeRoomOptions(lobby::QuickPlayTable(100, 2, "TWO PLAYERS"));
        o.customRoomProperties["C2"] = Value{1};  // a started match closes the table
        // Applied last, so a test's own values win over the quick-play defaults and over the C2
        // set above.
        for (const auto& [k, v] : extra) o.customRoomProperties[k] = v;
        auto& rooms = services::online::Rooms();
        rooms.setLocalPlayerProperties({{"PLAYFAB_ID", Value{host.playerId}}});
        ASSERT_TRUE(rooms.connect({lobby::kGameVersion, host.ticket}));
        ASSERT_TRUE(t.net->pumpUntil([&] { return rooms.connectedAndReady(); }, 20));
        ASSERT_TRUE(rooms.createRoom(name, o, {lobby::kLobbyName}));
    });
    // A true result from createRoom means only that the request went out; callers may rely on the
    // room existing once the host is seen inside it.
    ASSERT_TRUE(t.net->pumpUntil([&] { return t.inRoom(host); }, 20));
}

std::string roomText(LobbyClients& t, Client& c, const std::string& key) {
    const Value* v = t.rooms(c).roomProperty(key);
    return v ? lobby::ValueText(*v).value_or("?") : "<none>";
}

// Back in the lobby, out of every room, nothing of a table left.
void expectInLobby(LobbyClients& t, Client& c) {
    // Screens and flags are both checked, since a leftover flag could steer the next join or leave
    // even when the lobby looks right. The mark is not checked here; each caller does that where
    // it matters.
    EXPECT_FALSE(t.inRoom(c));
    EXPECT_TRUE(t.screenShown(c, "LobbyScreen"));
    EXPECT_FALSE(t.screenShown(c, "WaitingOverlay"));
    EXPECT_FALSE(t.screenShown(c, "PanelReconnecting"));
    auto& l = t.lobbyOf(c);
    EXPECT_FALSE(l.isInGameScreen);
    EXPECT_FALSE(l.isReconnecting);
    EXPECT_FALSE(l.isCreateNewRoomForResumeAlone);
}

TEST(Rejoin, AMarkUpToThirtyMinutesOldIsUsedAnOlderOneIsDroppedFirst) {
    struct Case {
        const char* what;
        int ageMinutes;        // -1: the time text below
        const char* timeText;  // "" : no time stored
        bool beforeTheSignInScreen;
        bool used;
    };
    // 29 and 31 minutes stand one minute either side of the limit, so the time the test itself
    // takes cannot tip a case over. A mark whose time is missing or unreadable counts as usable,
    // not as expired.
    const Case cases[] = {
        {"29 minutes, at the landing", 29, "", false, true},
        {"31 minutes, at the landing", 31, "", false, false},
        {"29 minutes, at the sign-in screen", 29, "", true, true},
        {"31 minutes, at the sign-in screen", 31, "", true, false},
        {"unreadable time", -1, "27.12.2026 14:05:00", false, true},
        {"no time", -1, "", true, true},
    };
    for (const auto& c : cases) {
        // New clients for each case, so no mark, time or room carries over from the one before.
        LobbyClients t(OnlineClients::fakes());
        auto& ayse = t.open("ayse");
        // The login comes before the room is made because her player id goes into its seat record.
        ASSERT_TRUE(t.net->loginAsGuest(ayse));
        auto& host = t.net->add("host");
        // FIRST_ID_SEAT1 names Ayse as the player who started at seat 1, while SEAT1 is "-1"
        // because she is away. The recorded entry is what lets her back in.
        hostRoom(t, host, "table-7",
                 {{"FIRST_ID_SEAT0", Value{std::string("Phost")}},
                  {"FIRST_ID_SEAT1", Value{ayse.playerId}},
                  {"SEAT0", Value{std::string("Phost")}},
                  {"SEAT1", Value{std::string("-1")}}});
        MatchSide m;
        fakeMatch(t, ayse, m);
        // An age of -1 selects the literal text; any age from 0 up is turned into a time relative
        // to now.
        const std::string time = c.ageMinutes >= 0 ? minutesAgo(ayse, c.ageMinutes) : c.timeText;
        setMark(ayse, "table-7", time);
        if (c.beforeTheSignInScreen) {
            // The scene entered again starts at the sign-in screen, which asks first.
            ASSERT_TRUE(t.net->with(ayse, [&] { return ayse.ctx().scenes().loadNow("Online"); }));
            ayse.harness->advanceFrames(2);
            // Checked before any sign-in, so an expired mark must have been dropped by the sign-in
            // screen itself and not by the later landing.
            EXPECT_EQ(hasMark(ayse), c.used) << c.what;
        }
        if (c.used) {
            ASSERT_TRUE(t.startSignIn(ayse, 5000)) << c.what;
            EXPECT_TRUE(t.net->pumpUntil([&] { return m.reconnectedAt.size() == 1; }, 5)) << c.what;
            EXPECT_EQ(t.roomOf(ayse), "table-7") << c.what;
        } else {
            ASSERT_TRUE(t.signIn(ayse, 5000)) << c.what;
            // Time for a join to show itself if the old mark had been used after all; the checks
            // below would otherwise pass too early.
            t.net->pumpFor(2);
            EXPECT_FALSE(t.inRoom(ayse)) << c.what;
            EXPECT_TRUE(m.reconnectedAt.empty()) << c.what;
            EXPECT_FALSE(hasMark(ayse)) << c.what;
            // Dropping the mark removes the room name only. Both expired cases stored a time, so
            // the key must still be there.
            EXPECT_TRUE(ayse.ctx().prefs().hasKey(kMarkTime)) << c.what;
            // Nothing was tried, so nothing failed.
            EXPECT_FALSE(t.screenShown(ayse, kTableClosed)) << c.what;
        }
    }
}

TEST(Rejoin, TheRecordedSeatIsTakenAndTheSeatMapRebuiltOnThisDeviceOnly) {
    LobbyClients t(OnlineClients::realServer());
    auto& ayse = t.open("ayse");
    ASSERT_TRUE(t.net->loginAsGuest(ayse));
    auto& host = t.net->add("host");
    // The host's id is needed for the property list below, which is built before hostRoom runs its
    // own login.
    ASSERT_TRUE(t.net->loginAsGuest(host));
    // Ayse sat at seat 0 when the match started; the master plays her seat meanwhile.
    hostRoom(t, host, "table-ayse",
             {{"FIRST_ID_SEAT0", Value{ayse.playerId}},
              {"FIRST_ID_SEAT1", Value{host.playerId}},
              {"SEAT0", Value{std::string("-1")}},
              {"SEAT1", Value{host.playerId}}});
    MatchSide m;
    fakeMatch(t, ayse, m);
    setMark(ayse, "table-ayse", minutesAgo(ayse, 5));
    ASSERT_TRUE(t.startSignIn(ayse, 5000));
    ASSERT_TRUE(t.net->pumpUntil([&] { return m.reconnectedAt.size() == 1; }, 20));
    t.net->pumpFor(1);  // anything sent would have reached the host by now

    EXPECT_EQ(m.reconnectedAt, std::vector<int>{0});
    EXPECT_EQ(t.roomOf(ayse), "table-ayse");
    // Her device puts her id at seat 0 and fills the unused seats 2 and 3 with "-1". The host
    // still sees "-1" at seat 0 and no SEAT2 at all, which shows that the rebuilt map was not sent
    // to the room.
    EXPECT_EQ(roomText(t, ayse, "SEAT0"), ayse.playerId);
    EXPECT_EQ(roomText(t, ayse, "SEAT1"), host.playerId);
    EXPECT_EQ(roomText(t, ayse, "SEAT2"), "-1");
    EXPECT_EQ(roomText(t, ayse, "SEAT3"), "-1");
    EXPECT_EQ(roomText(t, host, "SEAT0"), "-1");
    EXPECT_EQ(roomText(t, host, "SEAT1"), host.playerId);
    EXPECT_EQ(roomText(t, host, "SEAT2"), "<none>");
    auto& l = t.lobbyOf(ayse);
    EXPECT_FALSE(l.isReconnecting);
    EXPECT_TRUE(l.isInGameScreen);
    EXPECT_FALSE(t.screenShown(ayse, "PanelReconnecting"));
    EXPECT_TRUE(m.leaves.empty());
    EXPECT_EQ(m.giftMarksCleared, 0);
    EXPECT_TRUE(hasMark(ayse));  // the match goes on in this room
}

// With no seat recorded for her, the lobby swaps the mark for a made-up room name and leaves. The
// next landing tries that name, fails, and so reaches the ordinary room-gone path: the notice
// without a snapshot, the resume room with one.
TEST(Rejoin, APlayerWithNoRecordedSeatLeavesWithAMarkNoRoomHasAndTriesItNext) {
    struct Case {
        const char* what;
        bool snapshot;
    };
    for (const Case c : {Case{"no snapshot", false}, Case{"snapshot", true}}) {
        LobbyClients t(OnlineClients::fakes());
        auto& ayse = t.open("ayse");
        ASSERT_TRUE(t.net->loginAsGuest(ayse));
        auto& host = t.net->add("host");
        // She came by invitation after the start: the seats went to others.
        hostRoom(t, host, "table-8",
                 {{"FIRST_ID_SEAT0", Value{std::string("Phost")}},
                  {"FIRST_ID_SEAT1", Value{std::string("Pcem")}}});
        MatchSide m;
        // The first value is the stake and the last the seat, so the resume room has to seat her
        // at 0.
        if (c.snapshot) m.snapshot = lobby::ResumeRoomValues{100, 0, true, 51, 0};
        fakeMatch(t, ayse, m);
        setMark(ayse, "table-8", minutesAgo(ayse, 2));
        ASSERT_TRUE(t.startSignIn(ayse, 5000)) << c.what;
        ASSERT_TRUE(t.net->pumpUntil([&] { return !m.leaves.empty(); }, 5)) << c.what;

        // One leave, with the flag that keeps the mark; deleting it here would leave the next
        // landing nothing to try.
        EXPECT_EQ(m.leaves, std::vector<bool>{false}) << c.what;
        EXPECT_EQ(m.giftMarksCleared, 1) << c.what;
        const std::string mark = m.markAtLeave.front();
        // The made-up mark is the player id followed directly by a six-digit number from 100000 to
        // 999998. Resume rooms put an underscore after the id, so the two kinds of name stay
        // distinct.
        ASSERT_EQ(mark.rfind(ayse.playerId, 0), 0u) << mark;
        const std::string digits = mark.substr(ayse.playerId.size());
        ASSERT_EQ(digits.find_first_not_of("0123456789"), std::string::npos) << mark;
        const long n = std::stol(digits);
        EXPECT_GE(n, 100000) << mark;
        EXPECT_LT(n, 999999) << mark;

        if (!c.snapshot) {
            ASSERT_TRUE(t.net->pumpUntil([&] { return t.screenShown(ayse, kTableClosed); }, 5));
            t.net->pumpFor(1);
            expectInLobby(t, ayse);
            EXPECT_FALSE(hasMark(ayse));
            EXPECT_TRUE(m.reconnectedAt.empty());
        } else {
            // The failed join of the made-up name leads to a real room of her own, and the seat
            // comes from the snapshot, since the old room had none for her.
            ASSERT_TRUE(t.net->pumpUntil([&] { return m.aloneResumes == 1; }, 5));
            EXPECT_EQ(t.roomOf(ayse).rfind(ayse.playerId + "_", 0), 0u) << t.roomOf(ayse);
            EXPECT_EQ(m.reconnectedAt, std::vector<int>{0});
            EXPECT_FALSE(t.screenShown(ayse, kTableClosed));
        }
    }
}

// The match gives up waiting for the state (the other player left before sending it): the
// lobby's join-failure handling runs while the player is still in the old room.
TEST(Rejoin, AReturnGivenUpInTheRoomLeavesItForTheResumeRoomOrTheLobby) {
    struct Case {
        const char* what;
        bool snapshot;
    };
    for (const Case c : {Case{"snapshot", true}, Case{"no snapshot", false}}) {
        LobbyClients t(OnlineClients::fakes());
        auto& ayse = t.open("ayse");
        ASSERT_TRUE(t.net->loginAsGuest(ayse));
        auto& host = t.net->add("host");
        hostRoom(t, host, "table-9",
                 {{"FIRST_ID_SEAT0", Value{std::string("Phost")}},
                  {"FIRST_ID_SEAT1", Value{ayse.playerId}}});
        MatchSide m;
        if (c.snapshot) m.snapshot = lobby::ResumeRoomValues{100, 0, true, 51, 1};
        fakeMatch(t, ayse, m);
        setMark(ayse, "table-9", minutesAgo(ayse, 4));
        ASSERT_TRUE(t.startSignIn(ayse, 5000)) << c.what;
        ASSERT_TRUE(t.net->pumpUntil([&] { return m.reconnectedAt.size() == 1; }, 5)) << c.what;
        ASSERT_EQ(t.roomOf(ayse), "table-9");

        t.net->with(ayse, [&] {
            auto& l = t.lobbyOf(ayse);
            // The finished rejoin has already cleared this flag. Setting it again puts the lobby
            // back in the state of a return still under way, which is when the match would report
            // the failure.
            l.isReconnecting = true;
            l.joinFailure();
        });
        if (c.snapshot) {
            ASSERT_TRUE(t.net->pumpUntil([&] { return m.aloneResumes == 1; }, 5)) << c.what;
            t.net->pumpFor(1);
            EXPECT_EQ(t.roomOf(ayse).rfind(ayse.playerId + "_", 0), 0u) << t.roomOf(ayse);
            // The first 1 is the recorded seat in table-9, the second the snapshot's seat in the
            // resume room. A third entry would mean she had been seated once more.
            EXPECT_EQ(m.reconnectedAt, (std::vector<int>{1, 1})) << c.what;
            EXPECT_EQ(m.leaves, std::vector<bool>{false}) << c.what;
            EXPECT_FALSE(t.screenShown(ayse, kTableClosed)) << c.what;
            EXPECT_EQ(m.aloneResumes, 1) << c.what;
        } else {
            ASSERT_TRUE(t.net->pumpUntil([&] { return t.screenShown(ayse, kTableClosed); }, 5));
            t.net->pumpFor(1);
            expectInLobby(t, ayse);
            EXPECT_FALSE(hasMark(ayse)) << c.what;
        }
        // The old room is left either way, and not joined again.
        EXPECT_EQ(t.rooms(host).roomPlayerCount(), 1) << c.what;
    }
}

TEST(Rejoin, ARoomGoneWithoutASnapshotEndsInTheLobbyWithTheNotice) {
    LobbyClients t(OnlineClients::realServer());
    auto& ayse = t.open("ayse");
    MatchSide m;
    fakeMatch(t, ayse, m);
    setMark(ayse, "table-long-gone", minutesAgo(ayse, 10));
    // Waiting for the landing works here although a mark is set, because a failed rejoin without a
    // snapshot ends in the lobby again.
    ASSERT_TRUE(t.signIn(ayse, 5000));
    ASSERT_TRUE(t.net->pumpUntil([&] { return t.screenShown(ayse, kTableClosed); }, 20));
    t.net->pumpFor(1);
    expectInLobby(t, ayse);
    EXPECT_FALSE(hasMark(ayse));
    EXPECT_EQ(ayse.harness->text(std::string(kTableClosed) + "/Body/Text"),
              "THE TABLE YOU TRIED TO JOIN IS CLOSED!");
    EXPECT_TRUE(m.reconnectedAt.empty());
    EXPECT_EQ(m.aloneResumes, 0);
}

TEST(Rejoin, ARoomGoneWithASnapshotGoesOnInAPrivateRoomNobodyElseFinds) {
    LobbyClients t(OnlineClients::realServer());
    auto& ayse = t.open("ayse");
    MatchSide m;
    // Stake 250, finish number 71 and seat 1 differ from the values used in the other tests, so
    // they can be recognised in the room's properties below.
    m.snapshot = lobby::ResumeRoomValues{250, 0, true, 71, 1};
    fakeMatch(t, ayse, m);
    setMark(ayse, "table-long-gone", minutesAgo(ayse, 10));
    ASSERT_TRUE(t.startSignIn(ayse, 5000));
    ASSERT_TRUE(t.net->pumpUntil([&] { return m.aloneResumes == 1; }, 20));
    t.net->pumpFor(1);

    const std::string id = ayse.playerId;
    const std::string room = t.roomOf(ayse);
    // The name is the player id, an underscore and five digits from 10000 to 99998.
    ASSERT_EQ(room.rfind(id + "_", 0), 0u) << room;
    const std::string digits = room.substr(id.size() + 1);
    ASSERT_EQ(digits.size(), 5u) << room;
    EXPECT_GE(std::stoi(digits), 10000) << room;
    EXPECT_LT(std::stoi(digits), 99999) << room;
    EXPECT_EQ(m.reconnectedAt, std::vector<int>{1});
    EXPECT_EQ(m.aloneResumes, 1);
    EXPECT_EQ(m.opponents, 1);
    EXPECT_FALSE(t.screenShown(ayse, kTableClosed));
    auto& l = t.lobbyOf(ayse);
    EXPECT_FALSE(l.isCreateNewRoomForResumeAlone);
    EXPECT_TRUE(l.isInGameScreen);
    // The stake of the resumed match, 250, has to reach the account record too, not just the
    // room's properties.
    EXPECT_EQ(
        t.net->with(ayse, [] { return account::AccountDataScript::record().GAME_START_COIN; }),
        250);

    // Another player's search and quick play never find it.
    auto& bora = t.open("bora");
    // With 5000 coins Bora's ceiling is 5000 x 20 % = 1000, well above the stake of 250, so it is
    // not the stake that hides the room from him.
    ASSERT_TRUE(t.signIn(bora, 5000));
    ASSERT_TRUE(bora.harness->tap("LobbyScreen/GameModesScrollView/Content/SearchTableTile"));
    t.net->pumpFor(1);
    ASSERT_TRUE(bora.harness->tap("SearchTablePanel/Body/SearchButton"));
    EXPECT_TRUE(t.net->pumpUntil(
        [&] { return t.screenShown(bora, "SearchTablePanel/Body/CantFindAnyTable"); }, 20));
    ASSERT_TRUE(bora.harness->tap("SearchTablePanel/Body/CloseButton"));
    t.net->pumpFor(1);
    ASSERT_TRUE(t.tapPlay(bora));
    ASSERT_TRUE(t.net->pumpUntil([&] { return t.inRoom(bora); }, 20));
    EXPECT_NE(t.roomOf(bora), room);

    // What the service holds, as one more player joining by name reads it.
    auto& cem = t.net->add("cem");
    ASSERT_TRUE(t.net->loginAsGuest(cem));
    t.net->with(cem, [&] {
        auto& rooms = services::online::Rooms();
        ASSERT_TRUE(rooms.connect({lobby::kGameVersion, cem.ticket}));
        ASSERT_TRUE(t.net->pumpUntil([&] { return rooms.connectedAndReady(); }, 20));
        // Joining by exact name still works: the room is kept out of search and quick play, not
        // closed.
        ASSERT_TRUE(rooms.joinRoom(room));
    });
    ASSERT_TRUE(t.net->pumpUntil([&] { return t.inRoom(cem); }, 20));
    // Seat 1 carries her id both as the present and as the recorded player, and seat 0 is "-1" in
    // both, as no second person sits there.
    const std::pair<const char*, std::string> expected[] = {
        {"C0", "250"},
        {"C1", "0"},
        {"C2", "1"},
        {"C4", "1"},
        {"PRIVATE", "1"},
        {"FINISH_NUM", "71"},
        {"BLOF_ENABLED", "1"},
        {"SEAT0", "-1"},
        {"FIRST_ID_SEAT0", "-1"},
        {"SEAT1", id},
        {"FIRST_ID_SEAT1", id},
    };
    for (const auto& [key, value] : expected) EXPECT_EQ(roomText(t, cem, key), value) << key;
    // Another player coming in must not start the resume a second time.
    EXPECT_EQ(m.aloneResumes, 1);
}

// Counts the room service's creation refusals a client gets.
struct CreateFailures : services::rooms::RoomListener {
    int count = 0;
    void OnCreateRoomFailed(const services::rooms::ErrorInfo&) override { ++count; }
};

TEST(Rejoin, AResumeRoomTheServiceRefusesIsTriedThreeTimesAtMost) {
    struct Case {
        const char* what;
        std::vector<int> draws;  // the numbers the room names are made of
        int failures;
        bool seated;
    };
    // Cem's room takes the name ending in 12345. Three draws of 12345 give three refusals and the
    // end; 12345, 12345, 54321 give two refusals and then a room on the last permitted try.
    const Case cases[] = {
        {"refused every time", {12345, 12345, 12345}, 3, false},
        {"free on the third try", {12345, 12345, 54321}, 2, true},
    };
    for (const auto& c : cases) {
        LobbyClients t(OnlineClients::fakes());
        auto& ayse = t.open("ayse");
        ASSERT_TRUE(t.net->loginAsGuest(ayse));
        // Somebody holds the room her first names would be.
        auto& cem = t.net->add("cem");
        hostRoom(t, cem, ayse.playerId + "_12345", {});
        MatchSide m;
        m.snapshot = lobby::ResumeRoomValues{100, 0, false, 51, 0};
        fakeMatch(t, ayse, m);
        CreateFailures failures;
        t.net->with(ayse, [&] {
            services::online::Rooms().addListener(&failures);
            // Queued in order, one number for each room name tried.
            for (int d : c.draws) ayse.ctx().random().forceInt(d);
        });
        setMark(ayse, "table-long-gone", minutesAgo(ayse, 3));
        ASSERT_TRUE(t.startSignIn(ayse, 5000)) << c.what;
        ASSERT_TRUE(t.net->pumpUntil(
            [&] {
                return c.seated ? m.aloneResumes == 1
                                : t.screenShown(ayse, "CreateRoomFailedNotification");
            },
            5))
            << c.what;
        t.net->pumpFor(2);  // no further try

        EXPECT_EQ(failures.count, c.failures) << c.what;
        // All three forced numbers are used up, so every try drew a new number instead of
        // repeating the refused name.
        EXPECT_EQ(ayse.ctx().random().forcedLeft(), 0u) << c.what;
        if (c.seated) {
            EXPECT_EQ(t.roomOf(ayse), ayse.playerId + "_54321") << c.what;
            EXPECT_EQ(m.aloneResumes, 1) << c.what;
        } else {
            expectInLobby(t, ayse);
            EXPECT_FALSE(hasMark(ayse)) << c.what;
            // A fourth try would draw an unforced number and very likely find a free name, so no
            // resume and no second room show that the lobby stopped after three.
            EXPECT_EQ(m.aloneResumes, 0) << c.what;
            EXPECT_EQ(t.net->fakeRooms()->roomCount(), 1u) << c.what;  // only cem's
        }
        // The listener is a local that goes away before the clients do, so it has to be taken off
        // the room service first.
        t.net->with(ayse, [&] { services::online::Rooms().removeListener(&failures); });
    }
}

TEST(Rejoin, MissingPlayerPropertiesAtTheResumeRoomSignOutKeepingTheLogin) {
    LobbyClients t(OnlineClients::fakes());
    auto& ayse = t.open("ayse");
    MatchSide m;
    m.snapshot = lobby::ResumeRoomValues{100, 0, true, 51, 0};
    fakeMatch(t, ayse, m);
    t.net->with(ayse, [] {
        // Makes the lobby believe the player properties were not saved, the condition that stops
        // it from creating the resume room.
        lobby::LobbyNeighbours::current().isPhotonPlayerPropertiesSaved = [] { return false; };
    });
    setMark(ayse, "table-long-gone", minutesAgo(ayse, 3));
    ASSERT_TRUE(t.startSignIn(ayse, 5000));
    ASSERT_TRUE(t.net->pumpUntil([&] { return t.screenShown(ayse, "SignInScreen"); }, 5));
    t.net->pumpFor(1);

    const auto events = t.net->with(ayse, [] { return services::Analytics::current().recorded(); });
    EXPECT_NE(std::find(events.begin(), events.end(),
                        "error_photonPlayerPropertiesNotReady_reconnectedAlone"),
              events.end());
    // The stored login type survives the forced sign-out, so the player is still known as a guest
    // at the sign-in screen.
    EXPECT_EQ(ayse.ctx().prefs().getInt("LOGIN_TYPE"), account::AccountRecord::LOGIN_GUEST);
    EXPECT_EQ(t.net->fakeRooms()->roomCount(), 0u);
    EXPECT_FALSE(t.lobbyOf(ayse).isCreateNewRoomForResumeAlone);
    EXPECT_EQ(m.aloneResumes, 0);
}

// Reaches the same notice without any mark: the accepted invitation names a room that does not
// exist, and the failed join brings the player back to the lobby.
TEST(Rejoin, AnInvitationToATableThatClosedShowsTheNoticeInTheLobby) {
    LobbyClients t(OnlineClients::fakes());
    auto& ayse = t.open("ayse");
    ASSERT_TRUE(t.signIn(ayse, 5000));
    t.net->with(ayse, [&] {
        auto* f = social::FriendsAndLeaderBoard::instance();
        ASSERT_NE(f, nullptr);
        // Hands over the decided plan directly, so no second client has to send the invitation.
        f->ApplyInvitationPlan(
            {social::InvitationAnswer::ShowPanel, "table-closed", "Bora", "Pbora"});
    });
    t.net->pumpFor(1);
    ASSERT_TRUE(t.screenShown(ayse, "Social/GameInvitationPanel"));
    ASSERT_TRUE(ayse.harness->tap("Social/GameInvitationPanel/Body/Accept"));
    ASSERT_TRUE(t.net->pumpUntil([&] { return t.screenShown(ayse, kTableClosed); }, 5));
    t.net->pumpFor(1);
    expectInLobby(t, ayse);
    EXPECT_FALSE(t.screenShown(ayse, "Social/GameInvitationPanel"));
}

}  // namespace
