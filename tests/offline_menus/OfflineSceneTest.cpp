// The whole "Offline" scene on the virtual clock: games played by taps, the doubled reward, the
// stored gold after a restart, and screenshots of the main screens.
#include <SDL.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <set>

#include "app/App.h"
#include "app/OfflineScene.h"
#include "offline/ButtonManager.h"
#include "offline/ButtonManagerLayout.h"
#include "offline/GameManager.h"
#include "platform/engine/Widgets.h"
#include "platform/render/Offscreen.h"
#include "platform/render/SceneRenderer.h"
#include "platform/services/ads/AdsPlatform.h"
#include "shared/ValueCodecs.h"
#include "shop/AdManager.h"
#include "support/EngineHarness.h"

using namespace zintu;
using namespace zintu::offline;
using engine::Node;

namespace {

namespace fs = std::filesystem;

class OfflineSceneTest : public test::EngineTest {
protected:
    void SetUp() override {
        ctx().settings().set("consent.required", false);
        ctx().settings().set("ads.rewarded_seconds", 5);
        InstallOfflineMenus(ctx());
        app::registerOfflineScene(ctx());
        render::registerSprites(ctx().sprites());
    }
    void Start(const std::string& mode) {
        ctx().prefs().setString("gameMod", mode);
        ASSERT_TRUE(ctx().scenes().loadNow("Offline"));
        advance(1.5);  // the first deal, and the ads loaded
        ASSERT_NE(gm(), nullptr);
        ASSERT_NE(ButtonManager::instance(), nullptr);
    }
    GameManager* gm() { return GameManager::instance(); }
    ButtonManager* bm() { return ButtonManager::instance(); }
    bool Shown(Node* n) { return n && n->activeInHierarchy(); }
    engine::Button* ButtonOf(Node* holder) {
        Node* b = holder ? holder->find("Button") : nullptr;
        return b ? b->get<engine::Button>() : nullptr;
    }

    struct Counts {
        int hands = 0, interstitials = 0, accepted = 0, challenged = 0, bluffsLaid = 0, refused = 0;
    };
    // Plays by taps until the game-over panel is up (or the time runs out).
    bool PlayToGameOver(Counts& c, bool bluff, double maxSeconds = 900) {
        const double end = now() + maxSeconds;
        while (now() < end) {
            GameManager* g = gm();
            if (Shown(g->popUpEnding)) return true;
            if (Node* ad = shop::AdManager::instance()->overlayNode(); Shown(ad)) {
                // An interstitial: wait for its close button and close it.
                if (Shown(ad->find("Close"))) {
                    EXPECT_TRUE(tapNode(ad->find("Close")));
                    ++c.interstitials;
                }
                advanceFrame();
                continue;
            }
            if (Shown(g->turnEndPanel)) {
                advance(0.5);
                EXPECT_TRUE(tapNode(g->turnEndPanel->find("DevamButton")));

                ++c.hands;
                advance(0.5);
                continue;
            }
            if (Shown(g->wrongMovePanel)) {
                advance(0.4);
                EXPECT_TRUE(tapNode(g->wrongMovePanel->find("RefuseButton")));
                ++c.refused;
                advance(0.7);
                continue;
            }
            auto* ok = ButtonOf(g->okButton);
            auto* show = ButtonOf(g->showButton);
            if (ok && show && ok->interactable && show->interactable) {
                // Answer the computer's claims in turn: believe the first, challenge the next.
                const bool believe = c.accepted <= c.challenged;
                EXPECT_TRUE(tapNode(believe ? &ok->node() : &show->node()));
                (believe ? c.accepted : c.challenged)++;
                advance(0.2);
                continue;
            }
            if (g->currentPlayer == g->us && g->mayPlay) {
                auto cards = g->cardsIn(g->us);
                auto* blof = ButtonOf(g->blofButton);
                if (bluff && blof && blof->interactable && !g->isBlof && g->cardsIn(g->throwedCards).size() == 1) {
                    EXPECT_TRUE(tapNode(&blof->node()));
                    ++c.bluffsLaid;
                }
                if (!cards.empty()) {
                    // The last card lies on top of the fan, so its centre is its own.
                    tapNode(cards.back());
                }
            }
            advanceFrame();
            static double lastPrint = 0;
            if (std::getenv("ZINTU_DEBUG_PLAY") && now() - lastPrint > 10) {
                lastPrint = now();
                std::fprintf(stderr, "t=%.1f cur=%d may=%d us=%zu pile=%zu deck=%zu pts=%d:%d\n", now(),
                             g->currentPlayerNumber, g->mayPlay, g->cardsIn(g->us).size(),
                             g->cardsIn(g->throwedCards).size(), g->deckList.size(), g->usPoint,
                             g->opponentPoint);
            }
        }
        return false;
    }

    int StoredGold() {
        auto plain = Cipher::Decrypt(ctx().prefs().getString("UserGold"), "kerb47");
        return plain ? std::stoi(*plain) : -1;
    }

    // Watches the doubled-reward video from the game-over panel; returns the gold it paid.
    // Closes an interstitial in front of the table, if one is up.
    void CloseInterstitial() {
        Node* ad = shop::AdManager::instance()->overlayNode();
        if (!Shown(ad)) return;
        advance(3.2);
        EXPECT_TRUE(tapNode(ad->find("Close")));
        advanceFrames(2);
    }

