/*
 * Checks the services that the engine's context hands out: random numbers, posted callbacks, the
 * log, settings, clocks, frame hooks and audio. Tests take them from the harness's context, and
 * build their own Random or Settings where a separate state is wanted. Posts, hooks and clocks
 * move when a test advances a frame, so the effects of a call are looked for before and after that
 * step.
 */
#include <gtest/gtest.h>

#include <fstream>
#include <thread>

#include "platform/engine/Context.h"
#include "support/EngineHarness.h"

using namespace zintu::engine;
using zintu::test::EngineTest;

class ServicesTest : public EngineTest {};

TEST_F(ServicesTest, RandomRangesHonourTheirEnds) {
    Random r(7);
    bool sawMin = false, sawTop = false;
    // 2000 draws over 30 possible values make a missed end practically impossible, and the fixed
    // seed makes the result repeat from run to run.
    for (int i = 0; i < 2000; ++i) {
        int v = r.range(-15, 15);
        EXPECT_GE(v, -15);
        EXPECT_LT(v, 15);  // exclusive top
        sawMin |= v == -15;
        sawTop |= v == 14;
        float f = r.range(0.5f, 1.5f);
        EXPECT_GE(f, 0.5f);
        EXPECT_LE(f, 1.5f);
    }
    EXPECT_TRUE(sawMin && sawTop);
    // An empty range gives back its lower end.
    EXPECT_EQ(r.range(5, 5), 5);
    // Two generators with the same seed must give the same sequence.
    Random a(42), b(42);
    for (int i = 0; i < 10; ++i) EXPECT_EQ(a.range(0, 1000), b.range(0, 1000));
}

TEST_F(ServicesTest, ScriptedDrawsComeFirstInOrder) {
    Random& r = ctx().random();
    r.forceInt(3);
    r.forceInt(51);
    // Forced floats queue apart from forced ints: drawing this one between the two ints does not
    // disturb their order.
    r.forceFloat(0.25f);
    EXPECT_EQ(r.range(0, 52), 3);
    EXPECT_FLOAT_EQ(r.value(), 0.25f);
    EXPECT_EQ(r.range(0, 52), 51);
    EXPECT_EQ(r.forcedLeft(), 0u);
}

TEST_F(ServicesTest, DispatchRunsPostsFromOtherThreadsNextFrameAndLaterPostsAFrameLater) {
    std::vector<std::string> order;
    Dispatch& d = ctx().dispatch();
    std::thread t([&d, &order] { d.post([&order] { order.push_back("from thread"); }); });
    // Joined before the next post, so the thread's callback is certain to be first in the queue.
    t.join();
    d.post([&] {
        order.push_back("first");
        // Posting from inside a callback goes to the next frame's batch, so a callback that keeps
        // posting cannot hold up the current frame.
        d.post([&] { order.push_back("posted while draining"); });
    });
    EXPECT_TRUE(order.empty());  // never inside the call that posted
    advanceFrame();
    EXPECT_EQ(order, (std::vector<std::string>{"from thread", "first"}));
    advanceFrame();
    EXPECT_EQ(order.back(), "posted while draining");
}

TEST_F(ServicesTest, LogRecordsAndHidesSecrets) {
    Log& log = ctx().log();
    log.addSecret("hunter22");
    log.addSecret("ab");  // too short to hide safely; ignored
    log.warning("password=hunter22 and again hunter22");
    EXPECT_TRUE(log.contains("password=*** and again ***", LogLevel::Warning));
    EXPECT_FALSE(log.contains("hunter22"));
    EXPECT_FALSE(log.contains("password", LogLevel::Error));
    // Reading a secret also registers its value with the log passed in, even when it is the
    // default that comes back. That is why the message below is hidden without a call to
    // addSecret.
    std::string secret = ctx().settings().getSecret("test.key", "s3cr3t-default", log);
    EXPECT_EQ(secret, "s3cr3t-default");
    logInfo("key " + secret);
    EXPECT_FALSE(log.contains("s3cr3t-default"));
}

