// The window draws a frame only when the picture changed, and sleeps until the next timed step
// in between; timers, routines and tweens keep their times on the clock.
#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <functional>
#include <limits>
#include <string>
#include <thread>
#include <vector>

#include "platform/engine/Context.h"
#include "platform/engine/Redraw.h"
#include "support/EngineHarness.h"

using namespace zintu::engine;
using zintu::test::EngineTest;

namespace {

// Doubles as the first wait of run() and as the frame length handed to the pacer while something
// is moving.
constexpr double kFrame = Engine::kFrame;
// What idleWait() answers when no amount of waiting would bring work. It is compared with ==
// further down, because infinity minus infinity is NaN and a tolerance check cannot be relied on
// for it.
constexpr double kNever = std::numeric_limits<double>::infinity();

// An empty component: it exists so that steps and routines have an owner living on a node.
struct Owner : Cloneable<Owner> {};

// Plays the window's part without a window. The pacer, the counters and the pending wait live as
// long as the fixture, so one test can call run() several times and the loop carries on where it
// stood; tests compare counts before and after a run.
class RedrawTest : public EngineTest {
  protected:
    // The window's loop on the virtual clock: a tick, a frame drawn when the picture changed,
    // then the sleep the pacer asks for.
    void run(double seconds) {
        // Measured on the unscaled clock, since a sleep passes in real time: run(2.5) lasts 2.5 s
        // even when game time runs at half speed.
        const double end = ctx().clock().unscaledTime() + seconds;
        // The small margin absorbs rounding in the summed waits, which could otherwise add one
        // more tick of almost no length.
        while (ctx().clock().unscaledTime() < end - 1e-9) {
            // The last wait is cut to what is left, so a run stops on its end: with 0.02 s to go
            // and a wait of 0.05 s, the clock moves 0.02 s.
            advanceFrame(std::min(wait_, end - ctx().clock().unscaledTime()));
            ++ticks;
            if (pacer.needsDraw(ctx().scenes().roots())) {
                ++draws;
                pacer.drawn();
            }
            // Asked after the tick, so the answer covers work the tick itself scheduled. The value
            // outlives this call: work added between two runs is first taken into account after
            // the next run's first tick, which still uses the old wait.
            wait_ = pacer.nextTickIn(ctx().engine(), kFrame);
        }
    }
    // One tick; true when it asks for a frame (which is then taken as drawn).
    bool tickNeedsDraw() {
        // Advances by the harness's default frame rather than by the pacer's wait, so a case gets
        // its answer on the very next tick.
        advanceFrame();
        const bool need = pacer.needsDraw(ctx().scenes().roots());
        if (need) pacer.drawn();
        return need;
    }

    // Answers whether the scene differs from the last picture taken as drawn. Calling drawn()
    // after a positive answer is what lets the next tick be quiet.
    FramePacer pacer;
    int ticks = 0, draws = 0;