    int WatchDoubledReward() {
        CloseInterstitial();
        GameManager* g = gm();
        Node* button = &g->rewardedVideoButton->node();
        EXPECT_TRUE(Shown(button)) << "the offer is up when a video is ready";
        const int before = g->usGold;
        EXPECT_TRUE(tapNode(button));
        advanceFrames(2);
        auto* ads = shop::AdManager::instance();
        EXPECT_TRUE(Shown(ads->overlayNode()));
        advance(5.2);
        EXPECT_TRUE(tapNode(ads->overlayNode()->find("Close")));
        advance(0.5);
        return g->usGold - before;
    }

    void Screenshot(const std::string& name) {
        static render::Graphics* graphics = new render::Graphics();  // fonts and art, once
        render::Offscreen target(*graphics);
        SDL_Surface* s = target.draw(ctx().scenes().roots());
        ASSERT_NE(s, nullptr);
        EXPECT_EQ(s->w, 750);
        EXPECT_EQ(s->h, 1334);
        // Not blank: many distinct colours.
        std::set<unsigned> colours;
        for (int y = 0; y < s->h; y += 7)
            for (int x = 0; x < s->w; x += 7) colours.insert(target.pixel(x, y));
        EXPECT_GT(colours.size(), 50u) << name;
        const fs::path dir = fs::path(ZINTU_BINARY_DIR) / "screenshots";
        fs::create_directories(dir);
        std::string error;
        EXPECT_TRUE(render::savePng(s, (dir / (name + ".png")).string(), &error)) << error;
    }
};

TEST_F(OfflineSceneTest, IkiliGameToTheDoubledRewardAndBack) {
    Start("İKİLİ");
    EXPECT_EQ(StoredGold(), 0) << "a new profile starts at zero";
    Counts c;
    ASSERT_TRUE(PlayToGameOver(c, false));
    advance(1.0);
    GameManager* g = gm();
    const auto& pay = g->lastPayout;
    const int afterGame = g->usGold;
    EXPECT_EQ(afterGame, pay.usGold);
    EXPECT_EQ(StoredGold(), afterGame);
    EXPECT_EQ(g->rewardedText->text, "Ödüllü video izle <color=orange> 2 kat </color> puan kazan.")
        << "a ready video refreshes the offer";
    EXPECT_EQ(bm()->goldLabels.loserGoldText->text, "+" + std::to_string(pay.humanGain));
    CloseInterstitial();
    Screenshot("offline_game_over");

    const int paid = WatchDoubledReward();
    EXPECT_EQ(paid, pay.pendingBonus);
    EXPECT_EQ(StoredGold(), afterGame + paid);
    EXPECT_TRUE(bm()->rewardedOnce);
    EXPECT_FALSE(Shown(&g->rewardedVideoButton->node())) << "the offer is withdrawn";

    // A restart of the scene shows the stored gold.
    const int stored = StoredGold();
    ASSERT_TRUE(ctx().scenes().loadNow("Offline"));
    advance(0.5);
    EXPECT_EQ(gm()->usGold, stored);
    EXPECT_EQ(gm()->usGoldText->text, std::to_string(stored));
    EXPECT_FALSE(bm()->rewardedOnce);
}

TEST_F(OfflineSceneTest, EsliGameWithBluffsToTheDoubledReward) {
    ctx().prefs().setString("Blof", "ON");
    Start("EŞLİ");
    Counts c;
    // Games go on until both answers were given at least once.
    int games = 0;
    int lastBonus = 0;
    while (games < 6) {
        ASSERT_TRUE(PlayToGameOver(c, true));
        ++games;
        advance(1.0);
        const int afterGame = gm()->usGold;
        EXPECT_EQ(StoredGold(), afterGame);
        lastBonus = gm()->lastPayout.pendingBonus;
        if (c.accepted > 0 && c.challenged > 0) {
            EXPECT_EQ(WatchDoubledReward(), lastBonus);
            EXPECT_EQ(StoredGold(), afterGame + lastBonus);
            break;
        }
        tapNode(gm()->popUpEnding->find("NewGameButton"));
        advance(1.5);
    }
    EXPECT_GT(c.accepted, 0);
    EXPECT_GT(c.challenged, 0);
    const int stored = StoredGold();
    ASSERT_TRUE(ctx().scenes().loadNow("Offline"));
    advance(0.5);
    EXPECT_EQ(gm()->usGold, stored);
    EXPECT_EQ(gm()->playersGold[0], stored);
}

TEST_F(OfflineSceneTest, ScreenshotsOfTheTableAndTheSettings) {
    for (const char* mode : {"İKİLİ", "DÖRTLÜ", "EŞLİ"}) {
        Start(mode);
        advance(3.0);  // mid-hand: the deal done, a few moves made
        Screenshot(std::string("offline_table_") +
                   (mode == std::string("İKİLİ") ? "ikili" : mode == std::string("DÖRTLÜ") ? "dortlu" : "esli"));
    }
    ASSERT_TRUE(tapNode(bm()->settingsPopUp ? root().findDeep("SettingsButton") : nullptr));
    advance(0.5);
    Screenshot("offline_settings");
}

}  // namespace
