/*
 * Exercises a switcher that fades whole screens and room tiles in and out, checking alphas and
 * active state as simulated time passes. Showing a screen activates its root at once and fades its
 * parts up, while hiding fades them down and deactivates the root only at the end. The two
 * directions can overlap, so many tests cut one short with the other, or with a kill or a
 * destroyed object, and then wait long enough for a leftover fade or hide to show itself. Room
 * tiles use the same idea with their own target alphas and without hiding anything.
 */
#include <gtest/gtest.h>

#include "platform/engine/Widgets.h"
#include "shared/FadeInFadeOutPanel.h"
#include "support/EngineHarness.h"

using namespace zintu;
using engine::Image;
using engine::Node;
using engine::Text;

namespace {

class ScreensTest : public test::EngineTest {
  protected:
    void SetUp() override {
        panel = &root().addChild("Screens")->add<FadeInFadeOutPanel>();
        // Each screen gets one text and two images, so a test can check that different parts of a
        // screen fade alike.
        for (int s = 0; s < 2; ++s) {
            Node* screenRoot = root().addChild("Screen" + std::to_string(s));
            FadeInFadeOutPanelProperties p;
            p.belongsPanel = screenRoot;
            p.textChilds.push_back(&screenRoot->addChild("Title")->add<Text>());
            p.imageChilds.push_back(&screenRoot->addChild("Bg")->add<Image>());
            p.imageChilds.push_back(&screenRoot->addChild("Icon")->add<Image>());
            panel->fadePanelList.push_back(p);
        }
    }
    const FadeInFadeOutPanelProperties& screen(int i) { return panel->fadePanelList[i]; }
    bool shown(int i) { return screen(i).belongsPanel->activeSelf(); }

