// The remote info file's three switches on the live offline table: the interstitial at the end
// of a hand and the help switch of the settings, from the file, a broken one or a late one.
#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "app/OfflineScene.h"
#include "offline/ButtonManager.h"
#include "offline/ButtonManagerLayout.h"
#include "offline/GameManager.h"
#include "offline_menus/MenuTestSupport.h"
#include "platform/engine/Widgets.h"
#include "shop/AdManager.h"
#include "shop/HouseAds.h"
#include "shop/ShopTestSupport.h"
#include "support/EngineHarness.h"

using namespace zintu;
using engine::Node;
using offline::ButtonManager;
using offline::GameManager;

namespace {

class OfflineRemoteSwitchesTest : public test::EngineTest {
  protected:
    void SetUp() override {
        test::UseQuietOfflineServices(ctx());
        ctx().prefs().setString("gameMod", "İKİLİ");
        ctx().prefs().setString("Blof", "OFF");
        ctx().prefs().setString("roundEnd", "500");  // no game ends within the first hand
        offline::InstallOfflineMenus(ctx());
        app::registerOfflineScene(ctx());
    }
    // Every download of the remote file answers with `body` (nothing: the download fails).
    void FileIs(std::optional<std::string> body) {
        shop::RemoteInfoFetcher() = [this, body](const std::string&, auto done) {
            ctx().dispatch().post([done, body] { done(body); });
        };
    }
    void Open() {
        ASSERT_TRUE(ctx().scenes().loadNow("Offline"));
        advance(1.5);  // the first deal, and the ads loaded
        ASSERT_NE(gm(), nullptr);
    }
    GameManager* gm() { return GameManager::instance(); }
    ButtonManager* bm() { return ButtonManager::instance(); }
    static bool Shown(Node* n) { return n && n->activeInHierarchy(); }
    Node* Ad() { return shop::AdManager::instance()->overlayNode(); }

    // The player opens the settings: is the help switch among its rows?
    bool HelpSwitchShown() {
        Node* open = root().findDeep("SettingsButton");
        EXPECT_TRUE(tapNode(open));
        advance(0.5);
        const bool shown = Shown(bm()->gameHelpButton);
        EXPECT_TRUE(Shown(bm()->settingsPopUp));
        EXPECT_TRUE(tapNode(bm()->settingsPopUp->find("Close")));
        advance(0.5);
        return shown;
    }

    // Plays the first hand by taps; true when its end panel came up with an interstitial over it.
    bool HandEndBringsAnInterstitial() {
        const double end = now() + 600;
        while (now() < end) {
            GameManager* g = gm();
            if (Shown(g->turnEndPanel) || Shown(g->popUpEnding)) {
                advanceFrames(3);
                return Shown(Ad());
            }
            if (Shown(g->wrongMovePanel)) {
                advance(0.4);
                EXPECT_TRUE(tapNode(g->wrongMovePanel->findDeep("RefuseButton")));
                advance(0.7);
                continue;
            }
            if (g->currentPlayer == g->us && g->mayPlay) {
                auto cards = g->cardsIn(g->us);
                if (!cards.empty()) tapNode(cards.back());
            }
            advanceFrame();
        }
        ADD_FAILURE() << "the hand did not end";
        return false;
    }
    void CloseAd() {
        if (!Shown(Ad())) return;
        ASSERT_TRUE(advanceUntil([&] { return Shown(Ad()->find("Close")); }, 10));
        ASSERT_TRUE(tapNode(Ad()->find("Close")));
        advanceFrames(2);
    }
};

// What the file says about the three switches reaches the table; a broken file or none leaves
// the table as it was built (all three on).
TEST_F(OfflineRemoteSwitchesTest, EachSwitchChangesTheLiveTable) {
    struct Case {
        const char* what;
        std::optional<std::string> file;
        bool interstitial;  // at the end of a hand
        bool help;          // the help switch in the settings
    } cases[] = {
        {"both on",
         R"({"INTER_Capping": -1, "ANDROID_INTERSTIAL_NEW_ROUND_ENABLED": true,
             "REWARDED_AFTER_WRONG_MOVE_ENABLED": true})",
         true, true},
        {"the hand-end interstitial off",
         R"({"INTER_Capping": -1, "ANDROID_INTERSTIAL_NEW_ROUND_ENABLED": false,
             "REWARDED_AFTER_WRONG_MOVE_ENABLED": true})",
         false, true},
        {"the video help off",
         R"({"INTER_Capping": -1, "ANDROID_INTERSTIAL_NEW_ROUND_ENABLED": true,
             "REWARDED_AFTER_WRONG_MOVE_ENABLED": false})",
         true, false},
        {"a file without the keys: both off", R"({"INTER_Capping": -1})", false, false},
        {"a malformed file: as built", R"({"ANDROID_INTERSTIAL_NEW_ROUND_ENABLED": false,)", true,
         true},
        {"not an object: as built", R"([false, false, false])", true, true},
        {"a switch of the wrong type counts as missing",
         R"({"ANDROID_INTERSTIAL_NEW_ROUND_ENABLED": "false",
             "REWARDED_AFTER_WRONG_MOVE_ENABLED": false})",
         false, false},
        {"no file: as built", std::nullopt, true, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        FileIs(c.file);
        Open();
        EXPECT_EQ(gm()->Json_Android_Int, c.interstitial);
        EXPECT_EQ(gm()->Json_Rewarded_WrongMove, c.help);
        EXPECT_EQ(HelpSwitchShown(), c.help);
        EXPECT_EQ(HandEndBringsAnInterstitial(), c.interstitial);
        CloseAd();
    }
}

