/*
 * Steps simulated time through two sliding panels, a modal one with a darkening backdrop and a
 * toast that leaves by itself, and compares positions, alpha and active state at chosen moments.
 * Activating the node starts the slide in, so the fixtures build it inactive and fill its fields
 * first. Leaving runs the slide back and then deactivates the node, while deactivating it directly
 * has to put the body back at once. ScreenLayout holds state shared with the panels: the waiting
 * indicator and the tall-screen flag, both set before activation.
 */
#include <gtest/gtest.h>

#include "platform/engine/Widgets.h"
#include "shared/NotificationPanel.h"
#include "shared/PanelAnimator.h"
#include "shared/ScreenLayout.h"
#include "support/EngineHarness.h"

using namespace zintu;
using engine::Image;
using engine::Node;
using engine::Vec3;

namespace {

// Leaves z out, since the panels here move only in the plane.
void expectNear(Vec3 a, Vec3 b) {
    EXPECT_NEAR(a.x, b.x, 0.01f);
    EXPECT_NEAR(a.y, b.y, 0.01f);
}

class PanelsTest : public test::EngineTest {
  protected:
    // A hidden modal panel as the scene holds it.
    PanelAnimator& makePanel() {
        panelNode = root().addChild("Panel");
        panelNode->setActive(false);
        backdrop = &panelNode->add<Image>();
        body = panelNode->addChild("Body");
        body->setLocalPosition({0, -1334, 0});
        auto& p = panelNode->add<PanelAnimator>();
        p.child = body;
        p.referancePos = {0, 0, 0};
        // The way out ends at the same point as firstPos, one panel height below the open
        // position, so the body is ready for the next opening.
        p.sendDownPosition = {0, -1334, 0};
        p.firstPos = {0, -1334, 0};
        p.panelAnimationTime = 0.5f;
        // Given on a scale of 0 to 255: 204 / 255 = 0.8, the backdrop alpha expected below.
        p.shadowOpenAlpha = 204;
        return p;
    }
    Node* panelNode = nullptr;
    Node* body = nullptr;
    Image* backdrop = nullptr;
};

TEST_F(PanelsTest, OpeningDarkensTheBackdropAndSlidesTheBody) {
    makePanel();
    panelNode->setActive(true);
    // Activation makes the backdrop transparent black at once, so its previous colour does not
    // flash before the fade.
    EXPECT_FLOAT_EQ(backdrop->alpha(), 0.f);
    EXPECT_EQ(backdrop->color().r, 0.f);
    // The backdrop reaches its full 0.8 by 0.4 s, before the slide ends at 0.5 s, so the two are
    // checked at different times.
    advance(0.4);
    EXPECT_NEAR(backdrop->alpha(), 0.8f, 1e-4);
    advance(0.1);
    expectNear(body->localPosition(), {0, 0, 0});
}

TEST_F(PanelsTest, SendItDownClearsSlidesAwayAndHides) {
    auto& p = makePanel();
    panelNode->setActive(true);
    advance(1);
    p.SendItDown();
    // The call only starts the way out; the backdrop changes once time moves on.
    EXPECT_NEAR(backdrop->alpha(), 0.8f, 1e-4);
    advance(0.25);
    EXPECT_TRUE(panelNode->activeSelf());
    EXPECT_GT(backdrop->alpha(), 0.f);
    // 0.25 + 0.3 = 0.55 s, just past the animation time of 0.5 s, after which the node has to be
    // hidden.
    advance(0.3);
    EXPECT_FLOAT_EQ(backdrop->alpha(), 0.f);
    EXPECT_FALSE(panelNode->activeSelf());
    expectNear(body->localPosition(), p.firstPos);
}

TEST_F(PanelsTest, HidingDirectlyPutsTheBodyBackAndStopsTheSlide) {
    auto& p = makePanel();
    panelNode->setActive(true);
    advance(0.2);  // mid-slide
    panelNode->setActive(false);
    expectNear(body->localPosition(), p.firstPos);
    advance(1);
    // Checked again a second later because a slide left running would have moved the body away
    // from its rest position by then.
    expectNear(body->localPosition(), p.firstPos);
}

TEST_F(PanelsTest, WaitingIndicatorFollowsTheBodyIn) {
    auto& p = makePanel();
    p.useHandGlass = true;
    Node* glass = root().addChild("HandGlass");
    ScreenLayout::current().handGlassLeaderboard = glass;
    panelNode->setActive(true);
    // The indicator takes the body's starting position on activation, so both come in together.
    expectNear(glass->localPosition(), {0, -1334, 0});
    advance(0.5);
    expectNear(glass->localPosition(), {0, 0, 0});
}

TEST_F(PanelsTest, PanelWithoutBackdropSkipsItsSlideButTheIndicatorRuns) {
    Node* n = root().addChild("Bare");
    n->setActive(false);
    Node* b = n->addChild("Body");
    b->setLocalPosition({0, -500, 0});
    auto& p = n->add<PanelAnimator>();
    p.child = b;
    p.referancePos = {10, 20, 0};
    p.useHandGlass = true;
    Node* glass = root().addChild("HandGlass");
    ScreenLayout::current().handGlassLeaderboard = glass;
    n->setActive(true);
    advance(0.5);
    // With no Image on the node the body stays where it was, while the indicator still travels to
    // referancePos.
    expectNear(b->localPosition(), {0, -500, 0});
    expectNear(glass->localPosition(), {10, 20, 0});
}

class ToastTest : public test::EngineTest {
  protected:
    void SetUp() override {
        toastNode = root().addChild("Toast");
        toastNode->setActive(false);
        body = toastNode->addChild("Body");
        // The rest position, 300 above the standard target and 400 above the tall-screen one, so
        // the toast slides down into view.
        body->setPosition({375, 1500, 0});
        standard = toastNode->addChild("Standard");
        tallBg = toastNode->addChild("Tall");
        Node* target = root().addChild("Target");
        target->setPosition({375, 1200, 0});
        Node* tallTarget = root().addChild("TallTarget");
        tallTarget->setPosition({375, 1100, 0});
        toast = &toastNode->add<NotificationPanel>();
        toast->child = body;
        toast->referanceToNotifications = target;
        toast->referanceToNotificationsIphoneX = tallTarget;
        toast->standartBG = standard;
        toast->iPhoneX_Ratio_BG = tallBg;
    }
    Node* toastNode = nullptr;
    Node* body = nullptr;
    Node* standard = nullptr;
    Node* tallBg = nullptr;
    NotificationPanel* toast = nullptr;
};

TEST_F(ToastTest, SlidesInWaitsSlidesBackAndHides) {
    toastNode->setActive(true);
    EXPECT_TRUE(standard->activeSelf());
    EXPECT_FALSE(tallBg->activeSelf());
    advance(0.75);
    expectNear(body->position(), {375, 1200, 0});
    // The wait counts ten seconds from activation, including the slide in, so just before 10 s the
    // toast still rests on its target.
    advanceTo(9.98);
    expectNear(body->position(), {375, 1200, 0});
    advanceTo(10.4);
    // The two bounds prove that the body is on its way at 10.4 s, neither still waiting nor
    // already back.
    EXPECT_GT(body->position().y, 1200.5f);
    EXPECT_LT(body->position().y, 1499.5f);
    advanceTo(10.7);
    EXPECT_TRUE(toastNode->activeSelf());
    advanceTo(10.75);
    // The way back takes 0.75 s and so ends right at 10.75 s; one more frame makes sure its end
    // has been handled.
    advanceFrame();
    EXPECT_FALSE(toastNode->activeSelf());
    expectNear(body->position(), {375, 1500, 0});
}

TEST_F(ToastTest, TallScreenUsesItsTargetAndBackground) {
    // Target and background are picked on activation, so the flag has to be set first.
    ScreenLayout::current().isIphoneX_UI_Active = true;
    toastNode->setActive(true);
    EXPECT_TRUE(tallBg->activeSelf());
    EXPECT_FALSE(standard->activeSelf());
    advance(0.75);
    expectNear(body->position(), {375, 1100, 0});
}

TEST_F(ToastTest, HiddenDuringSlideInKeepsItsRestPosition) {
    toastNode->setActive(true);
    advance(0.3);
    toastNode->setActive(false);
    expectNear(body->position(), {375, 1500, 0});
    advance(0.5);
    toastNode->setActive(true);
    // The rest position must not be taken again from a body stopped mid-slide, or the toast would
    // drift lower with each interrupted showing.
    EXPECT_FLOAT_EQ(toast->firstPos.y, 1500.f);
    advance(0.75);
    expectNear(body->position(), {375, 1200, 0});
}

TEST_F(ToastTest, HiddenDuringItsWaitDoesNotComeBack) {
    toastNode->setActive(true);
    advance(5);
    toastNode->setActive(false);
    advance(2);
    toastNode->setActive(true);  // a fresh ten-second wait from here (t = 7)
    // The first wait would have ended at t = 10, so a toast still showing at 16.9 proves that it
    // was cancelled. The second ends at 7 + 10 = 17, and the slide back is over by 17.75.
    advanceTo(16.9);
    EXPECT_TRUE(toastNode->activeSelf());
    expectNear(body->position(), {375, 1200, 0});
    advanceTo(17.8);
    EXPECT_FALSE(toastNode->activeSelf());
}

TEST_F(ToastTest, SendItBackAtOnce) {
    toastNode->setActive(true);
    advance(2);
    toast->SendItBackToFirstPos();
    // Leaving early skips the rest of the wait but keeps the 0.75 s slide, which 0.8 s covers.
    advance(0.8);
    EXPECT_FALSE(toastNode->activeSelf());
    expectNear(body->position(), {375, 1500, 0});
}

}  // namespace
