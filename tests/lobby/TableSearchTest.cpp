// The table search as two players meet through it: a table made with the creation panel is
// listed for a matching stake range and bluff rule and for no other, private and full tables
// never, a tap seats the second player, a high stake asks first, a table gone before the tap
// leaves nothing half entered, and a room service that never answers ends the search.
#include <gtest/gtest.h>

#include "LobbyFixture.h"
#include "lobby/RoomCreator.h"
#include "match/GameLogicIkiliManager.h"
#include "platform/engine/Widgets.h"
#include "platform/services/rooms/FakeRoomServer.h"

namespace {

using namespace zintu;
using test::LobbyClients;
using test::OnlineClients;
using Client = LobbyClients::Client;

constexpr const char* kOpenTile = "LobbyScreen/GameModesScrollView/Content/OpenTableTile";
constexpr const char* kSearchTile = "LobbyScreen/GameModesScrollView/Content/SearchTableTile";
// Rows are the children of this node and are reached by index, as in "/0/JoinButton".
constexpr const char* kRows = "SearchTablePanel/Body/SearchResults/Content";

// Filled by position: {1, 0, true} is a stake of 250, a target of 31 and bluff on, and the table
// stays public when the last field is left out.
struct Table {
    int stakeSteps = 0;   // forward taps from 100 (100, 250, 500, 1 000)
    // Steps 0, 1, 2 and 3 give 31, 51, 71 and 101, as the rows' texts show.
    int targetSteps = 0;  // forward taps from 31
    bool bluff = true;
    bool isPrivate = false;
};

// Starts from the lobby and returns once the client is in its room, so a search that follows finds
// the table already made. A failed ASSERT here ends this helper and marks the test failed, but the
// calling test runs on.
void createTable(LobbyClients& t, Client& c, const Table& table) {
    ASSERT_TRUE(c.harness->tap(kOpenTile));
    t.net->pumpFor(1);
    // The taps count from the panel's defaults, so the panel must open at 100 each time. Had it
    // kept 250 from an earlier table, two steps would give 1 000 instead of 500.
    for (int i = 0; i < table.stakeSteps; ++i)
        ASSERT_TRUE(c.harness->tap("OpenTablePanel/Body/Price/Right"));
    for (int i = 0; i < table.targetSteps; ++i)
        ASSERT_TRUE(c.harness->tap("OpenTablePanel/Body/Round/Right"));
    // The toggles are tapped just for a departure from the defaults, bluff on and public; a
    // changed default would turn these taps around.
    if (!table.bluff) {
        ASSERT_TRUE(c.harness->tap("OpenTablePanel/Body/Bluff/Toggle"));
    }
    if (table.isPrivate) {
        ASSERT_TRUE(c.harness->tap("OpenTablePanel/Body/Privacy/Toggle"));
    }
    ASSERT_TRUE(c.harness->tap("OpenTablePanel/Body/CreateButton"));
    ASSERT_TRUE(t.net->pumpUntil([&] { return t.inRoom(c); }, 20));
}

// Opens the search panel, sets the filter by its step buttons and searches.
struct Filter {
    int rangeSteps = 0;  // 0: any stake
    int bluff = -1;      // -1 any, 0 without, 1 with
};

engine::Node* rows(Client& c) {
    return c.harness->find(kRows);
}

// A missing list gives -1 and an empty one 0, so a check for no rows cannot pass because the panel
// is not there.
int rowCount(Client& c) {
    engine::Node* n = rows(c);
    return n ? static_cast<int>(n->children().size()) : -1;
}

// The flag is read inside the client's own context, since several clients share this process. It
// tells that no search is running, not that one succeeded.
bool searchDone(LobbyClients& t, Client& c) {
    return !t.net->with(c, [] { return lobby::RoomCreator::instance()->searchingRooms; });
}

// Steps add to whatever filter an open panel already holds, so a second search on the same client
// needs resetFilter first.
void search(LobbyClients& t, Client& c, const Filter& f) {
    if (!t.screenShown(c, "SearchTablePanel")) {
        ASSERT_TRUE(c.harness->tap(kSearchTile));
        t.net->pumpFor(1);
    }
    for (int i = 0; i < f.rangeSteps; ++i)
        ASSERT_TRUE(c.harness->tap("SearchTablePanel/Body/Price/Right"));
    // Starting at -1 turns the rule into taps: none for any, one for without bluff, two for with.
    for (int i = -1; i < f.bluff; ++i)
        ASSERT_TRUE(c.harness->tap("SearchTablePanel/Body/Bluff/Right"));
    ASSERT_TRUE(c.harness->tap("SearchTablePanel/Body/SearchButton"));
    ASSERT_TRUE(t.net->pumpUntil([&] { return searchDone(t, c); }, 20));
    // The flag can clear before the rows are laid out; two frames let the list settle before it is
    // counted.
    c.harness->advanceFrames(2);
}

// The taps are not asserted because they run on past the first entry. Eight and three are more
// than the five range steps and two rule steps used in these tests.
void resetFilter(Client& c) {
    for (int i = 0; i < 8; ++i) c.harness->tap("SearchTablePanel/Body/Price/Left");
    for (int i = 0; i < 3; ++i) c.harness->tap("SearchTablePanel/Body/Bluff/Left");
}

TEST(TableSearch, ATableIsFoundByItsRangeAndRuleAndByNoOther) {
    struct Case {
        Table table;
        Filter match;
        // A miss fails by rule or by range. For the 250 table, {1, 0} has the right range with the
        // wrong rule, and {3, -1} takes any rule but looks in 500-1 000.
        std::vector<Filter> misses;
        std::string info, stake;
    };
    // Bora has 5 000 coins: ranges 100-250, 250-500, 500-1 000, 1 000-2 500, 2 500-5 000
    // (neighbouring ranges share their bound).
    const Case cases[] = {
        {{1, 0, true}, {1, 1}, {{1, 0}, {3, -1}}, "31 PUAN-BLÖFLÜ", "250"},
        {{2, 2, false}, {3, 0}, {{3, 1}, {1, -1}, {4, 0}}, "71 PUAN-BLÖFSÜZ", "500"},
        {{3, 3, true}, {4, -1}, {{5, -1}, {2, 1}}, "101 PUAN-BLÖFLÜ", "1,000"},
        {{0, 1, false}, {0, -1}, {{1, 1}}, "51 PUAN-BLÖFSÜZ", "100"},
    };
    LobbyClients t(OnlineClients::realServer());
    auto& ayse = t.open("ayse");
    auto& bora = t.open("bora");
    ASSERT_TRUE(t.signIn(ayse, 5000));
    ASSERT_TRUE(t.signIn(bora, 5000));
    // Both clients live through all four cases, so each round must end with the filter at its
    // start and the table gone.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.info);
        createTable(t, ayse, c.table);
        search(t, bora, c.match);
        // Exactly one row also shows that the table of the round before is no longer listed.
        ASSERT_EQ(rowCount(bora), 1);
        EXPECT_EQ(bora.harness->text(std::string(kRows) + "/0/Info"), c.info);
        EXPECT_EQ(bora.harness->text(std::string(kRows) + "/0/Stake"), c.stake);
        EXPECT_FALSE(t.screenShown(bora, "SearchTablePanel/Body/CantFindAnyTable"));
        for (const Filter& miss : c.misses) {
            resetFilter(bora);
            search(t, bora, miss);
            EXPECT_EQ(rowCount(bora), 0) << miss.rangeSteps << " " << miss.bluff;
            EXPECT_TRUE(t.screenShown(bora, "SearchTablePanel/Body/CantFindAnyTable"));
        }
        // The next case counts its steps from any stake and any rule.
        resetFilter(bora);
        // Ayşe leaves her room here. Without the wait for her landing, the old table could still
        // be listed in the next search, and her next tap on the lobby tile could come too early.
        ayse.harness->pressBack();
        ASSERT_TRUE(t.net->pumpUntil([&] { return t.landed(ayse); }, 20));
        t.net->pumpFor(2);  // the lobby fades back in
    }
}