// The download goes on beside the frames: the table deals and plays while the host has not
// answered; a reply for a table that is gone changes nothing on the one that runs now, and
// only that table's own download switches it.
TEST_F(OfflineRemoteSwitchesTest, ALateFileNeitherHoldsTheTableNorReachesTheNextOne) {
    test::LateWebHost host;
    ctx().settings().set("remote.info_url", host.url("/zintu_info.json"));
    shop::RemoteInfoFetcher() = nullptr;  // the game's own HTTP client
    Open();
    ASSERT_TRUE(waitUntil([&] { return host.accept() == 2; }, 20))
        << "the holder and the table each ask once";
    ASSERT_TRUE(advanceUntil([&] { return gm()->mayPlay && gm()->currentPlayer == gm()->us; }));
    auto* house = shop::HouseAds::instance();
    EXPECT_FALSE(house->isInfoLoaded) << "no answer yet, and the table plays";
    EXPECT_TRUE(gm()->Json_Android_Int);
    EXPECT_TRUE(bm()->gameHelpButton->activeSelf());

    // The player starts again: a new table, which asks for its own copy.
    ASSERT_TRUE(ctx().scenes().loadNow("Offline"));
    advance(1.5);
    ASSERT_TRUE(waitUntil([&] { return host.accept() == 3; }, 20));
    const std::string off = R"({"ENABLED": true, "TITLE": "Duyuru", "DESCRIPTION": "Yeni masa!",
                                "ANDROID_INTERSTIAL_NEW_ROUND_ENABLED": false,
                                "REWARDED_AFTER_WRONG_MOVE_ENABLED": false})";
    host.answer(0, off);
    host.answer(1, off);
    ASSERT_TRUE(waitUntil([&] { return house->isInfoLoaded; }, 20));
    advance(1);
    EXPECT_TRUE(gm()->Json_Android_Int) << "the old table's copy does not reach this one";
    EXPECT_TRUE(gm()->Json_Rewarded_WrongMove);
    EXPECT_TRUE(bm()->gameHelpButton->activeSelf());
    // The run's holder applies its record to the scene that runs now.
    EXPECT_TRUE(Shown(bm()->InfoPanel));
    EXPECT_EQ(bm()->info_TitleText->text, "Duyuru");

    host.answer(2, off);
    ASSERT_TRUE(waitUntil([&] { return !gm()->Json_Android_Int; }, 20));
    EXPECT_FALSE(gm()->Json_Rewarded_WrongMove);
    EXPECT_FALSE(bm()->gameHelpButton->activeSelf());
    for (const auto& line : host.requests()) EXPECT_EQ(line, "GET /zintu_info.json HTTP/1.1");
}

}  // namespace
