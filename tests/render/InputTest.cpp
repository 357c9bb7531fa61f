/*
 * Feeds hand-made SDL events to an event translator and checks what the engine's input reports and
 * which nodes react. A test that uses the pointer sets the view first, because the translator
 * needs it to turn window points (y down) into layout units (y up). Events go in through handle(),
 * then a frame runs, and the results are read after it. Button clicks land by name in one list on
 * the fixture, so a test can tell which button reacted and whether any did.
 */
#include <SDL.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/engine/Widgets.h"
#include "platform/render/Window.h"
#include "render/RenderFixture.h"

namespace zintu::test {
namespace {

using engine::Node;

// Fills the button member of the event union, so it suits press and release events; the wheel test
// builds its motion event by hand.
SDL_Event mouse(Uint32 type, int x, int y) {
    SDL_Event e{};
    e.type = type;
    e.button.button = SDL_BUTTON_LEFT;
    e.button.x = x;
    e.button.y = y;
    return e;
}
SDL_Event key(Uint32 type, SDL_Keycode k) {
    SDL_Event e{};
    e.type = type;
    e.key.keysym.sym = k;
    return e;
}
SDL_Event windowEvent(Uint8 what) {
    SDL_Event e{};
    e.type = SDL_WINDOWEVENT;
    e.window.event = what;
    return e;
}

// Keeps each call in order instead of the last value, so a pause delivered twice would show up as
// an extra entry.
struct PauseProbe : engine::Cloneable<PauseProbe> {
    std::vector<bool> calls;
    void OnApplicationPause(bool paused) override { calls.push_back(paused); }
};

class InputTest : public EngineTest {
  protected:
    // The initializer already calls ctx(), so the context has to exist once the base fixture is
    // constructed.
    render::EventTranslator events{ctx().input()};
    std::vector<std::string> clicks;