TEST_F(ServicesTest, SettingsReadDottedKeysWithDefaultsAndUserOverrides) {
    {
        // The inner block closes the file, so its contents are written out before load() reads
        // them.
        std::ofstream f(dataDir() / "settings.json");
        f << R"({"enginetest": {"port": 9999, "host": "10.0.0.2"}, "enginetestflags": {"debug": true}})";
    }
    Settings s;
    s.load(dataDir());
    EXPECT_EQ(s.getInt("enginetest.port", 1), 9999);
    EXPECT_EQ(s.getString("enginetest.host"), "10.0.0.2");
    EXPECT_TRUE(s.getBool("enginetestflags.debug"));
    EXPECT_EQ(s.getInt("enginetest.missing", 17), 17);
    // A number in the file can also be read as text.
    EXPECT_EQ(s.getString("enginetest.port"), "9999");
    // Setting a dotted key creates the levels above it that are not there yet.
    s.set("a.b.c", 3);
    EXPECT_EQ(s.getInt("a.b.c"), 3);
    {
        std::ofstream f(dataDir() / "settings.json", std::ios::trunc);
        f << "{broken";
    }
    Settings t;
    // A file that does not parse must not throw: the settings stay without its keys, and the log
    // given here gets the message.
    t.load(dataDir(), &ctx().log());
    EXPECT_FALSE(t.has("enginetest.port"));
    EXPECT_TRUE(logContains("settings"));
}

TEST_F(ServicesTest, ClocksAdvanceWithFramesAndTheWallClockCanBeFixed) {
    Clock& c = ctx().clock();
    advanceFrames(60);
    EXPECT_NEAR(c.time(), 1.0, 1e-9);
    EXPECT_EQ(c.frameCount(), 60u);
    // At half speed 60 frames add 0.5 s of game time but a full second of unscaled time.
    c.setTimeScale(0.5);
    advanceFrames(60);
    EXPECT_NEAR(c.time(), 1.5, 1e-9);
    EXPECT_NEAR(c.unscaledTime(), 2.0, 1e-9);
    advanceFrame(10);  // a stall is clamped for game time but not for the monotonic clock
    EXPECT_NEAR(c.unscaledDeltaTime(), 1.0 / 3, 1e-9);
    // Two seconds of frames plus the ten-second stall, which this clock counts in full.
    EXPECT_NEAR(c.realtimeSinceStartup(), 12.0, 1e-9);

    WallClock& w = ctx().wallClock();
    CivilTime noon;
    noon.year = 2026;
    noon.month = 6;
    noon.day = 1;
    noon.hour = 23;
    noon.minute = 30;
    // 23:30 UTC with an offset of 180 minutes is 02:30 on the next day, so both the hour and the
    // date have to carry over.
    w.setFixed(fromCivil(noon), std::chrono::minutes(180));
    CivilTime local = toCivil(w.nowLocal());
    EXPECT_EQ(local.day, 2);
    EXPECT_EQ(local.hour, 2);
    w.advance(std::chrono::hours(24));
    EXPECT_EQ(toCivil(w.nowUtc()).day, 2);
    // A fixed wall clock still moves with the frames: 60 of them add 1000 ms, give or take one for
    // rounding down to whole milliseconds.
    auto before = w.nowUtc();
    advanceFrames(60);
    auto moved = std::chrono::duration_cast<std::chrono::milliseconds>(w.nowUtc() - before).count();
    EXPECT_NEAR(static_cast<double>(moved), 1000, 1);
}

TEST_F(ServicesTest, FrameHooksRunEveryFrameUntilRemoved) {
    int n = 0;
    int id = ctx().engine().addFrameHook("poll", [&] { ++n; });
    advanceFrames(3);
    // The id from addFrameHook is what removes the hook; the three frames after this must not
    // raise the count.
    ctx().engine().removeFrameHook(id);
    advanceFrames(3);
    EXPECT_EQ(n, 3);
}

TEST_F(ServicesTest, AudioRecordsWithoutABackend) {
    ctx().audio().play("zintu");
    ctx().audio().play("click");
    // Names are recorded in the order they were played, so tests can check sounds without a
    // device.
    EXPECT_EQ(ctx().audio().played(), (std::vector<std::string>{"zintu", "click"}));
}