TEST(TableSearch, PrivateAndFullTablesAreNeverListed) {
    LobbyClients t(OnlineClients::realServer());
    auto& ayse = t.open("ayse");
    auto& bora = t.open("bora");
    auto& cem = t.open("cem");
    auto& deniz = t.open("deniz");
    for (auto* c : {&ayse, &bora, &cem, &deniz}) ASSERT_TRUE(t.signIn(*c, 5000));
    createTable(t, ayse, {0, 0, true, true});  // private
    createTable(t, bora, {1, 0, true, false});
    // The empty filter takes any stake and rule, and 5 000 coins cover both tables, so privacy
    // alone can keep Ayşe's off the list.
    search(t, cem, {});
    ASSERT_EQ(rowCount(cem), 1);  // Bora's, not Ayşe's
    ASSERT_TRUE(cem.harness->tap(std::string(kRows) + "/0/JoinButton"));
    ASSERT_TRUE(t.net->pumpUntil([&] { return t.inRoom(cem); }, 20));
    // The row count does not say whose table was listed; the equal rooms do.
    EXPECT_EQ(t.roomOf(cem), t.roomOf(bora));
    // Bora's table is full now.
    search(t, deniz, {});
    // Both tables still stand, one private and one with its two seats taken.
    EXPECT_EQ(rowCount(deniz), 0);
    EXPECT_TRUE(t.screenShown(deniz, "SearchTablePanel/Body/CantFindAnyTable"));
}

