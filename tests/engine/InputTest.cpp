/*
 * Sends taps, drags, keys and text through the engine's input and checks which component reacts.
 * Tests build nodes under the fixture's 750 x 1334 root, where default anchors measure from the
 * centre (375, 667), while pointer positions are absolute. A node at (-200, 0) is therefore
 * pressed at x = 175. Click listeners add to ints in the test body, and a frame is run after raw
 * input before its result is read.
 */
#include <gtest/gtest.h>

#include "platform/engine/Context.h"
#include "support/EngineHarness.h"

using namespace zintu::engine;
using zintu::test::EngineTest;

class InputTest : public EngineTest {
  protected:
    // The listener keeps the raw clicks pointer, so the int must outlive the last click. The Image
    // gives the button an area that pointer hits can land on.
    Button& button(Node* parent, const char* name, Vec2 pos, Vec2 size, int* clicks) {
        Node* n = parent->addChild(name);
        n->setAnchoredPosition(pos);
        n->setSizeDelta(size);
        n->add<Image>();
        auto& b = n->add<Button>();
        b.onClick.addListener([clicks] { ++*clicks; });
        return b;
    }
};

TEST_F(InputTest, TapReachesTheTopButtonOnlyAndSelectsIt) {
    int below = 0, above = 0;
    button(&root(), "Below", {0, 0}, {200, 100}, &below);
    button(&root(), "Above", {50, 0}, {200, 100}, &above);
    // x = 435 lies in Below (275 to 475) and in Above (325 to 525); the later sibling wins.
    tapAt({375 + 60, 667});  // inside both
    EXPECT_EQ(above, 1);
    EXPECT_EQ(below, 0);
    EXPECT_EQ(ctx().input().selected(), find("Above"));
    tapAt({375 - 90, 667});  // only the lower one
    EXPECT_EQ(below, 1);
}

TEST_F(InputTest, InactiveNonInteractableAndNonBlockingNodesGetNothing) {
    int a = 0, b = 0, c = 0;
    auto& ba = button(&root(), "A", {-200, 0}, {100, 100}, &a);
    button(&root(), "B", {0, 0}, {100, 100}, &b).interactable = false;
    Node* group = root().addChild("Group");
    group->setSizeDelta({750, 1334});
    auto& cg = group->add<CanvasGroup>();
    button(group, "C", {200, 0}, {100, 100}, &c);

    ba.node().setActive(false);
    tap("A");
    tap("B");
    // The group's flag reaches down to C, whose own interactable flag stays true.
    cg.interactable = false;
    tap("Group/C");
    EXPECT_EQ(a + b + c, 0);
    cg.interactable = true;
    // With interactable back on, this flag alone must keep the tap from C.
    cg.blocksRaycasts = false;
    tap("Group/C");
    EXPECT_EQ(c, 0);
    cg.blocksRaycasts = true;
    tap("Group/C");
    EXPECT_EQ(c, 1);
    ba.node().setActive(true);
    tap("A");
    EXPECT_EQ(a, 1);
}

TEST_F(InputTest, ABackdropWithARaycastTargetBlocksButtonsBehindIt) {
    int clicks = 0;
    button(&root(), "Behind", {0, 0}, {100, 100}, &clicks);
    Node* backdrop = root().addChild("Backdrop");
    // Added after Behind, so it lies on top; having no Button, it swallows the tap.
    backdrop->stretchToParent();
    auto& img = backdrop->add<Image>();
    tap("Behind");
    EXPECT_EQ(clicks, 0);
    img.raycastTarget = false;
    tap("Behind");
    EXPECT_EQ(clicks, 1);
}

TEST_F(InputTest, PressAndReleaseMustBeOnTheSameButton) {
    int a = 0, b = 0;
    button(&root(), "A", {-200, 0}, {100, 100}, &a);
    button(&root(), "B", {200, 0}, {100, 100}, &b);
    // Presses the centre of A and releases on the centre of B, with a frame between so both events
    // are handled separately.
    ctx().input().pointerDown({175, 667});
    advanceFrame();
    ctx().input().pointerUp({575, 667});
    advanceFrame();
    EXPECT_EQ(a + b, 0);
}

