/*
 * Checks when delayed steps, repeating steps and coroutine routines run on a virtual clock, in
 * what order, and what stops them. Steps are found by an owner pointer together with a name,
 * routines by their handle or their owner. Many tests use the address of a local int as the owner,
 * as the scheduler needs just a distinct pointer; those about node lifetime go through a
 * component. Due times are met on a frame, so a step may come up to one frame late. Within a frame
 * Update comes before the scheduler, and end-of-frame waits resume after LateUpdate.
 */
#include <gtest/gtest.h>

#include "platform/engine/Context.h"
#include "support/EngineHarness.h"

using namespace zintu::engine;
using zintu::test::EngineTest;

namespace {
// Gives steps and routines a node, so that destroying or deactivating it can be tested.
struct Owner : Cloneable<Owner> {};
}  // namespace

class SchedulerTest : public EngineTest {};

TEST_F(SchedulerTest, RepeatingStepFiresOnItsScheduleWithoutDrift) {
    std::vector<double> fired;
    int key = 0;
    ctx().scheduler().invokeRepeating(&key, "Tick", 0.1, 1.0, [&] { fired.push_back(now()); });
    // Just past the third due time: the step is due at 0.1, then 1.1, then 2.1 s.
    advance(2.15);
    ASSERT_EQ(fired.size(), 3u);
    const double expected[] = {0.1, 1.1, 2.1};
    for (int i = 0; i < 3; ++i) EXPECT_NEAR(fired[i], expected[i], 1.0 / 60 + 1e-6) << i;
    // No drift after many intervals: the 50th firing is still within a frame of 49.1 s.
    advance(47.0);
    // The clock is at 49.15 s and firing n is due at 0.1 + (n - 1), so the 50th is due at 49.1. If
    // each interval were counted from the frame that fired, the lateness of 49 intervals would add
    // up and fail the next check.
    EXPECT_EQ(fired.size(), 50u);
    EXPECT_NEAR(fired.back(), 49.1, 1.0 / 60 + 1e-6);
}

TEST_F(SchedulerTest, StepsDueInTheSameFrameRunInOrderOfTheirDelays) {
    std::vector<int> order;
    int key = 0;
    // Scheduled out of order on purpose, with delays of 1.0, 0.5, 0.75 and 0.25 s, so the order of
    // the calls cannot pass for the order of the due times.
    for (int k : {3, 1, 2, 0})
        ctx().scheduler().invoke(&key, "Deal", 0.25 * k + 0.25,
                                 [&order, k] { order.push_back(k); });
    // Raises the limit on one frame's game time; under the usual clamp of a third of a second just
    // the 0.25 s step would be due.
    ctx().clock().setMaximumDeltaTime(10);
    advanceFrame(2.0);  // one long frame: all four are due in it
    EXPECT_EQ(order, (std::vector<int>{0, 1, 2, 3}));
}

TEST_F(SchedulerTest, CancelByNameStopsEveryInstanceOfThatNameOnly) {
    int a = 0, b = 0, key = 0, other = 0;
    auto& s = ctx().scheduler();
    s.invokeRepeating(&key, "Tick", 0.1, 0.1, [&] { ++a; });
    // A second step under the same owner and name: scheduling it does not replace the first, and
    // one cancel must stop both.
    s.invokeRepeating(&key, "Tick", 0.15, 0.1, [&] { ++a; });
    s.invoke(&key, "Other", 0.5, [&] { ++b; });
    // Same name but another owner. Together with "Other" it makes b reach 2, which shows that the
    // cancel matched both the owner and the name.
    s.invoke(&other, "Tick", 0.5, [&] { ++b; });
    EXPECT_TRUE(s.isInvoking(&key, "Tick"));
    s.cancelInvoke(&key, "Tick");
    EXPECT_FALSE(s.isInvoking(&key, "Tick"));
    advance(1);
    EXPECT_EQ(a, 0);
    EXPECT_EQ(b, 2);
}

