// The whole "Offline" scene on the virtual clock: games played by taps, the doubled reward, the
// stored gold after a restart, and screenshots of the main screens.
#include <SDL.h>
#include <SDL_ttf.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <set>

#include "app/App.h"
#include "app/OfflineScene.h"
#include "offline/ButtonManager.h"
#include "offline/ButtonManagerLayout.h"
#include "offline/Card.h"
#include "offline/GameManager.h"
#include "offline_menus/MenuTestSupport.h"
#include "platform/engine/Locale.h"
#include "platform/engine/Widgets.h"
#include "platform/render/Fonts.h"
#include "platform/render/Offscreen.h"
#include "platform/render/SceneRenderer.h"
#include "platform/services/ads/AdsPlatform.h"
#include "platform/services/analytics/Analytics.h"
#include "shared/DeviceInfo.h"
#include "shared/Localization.h"
#include "shared/ValueCodecs.h"
#include "shop/AdManager.h"
#include "shop/HouseAds.h"
#include "support/EngineHarness.h"

using namespace zintu;
using namespace zintu::offline;
using engine::Node;

namespace {

namespace fs = std::filesystem;

// The world rectangle a node covers (rotation and scale included).
engine::Rect WorldBox(Node* n) {
    // The result is the smallest upright rectangle around the four corners, so a tilted node gets
    // a box larger than itself: a 100 by 100 square turned by 45 degrees gives about 141 by 141.
    // Overlap checks on rotated cards therefore err on the strict side.
    engine::Vec2 c[4];
    n->worldCorners(c);
    // Starting from the first corner rather than from zero keeps the box right when the node lies
    // wholly at negative or large coordinates.
    float x0 = c[0].x, y0 = c[0].y, x1 = c[0].x, y1 = c[0].y;
    for (const auto& p : c) {
        x0 = std::min(x0, p.x), y0 = std::min(y0, p.y);
        x1 = std::max(x1, p.x), y1 = std::max(y1, p.y);
    }
    return {x0, y0, x1 - x0, y1 - y0};
}

bool Overlap(engine::Rect a, engine::Rect b) {
    // The comparisons are strict, so boxes that only share an edge do not overlap: with a spanning
    // 0 to 10 and b starting at 10, the test 10 < 10 fails.
    return a.x < b.x + b.w && b.x < a.x + a.w && a.y < b.y + b.h && b.y < a.y + a.h;
}

// Where a text's letters fall inside its box, measured with the game's font: one line as wide
// as the text (bounded by the box when it shrinks or wraps to fit), aligned as the text is.
engine::Rect InkBox(engine::Text& t) {
    // One font set is created on the first call and never deleted, so the many measurements in a
    // run reuse it instead of loading fonts each time.
    static render::Fonts* fonts = new render::Fonts();
    const engine::Rect box = WorldBox(t.nodePtr());
    std::string plain;
    // Only the text of the parsed runs is joined, so colour markup such as the tags in the reward
    // offer adds nothing to the measured width.
    for (const auto& run : engine::parseRichText(t.text, t.color())) plain += run.text;
    float widest = 0;
    int lines = 0;
    const bool bold = t.fontStyle == engine::FontStyle::Bold;
    TTF_Font* f = fonts->get(t.fontSize, bold);
    std::size_t from = 0;
    // The test is <= so that an empty text and a trailing newline still count as a line: "a\n" has
    // size 2, and the passes start at 0 and at 2, giving two lines. Without a font the loop is
    // skipped and the width stays 0.
    while (f && from <= plain.size()) {
        std::size_t to = plain.find('\n', from);
        if (to == std::string::npos) to = plain.size();
        int w = 0, h = 0;
        const std::string line = plain.substr(from, to - from);
        // An empty line adds height but no width, and a failed measurement leaves the widest value
        // as it was.
        if (!line.empty() && TTF_SizeUTF8(f, line.c_str(), &w, &h) == 0)
            widest = std::max(widest, static_cast<float>(w));
        ++lines;
        from = to + 1;
    }
    // When the text shrinks or wraps, its final size and line count are not known here, so the
    // whole box height is taken as covered. A wrapping text 260 wide in a box of 200 by 40 is
    // treated as 200 by 40.
    const bool fits = !t.bestFit && !(t.wrap && widest > box.w);
    const float w = std::min(widest, box.w);
    const float h = fits && f ? std::min(box.h, float(TTF_FontHeight(f)) * lines) : box.h;
    // The alignment value is read as a cell of a three by three grid: the remainder by 3 picks
    // left, centre or right and the quotient picks the row, with row 0 at the high-y edge. Value 5
    // gives remainder 2 and quotient 1, so right-aligned and vertically centred. Reordering the
    // enum would break this.
    const int a = static_cast<int>(t.alignment);
    const float x = a % 3 == 0 ? box.x : a % 3 == 1 ? box.x + (box.w - w) / 2 : box.x + box.w - w;
    const float y = a / 3 == 0 ? box.y + box.h - h : a / 3 == 1 ? box.y + (box.h - h) / 2 : box.y;
    return {x, y, w, h};
}

bool IsAncestor(Node* a, Node* b) {
    // The walk starts at b itself, so a node counts as its own ancestor; it ends at the root,
    // whose parent is null.
    for (Node* p = b; p; p = p->parent())
        if (p == a) return true;
    return false;
}

// The shown texts of a subtree that run into one another or into an icon (tick, mark, close
// button, coin) of the same subtree, as readable descriptions.
std::vector<std::string> CollisionsIn(Node* panel) {
    // One thing the player can see in the panel, with the rectangle it occupies. The text flag
    // tells which kind of box was measured: the letters for a text, the whole node for an icon.
    struct Item {
        Node* node;
        engine::Rect r;
        bool text;
    };
    std::vector<Item> items;
    // Held in a std::function because the lambda calls itself for the children.
    std::function<void(Node*)> walk = [&](Node* n) {
        // Returning here drops the whole subtree, since nothing below an inactive node is drawn.
        if (!n->activeInHierarchy()) return;
        // Texts that are nearly transparent, empty or a single space leave no visible letters and
        // are passed over. Such a node can still be taken as an icon by the branch below.
        if (auto* t = n->get<engine::Text>();
            t && t->color().a > 0.05f && !t->text.empty() && t->text != " ") {
            items.push_back({n, InkBox(*t), true});
        } else if (auto* img = n->get<engine::Image>();
                   img && img->color().a > 0.05f &&
                   (img->sprite == "tick" || img->sprite == "closeButton" ||
                    img->sprite == "coin")) {
            items.push_back({n, WorldBox(n), false});
        }
        for (const auto& c : n->children()) walk(c.get());
    };
    walk(panel);
    std::vector<std::string> out;
    // Taking 2 units off each side forgives slight contact: two neighbours are reported only when
    // they intrude by more than 4 units on both axes. An intrusion of 3 leaves a gap of 1 after
    // shrinking.
    const auto shrink = [](engine::Rect r) {
        return engine::Rect{r.x + 2, r.y + 2, r.w - 4, r.h - 4};
    };
    for (std::size_t i = 0; i < items.size(); ++i) {
        // Starting at i + 1 visits each pair once and never compares an item with itself.
        for (std::size_t j = i + 1; j < items.size(); ++j) {
            const Item& a = items[i];
            const Item& b = items[j];
            // Two icons may touch; a collision needs at least one text.
            if (!a.text && !b.text) continue;
            // A text placed on its own icon, such as a label inside a button, is meant to lie
            // there, so parent and child pairs are skipped.
            if (IsAncestor(a.node, b.node) || IsAncestor(b.node, a.node)) continue;
            if (!Overlap(shrink(a.r), shrink(b.r))) continue;
            const auto what = [](const Item& it) {
                return it.text ? "\"" + it.node->get<engine::Text>()->text + "\" (" +
                                     it.node->name() + ")"
                               : it.node->name();
            };
            out.push_back(what(a) + " runs into " + what(b));
        }
    }
    return out;
}

// Fixture for the tests below. SetUp() only registers services, menus, scene and sprites; a test
// then loads the scene, usually through Start(), and moves the virtual clock itself with the
// advance calls. Nothing happens between two such calls, so each wait must be long enough for the
// slide, deal or ad it precedes.
class OfflineSceneTest : public test::EngineTest {
  protected:
    void SetUp() override {
        // The registrations come before any load because a test may ask for the "Offline" scene by
        // name as its first step.
        test::UseQuietOfflineServices(ctx());
        InstallOfflineMenus(ctx());
        app::registerOfflineScene(ctx());
        render::registerSprites(ctx().sprites());
    }
    // Returns void because the ASSERT macros can only leave a function without a return value. A
    // test may call it repeatedly; each call loads the scene again, so pointers to its nodes and
    // managers have to be fetched anew.
    void Start(const std::string& mode) {
        // The mode is stored before the load so that the new scene finds it when it sets up its
        // table.
        ctx().prefs().setString("gameMod", mode);
        ASSERT_TRUE(ctx().scenes().loadNow("Offline"));
        advance(1.5);  // the first deal, and the ads loaded
        ASSERT_NE(gm(), nullptr);
        ASSERT_NE(ButtonManager::instance(), nullptr);
    }
    // Looked up on each call instead of being kept in the fixture, because loading the scene again
    // can replace the instance.
    GameManager* gm() { return GameManager::instance(); }
    ButtonManager* bm() { return ButtonManager::instance(); }
    // Accepts null, and asks for the whole chain of parents to be active, so a node inside a
    // hidden panel counts as not shown.
    bool Shown(Node* n) { return n && n->activeInHierarchy(); }
    // The holder is the node the game keeps for a button; the component sits on its child named
    // "Button". Null comes back when the holder, the child or the component is absent, so callers
    // test the result before use.
    engine::Button* ButtonOf(Node* holder) {
        Node* b = holder ? holder->find("Button") : nullptr;
        return b ? b->get<engine::Button>() : nullptr;
    }