TEST(TableSearch, ATapSeatsTheSecondPlayerAndTheMatchDeals) {
    LobbyClients t(OnlineClients::realServer());
    auto& ayse = t.open("ayse");
    auto& bora = t.open("bora");
    ASSERT_TRUE(t.signIn(ayse, 5000));
    ASSERT_TRUE(t.signIn(bora, 5000));
    createTable(t, ayse, {1, 0, true, false});
    search(t, bora, {});
    ASSERT_EQ(rowCount(bora), 1);
    ASSERT_TRUE(bora.harness->tap(std::string(kRows) + "/0/JoinButton"));  // 250 < 5 000 / 3
    ASSERT_TRUE(t.net->pumpUntil([&] { return t.inRoom(bora); }, 20));
    EXPECT_EQ(t.roomOf(bora), t.roomOf(ayse));
    // The panel closes some time after the room is entered, hence a wait of its own.
    ASSERT_TRUE(t.net->pumpUntil([&] { return !t.screenShown(bora, "SearchTablePanel"); }, 5));
    EXPECT_FALSE(t.screenShown(bora, "PanelReconnecting"));
    EXPECT_TRUE(t.screenShown(bora, "WaitingOverlay"));
    // Each client holds its own match state, so the deal is read from both sides and both must
    // have started.
    auto dealt = [&](Client& c) {
        return t.net->with(c, [] {
            const auto& s = match::GameLogicIkiliManager::current().rules;
            return s.isGameStarted;
        });
    };
    EXPECT_TRUE(t.net->pumpUntil([&] { return dealt(ayse) && dealt(bora); }, 25));
    // The joining client takes over the stake of the table it entered, here one step up from 100.
    EXPECT_EQ(
        t.net->with(bora, [] { return account::AccountDataScript::record().GAME_START_COIN; }),
        250);
}