TEST_F(InputTest, CircleMaskClipsHitsOutsideTheCircle) {
    Node* mask = root().addChild("Mask");
    mask->setSizeDelta({200, 200});
    mask->add<Mask>().circle = true;
    int clicks = 0;
    button(mask, "Pic", {0, 0}, {200, 200}, &clicks);
    // 95 is within the half-size of 100, but the distance from the centre is about 134, beyond the
    // radius of 100.
    tapAt({375 + 95, 667 + 95});  // a corner of the square, outside the circle
    EXPECT_EQ(clicks, 0);
    tapAt({375 + 30, 667 + 30});
    EXPECT_EQ(clicks, 1);
}

TEST_F(InputTest, DragScrollsTheScrollRectAndCancelsTheClick) {
    Node* view = root().addChild("View");
    view->setSizeDelta({300, 300});
    view->add<Image>();
    view->add<Mask>();
    Node* content = view->addChild("Content");
    // Anchored and pivoted at the view's top edge, so y is 0 at the top and grows to 900 - 300 =
    // 600 at the end.
    content->setAnchors({0, 1}, {1, 1});
    content->setPivot({0.5f, 1});
    content->setSizeDelta({0, 900});
    auto& sr = view->add<ScrollRect>();
    sr.content = content;
    sr.inertia = false;
    int clicks = 0, began = 0, ended = 0;
    sr.onBeginDrag.addListener([&] { ++began; });
    sr.onEndDrag.addListener([&] { ++ended; });
    // Content's centre is at 817 - 450 = 367, which puts Row at 767, exactly where the first drag
    // starts.
    button(content, "Row", {0, 400}, {300, 100}, &clicks);
    EXPECT_NEAR(sr.verticalNormalizedPosition(), 1, 1e-4);  // top shown
    drag({375, 667 + 100}, {375, 667 + 400}, 6);            // pull up by 300
    EXPECT_EQ(clicks, 0);
    EXPECT_EQ(began, 1);
    EXPECT_EQ(ended, 1);
    // 300 of the 600 scrollable units leaves the position halfway.
    EXPECT_NEAR(sr.verticalNormalizedPosition(), 0.5f, 0.02);
    drag({375, 667}, {375, 667 + 2000}, 4);  // far past the end: clamped
    EXPECT_NEAR(sr.verticalNormalizedPosition(), 0, 1e-3);
    sr.setVerticalNormalizedPosition(1);
    EXPECT_NEAR(content->anchoredPosition().y, 0, 1e-3);
}

TEST_F(InputTest, BackKeyIsReleasedForExactlyOneFrame) {
    struct Watcher : Cloneable<Watcher> {
        std::vector<std::uint64_t> frames;
        void Update() override {
            if (context().input().getKeyUp(Key::Back))
                frames.push_back(context().clock().frameCount());
        }
    };
    auto& w = root().addChild("W")->add<Watcher>();
    advanceFrame();
    pressBack();
    advanceFrames(3);
    ASSERT_EQ(w.frames.size(), 1u);
}

TEST_F(InputTest, TypingGoesToTheFocusedFieldAndBackspaceIsNotBackThen) {
    Node* n = root().addChild("Field");
    n->setSizeDelta({300, 60});
    n->add<Image>();
    auto& f = n->add<InputField>();
    f.characterLimit = 5;
    std::string ended;
    f.onEndEdit.addListener([&](std::string s) { ended = s; });
    tap("Field");
    EXPECT_TRUE(f.focused());
    // The limit counts letters, not bytes: the five kept letters take 8 bytes in UTF-8.
    ctx().input().textInput("Çağrı!");  // 6 letters, limit 5
    advanceFrame();
    EXPECT_EQ(f.text(), "Çağrı");
    // Must remove the whole last letter, which is two bytes long.
    ctx().input().keyDown(Key::Backspace);
    ctx().input().keyUp(Key::Backspace);
    advanceFrame();
    EXPECT_EQ(f.text(), "Çağr");
    EXPECT_FALSE(ctx().input().getKeyUp(Key::Back));
    tapAt({10, 10});  // elsewhere: editing ends
    EXPECT_FALSE(f.focused());
    EXPECT_EQ(ended, "Çağr");
}