    // x and y are the bottom-left corner in layout units, y up. The listener copies the name,
    // since the parameter may be gone when a click comes, and writes through this, so it must not
    // fire after the fixture is destroyed.
    Node* button(const std::string& name, float x, float y, float w, float h) {
        Node* n = placed(&root(), name, x, y, w, h);
        n->add<engine::Image>();
        n->add<engine::Button>().onClick.addListener([this, name] { clicks.push_back(name); });
        return n;
    }
    // A click at a window point, one frame for the press and one for the release.
    void clickWindow(int x, int y) {
        events.handle(mouse(SDL_MOUSEBUTTONDOWN, x, y));
        advanceFrame();
        events.handle(mouse(SDL_MOUSEBUTTONUP, x, y));
        advanceFrame();
    }
};

TEST_F(InputTest, ClickReachesOnlyTheTopmostInteractableButton) {
    // A 375 x 667 window at one pixel per point: the layout drawn at half size.
    events.setView(render::letterbox(375, 667), 1);
    Node* below = button("Below", 100, 100, 300, 300);
    Node* above = button("Above", 200, 200, 300, 300);
    // Layout (300, 300) is window (150, 517).
    clickWindow(150, 517);
    EXPECT_EQ(clicks, std::vector<std::string>{"Above"});
    EXPECT_EQ(ctx().input().selected(), above);

    clicks.clear();
    above->get<engine::Button>()->interactable = false;
    clickWindow(150, 517);
    EXPECT_TRUE(clicks.empty()) << "a disabled button on top takes the tap and does nothing";

    above->setActive(false);
    clickWindow(150, 517);
    EXPECT_EQ(clicks, std::vector<std::string>{"Below"});
    EXPECT_EQ(ctx().input().selected(), below);

    clicks.clear();
    below->get<engine::Button>()->interactable = false;
    clickWindow(150, 517);
    EXPECT_TRUE(clicks.empty());
}

TEST_F(InputTest, ClicksFollowTheLetterboxAndHighDensityPixels) {
    // Window of 500 x 667 points at two pixels per point: layout scaled by 1 with bars of 125 px.
    events.setView(render::letterbox(1000, 1334), 2);
    // Full layout height, so only x decides the hit: window x 70 is pixel 140, minus the 125 px
    // bar is 15, inside 0 to 100.
    button("Left", 0, 0, 100, 1334);
    // Window x 60 is pixel 120, left of the layout: nothing. Window x 70 is layout x 15.
    clickWindow(60, 300);
    EXPECT_TRUE(clicks.empty());
    clickWindow(70, 300);
    EXPECT_EQ(clicks, std::vector<std::string>{"Left"});
}

TEST_F(InputTest, PressedOnOneButtonReleasedOnAnotherIsNoTap) {
    events.setView(render::letterbox(750, 1334), 1);
    button("A", 0, 0, 100, 100);
    button("B", 600, 0, 100, 100);
    // Window y 1284 is layout y 1334 - 1284 = 50, the middle of both buttons' height; x 50 lies in
    // A and x 650 in B.
    events.handle(mouse(SDL_MOUSEBUTTONDOWN, 50, 1284));
    advanceFrame();
    events.handle(mouse(SDL_MOUSEBUTTONUP, 650, 1284));
    advanceFrame();
    EXPECT_TRUE(clicks.empty());
}

TEST_F(InputTest, WheelScrollsTheListUnderThePointer) {
    events.setView(render::letterbox(750, 1334), 1);
    Node* view = placed(&root(), "List", 100, 100, 400, 400);
    view->add<engine::Image>();
    view->add<engine::Mask>();
    Node* content = view->addChild("Content");
    // Anchored to the top edge across the full width. With a height of 2000 in a 400 high view,
    // 1600 units are left to scroll.
    content->setAnchors({0, 1}, {1, 1});
    content->setPivot({0.5f, 1});
    content->setSizeDelta({0, 2000});
    auto& scroll = view->add<engine::ScrollRect>();
    scroll.content = content;
    advanceFrame();
    scroll.setVerticalNormalizedPosition(1);
    advanceFrame();
    SDL_Event wheel{};
    wheel.type = SDL_MOUSEWHEEL;
    wheel.wheel.y = -3;
    SDL_Event move{};
    move.type = SDL_MOUSEMOTION;
    move.motion.x = 300;
    move.motion.y = 1034;  // layout (300, 300), inside the list
    // The motion goes first because the wheel event built here carries no position; the list is
    // found through the pointer's last place.
    events.handle(move);
    events.handle(wheel);
    advanceFrames(10);
    EXPECT_LT(scroll.verticalNormalizedPosition(), 1.f);
}

TEST_F(InputTest, EscapeAndBackspaceAreTheBackKey) {
    for (SDL_Keycode k : {SDLK_ESCAPE, SDLK_BACKSPACE}) {
        events.handle(key(SDL_KEYDOWN, k));
        advanceFrame();
        EXPECT_FALSE(ctx().input().getKeyUp(engine::Key::Back)) << SDL_GetKeyName(k);
        events.handle(key(SDL_KEYUP, k));
        advanceFrame();
        EXPECT_TRUE(ctx().input().getKeyUp(engine::Key::Back)) << SDL_GetKeyName(k);
        // This extra frame ends the release, so the next key in the loop also starts with getKeyUp
        // false.
        advanceFrame();
        EXPECT_FALSE(ctx().input().getKeyUp(engine::Key::Back)) << "released only in one frame";
    }
}

TEST_F(InputTest, MinimisePausesRestoreResumesCloseQuits) {
    auto& probe = root().addChild("Probe")->add<PauseProbe>();
    advanceFrame();
    events.handle(windowEvent(SDL_WINDOWEVENT_MINIMIZED));
    events.handle(windowEvent(SDL_WINDOWEVENT_HIDDEN));  // the same pause, told twice
    advanceFrame();
    EXPECT_TRUE(events.paused());
    // One restore ends the pause although two events announced it: pausing is a state, not a
    // count.
    events.handle(windowEvent(SDL_WINDOWEVENT_RESTORED));
    advanceFrame();
    EXPECT_EQ(probe.calls, (std::vector<bool>{true, false}));
    EXPECT_FALSE(ctx().input().quitRequested());
    SDL_Event close{};
    close.type = SDL_QUIT;
    events.handle(close);
    advanceFrame();
    EXPECT_TRUE(ctx().input().quitRequested());
}

}  // namespace
}  // namespace zintu::test