  private:
    // One frame, so the first tick of a test comes at the normal rate.
    double wait_ = kFrame;
};

// Builds one scene and changes it one thing at a time. The rows share that scene and depend on
// their order: the release needs the press before it, "a node shown" undoes "a node shut", and
// "the same text again" repeats the text set by the first row. Move a row and its neighbours may
// no longer change anything.
TEST_F(RedrawTest, EveryDrawnChangeAsksForAFrameAndNothingElseDoes) {
    Node* panel = root().addChild("Panel");
    panel->add<Image>().sprite = "panel";
    auto& group = panel->add<CanvasGroup>();
    Node* label = panel->addChild("Label");
    auto& text = label->add<Text>();
    text.text = "Gold 10";
    Node* bar = panel->addChild("Bar");
    auto& fill = bar->add<Image>();
    fill.type = ImageType::Filled;
    fill.fillMethod = FillMethod::Horizontal;
    Node* ok = root().addChild("Ok");
    ok->setAnchoredPosition({0, -400});  // clear of the panel, for the taps
    auto& okImage = ok->add<Image>();
    auto& button = ok->add<Button>();
    Node* hidden = root().addChild("Hidden");
    auto& hiddenText = hidden->add<Text>();
    // A text that is not on screen, so that a change to it can be expected to cost no frame.
    hidden->setActive(false);
    // The first tick takes the new scene as drawn and the second proves it has settled, so a later
    // request for a frame can be put down to the row being tested.
    ASSERT_TRUE(tickNeedsDraw());  // the first picture
    ASSERT_FALSE(tickNeedsDraw());

    // One change, and whether the tick after it must ask for a frame; the label goes into the
    // failure message.
    struct Case {
        const char* what;
        std::function<void()> change;
        bool drawn;
    } cases[] = {
        {"text", [&] { text.text = "Gold 11"; }, true},
        {"text colour", [&] { text.setColor(Color(1, 0, 0)); }, true},
        {"font size", [&] { text.fontSize = 30; }, true},
        {"alignment", [&] { text.alignment = TextAnchor::MiddleCenter; }, true},
        {"picture", [&] { okImage.sprite = "button_green"; }, true},
        {"fill", [&] { fill.setFillAmount(0.5f); }, true},
        {"group alpha", [&] { group.alpha = 0.5f; }, true},
        {"position",
         [&] {
             label->setAnchoredPosition({10, 20});
         },
         true},
        {"parent's scale",
         [&] {
             panel->setLocalScale({2, 2, 1});
         },
         true},
        {"rotation",
         [&] {
             ok->setLocalEulerAngles({0, 0, 15});
         },
         true},
        {"size",
         [&] {
             bar->setSizeDelta({300, 20});
         },
         true},
        {"order of siblings", [&] { ok->setAsFirstSibling(); }, true},
        {"a node shut", [&] { bar->setActive(false); }, true},
        {"a node shown", [&] { bar->setActive(true); }, true},
        {"a child added", [&] { panel->addChild("Star")->add<Image>(); }, true},
        {"a node destroyed", [&] { Destroy(panel->find("Star")); }, true},
        {"a button pressed", [&] { ctx().input().pointerDown(ok->position().xy()); }, true},
        {"a button released", [&] { ctx().input().pointerUp(ok->position().xy()); }, true},
        {"a button disabled", [&] { button.interactable = false; }, true},
        {"a component off", [&] { okImage.setEnabled(false); }, true},
        {"a component on again", [&] { okImage.setEnabled(true); }, true},
        {"a text under a shut node", [&] { hiddenText.text = "unseen"; }, false},
        {"a name", [&] { label->setName("GoldLabel"); }, false},
        {"a pointer moving over nothing",
         [&] {
             ctx().input().pointerMove({5, 5});
         },
         false},
        {"the same text again", [&] { text.text = "Gold 11"; }, false},
    };
    for (const Case& c : cases) {
        // Made between ticks, as input or game code would. The first tick must give the expected
        // answer and the second must be quiet, which also catches a change that is noticed a tick
        // late.
        c.change();
        EXPECT_EQ(tickNeedsDraw(), c.drawn) << c.what;
        EXPECT_FALSE(tickNeedsDraw()) << c.what << ": a second frame for one change";
    }
}

TEST_F(RedrawTest, AStillTableIsDrawnOnceAndTicksOnlyAFewTimesASecond) {
    root().addChild("Label")->add<Text>().text = "Bitiş 51";
    run(10);
    EXPECT_EQ(draws, 1);
    // Network polling and Updates still run, every 50 ms at the latest (60 Hz would be 600).
    EXPECT_LE(ticks, 10 / FramePacer::kMaxIdleWait + 2);
    // At 50 ms a wait, ten seconds take 200 ticks, so 199 to 202 are accepted. This lower bound
    // catches a loop that sleeps past the cap, the upper one a loop that ticks too often.
    EXPECT_GE(ticks, 10 / FramePacer::kMaxIdleWait - 1);
    // Waits of uneven length must still add up to the full ten seconds of game time.
    EXPECT_NEAR(ctx().clock().time(), 10, 1e-9);
}

TEST_F(RedrawTest, ATweenDrawsEveryFrameUntilItEnds) {
    Node* card = root().addChild("Card");
    auto& img = card->add<Image>();
    // Gets the first picture drawn and the loop down to its idle rate, so the frames counted next
    // belong to the tween.
    run(0.5);
    const int before = draws;
    ctx().tweens().value(0, 1, 0.5, [&img](float a) { img.setAlpha(1 - a); }).setEase(Ease::Linear);
    run(0.6);
    // 60 frames a second while it runs, as before this loop slept.
    EXPECT_NEAR(draws - before, 0.5 * 60, 2);
    EXPECT_FLOAT_EQ(img.alpha(), 0);
    // The tween is over by now, so the following second must add no draws and about 20 ticks, with
    // 22 as the limit.
    const int ticksAfter = ticks, drawsAfter = draws;
    run(1);
    EXPECT_EQ(draws, drawsAfter);
    EXPECT_LE(ticks - ticksAfter, 1 / FramePacer::kMaxIdleWait + 2);
}

// Checks that the loop shortens its sleep to meet the next due time. With 50 ms waits after a
// first tick of 1/60 s, ticks would fall near 0.667 and 0.717 s and miss 0.7, so the tolerance of
// a microsecond passes only if the wait was cut to fit.
TEST_F(RedrawTest, TimersAndRoutinesFireOnTimeAfterASleep) {
    Node* label = root().addChild("Label");
    auto& text = label->add<Text>();
    auto& owner = label->add<Owner>();
    // -1 stands for "has not happened yet", a time the clock does not reach.
    double stepAt = -1, routineAt = -1, realAt = -1;
    owner.invoke("Deal", 1.3, [&] {
        stepAt = ctx().clock().time();
        text.text = "dealt";
    });
    // Static functions with pointer parameters, because a coroutine keeps copies of its parameters
    // in its own frame, while the captures of a lambda would vanish with the lambda.
    struct Waits {
        static Routine wait(AppContext* c, double* at) {
            co_await WaitForSeconds(0.7);
            *at = c->clock().time();
        }
        static Routine waitReal(AppContext* c, double* at) {
            co_await WaitForSecondsRealtime(2.2);
            *at = c->clock().unscaledTime();
        }
    };
    owner.startCoroutine(Waits::wait(&ctx(), &routineAt));
    owner.startCoroutine(Waits::waitReal(&ctx(), &realAt));
    run(1.0);
    EXPECT_NEAR(routineAt, 0.7, 1e-6);
    EXPECT_EQ(stepAt, -1);
    // Taken after the routine has fired but before the step, so the one extra draw must come from
    // the step's text.
    const int drawsBefore = draws;
    run(0.5);
    EXPECT_NEAR(stepAt, 1.3, 1e-6);
    EXPECT_EQ(draws, drawsBefore + 1);  // the step's new text, drawn once
    // Half speed: the next game second takes two real ones.
    ctx().clock().setTimeScale(0.5);
    double slowAt = -1;
    owner.invoke("Slow", 1.0, [&] { slowAt = ctx().clock().unscaledTime(); });
    const double startReal = ctx().clock().unscaledTime();
    run(2.5);
    EXPECT_NEAR(slowAt - startReal, 2.0, 1e-6);
    // The real-time wait ignores the change of speed at 1.5 s. Counted in game time, the remaining
    // 0.7 s would have taken 1.4 s and ended at 3.1 - 0.2 = 2.9 s.
    EXPECT_NEAR(realAt, 2.2, 1e-6);
}

// Asks the engine directly, without the pacer's cap, how long it could sleep for each kind of
// pending work. Each case gets a fresh harness, since a leftover step or a changed time scale
// would alter the next answer.
TEST(FramePacerTest, TheEngineSaysWhenItNextHasWork) {
    using zintu::test::Harness;
    // The expected wait is in real seconds: 0 means work is due on the next tick, kNever that no
    // timed work is pending.
    struct Case {
        const char* what;
        std::function<void(Harness&, Owner&)> setUp;
        double expected;
    } cases[] = {
        {"nothing scheduled", [](Harness&, Owner&) {}, kNever},
        {"a timed step", [](Harness&, Owner& o) { o.invoke("S", 0.5, [] {}); }, 0.5},
        {"a repeating step", [](Harness&, Owner& o) { o.invokeRepeating("S", 0.25, 1, [] {}); },
         0.25},
        {"a step at half speed",
         [](Harness& h, Owner& o) {
             // Half a game second at half speed lasts 0.5 / 0.5 = 1 real second.
             h.ctx().clock().setTimeScale(0.5);
             o.invoke("S", 0.5, [] {});
         },
         1.0},
        {"a step with the game stopped",
         [](Harness& h, Owner& o) {
             // Game time stands still, so the step's due time never comes closer and the engine
             // has nothing to wake for.
             h.ctx().clock().setTimeScale(0);
             o.invoke("S", 0.5, [] {});
         },
         kNever},
        {"a step due now", [](Harness&, Owner& o) { o.invoke("S", 0, [] {}); }, 0},
        {"a playing tween",
         [](Harness& h, Owner&) { h.ctx().tweens().value(0, 1, 1, [](float) {}); }, 0},
        {"a callback posted", [](Harness& h, Owner&) { h.ctx().dispatch().post([] {}); }, 0},
        {"a scene to load",
         [](Harness& h, Owner&) {
             h.ctx().scenes().registerScene("Next", 5, [](Node&) {});
             h.ctx().scenes().load("Next");
         },
         0},
        {"a component waiting for its Start",
         [](Harness& h, Owner&) { h.root().addChild("New")->add<Owner>(); }, 0},
        {"a routine on the next frame",
         [](Harness&, Owner& o) {
             struct R {
                 static Routine r() { co_await NextFrame{}; }
             };
             o.startCoroutine(R::r());
         },
         0},
        {"a routine waiting for a condition",
         [](Harness&, Owner& o) {
             struct R {
                 static Routine r() {
                     // A condition has no due time, so it does not shorten the sleep. It is looked
                     // at on the ticks that happen anyway, which the pacer's longest idle wait
                     // keeps coming.
                     co_await WaitUntil([] { return false; });
                 }
             };
             o.startCoroutine(R::r());
         },
         kNever},
        {"a routine waiting 2 s of real time",
         [](Harness& h, Owner& o) {
             struct R {
                 static Routine r() { co_await WaitForSecondsRealtime(2); }
             };
             // Stopping game time shows that the two seconds are counted on the real clock.
             h.ctx().clock().setTimeScale(0);
             o.startCoroutine(R::r());
         },
         2},
    };
    for (const Case& c : cases) {
        Harness h;
        auto& owner = h.root().addChild("A")->add<Owner>();
        // Without this frame the owner's own pending Start would make the wait 0 in every case.
        h.advanceFrame();  // its Start has run
        c.setUp(h, owner);
        const double wait = h.ctx().engine().idleWait();
        if (c.expected == kNever)
            EXPECT_EQ(wait, kNever) << c.what;
        else
            EXPECT_NEAR(wait, c.expected, 1e-6) << c.what;
    }
}

TEST_F(RedrawTest, APostFromAnotherThreadWakesTheLoop) {
    std::atomic<int> wakes{0};
    // Atomic, because the wake callback may run on the thread that posts.
    ctx().dispatch().setWake([&wakes] { ++wakes; });
    bool ran = false;
    // Joined before the checks, so the post has finished: the wake must have come from post()
    // itself and not from a later frame.
    std::thread([this, &ran] { ctx().dispatch().post([&ran] { ran = true; }); }).join();
    EXPECT_EQ(wakes, 1);
    // A waiting post leaves no time to sleep, so the callback runs in the next tick.
    EXPECT_EQ(ctx().engine().idleWait(), 0);
    advanceFrame();
    EXPECT_TRUE(ran);
    // An empty function removes the callback, which holds a reference to a local counter and must
    // not outlive this test.
    ctx().dispatch().setWake({});
    ctx().dispatch().post([] {});
    EXPECT_EQ(wakes, 1);  // cleared: the loop is gone
}

}  // namespace