TEST(TableSearch, AHighStakeAsksFirstAndJoinsOnAccept) {
    LobbyClients t(OnlineClients::realServer());
    auto& ayse = t.open("ayse");
    auto& bora = t.open("bora");
    ASSERT_TRUE(t.signIn(ayse, 5000));
    // The stake of 250 is above 600 / 3 = 200 yet well within the balance, so the question comes
    // from the share of the coins and not from a lack of them.
    ASSERT_TRUE(t.signIn(bora, 600));           // a third is 200
    createTable(t, ayse, {1, 0, true, false});  // 250
    search(t, bora, {});
    ASSERT_EQ(rowCount(bora), 1);
    ASSERT_TRUE(bora.harness->tap(std::string(kRows) + "/0/JoinButton"));
    t.net->pumpFor(1);
    EXPECT_TRUE(t.screenShown(bora, "SearchRoomHighPriceWarningPanel"));
    EXPECT_EQ(bora.harness->text("SearchRoomHighPriceWarningPanel/Body/Text"),
              "ARE YOU SURE YOU WANT TO JOIN THIS TABLE?");
    // While the question is open no seat has been taken; accepting it carries the join on.
    EXPECT_FALSE(t.inRoom(bora));
    ASSERT_TRUE(bora.harness->tap("SearchRoomHighPriceWarningPanel/Body/AcceptButton"));
    ASSERT_TRUE(t.net->pumpUntil([&] { return t.inRoom(bora); }, 20));
    EXPECT_EQ(t.roomOf(bora), t.roomOf(ayse));
}

TEST(TableSearch, ATableGoneBeforeTheTapLeavesNothingHalfEntered) {
    LobbyClients t(OnlineClients::realServer());
    auto& ayse = t.open("ayse");
    auto& bora = t.open("bora");
    ASSERT_TRUE(t.signIn(ayse, 5000));
    ASSERT_TRUE(t.signIn(bora, 5000));
    createTable(t, ayse, {1, 0, true, false});
    search(t, bora, {});
    ASSERT_EQ(rowCount(bora), 1);
    // Bora's list was filled before this leave and he does not search again, so his row now points
    // to a table that is gone.
    ayse.harness->pressBack();
    ASSERT_TRUE(t.net->pumpUntil([&] { return t.landed(ayse); }, 20));

    // 250 is below 5 000 / 3, so no question comes between the tap and the failed join.
    ASSERT_TRUE(bora.harness->tap(std::string(kRows) + "/0/JoinButton"));
    ASSERT_TRUE(
        t.net->pumpUntil([&] { return t.screenShown(bora, "SearchTableClosedNotification"); }, 20));
    EXPECT_EQ(bora.harness->text("SearchTableClosedNotification/Body/Text"),
              "THE TABLE YOU TRIED TO JOIN IS CLOSED!");
    // The failed join starts a new search by itself; its result is what the empty-list check below
    // looks at.
    ASSERT_TRUE(t.net->pumpUntil([&] { return searchDone(t, bora); }, 20));
    t.net->pumpFor(0.5);
    EXPECT_FALSE(t.inRoom(bora));
    EXPECT_FALSE(t.screenShown(bora, "PanelReconnecting"));
    EXPECT_FALSE(t.screenShown(bora, "WaitingOverlay"));
    EXPECT_TRUE(t.screenShown(bora, "LobbyScreen"));
    auto& l = t.lobbyOf(bora);
    // These flags belong to entering a table. Both must be down again after the failed join, not
    // just the screens hidden.
    EXPECT_FALSE(l.isInGameScreen);
    EXPECT_FALSE(l.isConnectedFromSearch);
    // The search ran again and found nothing.
    EXPECT_TRUE(t.screenShown(bora, "SearchTablePanel/Body/CantFindAnyTable"));
    // The lobby still works: quick play seats him.
    ASSERT_TRUE(bora.harness->tap("SearchTablePanel/Body/CloseButton"));
    t.net->pumpFor(1);
    ASSERT_TRUE(t.tapPlay(bora));
    EXPECT_TRUE(t.net->pumpUntil([&] { return t.inRoom(bora); }, 20));
}