    FadeInFadeOutPanel* panel = nullptr;
};

TEST_F(ScreensTest, HideThenShowWithinTheFadeKeepsTheScreen) {
    EXPECT_EQ(FadeInFadeOutPanel::instance(), panel);
    panel->OnDisableEvent(0);
    advance(0.25);
    const float mid = screen(0).imageChilds[1]->alpha();
    EXPECT_GT(mid, 0.f);
    EXPECT_LT(mid, 1.f);
    panel->OnEnableEvent(0);
    advanceFrame();
    EXPECT_LT(screen(0).imageChilds[1]->alpha() - mid, 0.2f);  // fades up from where it stood
    advance(1.0);
    // The hide begun first would have deactivated the root by now if showing the screen had not
    // cancelled it.
    EXPECT_TRUE(shown(0));
    EXPECT_FLOAT_EQ(screen(0).imageChilds[1]->alpha(), 1.f);
    EXPECT_FLOAT_EQ(screen(0).textChilds[0]->alpha(), 1.f);
}

TEST_F(ScreensTest, HideEndsWithTheRootHidden) {
    panel->OnDisableEvent(1);
    // The fade out ends between 0.4 s and 0.6 s, and the root has to stay active until then or the
    // fade would not be seen.
    advance(0.4);
    EXPECT_TRUE(shown(1));
    advance(0.2);
    EXPECT_FALSE(shown(1));
    EXPECT_FLOAT_EQ(screen(1).textChilds[0]->alpha(), 0.f);
    EXPECT_TRUE(shown(0));
    panel->OnEnableEvent(1);
    EXPECT_TRUE(shown(1));  // shown at once, parts fade up
    advance(0.5);
    EXPECT_FLOAT_EQ(screen(1).imageChilds[0]->alpha(), 1.f);
}

TEST_F(ScreensTest, IndexOutsideTheListDoesNothing) {
    // The list has two screens, so -1 and 2 lie just outside it on either side and 26 far outside.
    for (int bad : {-1, 2, 26}) {
        EXPECT_NO_THROW(panel->OnEnableEvent(bad));
        EXPECT_NO_THROW(panel->OnDisableEvent(bad));
        // Unlike showing and hiding, which ignore a bad index, the kill reports it by throwing.
        EXPECT_THROW(panel->KillAllInPanel(bad), std::out_of_range);
    }
    advance(1);
    EXPECT_TRUE(shown(0));
    EXPECT_TRUE(shown(1));
}

TEST_F(ScreensTest, ZeroOpeningTimeJumpsAndKillStopsWhereItStands) {
    panel->fadePanelList[0].openingFadeTime = 0;
    screen(0).imageChilds[0]->setAlpha(0.2f);
    panel->OnEnableEvent(0);
    // Checked without advancing time: an opening time of 0 has to set the alpha inside the call
    // itself.
    EXPECT_FLOAT_EQ(screen(0).imageChilds[0]->alpha(), 1.f);

    panel->OnDisableEvent(1);
    advance(0.25);
    panel->KillAllInPanel(1);
    // The alpha reached halfway through the fade; a fade that survived the kill would move it
    // during the next second.
    const float stood = screen(1).imageChilds[1]->alpha();
    advance(1);
    EXPECT_FLOAT_EQ(screen(1).imageChilds[1]->alpha(), stood);
    EXPECT_TRUE(shown(1));  // the pending hide went with the fades
}

TEST_F(ScreensTest, ScreenWithoutImagesStillHides) {
    Node* r = root().addChild("TextOnly");
    FadeInFadeOutPanelProperties p;
    p.belongsPanel = r;
    p.textChilds.push_back(&r->addChild("T")->add<Text>());
    panel->fadePanelList.push_back(p);
    FadeInFadeOutPanelProperties empty;
    Node* e = root().addChild("Empty");
    empty.belongsPanel = e;
    panel->fadePanelList.push_back(empty);

    panel->OnDisableEvent(2);
    // Index 2 has a text but no images and index 3 has no parts at all, so the end of the hide
    // cannot depend on images or on a last fade being there.
    panel->OnDisableEvent(3);
    EXPECT_FALSE(e->activeSelf());  // nothing to fade: at once
    advance(0.6);
    EXPECT_FALSE(r->activeSelf());
}

// A hide already under way finishes even when the switcher goes away before its last fade
// ends: an invisible root left active would still catch taps.
TEST_F(ScreensTest, HideFinishesAfterTheSwitcherIsGone) {
    // A copy of the list, so the screens can be handed to each new switcher and still be checked
    // after it is destroyed.
    const auto screens = panel->fadePanelList;
    for (int s = 0; s < 2; ++s) {
        // Each way of destroying gets a screen of its own, because the first round leaves screen 0
        // hidden.
        const bool wholeNode = s == 1;
        SCOPED_TRACE(wholeNode ? "switcher node destroyed" : "switcher component destroyed");
        auto* switcher = &root().addChild("Switcher")->add<FadeInFadeOutPanel>();
        switcher->fadePanelList = screens;
        switcher->OnDisableEvent(s);
        // The switcher goes 0.2 s into the fade, and the following 0.5 s reaches past its end, so
        // only a hide that outlives its owner can pass.
        advance(0.2);
        if (wholeNode) {
            engine::Destroy(switcher->nodePtr());
        } else {
            engine::Destroy(switcher);
        }
        advance(0.5);
        EXPECT_FALSE(screens[static_cast<std::size_t>(s)].belongsPanel->activeSelf());
    }
}

TEST_F(ScreensTest, DestroyedPartIsSwallowed) {
    engine::Destroy(screen(0).imageChilds[0]->nodePtr());
    advanceFrame();
    // The reference turns false once the widget is gone, and the fades have to step over it while
    // the screen's other parts carry on.
    EXPECT_FALSE(screen(0).imageChilds[0]);
    EXPECT_NO_THROW(panel->OnDisableEvent(0));
    EXPECT_NO_THROW(panel->OnEnableEvent(0));
    advance(1);
    EXPECT_TRUE(shown(0));
}

TEST_F(ScreensTest, RoomTilesComeBackToTheirAlphas) {
    RoomPanelProperties tile;
    Node* t = root().addChild("Tile");
    tile.textChilds.push_back(&t->addChild("Stake")->add<Text>());
    tile.textsToFadeToOne.push_back(&t->addChild("Name")->add<Text>());
    tile.imageChilds.push_back(&t->addChild("Chip")->add<Image>());
    tile.imagesToFadeToOne.push_back(&t->addChild("Badge")->add<Image>());
    // The container image sits on the tile's own node, while the other parts are children of it.
    tile.imageContainer = &t->add<Image>();
    // Both entries refer to the same widgets, so each part is driven twice towards the same alpha.
    panel->roomPanels = {tile, tile};

    panel->OnPanelDisableEvent();
    advance(0.5);
    EXPECT_GT(tile.textChilds[0]->alpha(), 0.f);
    // Back before the fade out ends: the running fades are stopped first.
    panel->OnPanelEnableEvent(0.6666667f, 0.6666667f);
    advance(0.3);
    advance(1.0);
    // Plain texts and images go to the alphas passed in, the two "ToOne" lists go to 1, and the
    // container goes to a fixed value of its own, equal to 40 / 255.
    EXPECT_FLOAT_EQ(tile.textChilds[0]->alpha(), 0.6666667f);
    EXPECT_FLOAT_EQ(tile.imageChilds[0]->alpha(), 0.6666667f);
    EXPECT_FLOAT_EQ(tile.textsToFadeToOne[0]->alpha(), 1.f);
    EXPECT_FLOAT_EQ(tile.imagesToFadeToOne[0]->alpha(), 1.f);
    EXPECT_FLOAT_EQ(tile.imageContainer->alpha(), 0.15686275f);

    panel->OnPanelDisableEvent();
    advance(1.0);
    EXPECT_FLOAT_EQ(tile.imageContainer->alpha(), 0.f);
    EXPECT_FLOAT_EQ(tile.textsToFadeToOne[0]->alpha(), 0.f);
    EXPECT_TRUE(t->activeSelf());  // nothing is hidden
}

TEST_F(ScreensTest, MissingTilePartIsSwallowed) {
    // Its imageContainer refers to nothing and its lists are empty, which neither direction may
    // turn into an exception for the caller.
    RoomPanelProperties tile;  // no container image
    panel->roomPanels = {tile};
    EXPECT_NO_THROW(panel->OnPanelEnableEvent(0.6666667f, 0.6666667f));
    EXPECT_NO_THROW(panel->OnPanelDisableEvent());
}

}  // namespace