TEST_F(SchedulerTest, AStepMayCancelItselfWhileRunning) {
    int n = 0, key = 0;
    ctx().scheduler().invokeRepeating(&key, "Count", 0, 0.1, [&] {
        // Cancels the step from inside its own callback. The scheduler must not queue it again
        // once the callback returns, or n would go on towards 20.
        if (++n == 3) ctx().scheduler().cancelInvoke(&key, "Count");
    });
    advance(2);
    EXPECT_EQ(n, 3);
}

TEST_F(SchedulerTest, DestroyingTheOwnerStopsItsStepsAndRoutines) {
    Node* n = root().addChild("N");
    auto& o = n->add<Owner>();
    int steps = 0, resumed = 0;
    o.invokeRepeating("Tick", 0.1, 0.1, [&] { ++steps; });
    // The lambda is gone after this statement but the coroutine lives on, so the counter is passed
    // as a parameter, which is kept in the coroutine's frame, and not captured.
    o.startCoroutine([](int& r) -> Routine {
        for (;;) {
            co_await WaitForSeconds(0.1);
            ++r;
        }
    }(resumed));
    // Long enough for the due times 0.1, 0.2 and 0.3 s, so both counters are known to be running
    // before the node goes.
    advance(0.35);
    int stepsBefore = steps, resumedBefore = resumed;
    EXPECT_GE(stepsBefore, 3);
    EXPECT_GE(resumedBefore, 3);
    Destroy(n);
    advance(1);
    EXPECT_EQ(steps, stepsBefore);
    EXPECT_EQ(resumed, resumedBefore);
}

TEST_F(SchedulerTest, RoutinesStopWhenTheNodeIsDeactivatedButStepsCarryOn) {
    Node* n = root().addChild("N");
    auto& o = n->add<Owner>();
    int steps = 0, ticks = 0;
    o.invokeRepeating("Tick", 0.1, 0.1, [&] { ++steps; });
    o.startCoroutine([](int& t) -> Routine {
        for (;;) {
            co_await NextFrame{};
            ++t;
        }
    }(ticks));
    advance(0.2);
    n->setActive(false);
    // Read right after the node is shut. The routine must not add to its count from here on, while
    // the repeating step belongs to the owner and keeps firing.
    int t0 = ticks, s0 = steps;
    advance(0.5);
    EXPECT_EQ(ticks, t0);
    EXPECT_GT(steps, s0);
    EXPECT_FALSE(o.startCoroutine([]() -> Routine { co_return; }()));  // inactive: refused
}

TEST_F(SchedulerTest, WaitUntilResumesOnTheFirstFrameThePredicateHolds) {
    bool flag = false;
    std::uint64_t resumedFrame = 0;
    int key = 0;
    ctx().scheduler().startRoutine(&key, [](bool& f, std::uint64_t& out) -> Routine {
        co_await WaitUntil([&f] { return f; });
        // Spelled out in full because this lambda captures nothing and so cannot reach the
        // fixture's own ctx().
        out = zintu::engine::ctx().clock().frameCount();
    }(flag, resumedFrame));
    advanceFrames(5);
    EXPECT_EQ(resumedFrame, 0u);
    // Set during this frame's Update phase (before the scheduler phase).
    struct Setter : Cloneable<Setter> {
        bool* f = nullptr;
        std::uint64_t at = 0;
        void Update() override {
            // Raises the flag in the Update of one chosen frame, so the test knows exactly when
            // the predicate first holds.
            if (!*f && context().clock().frameCount() == at) *f = true;
        }
    };
    auto& s = root().addChild("S")->add<Setter>();
    s.f = &flag;
    // Two frames ahead, so within the four frames that follow there are some before and some after
    // the flag goes up.
    s.at = ctx().clock().frameCount() + 2;
    advanceFrames(4);
    // The same frame and not the next: Update has set the flag by the time the scheduler tests the
    // predicate.
    EXPECT_EQ(resumedFrame, s.at);
}

