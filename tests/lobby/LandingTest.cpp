// What the lobby landing opens after the lobby itself: a pending rejoin first, else the due
// prize wheel, else on the first landing the day's discount once the store is ready.
#include <gtest/gtest.h>

#include "LobbyFixture.h"
#include "account/LoginManager.h"
#include "account/UIManagerIhaleliIhalesizEsli.h"
#include "platform/engine/Locale.h"
#include "platform/services/rooms/FakeRoomServer.h"

namespace {

using namespace zintu;
using test::LobbyClients;
using test::OnlineClients;

// Signs Ayşe in once per table row and checks which single thing opens on landing: the old room,
// the prize wheel, the discount or nothing. Each row builds its own clients, so no state carries
// over. The room, the preferences and the account flags are all set before sign-in, because the
// landing acts on them. A forced drop then brings a second landing, which must not open the
// discount.
TEST(Landing, ARejoinComesBeforeTheWheelAndTheWheelBeforeTheDiscount) {
    struct Case {
        const char* what;
        // These four are the inputs and the next three the expected results, of which at most one
        // is true per row. In the first row a rejoin and the wheel are both due, and only the
        // rejoin happens.
        bool rejoin, wheelDue, offer, storeReady;
        bool rejoined, wheel, discount;
    };
    const Case cases[] = {
        {"rejoin and wheel due", true, true, false, true, true, false, false},
        {"wheel due", false, true, true, true, false, true, false},
        {"offer, store ready", false, false, true, true, false, false, true},
        {"offer, store not ready", false, false, true, false, false, false, false},
        {"nothing due", false, false, false, true, false, false, false},
    };
    for (const auto& c : cases) {
        LobbyClients t(OnlineClients::fakes());
        auto& ayse = t.open("ayse");
        if (c.rejoin) {
            // The room of a match she dropped out of a minute ago, her seat recorded in it.
            ASSERT_TRUE(t.net->loginAsGuest(ayse));
            auto& host = t.net->add("host");
            ASSERT_TRUE(t.net->loginAsGuest(host));
            t.net->with(host, [&] {
                auto o = lobby::MakeRoomOptions(lobby::QuickPlayTable(100, 2, "TWO PLAYERS"));
                // Both logins come before this because the seats are recorded by player id.
                o.customRoomProperties["FIRST_ID_SEAT0"] = services::rooms::Value{host.playerId};
                o.customRoomProperties["FIRST_ID_SEAT1"] = services::rooms::Value{ayse.playerId};
                auto& rooms = services::online::Rooms();
                ASSERT_TRUE(rooms.connect({lobby::kGameVersion, host.ticket}));
                ASSERT_TRUE(t.net->pumpUntil([&] { return rooms.connectedAndReady(); }));
                ASSERT_TRUE(rooms.createRoom("table-7", o, {lobby::kLobbyName}));
            });
            // The room has to be there before Ayşe signs in, or there would be nothing to rejoin.
            ASSERT_TRUE(t.net->pumpUntil([&] { return t.inRoom(host); }));
            t.net->with(ayse, [&] {
                auto& app = ayse.ctx();
                app.prefs().setString("LastPlayedRoomName", "table-7");
                // One minute ago by the app's own clock, so the match counts as recent.
                app.prefs().setString(
                    "LastPlayedRoomStartTime",
                    engine::toIso8601(app.wallClock().nowUtc() - std::chrono::minutes(1)));
            });
        }
        int wheelResets = 0;
        t.net->with(ayse, [&] {
            auto& n = lobby::LobbyNeighbours::current();
            n.SetNewRoom = [](const lobby::RoomValues&) {};
            n.isStoreInitialised = [&c] { return c.storeReady; };
            account::AccountNeighbours::current().resetWheelOfFortune = [&] { ++wheelResets; };
            auto* login = account::LoginManager::instance();
            login->isDailyWheelPrize = c.wheelDue;
            login->isDailyDiscountActive = c.offer;
            // An hour left keeps the offer from having run out; the flags around it are set in
            // step.
            login->totalRemainingSecondsOffer = c.offer ? 3600 : 0;
            account::AccountDataScript::record().isOfferActive = c.offer;
        });
        if (c.rejoin)
            ASSERT_TRUE(t.startSignIn(ayse, 5000)) << c.what;
        else
            ASSERT_TRUE(t.signIn(ayse, 5000)) << c.what;
        t.net->pumpFor(1);
        EXPECT_EQ(t.inRoom(ayse) && t.roomOf(ayse) == "table-7", c.rejoined) << c.what;
        EXPECT_EQ(t.screenShown(ayse, "WheelOfFortunePanel"), c.wheel) << c.what;
        EXPECT_EQ(wheelResets, c.wheel ? 1 : 0) << c.what;
        EXPECT_EQ(t.screenShown(ayse, "DiscountPanel"), c.discount) << c.what;
        auto* login = t.net->with(ayse, [] { return account::LoginManager::instance(); });
        // Only opening the wheel uses up the prize. In the first row it is due but not opened, so
        // true && !false keeps the flag; in the second, true && !true clears it.
        EXPECT_EQ(login->isDailyWheelPrize, c.wheelDue && !c.wheel) << c.what;

        // A second landing (after a drop) opens the discount no more.
        t.net->with(ayse, [&] {
            if (auto* ui = account::UIManagerIhaleliIhalesizEsli::instance())
                ui->discountPanel->setActive(false);
            // The offer is made active again after its panel is closed, so an inactive offer
            // cannot be why the second landing shows no discount.
            login->isDailyDiscountActive = c.offer;
        });
        t.net->fakeRooms()->dropAll();
        t.net->pumpFor(3);
        EXPECT_FALSE(t.screenShown(ayse, "DiscountPanel")) << c.what;
    }
}

}  // namespace