    // Tallies of what PlayToGameOver() did. The caller owns the object and may pass it to several
    // games in a row, in which case the numbers add up across them.
    struct Counts {
        int hands = 0, interstitials = 0, accepted = 0, challenged = 0, bluffsLaid = 0, refused = 0;
    };
    // Plays by taps until the game-over panel is up (or the time runs out).
    bool PlayToGameOver(Counts& c, bool bluff, double maxSeconds = 900) {
        // The limit is in seconds of the virtual clock, not of real time. Each pass deals with the
        // topmost thing on screen and then starts over, so the order of the checks is a priority:
        // game over, advertisement, hand end, missed capture, answer, and only then a card.
        const double end = now() + maxSeconds;
        while (now() < end) {
            GameManager* g = gm();
            if (Shown(g->popUpEnding)) return true;
            if (Node* ad = shop::AdManager::instance()->overlayNode(); Shown(ad)) {
                // An interstitial: wait for its close button and close it.
                if (Shown(ad->find("Close"))) {
                    // The interstitial is counted when it is closed, so one that stays up for many
                    // frames counts once.
                    EXPECT_TRUE(tapNode(ad->find("Close")));
                    ++c.interstitials;
                }
                // Time has to move on here even without a tap, since the close button appears only
                // after a while; continue keeps taps away from the table under the ad.
                advanceFrame();
                continue;
            }
            if (Shown(g->turnEndPanel)) {
                // The wait lets the panel arrive before its button is tapped, and the one after
                // the tap lets it leave, so the same hand is not counted twice.
                advance(0.5);
                EXPECT_TRUE(tapNode(g->turnEndPanel->findDeep("DevamButton")));

                ++c.hands;
                advance(0.5);
                continue;
            }
            if (Shown(g->wrongMovePanel)) {
                // As with the hand-end panel, a wait on each side of the tap keeps one refusal
                // from being tapped early or counted again.
                advance(0.4);
                EXPECT_TRUE(tapNode(g->wrongMovePanel->findDeep("RefuseButton")));
                ++c.refused;
                advance(0.7);
                continue;
            }
            auto* ok = ButtonOf(g->okButton);
            auto* show = ButtonOf(g->showButton);
            // Both answer buttons being enabled together is the sign that the game waits for a
            // reply to a claim; one alone is not enough.
            if (ok && show && ok->interactable && show->interactable) {
                // Answer the computer's claims in turn: believe the first, challenge the next.
                const bool believe = c.accepted <= c.challenged;
                // From 0 accepted and 0 challenged, 0 <= 0 believes; then 1 <= 0 fails and
                // challenges; then 1 <= 1 believes again. The tallies thus alternate, and carry on
                // alternating into the next game when the same Counts is passed.
                EXPECT_TRUE(tapNode(believe ? &ok->node() : &show->node()));
                (believe ? c.accepted : c.challenged)++;
                advance(0.2);
                continue;
            }
            if (g->currentPlayer == g->us && g->mayPlay) {
                auto cards = g->cardsIn(g->us);
                auto* blof = ButtonOf(g->blofButton);
                // A bluff is laid only on a lone card in the pile, and only while none is being
                // laid already. The button is tapped first and the card follows in the same pass.
                if (bluff && blof && blof->interactable && !g->isBlof &&
                    g->cardsIn(g->throwedCards).size() == 1) {
                    EXPECT_TRUE(tapNode(&blof->node()));
                    ++c.bluffsLaid;
                }
                if (!cards.empty()) {
                    // The last card lies on top of the fan, so its centre is its own.
                    tapNode(cards.back());
                }
            }
            // Reached when no branch above used up the pass; without it the clock would stand
            // still and the loop would never end.
            advanceFrame();
        }
        // Time ran out before the game-over panel came up.
        return false;
    }

    // Decrypts the balance kept in the preferences. A value that cannot be decrypted gives -1,
    // which no test can mistake for an empty balance of 0.
    int StoredGold() {
        auto plain = Cipher::Decrypt(ctx().prefs().getString("UserGold"), "kerb47");
        return plain ? std::stoi(*plain) : -1;
    }

    // Closes an interstitial in front of the table, if one is up.
    void CloseInterstitial() {
        // Does nothing when no ad is up, so callers may use it freely before a tap or a
        // screenshot. It takes more than three seconds of virtual time when there is one.
        Node* ad = shop::AdManager::instance()->overlayNode();
        if (!Shown(ad)) return;
        // The close button is not there from the start; this wait outlasts the delay before it
        // appears.
        advance(3.2);
        EXPECT_TRUE(tapNode(ad->find("Close")));
        advanceFrames(2);
    }

