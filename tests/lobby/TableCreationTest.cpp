// The table-creation panel as a player uses it: the stake and target steps against the coins,
// the toggles, the room it makes, the friend invited once that room exists, and the reset when
// the table is left.
#include <gtest/gtest.h>

#include "LobbyFixture.h"
#include "account/UIManagerIhaleliIhalesizEsli.h"
#include "lobby/RoomCreator.h"
#include "platform/engine/Widgets.h"
#include "platform/services/rooms/FakeRoomServer.h"
#include "social/SocialNeighbours.h"

namespace {

using namespace zintu;
using test::LobbyClients;
using test::OnlineClients;
namespace rooms = services::rooms;

// The tile is a node of the lobby screen, so it can be tapped only while the lobby is up; the
// panel is a root of its own.
constexpr const char* kOpenTile = "LobbyScreen/GameModesScrollView/Content/OpenTableTile";
constexpr const char* kPanel = "OpenTablePanel";

// A missing node, or one without a Button, counts as off just like a disabled button, so a true
// answer proves more than a false one.
bool buttonOn(LobbyClients::Client& c, const std::string& path) {
    auto* n = c.harness->find(path);
    auto* b = n ? n->get<engine::Button>() : nullptr;
    return b && b->interactable;
}

// The two negative results keep the failures apart in a message: -999 means the key is absent,
// -998 that its value has no text form. Numbers and numeric text both come out as int, but text
// that does not start with a number makes stoi throw.
int intProp(const rooms::Properties& p, const std::string& key) {
    auto it = p.find(key);
    if (it == p.end()) return -999;
    auto text = lobby::ValueText(it->second);
    return text ? std::stoi(*text) : -998;
}

// With stakes of 100, 500 and 1000, a player holding 600 coins steps once to 500 and the right
// arrow goes off, because 1000 is out of reach. With 1000 coins the last stake is reachable, since
// a stake equal to the coins is allowed, and the arrow goes off at the end of the list. With 80
// coins the panel still opens at 100 and the tap leaves it there.
TEST(TableCreation, StakeStepsStopWhereTheCoinsEnd) {
    struct Case {
        int coins;
        int forwardTaps;
        std::string stake;
        bool rightOn;
    };
    const Case cases[] = {
        {600, 1, "500", false},     // 1 000 is beyond the coins
        {1000, 2, "1,000", false},  // no further stake
        {1000, 1, "500", true},
        {80, 1, "100", false},  // not even the next one
    };
    for (const auto& c : cases) {
        LobbyClients t(OnlineClients::fakes());
        auto& ayse = t.open("ayse");
        ASSERT_TRUE(t.signIn(ayse, c.coins));
        // A short list fixed before the panel opens makes the number of taps to each stake known.
        t.net->with(ayse, [] {
            lobby::RoomCreator::instance()->selectablePricesList = {100, 500, 1000};
        });
        ASSERT_TRUE(ayse.harness->tap(kOpenTile));
        t.net->pumpFor(1);
        ASSERT_TRUE(t.screenShown(ayse, kPanel));
        EXPECT_EQ(ayse.harness->text("OpenTablePanel/Body/Price/Value"), "100");
        EXPECT_EQ(ayse.harness->text("OpenTablePanel/Body/Round/Value"), "31");
        // The panel opens on the first stake, so there is no step back.
        EXPECT_FALSE(buttonOn(ayse, "OpenTablePanel/Body/Price/Left"));
        for (int i = 0; i < c.forwardTaps; ++i)
            ASSERT_TRUE(ayse.harness->tap("OpenTablePanel/Body/Price/Right"));
        EXPECT_EQ(ayse.harness->text("OpenTablePanel/Body/Price/Value"), c.stake) << c.coins;
        EXPECT_EQ(buttonOn(ayse, "OpenTablePanel/Body/Price/Right"), c.rightOn) << c.coins;
    }
}

TEST(TableCreation, TooFewCoinsForTheFirstStakeShowsTheNoticeAndMakesNoRoom) {
    LobbyClients t(OnlineClients::fakes());
    auto& ayse = t.open("ayse");
    ASSERT_TRUE(t.signIn(ayse, 80));
    ASSERT_TRUE(ayse.harness->tap(kOpenTile));
    t.net->pumpFor(1);
    ASSERT_TRUE(ayse.harness->tap("OpenTablePanel/Body/CreateButton"));
    // A room that must not appear cannot be waited for with a condition, so the test gives it two
    // seconds to show up.
    t.net->pumpFor(2);
    EXPECT_TRUE(t.screenShown(ayse, "NeedMoreCoinPanel"));
    EXPECT_EQ(ayse.harness->text("NeedMoreCoinPanel/Body/MoreCoinsNeededText"),
              "YOU DON'T HAVE ENOUGH COINS TO OPEN A ROOM!");
    EXPECT_FALSE(t.inRoom(ayse));
    // The server's own count rules out a room that was made and left again, which the check on the
    // player alone would miss.
    EXPECT_EQ(t.net->fakeRooms()->roomCount(), 0u);
}

TEST(TableCreation, TheRoomCarriesEveryChoiceAndAPrivateOneIsNamedAfterItsCreator) {
    LobbyClients t(OnlineClients::realServer());
    auto& ayse = t.open("ayse");
    ASSERT_TRUE(t.signIn(ayse, 5000));
    ASSERT_TRUE(ayse.harness->tap(kOpenTile));
    t.net->pumpFor(1);
    // 250, to 71, no bluff, private, no chat.
    ASSERT_TRUE(ayse.harness->tap("OpenTablePanel/Body/Price/Right"));
    // Each tap moves one step along the targets, so two of them take 31 to 71.
    ASSERT_TRUE(ayse.harness->tap("OpenTablePanel/Body/Round/Right"));
    ASSERT_TRUE(ayse.harness->tap("OpenTablePanel/Body/Round/Right"));
    ASSERT_TRUE(ayse.harness->tap("OpenTablePanel/Body/Bluff/Toggle"));
    ASSERT_TRUE(ayse.harness->tap("OpenTablePanel/Body/Privacy/Toggle"));
    ASSERT_TRUE(ayse.harness->tap("OpenTablePanel/Body/Chat/Toggle"));
    EXPECT_EQ(ayse.harness->text("OpenTablePanel/Body/Round/Value"), "71");
    EXPECT_EQ(ayse.harness->text("OpenTablePanel/Body/Bluff/Toggle/Value"), "CLOSED");
    EXPECT_EQ(ayse.harness->text("OpenTablePanel/Body/Privacy/Toggle/Value"), "PRIVATE ROOM");
    ASSERT_TRUE(ayse.harness->tap("OpenTablePanel/Body/CreateButton"));
    ASSERT_TRUE(t.net->pumpUntil([&] { return t.inRoom(ayse); }, 20));
    EXPECT_TRUE(t.screenShown(ayse, "WaitingOverlay"));
    // The pot is both players' stakes together, 2 * 250.
    EXPECT_EQ(ayse.harness->text("WaitingOverlay/Pot"), "500");

    // Copied while the player is still in the room, before the back press below leaves it.
    const auto props = t.rooms(ayse).roomProperties();
    // Three choices are written under two keys each: the stake in C0 and GAME_COIN, bluff in C4
    // and BLOF_ENABLED, privacy in C2 and PRIVATE. Both keys of a pair are checked, because a
    // change to only one would leave the room contradicting itself.
    EXPECT_EQ(intProp(props, "C0"), 250);
    EXPECT_EQ(intProp(props, "GAME_COIN"), 250);
    EXPECT_EQ(intProp(props, "FINISH_NUM"), 71);
    EXPECT_EQ(intProp(props, "C4"), 0);
    EXPECT_EQ(intProp(props, "BLOF_ENABLED"), 0);
    EXPECT_EQ(intProp(props, "C2"), 1);
    EXPECT_EQ(intProp(props, "PRIVATE"), 1);
    EXPECT_EQ(intProp(props, "CHAT_ENABLED"), 0);
    EXPECT_EQ(t.rooms(ayse).roomMaxPlayers(), 2);
    EXPECT_TRUE(t.roomOf(ayse).starts_with(ayse.playerId + "_")) << t.roomOf(ayse);

    // Leaving the table resets the selections for the next one.
    ayse.harness->pressBack();
    // The selections are read only after the lobby has landed again, since the reset belongs to
    // leaving the table.
    ASSERT_TRUE(t.net->pumpUntil([&] { return t.landed(ayse); }, 20));
    t.net->with(ayse, [] {
        const auto& sel = lobby::RoomCreatorState::current();
        EXPECT_FALSE(sel.isPrivateRoom);
        EXPECT_EQ(sel.selectedCoinCount, 100);
        EXPECT_EQ(sel.selectedRoundCount, 31);
    });
}

// The panel takes the chat setting when it opens. That is why the second half closes it and opens
// it again before expecting OPEN.
TEST(TableCreation, ChatSwitchedOffInTheSettingsOpensThePanelWithChatOff) {
    LobbyClients t(OnlineClients::fakes());
    auto& ayse = t.open("ayse");
    ASSERT_TRUE(t.signIn(ayse, 5000));
    t.net->with(ayse, [] {
        account::UIManagerIhaleliIhalesizEsli::instance()->isChatEnabledFromSettings = false;
    });
    ASSERT_TRUE(ayse.harness->tap(kOpenTile));
    t.net->pumpFor(1);
    EXPECT_EQ(ayse.harness->text("OpenTablePanel/Body/Chat/Toggle/Value"), "CLOSED");
    t.net->with(ayse, [] {
        account::UIManagerIhaleliIhalesizEsli::instance()->isChatEnabledFromSettings = true;
    });
    ASSERT_TRUE(ayse.harness->tap("OpenTablePanel/Body/CloseButton"));
    t.net->pumpFor(1);
    ASSERT_TRUE(ayse.harness->tap(kOpenTile));
    t.net->pumpFor(1);
    EXPECT_EQ(ayse.harness->text("OpenTablePanel/Body/Chat/Toggle/Value"), "OPEN");
}

// The friend is remembered from the friends screen until the room is made. Closing the panel
// forgets the friend, so a table opened later from the tile invites nobody.
TEST(TableCreation, AFriendChosenBeforeTheTableIsInvitedOnceTheRoomExists) {
    struct Case {
        bool closeFirst;
        std::size_t invitations;
    };
    for (const Case c : {Case{false, 1}, Case{true, 0}}) {
        LobbyClients t(OnlineClients::fakes());
        auto& ayse = t.open("ayse");
        ASSERT_TRUE(t.signIn(ayse, 5000));
        std::vector<std::string> invited;
        t.net->with(ayse, [&] {
            // The recorder stands in for the real invitation and keeps the room name it was given.
            lobby::LobbyNeighbours::current().PlayTogether = [&](const std::string& room) {
                invited.push_back(room);
            };
            // What the friends screen does for a friend chosen while not at a table.
            social::SocialNeighbours::current().openTableCreationForFriend();
        });
        t.net->pumpFor(1);
        ASSERT_TRUE(t.screenShown(ayse, kPanel));
        if (c.closeFirst) {
            ASSERT_TRUE(ayse.harness->tap("OpenTablePanel/Body/CloseButton"));
            t.net->pumpFor(1);
            ASSERT_TRUE(ayse.harness->tap(kOpenTile));
            t.net->pumpFor(1);
        }
        ASSERT_TRUE(ayse.harness->tap("OpenTablePanel/Body/CreateButton"));
        ASSERT_TRUE(t.net->pumpUntil([&] { return t.inRoom(ayse); }, 20));
        // The extra second lets a late or repeated invitation arrive, so that a count of 0 or 1
        // means something.
        t.net->pumpFor(1);
        ASSERT_EQ(invited.size(), c.invitations) << c.closeFirst;
        // The list is rightly empty when the panel was closed first, and then there is no name to
        // compare.
        if (!invited.empty()) {
            // Sent with the made room's name, so only once the room existed.
            EXPECT_FALSE(invited[0].empty());
            EXPECT_EQ(invited[0], t.roomOf(ayse));
        }
    }
}

}  // namespace