TEST_F(SchedulerTest, RoutineWaitsSecondsNextFrameAndChildRoutines) {
    std::vector<std::string> log;
    int key = 0;
    auto child = [](std::vector<std::string>& l) -> Routine {
        l.push_back("child start");
        co_await WaitForSeconds(0.5);
        l.push_back("child end");
    };
    // The child's lambda comes in by value so that it stays alive in the parent's frame across the
    // waits. Awaiting the child starts it at once and holds the parent until it ends.
    ctx().scheduler().startRoutine(&key, [](std::vector<std::string>& l, auto mk) -> Routine {
        l.push_back("start");
        co_await NextFrame{};
        l.push_back("next frame");
        co_await mk(l);
        l.push_back("after child");
    }(log, child));
    EXPECT_EQ(log, (std::vector<std::string>{"start"}));  // ran to its first wait at once
    advanceFrame();
    EXPECT_EQ(log, (std::vector<std::string>{"start", "next frame", "child start"}));
    // The child has waited 0.4 of its 0.5 s here, so nothing new is logged; the next 0.2 s carry
    // it past the end and let the parent finish.
    advance(0.4);
    EXPECT_EQ(log.size(), 3u);
    advance(0.2);
    EXPECT_EQ(log, (std::vector<std::string>{"start", "next frame", "child start", "child end",
                                             "after child"}));
    // A finished routine is no longer counted for its owner.
    EXPECT_EQ(ctx().scheduler().routineCount(&key), 0u);
}

TEST_F(SchedulerTest, StopRoutineByHandleAndAllByOwner) {
    int a = 0, b = 0, k1 = 0, k2 = 0;
    auto loop = [](int& c) -> Routine {
        for (;;) {
            co_await NextFrame{};
            ++c;
        }
    };
    auto& s = ctx().scheduler();
    RoutineHandle h = s.startRoutine(&k1, loop(a));
    s.startRoutine(&k2, loop(b));
    // Two routines under one owner, so that stopping by owner is seen to reach both, while the
    // handle stops the single one under k1.
    s.startRoutine(&k2, loop(b));
    advanceFrames(2);
    s.stopRoutine(h);
    s.stopAllRoutines(&k2);
    int a0 = a, b0 = b;
    advanceFrames(3);
    EXPECT_EQ(a, a0);
    EXPECT_EQ(b, b0);
    EXPECT_FALSE(s.isRunning(h));
}

TEST_F(SchedulerTest, ThrowingStepIsLoggedAndOthersStillRun) {
    int key = 0, ran = 0;
    // Both steps are due at the same time and the throwing one was scheduled first, so the other
    // runs only if the exception is caught for each step.
    ctx().scheduler().invoke(&key, "Bad", 0.1, [] { throw std::runtime_error("bad step"); });
    ctx().scheduler().invoke(&key, "Good", 0.1, [&] { ++ran; });
    ctx().scheduler().startRoutine(&key, []() -> Routine {
        co_await NextFrame{};
        throw std::runtime_error("bad routine");
    }());
    advance(0.2);
    EXPECT_EQ(ran, 1);
    EXPECT_TRUE(logContains("bad step"));
    EXPECT_TRUE(logContains("bad routine"));
}

TEST_F(SchedulerTest, EndOfFrameWaitResumesAfterLateUpdateOfTheSameFrame) {
    struct Late : Cloneable<Late> {
        std::vector<std::string>* log = nullptr;
        void LateUpdate() override { log->push_back("late"); }
    };
    std::vector<std::string> log;
    auto& l = root().addChild("L")->add<Late>();
    l.log = &log;
    // Lets the new component get through its first frame, then the log is cleared so that just the
    // tested frame is recorded.
    advanceFrame();
    log.clear();
    int key = 0;
    ctx().scheduler().startRoutine(&key, [](std::vector<std::string>& lg) -> Routine {
        co_await WaitForEndOfFrame{};
        lg.push_back("end of frame");
    }(log));
    // The routine reached its wait when it was started, outside a frame, so this frame's end is
    // the first one it can resume on.
    advanceFrame();
    EXPECT_EQ(log, (std::vector<std::string>{"late", "end of frame"}));
}