    // Chooses a language the way the player does: settings open, a tap on its flag button
    // (0 tr, 1 en, 2 de, 3 fr). Any ad in front of the table is closed first.
    bool ChooseLanguage(int button) {
        CloseInterstitial();
        // OpenSettings() works as a switch, so the settings must be shut on entry. Choosing a flag
        // shuts them again, which is why callers that want to look at the panel call
        // OpenSettings() once more afterwards.
        bm()->OpenSettings();
        advance(0.4);
        const bool tapped =
            tapNode(bm()->settingsPopUp->find("Language" + std::to_string(button)));
        advance(0.4);
        return tapped;
    }

    // Watches the doubled-reward video from the game-over panel; returns the gold it paid.
    int WatchDoubledReward() {
        // An ad in front would catch the tap meant for the reward button. The game-over panel must
        // be up already; this method does not play the game.
        CloseInterstitial();
        GameManager* g = gm();
        Node* button = &g->rewardedVideoButton->node();
        EXPECT_TRUE(Shown(button)) << "the offer is up when a video is ready";
        // Read before the tap, so that the result is the difference the video made and not the
        // whole balance.
        const int before = g->usGold;
        EXPECT_TRUE(tapNode(button));
        advanceFrames(2);
        auto* ads = shop::AdManager::instance();
        EXPECT_TRUE(Shown(ads->overlayNode()));
        // Lets the video run until its close button is offered; the reward is paid around the
        // closing, so the balance is read only after another half second.
        advance(5.2);
        EXPECT_TRUE(tapNode(ads->overlayNode()->find("Close")));
        advance(0.5);
        return g->usGold - before;
    }

    // Pixels of the screen as drawn now, as 0xAARRGGBB.
    std::vector<unsigned> PixelsAt(std::initializer_list<std::pair<int, int>> points) {
        // The graphics object is made once and kept, while the target is new for each call and
        // shows the scene as it is at that moment.
        static render::Graphics* graphics = new render::Graphics();
        render::Offscreen target(*graphics);
        std::vector<unsigned> out;
        // A failed drawing gives an empty list, which is why the caller compares the size before
        // it looks at the colours.
        if (!target.draw(ctx().scenes().roots())) return out;
        for (auto [x, y] : points) out.push_back(target.pixel(x, y));
        return out;
    }