TEST(TableSearch, ASearchTheRoomServiceNeverAnswersEndsAfterTheTimeOut) {
    LobbyClients t(OnlineClients::fakes());
    auto& bora = t.open("bora");
    ASSERT_TRUE(t.signIn(bora, 5000));
    ASSERT_TRUE(bora.harness->tap(kSearchTile));
    t.net->pumpFor(1);
    // Switched off after sign-in and after the panel has opened, so the search is the request left
    // without an answer.
    t.net->fakeRooms()->setAnswering(false);
    ASSERT_TRUE(bora.harness->tap("SearchTablePanel/Body/SearchButton"));
    // Nine seconds are one of delay and eight of waiting, still short of the ten-second limit.
    t.net->pumpFor(9);  // the request goes after one second
    EXPECT_TRUE(t.screenShown(bora, "SearchTablePanel/Body/HandGlass"));
    EXPECT_FALSE(searchDone(t, bora));
    EXPECT_FALSE(t.screenShown(bora, "SearchTableErrorNotification"));
    // 11.5 seconds after the tap, past the 1 + 10 at which the search gives up.
    t.net->pumpFor(2.5);  // ten seconds after the request
    EXPECT_FALSE(t.screenShown(bora, "SearchTablePanel/Body/HandGlass"));
    EXPECT_TRUE(t.screenShown(bora, "SearchTableErrorNotification"));
    EXPECT_EQ(bora.harness->text("SearchTableErrorNotification/Body/Text"),
              "AN ERROR OCCURRED WHILE SEARCHING FOR A TABLE. PLEASE TRY AGAIN.");
    // A new search may start again.
    t.net->fakeRooms()->setAnswering(true);
    // Checked without a new search: the time-out itself must have cleared the flag.
    EXPECT_TRUE(searchDone(t, bora));
}

TEST(TableSearch, ALongListShowsFiftyOneRowsInAContainerSizedForAll) {
    LobbyClients t(OnlineClients::fakes());
    auto& bora = t.open("bora");
    ASSERT_TRUE(t.signIn(bora, 5000));
    ASSERT_TRUE(bora.harness->tap(kSearchTile));
    t.net->pumpFor(1);
    // The list is handed straight to the callback, which allows a fixed list of 60 without making
    // 60 tables.
    t.net->with(bora, [&] {
        auto* c = lobby::RoomCreator::instance();
        std::vector<services::rooms::RoomInfo> list(60);
        for (int i = 0; i < 60; ++i) {
            list[i].name = "r" + std::to_string(i);
            // Just C0 is set, so the rows must cope with the other properties missing: the target
            // score is left blank and the rule reads as without bluff.
            list[i].customProperties = {{"C0", services::rooms::Value{std::int32_t{100 + i}}}};
        }
        // Set by hand because no search was started, so that the list arrives as the answer to a
        // running one.
        c->searchingRooms = true;
        c->OnRoomListUpdate(list);
    });
    bora.harness->advanceFrames(2);
    // Rows stop at 51, while the height below still counts all 60 rooms: 60 * 96 = 5760, where 51
    // rows would fill 4896.
    EXPECT_EQ(rowCount(bora), 51);
    EXPECT_FLOAT_EQ(rows(bora)->sizeDelta().y, 60 * 96.f);
    // A room without a target score shows the words alone.
    EXPECT_EQ(bora.harness->text(std::string(kRows) + "/0/Info"), " PUAN-BLÖFSÜZ");
}

}  // namespace

namespace {

// No search is run here: the button seats him from the open panel, and he waits there for a second
// player.
TEST(TableSearch, PlayNowRunsQuickPlayAndClosesThePanel) {
    LobbyClients t(OnlineClients::fakes());
    auto& bora = t.open("bora");
    ASSERT_TRUE(t.signIn(bora, 5000));
    ASSERT_TRUE(bora.harness->tap(kSearchTile));
    t.net->pumpFor(1);
    ASSERT_TRUE(bora.harness->tap("SearchTablePanel/Body/PlayNowButton"));
    ASSERT_TRUE(t.net->pumpUntil([&] { return t.inRoom(bora); }, 20));
    // Time for the panel to close after the room is entered.
    t.net->pumpFor(1);
    EXPECT_FALSE(t.screenShown(bora, "SearchTablePanel"));
    EXPECT_TRUE(t.screenShown(bora, "WaitingOverlay"));
}

}  // namespace
