// Quick play through the lobby's play tile: the first player makes the table, the second finds
// it by the filter, a player whose stake ceiling is below the table's stake does not come in, and
// a player without coins for any stake gets the notice and no room.
#include <gtest/gtest.h>

#include "LobbyFixture.h"
#include "platform/services/rooms/FakeRoomServer.h"
#include "server/ZintuServer.h"
#include "shared/Localization.h"

namespace {

using namespace zintu;
using test::LobbyClients;
using test::OnlineClients;

TEST(QuickPlay, TwoPlayersMeetAtOneTableOnTheRealServerAndALowCeilingStaysOut) {
    LobbyClients t(OnlineClients::realServer());
    auto& ayse = t.open("ayse");
    auto& bora = t.open("bora");
    auto& cem = t.open("cem");
    ASSERT_TRUE(t.signIn(ayse, 12500));
    ASSERT_TRUE(t.signIn(bora, 12500));
    ASSERT_TRUE(t.signIn(cem, 400));  // ceiling 80: below the table's stake
    // The landing published the display name the room service shows.
    auto own = t.rooms(ayse).localPlayer().customProperties;
    EXPECT_EQ(own.at("DisplayName"),
              services::rooms::Value{"Misafir_" + ayse.playerId.substr(ayse.playerId.size() - 4)});

    // Nobody is waiting: the random join fails and the fallback makes a public table.
    ASSERT_TRUE(t.tapPlay(ayse));
    ASSERT_TRUE(t.net->pumpUntil([&] { return t.inRoom(ayse); }, 20));
    const std::string table = t.roomOf(ayse);
    EXPECT_TRUE(t.net->with(ayse, [&] { return t.rooms(ayse).isMasterClient(); }));
    const int stake =
        t.net->with(ayse, [] { return account::AccountDataScript::record().GAME_START_COIN; });
    EXPECT_EQ(stake, 1000);  // 12 500 x 0.25, capped by the search maximum
    EXPECT_TRUE(t.screenShown(ayse, "WaitingOverlay"));
    EXPECT_EQ(ayse.harness->text("WaitingOverlay/Pot"), "2,000");

    // Cem's ceiling (400 x 20 %) is below the stake: he ends at a table of his own.
    ASSERT_TRUE(t.tapPlay(cem));
    ASSERT_TRUE(t.net->pumpUntil([&] { return t.inRoom(cem); }, 20));
    EXPECT_NE(t.roomOf(cem), table);
    EXPECT_EQ(t.rooms(ayse).roomPlayerCount(), 1);
    // He goes back to the lobby with the back key, so his table is gone before Bora looks.
    cem.harness->pressBack();
    ASSERT_TRUE(t.net->pumpUntil([&] { return t.landed(cem); }, 20));

    // Bora's ceiling reaches the stake: the filter finds Ayşe's table.
    ASSERT_TRUE(t.tapPlay(bora));
    ASSERT_TRUE(t.net->pumpUntil([&] { return t.inRoom(bora); }, 20));
    EXPECT_EQ(t.roomOf(bora), table);
    ASSERT_TRUE(t.net->pumpUntil([&] { return t.rooms(ayse).roomPlayerCount() == 2; }, 20));
    EXPECT_TRUE(t.screenShown(bora, "WaitingOverlay"));
    EXPECT_EQ(
        t.net->with(bora, [] { return account::AccountDataScript::record().GAME_START_COIN; }),
        1000);
}

TEST(QuickPlay, TooFewCoinsForAnyStakeShowsTheNoticeAndMakesNoRoom) {
    LobbyClients t(OnlineClients::fakes());
    auto& ayse = t.open("ayse");
    ASSERT_TRUE(t.signIn(ayse, 99));
    t.net->with(ayse, [] { account::AccountDataScript::record().MIN_START_COIN = 100; });
    ASSERT_TRUE(t.tapPlay(ayse));
    t.net->pumpFor(2);
    EXPECT_TRUE(t.screenShown(ayse, "NeedMoreCoinPanel"))
        << ayse.harness->text("NeedMoreCoinPanel/Body/MoreCoinsNeededText") << "|"
        << t.lobbyOf(ayse).isPhotonPlayerPropertiesSaved() << t.lobbyOf(ayse).isInGameScreen;
    EXPECT_EQ(ayse.harness->text("NeedMoreCoinPanel/Body/MoreCoinsNeededText"),
              "YOU DON'T HAVE ENOUGH COINS TO ENTER THE GAME!");
    EXPECT_FALSE(t.inRoom(ayse));
    EXPECT_EQ(t.net->fakeRooms()->roomCount(), 0u);
    EXPECT_FALSE(t.lobbyOf(ayse).isInGameScreen);
    EXPECT_TRUE(t.screenShown(ayse, "LobbyScreen"));

    // With exactly the minimum stake quick play goes on.
    ASSERT_TRUE(ayse.harness->tap("NeedMoreCoinPanel/Body/CloseButton"));
    t.net->pumpFor(1);
    EXPECT_FALSE(t.screenShown(ayse, "NeedMoreCoinPanel"));
    t.net->with(ayse, [] { account::AccountDataScript::record().BC_COIN = 100; });
    ASSERT_TRUE(t.tapPlay(ayse));
    ASSERT_TRUE(t.net->pumpUntil([&] { return t.inRoom(ayse); }));
    EXPECT_EQ(t.rooms(ayse).roomProperty("C0") ? *t.rooms(ayse).roomProperty("C0")
                                               : services::rooms::Value{},
              services::rooms::Value{100});
}

TEST(QuickPlay, AJoinNobodyWaitsForAnyMoreIsLeftAtOnce) {
    LobbyClients t(OnlineClients::fakes());
    auto& ayse = t.open("ayse");
    ASSERT_TRUE(t.signIn(ayse, 5000));
    ASSERT_TRUE(t.tapPlay(ayse));
    ayse.harness->advanceFrame();
    ASSERT_TRUE(t.screenShown(ayse, "WaitingOverlay"));
    // The player leaves the waiting table before the room service answers.
    t.net->with(ayse, [] { lobby::PhotonLobbyScript::instance()->leaveToLobby(true); });
    t.net->pumpFor(3);
    EXPECT_FALSE(t.inRoom(ayse));
    EXPECT_EQ(t.net->fakeRooms()->roomCount(), 0u);
    EXPECT_TRUE(t.landed(ayse));
}

}  // namespace