    // A full-screen ad is plain by nature; everything else has many colours.
    void Screenshot(const std::string& name, std::size_t minColours = 50) {
        static render::Graphics* graphics = new render::Graphics();  // fonts and art, once
        render::Offscreen target(*graphics);
        SDL_Surface* s = target.draw(ctx().scenes().roots());
        ASSERT_NE(s, nullptr);
        EXPECT_EQ(s->w, 750);
        EXPECT_EQ(s->h, 1334);
        // Not blank: many distinct colours.
        std::set<unsigned> colours;
        // Looking at every seventh pixel both ways gives 108 columns and 191 rows, about 20,600
        // samples: plenty to tell a drawn screen from a blank one, at a fraction of the cost.
        for (int y = 0; y < s->h; y += 7)
            for (int x = 0; x < s->w; x += 7) colours.insert(target.pixel(x, y));
        // The comparison is strict, so the default asks for at least 51 different colours.
        EXPECT_GT(colours.size(), minColours) << name;
        // The pictures go into the build tree. An existing folder is no error, and a name used
        // twice replaces the earlier picture, so names carry a mode or language tag where a test
        // loops.
        const fs::path dir = fs::path(ZINTU_BINARY_DIR) / "screenshots";
        fs::create_directories(dir);
        std::string error;
        EXPECT_TRUE(render::savePng(s, (dir / (name + ".png")).string(), &error)) << error;
    }
};

TEST_F(OfflineSceneTest, IkiliGameToTheDoubledRewardAndBack) {
    Start("İKİLİ");
    // Zero and not -1 also shows that the balance was really written and can be decrypted.
    EXPECT_EQ(StoredGold(), 0) << "a new profile starts at zero";
    Counts c;
    ASSERT_TRUE(PlayToGameOver(c, false));
    advance(1.0);
    GameManager* g = gm();
    // This is a reference into the game manager, not a copy. It is used only up to the reload
    // further down, after which the manager may be a different object.
    const auto& pay = g->lastPayout;
    const int afterGame = g->usGold;
    EXPECT_EQ(afterGame, pay.usGold);
    EXPECT_EQ(StoredGold(), afterGame);
    EXPECT_EQ(g->rewardedText->text, "Ödüllü video izle <color=orange> 2 kat </color> puan kazan.")
        << "a ready video refreshes the offer";
    EXPECT_EQ(bm()->goldLabels.loserGoldText->text, "+" + std::to_string(pay.humanGain));
    // The panel can have an interstitial in front of it, which would otherwise be what the picture
    // shows.
    CloseInterstitial();
    Screenshot("offline_game_over");

    const int paid = WatchDoubledReward();
    EXPECT_EQ(paid, pay.pendingBonus);
    EXPECT_EQ(StoredGold(), afterGame + paid);
    EXPECT_TRUE(bm()->rewardedOnce);
    EXPECT_FALSE(Shown(&g->rewardedVideoButton->node())) << "the offer is withdrawn";

    // A restart of the scene shows the stored gold.
    const int stored = StoredGold();
    // From here on the test goes through gm() and no longer through g, since the load builds the
    // scene afresh.
    ASSERT_TRUE(ctx().scenes().loadNow("Offline"));
    advance(0.5);
    EXPECT_EQ(gm()->usGold, stored);
    EXPECT_EQ(gm()->usGoldText->text, std::to_string(stored));
    EXPECT_FALSE(bm()->rewardedOnce);
}

TEST_F(OfflineSceneTest, EsliGameWithBluffsToTheDoubledReward) {
    // The bluff setting is stored ahead of Start() so that the first game is already played with
    // it.
    ctx().prefs().setString("Blof", "ON");
    Start("EŞLİ");
    Counts c;
    // Games go on until both answers were given at least once.
    int games = 0;
    int lastBonus = 0;
    // Ten games is only a ceiling. The counts in c persist from game to game, and the loop is left
    // as soon as one claim was believed and one challenged.
    while (games < 10) {
        ASSERT_TRUE(PlayToGameOver(c, true));
        ++games;
        advance(1.0);
        const int afterGame = gm()->usGold;
        EXPECT_EQ(StoredGold(), afterGame);
        // Copied before the video is watched, so the expected sum does not depend on what the
        // payout record holds afterwards.
        lastBonus = gm()->lastPayout.pendingBonus;
        if (c.accepted > 0 && c.challenged > 0) {
            CloseInterstitial();
            Screenshot("offline_game_over_esli");
            EXPECT_EQ(WatchDoubledReward(), lastBonus);
            EXPECT_EQ(StoredGold(), afterGame + lastBonus);
            break;
        }
        // Only reached when an answer is still missing. Leaving by break instead keeps the
        // game-over panel up, which the back-key check after the loop depends on.
        tapNode(gm()->popUpEnding->findDeep("NewGameButton"));
        advance(1.5);
    }
    EXPECT_GT(c.accepted, 0);
    EXPECT_GT(c.challenged, 0);
    // The back key on the game-over panel starts a new game and leaves the quit question shut.
    ASSERT_TRUE(Shown(gm()->popUpEnding));
    CloseInterstitial();
    pressBack();
    advance(0.5);
    EXPECT_FALSE(Shown(gm()->popUpEnding));
    EXPECT_FALSE(Shown(bm()->areYouSureLeavePanel));
    EXPECT_FALSE(bm()->rewardedOnce);
    const int stored = StoredGold();
    ASSERT_TRUE(ctx().scenes().loadNow("Offline"));
    advance(0.5);
    EXPECT_EQ(gm()->usGold, stored);
    // In a four-seat game the human is seat 0 of the array, and that entry has to agree with the
    // separate balance.
    EXPECT_EQ(gm()->playersGold[0], stored);
}

// The video of one game is not "already watched" in the next, whichever way the game starts.
TEST_F(OfflineSceneTest, EveryNewGameForgetsTheWatchedVideo) {
    Start("İKİLİ");
    // Each route is a callable that looks up the managers when it runs, not when the table is
    // built. The game-over button is invoked directly because its panel is not on screen here.
    const struct {
        const char* route;
        std::function<void()> start;
    } routes[] = {
        {"the table", [&] { gm()->NewGame(); }},
        {"the menus", [&] { bm()->NewGame(); }},
        {"the game-over button",
         [&] { gm()->popUpEnding->findDeep("NewGameButton")->get<engine::Button>()->Invoke(); }},
        {"the mode panel", [&] { bm()->ModeChange(); }},
    };
    for (const auto& r : routes) {
        SCOPED_TRACE(r.route);
        // Set by hand, so that each route is tested on its own without playing a game and watching
        // a video first.
        bm()->rewardedOnce = true;
        r.start();
        advance(0.5);
        EXPECT_FALSE(bm()->rewardedOnce);
    }
}

// A panel's labels and buttons travel with its frame: none is on screen before the frame lands.
TEST_F(OfflineSceneTest, TablePanelsSlideInWhole) {
    Start("İKİLİ");
    GameManager* g = gm();
    for (Node* p : {g->turnEndPanel, g->popUpEnding, g->wrongMovePanel, g->ConsentPanel}) {
        SCOPED_TRACE(p->name());
        bm()->SlidePanel(p, 0.5);
        // A single frame into the slide, the panel is still outside the screen; this is the moment
        // at which a label left behind would be visible.
        advanceFrame();
        // Walks the subtree with a stack instead of recursion. Inactive children are visited too,
        // so a label that is merely switched off must also be in the right place.
        std::vector<Node*> todo(1, p);
        int shown = 0;
        while (!todo.empty()) {
            Node* n = todo.back();
            todo.pop_back();
            for (auto& c : n->children()) todo.push_back(c.get());
            // The frame itself and plain layout nodes are passed over; only what carries a text or
            // a button has to travel along.
            if (n == p || !(n->get<engine::Text>() || n->get<engine::Button>())) continue;
            ++shown;
            // The screen is 1334 units high, so a larger y lies above its upper edge.
            EXPECT_GT(n->position().y, 1334) << n->path();
        }
        // Guards against an empty result: with no labels found, the loop above would pass without
        // having checked anything.
        EXPECT_GT(shown, 1);
        advance(1.0);
        p->setActive(false);
    }
}

// With every seat tied at the top all four crowns show; none may cover another row.
TEST_F(OfflineSceneTest, FourSeatCrownsStayInTheirRows) {
    Start("DÖRTLÜ");
    GameManager* g = gm();
    // Four equal scores make every seat a leader, which is the case with the most crowns and so
    // the tightest layout.
    g->playerPoints = {60, 60, 60, 60};
    g->EndDortluGamePanelAttiributes(true);
    bm()->SlidePanel(g->popUpEnding, 0);
    advance(1.0);
    for (int r = 0; r < 4; ++r) {
        Node* crown = g->endPanelDortluPics[r]->node().child(0);
        // Stops at a hidden crown, because the overlap checks would say nothing useful about one
        // that is not drawn.
        ASSERT_TRUE(Shown(crown)) << r;
        for (int o = 0; o < 4; ++o) {
            // A crown belongs to its own row and may touch the picture there; only the other three
            // rows are compared.
            if (o == r) continue;
            EXPECT_FALSE(Overlap(WorldBox(crown), WorldBox(&g->endPanelDortluPics[o]->node())))
                << "crown " << r << " over picture " << o;
            EXPECT_FALSE(Overlap(WorldBox(crown), WorldBox(&g->endPanelDortluNames[o]->node())))
                << "crown " << r << " over name " << o;
        }
    }
}

// Both seats of the two-player table stay readable: no card covers a name, figure or caption.
TEST_F(OfflineSceneTest, TwoSeatFiguresAreClearOfTheCards) {
    Start("İKİLİ");
    GameManager* g = gm();
    // Waits for a full hand of four and the human's turn. During the deal the cards are still
    // flying and could cross a label that is clear once they have landed.
    ASSERT_TRUE(advanceUntil([&] { return g->mayPlay && g->cardsIn(g->us).size() == 4; }, 30));
    advance(0.5);
    // Seven digits stand for a large fortune; the figure is written straight into the label, so no
    // payout is needed.
    g->opponentGoldText->text = "1234567";
    g->usGoldText->text = "1234567";
    std::vector<engine::Text*> shown = {g->opName,           g->opponentText, g->opponentCardText,
                                        g->opponentGoldText, g->usNameText,   g->usText,
                                        g->usCardText,       g->usGoldText};
    for (const char* c : {"OpponentPointsCaption", "OpponentCountCaption", "OpponentGoldCaption",
                          "UsPointsCaption", "UsGoldCaption"})
        shown.push_back(g->vsParent->find(c)->get<engine::Text>());
    // Unlike the other captions this one is searched from the root, as it is not looked for under
    // the two-seat table's own parent.
    shown.push_back(root().findDeep("UsCountCaption")->get<engine::Text>());
    for (engine::Text* t : shown) {
        // A blank label has no ink to cover, so it is required to say something before its overlap
        // means anything.
        EXPECT_FALSE(t->text.empty()) << t->node().name();
        for (Node* seat : {g->us, g->opponent})
            for (Node* card : g->cardsIn(seat))
                EXPECT_FALSE(Overlap(InkBox(*t), WorldBox(card)))
                    << t->node().name() << " \"" << t->text << "\" under a card";
    }
}

// The computer seats stay readable: no card of any hand covers a name, a figure or its
// caption, however wide the amount of gold grows.
TEST_F(OfflineSceneTest, FourSeatNamesAreClearOfTheCards) {
    for (const char* mode : {"DÖRTLÜ", "EŞLİ"}) {
        SCOPED_TRACE(mode);
        Start(mode);
        // Fetched inside the loop because Start() loads the scene again for the second mode.
        GameManager* g = gm();
        ASSERT_TRUE(advanceUntil([&] { return g->mayPlay && g->cardsIn(g->us).size() == 4; }, 30));
        advance(0.5);
        // Seat 0 is the human and is left out here; only the three computer seats have their
        // labels checked, though the cards of all four hands are compared with them.
        for (int s = 1; s <= 3; ++s) {
            g->playersGoldText[s]->text = s == 1 ? "108" : "1234567";
            std::vector<engine::Text*> shown = {g->playersName[s], g->pointsText[s],
                                                g->cardPointsText[s], g->playersGoldText[s]};
            for (const char* c : {"PointsCaption", "CountCaption", "GoldCaption"})
                shown.push_back(
                    g->aiPlayersParent->find(c + std::to_string(s))->get<engine::Text>());
            for (engine::Text* t : shown) {
                EXPECT_FALSE(t->text.empty()) << t->node().name();
                for (int seat = 0; seat <= 3; ++seat)
                    for (Node* card : g->cardsIn(g->players[seat]))
                        EXPECT_FALSE(Overlap(InkBox(*t), WorldBox(card)))
                            << t->node().name() << " \"" << t->text << "\" under a card of seat "
                            << seat;
            }
        }
    }
}

// A language switch from the settings relabels the whole scene through its localisation
// component: every label, the repeated ones (target, partners, score and chips captions, cards,
// the announcement's OK), the flag beside the language row and the mark on the chosen button.
TEST_F(OfflineSceneTest, MenusSpeakEveryLanguage) {
    Start("İKİLİ");
    auto* loc = LocalizationManagerOffline::instance();
    ASSERT_NE(loc, nullptr);
    Node* popup = bm()->settingsPopUp;
    // A missing node yields a marker text, so the comparison fails with a readable message and the
    // test goes on to the other labels.
    const auto textOf = [](Node* n) { return n ? n->get<engine::Text>()->text : "<none>"; };
    struct Lang {
        int button;
        const char* code;
        const char* flag;
    };
    // Turkish comes last because the scene starts in it; returning to it from French makes the
    // last pass a real switch too.
    for (Lang l : {Lang{1, "en", "flag_en"}, Lang{2, "de", "flag_de"}, Lang{3, "fr", "flag_fr"},
                   Lang{0, "tr", "flag_tr"}}) {
        SCOPED_TRACE(l.code);
        ASSERT_TRUE(ChooseLanguage(l.button));
        const auto& table = loc->TableFor(l.code);
        // Builds the table's key from an index, so key(5) reads "textList_5". The entry is
        // dereferenced directly, so each index used below must exist in each language.
        const auto key = [&table](int i) { return *table.find("textList_" + std::to_string(i)); };
        EXPECT_EQ(textOf(popup->find("Title")), key(0));
        // These two entries are keyed by the Turkish words themselves. On a fresh profile the
        // sound is on and bluffing is off.
        EXPECT_EQ(bm()->audioText->text, *table.find("AÇIK"));
        EXPECT_EQ(bm()->blofText->text, *table.find("KAPALI"));
        // The exact count makes a label added to or dropped from the list show up here. It has to
        // change together with the scene's list, and the language tables need a key for each
        // index.
        ASSERT_EQ(loc->textList.size(), 49u);
        for (std::size_t i = 0; i < loc->textList.size(); ++i) {
            ASSERT_TRUE(loc->textList[i]) << "label " << i << " has no widget";
            EXPECT_EQ(loc->textList[i]->text, key(static_cast<int>(i))) << i;
        }
        // Each pair holds a widget and the index of its wording, so several widgets may share one
        // index, as the points captions do with 9.
        for (auto& [t, index] : loc->repeatedLabels) EXPECT_EQ(t->text, key(index)) << index;
        // The repeated labels where the player sees them.
        GameManager* g = gm();
        // These lookups go by place in the scene rather than by the component's lists. They catch
        // a list that is translated correctly but points at the wrong widgets.
        EXPECT_EQ(textOf(g->turnEndPanel->findDeep("TargetCaption")), key(1));
        EXPECT_EQ(textOf(popup->find("NewGameModes/Mode2/Text")), key(2));
        EXPECT_EQ(textOf(g->vsParent->find("OpponentPointsCaption")), key(9));
        EXPECT_EQ(textOf(g->vsParent->find("OpponentGoldCaption")), key(10));
        EXPECT_EQ(textOf(g->aiPlayersParent->find("PointsCaption2")), key(9));
        EXPECT_EQ(textOf(g->aiPlayersParent->find("GoldCaption3")), key(10));
        EXPECT_EQ(textOf(g->dortluPanel->find("GoldCaption3")), key(10));
        EXPECT_EQ(textOf(g->vsParent->find("OpponentCountCaption")), key(18));
        EXPECT_EQ(textOf(g->aiPlayersParent->find("CountCaption1")), key(18));
        ASSERT_EQ(loc->duplicatedTextList.size(), 26u);
        for (std::size_t n = 0; n < 26; ++n)
            EXPECT_TRUE(loc->duplicatedTextList[n]) << "duplicated entry " << n << " has no widget";
        EXPECT_EQ(textOf(bm()->InfoPanel->findDeep("Ok")->find("Text")), key(5));
        // The flag and the marks, as the settings show them when opened again.
        bm()->OpenSettings();
        advance(0.5);
        EXPECT_EQ(popup->find("LanguageFlag")->get<engine::Image>()->sprite, l.flag);
        for (int i = 0; i < 4; ++i) {
            auto* mark =
                popup->find("Language" + std::to_string(i) + "/Mark")->get<engine::Image>();
            // The marks stay in the scene and are told apart by their alpha alone, so the colour
            // is checked and not whether the node is active.
            EXPECT_FLOAT_EQ(mark->color().a, i == l.button ? 1.f : 0.f) << i;
        }
        // Shuts the settings again; ChooseLanguage() in the next pass would otherwise close them
        // instead of opening them.
        bm()->OpenSettings();
        advance(0.5);
    }
    // Searching backwards from position 0 can match only at the start of the string, so npos means
    // that the event does not begin with this prefix. A missing translation is expected to leave
    // such an event.
    for (const auto& e : services::Analytics::current().recorded())
        EXPECT_EQ(e.rfind("error_language_", 0), std::string::npos) << e;
}

// Every panel and both table layouts in the four languages: no text runs into another text or
// into a tick, mark, close button or coin beside it.
TEST_F(OfflineSceneTest, NoTextRunsIntoAnotherInAnyLanguage) {
    for (int button : {0, 1, 2, 3}) {
        SCOPED_TRACE(button);
        Start("EŞLİ");
        ASSERT_TRUE(ChooseLanguage(button));
        GameManager* g = gm();
        // ADD_FAILURE does not stop the test, so one run lists the collisions of each panel in
        // each language.
        const auto check = [&](Node* n, const std::string& what) {
            for (const auto& c : CollisionsIn(n)) ADD_FAILURE() << what << ": " << c;
        };
        // Mixes the longest and the shortest amounts. The labels are written as well as the array,
        // so the figures are on screen without waiting for a payout.
        g->playersGold = {1234567, 108, 56789, 7};
        for (int s = 0; s < 4; ++s) g->playersGoldText[s]->text = std::to_string(g->playersGold[s]);
        g->usGoldText->text = "1234567";
        check(g->aiPlayersParent, "four-seat table");
        bm()->OpenSettings();
        advance(0.6);
        check(bm()->settingsPopUp, "settings");
        bm()->OpenSettings();
        advance(0.6);
        // Shows one panel, gives it time to settle, checks it and switches it off directly, so
        // that no slide-out is still running when the next one comes in.
        const auto panel = [&](Node* p, const std::string& what) {
            bm()->SlidePanel(p, 0);
            advance(0.8);
            check(p, what);
            p->setActive(false);
        };
        for (int mode = 0; mode < 3; ++mode) {
            bm()->SlidePanel(bm()->gameModePanel, 0);
            advance(0.6);
            // The panel is checked once per choice, since selecting a mode may change the texts it
            // shows.
            ASSERT_TRUE(tapNode(bm()->gameModList[mode]));
            advanceFrames(2);
            check(bm()->gameModePanel, "mode panel, choice " + std::to_string(mode));
            bm()->gameModePanel->setActive(false);
        }
        panel(bm()->cardSelectPanel, "card backs");
        panel(bm()->profileSelectPanel, "pictures");
        panel(bm()->warningPanel, "warning");
        panel(bm()->areYouSureLeavePanel, "quit question");
        panel(bm()->rootPanel, "leaderboard");
        panel(bm()->InfoPanel, "announcement");
        panel(g->wrongMovePanel, "missed capture");
        panel(g->ConsentPanel, "consent");
        // The scores are planted first and the fill method is called after them, as it turns the
        // current values into the panel's texts. The tie at 55 covers the case of two leaders.
        g->playerPoints = {55, 55, 20, 10};
        g->turnPoints = {12, 3, 0, 1};
        g->TurnEndAttiributes();
        // No hand was played to its end here, so the switch between the two-seat and the four-seat
        // part of the panel is made by hand.
        g->turnEndIkili->setActive(false);
        g->turnEndDortlu->setActive(true);
        panel(g->turnEndPanel, "hand end, four seats");
        g->EndDortluGamePanelAttiributes(true);
        panel(g->popUpEnding, "game over, four seats");

        // The language is not chosen a second time; this half relies on the choice lasting across
        // the reload.
        Start("İKİLİ");
        CloseInterstitial();
        // The pointer taken before the reload must not be used any more. The lambda panel does not
        // depend on it, since it receives its nodes as arguments.
        g = gm();
        g->opponentGoldText->text = "1234567";
        check(g->vsParent, "two-seat table");
        g->turnUs = 14;
        g->turnOp = 3;
        g->usPoint = 34;
        g->opponentPoint = 21;
        g->TurnEndAttiributes();
        g->turnEndIkili->setActive(true);
        g->turnEndDortlu->setActive(false);
        panel(g->turnEndPanel, "hand end, two seats");
        g->usPoint = 61;
        g->opponentPoint = 40;
        g->EndGamePanelAttiributes(1);
        panel(g->popUpEnding, "game over, two seats");
    }
}

// A first start on a system language the game does not have: English everywhere, the consent
// form included; the back key leaves the form alone; the full-screen ads hide what they cover and
// follow every language the player picks.
TEST_F(OfflineSceneTest, StandInOverlaysFollowTheChosenLanguage) {
    // The system language and the need for consent are set before the load, because the form and
    // the first wording are decided as the scene comes up.
    DeviceInfo::current().systemLanguage = "sv";
    ctx().settings().set("consent.required", true);
    services::consent::InstallConsent(nullptr);
    ctx().prefs().setString("gameMod", "İKİLİ");
    ASSERT_TRUE(ctx().scenes().loadNow("Offline"));
    auto* ads = shop::AdManager::instance();
    ASSERT_TRUE(advanceUntil([&] { return Shown(ads->consentNode()); }, 5));
    advance(0.5);
    // Proves that the English texts below come from the fallback and not from a stored choice.
    ASSERT_FALSE(ctx().prefs().hasKey("Language"));
    const auto text = [](Node* n, const char* path) {
        return n->find(path)->get<engine::Text>()->text;
    };
    EXPECT_EQ(text(ads->consentNode(), "Box/Title"), "Your privacy");
    EXPECT_EQ(text(ads->consentNode(), "Box/Agree/Text"), "AGREE");
    EXPECT_EQ(text(bm()->settingsPopUp, "Title"), "SETTINGS");
    Screenshot("offline_consent_en");

    // Escape on the form: the quit question stays shut behind it.
    pressBack();
    // Long enough for a wrongly opened quit question to have slid in, so its absence means
    // something.
    advance(0.6);
    EXPECT_FALSE(Shown(bm()->areYouSureLeavePanel));
    EXPECT_TRUE(Shown(ads->consentNode()));
    ASSERT_TRUE(tapNode(ads->consentNode()->find("Box/Agree")));
    advance(1.5);
    ASSERT_FALSE(Shown(ads->consentNode()));

    struct Lang {
        int button;
        const char* code;
        const char* video;
    };
    for (Lang l : {Lang{0, "tr", "▶ VİDEO"}, Lang{1, "en", "▶ VIDEO"}, Lang{2, "de", "▶ VIDEO"},
                   Lang{3, "fr", "▶ VIDÉO"}}) {
        SCOPED_TRACE(l.code);
        ASSERT_TRUE(ChooseLanguage(l.button));
        // The settings are opened on purpose: they give the video something to hide, which the
        // pixel check below relies on.
        bm()->OpenSettings();
        advance(0.6);
        ASSERT_TRUE(Shown(bm()->settingsPopUp));
        // A video has to be loaded again for each pass, so the test waits until the service
        // reports one ready.
        ASSERT_TRUE(advanceUntil(
            [&] { return services::ads::Sdk().IsRewardedAdReady(ads->adUnitIdRewarded); }, 10));
        ads->ShowRewardedVideo();
        advanceFrames(2);
        Node* video = ads->overlayNode();
        ASSERT_TRUE(Shown(video));
        EXPECT_EQ(text(video, "Title"), l.video);
        // Points on the settings panel and on the table, clear of the ad's own texts: both are
        // the ad's black, nothing of the panel beneath.
        const auto px = PixelsAt({{375, 300}, {200, 900}, {40, 1300}});
        ASSERT_EQ(px.size(), 3u);
        // The mask drops the alpha byte: opaque black 0xFF000000 becomes 0, and any trace of
        // colour leaves something else.
        for (unsigned p : px) EXPECT_EQ(p & 0xFFFFFFu, 0u) << std::hex << p;
        // The plain ad screen has few colours, so the blank check is lowered from 50 to 8.
        Screenshot(std::string("offline_video_") + l.code, 8);
        advance(5.2);
        ASSERT_TRUE(tapNode(video->find("Close")));
        advance(0.5);
        // Since OpenSettings() is a switch, it is called only when the panel is still up; the next
        // ChooseLanguage() needs it shut.
        if (Shown(bm()->settingsPopUp)) bm()->OpenSettings();
        advance(0.5);
    }
}

// Gold earned before the first sign-in: the first tap on the trophy signs in and opens the
// board with the player's own score on it.
TEST_F(OfflineSceneTest, LeaderboardViewShowsTheStoredBoard) {
    Start("İKİLİ");
    // The balance is set directly and before the sign-in, so the board can only get it from the
    // game at that moment.
    gm()->usGold = 1200;
    const auto scoreOf = [this](const char* row) {
        Node* r = bm()->leaderboardRows->find(row);
        return r ? r->find("Score")->get<engine::Text>()->text : std::string("<no row>");
    };
    ASSERT_TRUE(tapNode(bm()->loginButton));
    advance(0.5);
    EXPECT_TRUE(Shown(bm()->leaderBoardButton));
    EXPECT_FALSE(Shown(bm()->loginButton));
    ASSERT_TRUE(Shown(bm()->rootPanel)) << "the first tap opens the board";
    // The expected text comes from the same formatter and the current language, so the test does
    // not fix a particular digit separator.
    EXPECT_EQ(scoreOf("Row1"), engine::formatNumber(1200, "n0", Venkor::Localization::Language()));
    ASSERT_TRUE(tapNode(bm()->rootPanel->findDeep("Close")));
    advance(0.5);
    EXPECT_FALSE(Shown(bm()->rootPanel));

    // A later payout reports the new balance; the board's own button shows it.
    gm()->usGold = 4321;
    // Changing the field alone tells the board nothing; the report is a separate step, made here
    // as a payout would.
    bm()->ReportScore(gm()->usGold);
    advanceFrames(2);
    ASSERT_TRUE(tapNode(bm()->leaderBoardButton));
    advance(0.5);
    ASSERT_TRUE(Shown(bm()->rootPanel));
    EXPECT_EQ(scoreOf("Row1"), engine::formatNumber(4321, "n0", Venkor::Localization::Language()));
    // The second report must replace the player's first score, not add another row.
    EXPECT_EQ(bm()->leaderboardRows->find("Row2"), nullptr) << "one player, one row";
    Screenshot("offline_leaderboard");
    pressBack();
    advance(0.5);
    EXPECT_FALSE(Shown(bm()->rootPanel));
}

TEST_F(OfflineSceneTest, RemoteInfoSwitchesTheHelpAndOpensTheAnnouncement) {
    int downloads = 0;
    shop::RemoteInfoFetcher() = [this, &downloads](const std::string&, auto done) {
        ++downloads;
        // The answer is posted to the dispatcher instead of being given inside the call, so it
        // arrives later, as one from a network would.
        ctx().dispatch().post([done] {
            done(std::string(
                R"({"ENABLED": true, "TITLE": "Yeni oyun!", "DESCRIPTION": "Hemen dene.",
                                 "ANDROID_INTERSTIAL_NEW_ROUND_ENABLED": false,
                                 "REWARDED_AFTER_WRONG_MOVE_ENABLED": false})"));
        });
    };
    Start("İKİLİ");
    EXPECT_EQ(downloads, 2) << "the run's holder and the offline copy each download once";
    EXPECT_FALSE(gm()->Json_Android_Int);
    EXPECT_FALSE(gm()->Json_Rewarded_WrongMove);
    // Asks for the button's own switch and not for visibility, so a hidden parent could not make
    // this pass.
    EXPECT_FALSE(bm()->gameHelpButton->activeSelf()) << "no help switch without the video help";
    EXPECT_TRUE(Shown(bm()->InfoPanel));
    EXPECT_EQ(bm()->info_TitleText->text, "Yeni oyun!");
    EXPECT_EQ(bm()->info_DescriptionText->text, "Hemen dene.");
    EXPECT_EQ(shop::HouseAds::instance()->zintu_info->INTER_Capping, 181);
}

TEST_F(OfflineSceneTest, RewardedGiftRunsOnlyWithARewardToHandOver) {
    Start("İKİLİ");
    auto* ads = shop::AdManager::instance();
    gm()->pendingGoldBonus.Offer(25);
    const int before = gm()->usGold;
    // With nothing to hand over, the call must leave both the balance and the offer of 25
    // untouched; the second call below pays that same offer.
    ads->isRewardedGive = false;
    AddRewardedGift(*gm());
    advance(0.5);
    EXPECT_EQ(gm()->usGold, before);
    ads->isRewardedGive = true;
    AddRewardedGift(*gm());
    // Checked before the clock moves: the flag has to fall within the call itself, while the gold
    // may follow in the next half second.
    EXPECT_FALSE(ads->isRewardedGive);
    advance(0.5);
    EXPECT_EQ(gm()->usGold, before + 25);
}

TEST_F(OfflineSceneTest, CardBackAndPictureChoicesApplyAndSurviveARestart) {
    Start("İKİLİ");
    // Cards must have been dealt, or the loops over the hand and the pile below would have nothing
    // to look at.
    ASSERT_TRUE(advanceUntil([&] { return gm()->mayPlay; }, 30));
    bm()->CardSelect();
    advance(0.5);
    // The position in the panel is the number of the design: child 2 gives the sprite "cardBG_2"
    // and the stored value "2".
    ASSERT_TRUE(tapNode(bm()->cardSelectInnerParent->child(2)));
    advance(0.5);
    EXPECT_FALSE(Shown(bm()->cardSelectPanel));
    EXPECT_EQ(gm()->cardBG, "cardBG_2");
    EXPECT_EQ(gm()->deckHolder->sprite, "cardBG_2");
    for (Node* c : gm()->cardsIn(gm()->opponent))
        EXPECT_EQ(c->get<engine::Image>()->sprite, "cardBG_2");
    for (Node* c : gm()->cardsIn(gm()->throwedCards)) {
        auto* card = c->get<Card>();
        // Only face-up cards are held to this; a face-down card in the pile may rightly show the
        // new back.
        if (card && !card->faceDown) {
            EXPECT_NE(c->get<engine::Image>()->sprite, "cardBG_2")
                << "a face-up card keeps its face";
        }
    }
    EXPECT_EQ(ctx().prefs().getString("selectedCard"), "2");

    bm()->SlideProfilePic();
    advance(0.5);
    ASSERT_TRUE(tapNode(bm()->innerprofileparent->child(5)->child(0)->child(0)));
    EXPECT_EQ(gm()->usImage->sprite, "profile_5");
    EXPECT_EQ(ctx().prefs().getString("selectedPic"), "5");
    EXPECT_FALSE(Shown(bm()->profileSelectPanel));

    // Loading the scene again shows that the choices are read back from the preferences and not
    // merely kept in the old objects.
    ASSERT_TRUE(ctx().scenes().loadNow("Offline"));
    advance(0.5);
    EXPECT_EQ(gm()->cardBG, "cardBG_2");
    EXPECT_EQ(gm()->deckHolder->sprite, "cardBG_2");
    EXPECT_EQ(gm()->usImage->sprite, "profile_5");
}

TEST_F(OfflineSceneTest, ModePanelStartsAPartnershipGame) {
    Start("İKİLİ");
    ASSERT_TRUE(tapNode(root().findDeep("SettingsButton")));
    advance(0.4);
    ASSERT_TRUE(tapNode(bm()->settingsPopUp->find("GameModeButton")));
    advance(0.5);
    ASSERT_TRUE(Shown(bm()->gameModePanel));
    EXPECT_FALSE(Shown(bm()->settingsPopUp));
    // Tapping a mode only selects it; the game starts with the second tap, on the start button.
    ASSERT_TRUE(tapNode(bm()->gameModList[2]));
    ASSERT_TRUE(tapNode(bm()->startGameMode));
    advance(0.5);
    EXPECT_FALSE(Shown(bm()->gameModePanel));
    EXPECT_EQ(ctx().prefs().getString("gameMod"), "EŞLİ");
    // A partnership game is a four-seat game with partners, so both flags are set, and the checks
    // below find the four-seat table in place of the two-seat one.
    EXPECT_TRUE(gm()->isDortlu);
    EXPECT_TRUE(gm()->isEsli);
    EXPECT_TRUE(Shown(gm()->aiPlayersParent));
    EXPECT_FALSE(Shown(gm()->vsParent));
    EXPECT_TRUE(Shown(gm()->fligran2));
    EXPECT_EQ(bm()->gameModeText->text, "EŞLİ");
    // A new game in the two-player mode from the settings' mode buttons.
    ASSERT_TRUE(tapNode(root().findDeep("SettingsButton")));
    advance(0.4);
    ASSERT_TRUE(tapNode(bm()->settingsPopUp->find("NewGameModes/Mode0")));
    advance(0.5);
    EXPECT_EQ(ctx().prefs().getString("gameMod"), "İKİLİ");
    EXPECT_FALSE(gm()->isDortlu);
    EXPECT_TRUE(Shown(gm()->vsParent));
    EXPECT_FALSE(Shown(bm()->settingsPopUp));
}

TEST_F(OfflineSceneTest, ScreenshotsOfTheTableAndTheSettings) {
    for (const char* mode : {"İKİLİ", "DÖRTLÜ", "EŞLİ"}) {
        Start(mode);
        // Mid-hand: the deal done and the human to play; one card played.
        ASSERT_TRUE(
            advanceUntil([&] { return gm()->mayPlay && gm()->cardsIn(gm()->us).size() == 4; }, 30));
        // A short pause for the last card to settle before the tap, and a longer one after it so
        // that the played card has landed in the picture.
        advance(0.3);
        tapNode(gm()->cardsIn(gm()->us).back());
        advance(1.2);
        // The file names use plain ASCII in place of the Turkish letters. Wrapping the literal in
        // std::string makes the comparison go by content rather than by pointer.
        Screenshot(std::string("offline_table_") + (mode == std::string("İKİLİ")    ? "ikili"
                                                    : mode == std::string("DÖRTLÜ") ? "dortlu"
                                                                                    : "esli"));
    }
    ASSERT_TRUE(tapNode(bm()->settingsPopUp ? root().findDeep("SettingsButton") : nullptr));
    advance(0.5);
    Screenshot("offline_settings");
}

// The panels a player meets, in two languages, for looking at.
TEST_F(OfflineSceneTest, ScreenshotsOfThePanels) {
    for (const auto& [button, lang] :
         {std::pair{0, "tr"}, std::pair{1, "en"}, std::pair{2, "de"}, std::pair{3, "fr"}}) {
        const std::string tag = std::string("_") + lang;
        // The longest name the entry takes, to see it fit.
        if (button == 1) ctx().prefs().setString("username", "Abdurrahmangazi1");
        // The name is stored before the load so that the scene shows it. It is not reset, so the
        // German and French passes that follow use the long name as well.
        Start("İKİLİ");
        ASSERT_TRUE(ChooseLanguage(button));
        bm()->OpenSettings();
        advance(0.6);
        Screenshot("offline_settings" + tag);
        ASSERT_TRUE(tapNode(bm()->settingsPopUp->find("GameModeButton")));
        advance(0.6);
        Screenshot("offline_mode_panel" + tag);
        bm()->SlideOutPanel(bm()->gameModePanel);
        advance(0.6);
        // The four-seat table mid-hand, in a partnership so every seat caption shows.
        Start("EŞLİ");
        CloseInterstitial();
        ASSERT_TRUE(
            advanceUntil([&] { return gm()->mayPlay && gm()->cardsIn(gm()->us).size() == 4; }, 30));
        gm()->playersGold = {1234, 108, 56789, 7};
        for (int s = 0; s < 4; ++s)
            gm()->playersGoldText[s]->text = std::to_string(gm()->playersGold[s]);
        advance(0.3);
        Screenshot("offline_table_esli" + tag);
        Start("İKİLİ");
        CloseInterstitial();
        // The board as the trophy opens it, with the player's own gold on it.
        gm()->usGold = 4321 * (button + 1);
        bm()->ReportScore(gm()->usGold);
        // The first pass may still have to sign in, which also opens the board; once signed in,
        // the board's own button takes that place.
        ASSERT_TRUE(
            tapNode(Shown(bm()->loginButton) ? bm()->loginButton : bm()->leaderBoardButton));
        advance(0.6);
        ASSERT_TRUE(Shown(bm()->rootPanel));
        Screenshot("offline_leaderboard" + tag);
        bm()->SlideOutPanel(bm()->rootPanel);
        advance(0.6);

        GameManager* g = gm();
        // Shares the steps for one picture. The ad is closed after the slide, since one that came
        // up in the meantime would cover the panel.
        auto show = [&](Node* panel, const std::string& name) {
            bm()->SlidePanel(panel, 0);
            advance(0.8);
            CloseInterstitial();
            Screenshot(name + tag);
            panel->setActive(false);
        };
        g->turnUs = 14;
        g->turnOp = 3;
        g->usPoint = 34;
        g->opponentPoint = 21;
        g->TurnEndAttiributes();
        g->turnEndIkili->setActive(true);
        g->turnEndDortlu->setActive(false);
        show(g->turnEndPanel, "offline_hand_end");
        show(g->wrongMovePanel, "offline_missed_capture");
        g->usPoint = 61;
        g->opponentPoint = 40;
        g->EndGamePanelAttiributes(1);
        show(g->popUpEnding, "offline_game_over_ikili");

        Start("DÖRTLÜ");
        g = gm();
        g->playerPoints = {55, 55, 20, 10};
        g->turnPoints = {12, 3, 0, 1};
        g->TurnEndAttiributes();
        g->turnEndIkili->setActive(false);
        g->turnEndDortlu->setActive(true);
        show(g->turnEndPanel, "offline_hand_end_dortlu");
        g->EndDortluGamePanelAttiributes(true);
        show(g->popUpEnding, "offline_game_over_dortlu");

        // Stored before the load, as in the bluff test above, and switched off again at the end of
        // the pass so that the next language starts without it.
        ctx().prefs().setString("Blof", "ON");
        Start("EŞLİ");
        g = gm();
        // The bluff buttons come in when a card may be laid on a lone one, and for the answer.
        auto* blof = ButtonOf(g->blofButton);
        auto* ok = ButtonOf(g->okButton);
        bool laid = false, answered = false;
        // Plays on until both pictures are taken or 300 virtual seconds have gone by; which of the
        // two moments comes first depends on the cards.
        for (double end = now() + 300; now() < end && !(laid && answered);) {
            if (Shown(shop::AdManager::instance()->overlayNode())) {
                CloseInterstitial();
                // No frame needs to be advanced before starting over, since closing the ad has
                // already moved the clock.
                continue;
            }
            // The button is only photographed, not tapped; the flag records that its picture
            // exists.
            if (!laid && blof->interactable) {
                advance(0.5);
                Screenshot("offline_bluff_button" + tag);
                laid = true;
            }
            if (!answered && ok->interactable) {
                advance(0.5);
                Screenshot("offline_bluff_answer" + tag);
                answered = true;
                // Accepting the claim lets the game continue, so that the other picture can still
                // come up.
                tapNode(&ok->node());
            }
            if (g->currentPlayer == g->us && g->mayPlay && !g->cardsIn(g->us).empty())
                tapNode(g->cardsIn(g->us).back());
            // The button is invoked without a tap, so there is no need to wait for the panel to
            // finish sliding in.
            if (Shown(g->turnEndPanel))
                g->turnEndPanel->findDeep("DevamButton")->get<engine::Button>()->Invoke();
            if (Shown(g->wrongMovePanel)) g->CloseMoveButton();
            advanceFrame();
        }
        ctx().prefs().setString("Blof", "OFF");
    }
}

}  // namespace
