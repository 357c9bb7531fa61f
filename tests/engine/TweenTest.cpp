/*
 * Runs tweens and sequences on the virtual clock and checks the values they leave on images and
 * nodes and the callbacks they fire. A tween reads its starting value when it begins to play,
 * writes an eased value as frames pass and lands exactly on its end. It can be stopped through its
 * handle or through its target. Completion fires at a natural end or on a kill that asks for it,
 * but not on a plain kill or when the target is destroyed. A sequence places tweens, pauses and
 * callbacks on one timeline and takes them with it when it is killed.
 */
#include <gtest/gtest.h>

#include "platform/engine/Tween.h"
#include "platform/engine/Widgets.h"
#include "support/EngineHarness.h"

using namespace zintu::engine;
using zintu::test::EngineTest;

class TweenTest : public EngineTest {
  protected:
    // Adds a node under the root with an image on it; the node owns the image, so the reference
    // holds as long as the node does. A new image has alpha 1, which several tests start from.
    Image& image(const char* name = "Img") {
        Node* n = root().addChild(name);
        return n->add<Image>();
    }
};

TEST_F(TweenTest, LinearFadeIsHalfwayAtHalfTime) {
    Image& img = image();
    img.setAlpha(1);
    tween::fade(&img, 0, 0.5).setEase(Ease::Linear);
    // Half of the half second, so a linear fade from 1 to 0 stands at 0.5.
    advance(0.25);
    EXPECT_NEAR(img.alpha(), 0.5f, 1e-3);
    advance(0.25);
    EXPECT_FLOAT_EQ(img.alpha(), 0.f);
}

TEST_F(TweenTest, FadeStartsFromTheCurrentValueWhenItStarts) {
    Image& img = image();
    img.setAlpha(0.2f);
    auto t = tween::fade(&img, 1, 1).setEase(Ease::Linear).setDelay(0.5);
    advance(0.25);
    img.setAlpha(0.6f);  // changed during the delay: the fade begins from here
    advance(0.25 + 0.5);
    // Halfway from 0.6 to 1 is 0.8. Had the start been read when the tween was made, halfway from
    // 0.2 would give 0.6.
    EXPECT_NEAR(img.alpha(), 0.8f, 0.02);
}

TEST_F(TweenTest, KillWithoutCompletingStopsWhereItStandsAndSkipsCompletion) {
    Image& img = image();
    int completed = 0;
    tween::fade(&img, 0, 1).setEase(Ease::Linear).onComplete([&] { ++completed; });
    advance(0.5);
    // The result is the number of tweens stopped on this target.
    EXPECT_EQ(tween::kill(&img), 1);
    float stood = img.alpha();
    advance(1);
    EXPECT_FLOAT_EQ(img.alpha(), stood);
    EXPECT_NEAR(stood, 0.5f, 0.02);
    EXPECT_EQ(completed, 0);
}

TEST_F(TweenTest, KillWithCompletingJumpsToTheEndAndCompletesOnce) {
    Image& img = image();
    int completed = 0;
    // The handle is kept so that the tween can be killed again once it is gone.
    auto t = tween::fade(&img, 0, 1).onComplete([&] { ++completed; });
    advance(0.2);
    tween::kill(&img, true);
    EXPECT_FLOAT_EQ(img.alpha(), 0.f);
    EXPECT_EQ(completed, 1);
    t.kill(true);  // already gone: nothing more
    advance(2);
    EXPECT_EQ(completed, 1);
    EXPECT_FALSE(t.isActive());
}

TEST_F(TweenTest, KillWithCompletingBeforeTheDelayEndsStillLandsAtTheEnd) {
    Node* n = root().addChild("N");
    int completed = 0;
    // The kill comes 0.1 s into a delay of 5 s, so the tween has not read its start or moved the
    // node; completing it must still write the end position and fire the callback.
    tween::moveLocal(n, {100, 50, 0}, 1).setDelay(5).onComplete([&] { ++completed; });
    advance(0.1);
    tween::kill(n, true);
    EXPECT_FLOAT_EQ(n->localPosition().x, 100.f);
    EXPECT_FLOAT_EQ(n->localPosition().y, 50.f);
    EXPECT_EQ(completed, 1);
}

TEST_F(TweenTest, TwoTweensOnOnePropertyBothRun) {
    Image& img = image();
    int done = 0;
    tween::fade(&img, 0, 0.5).setEase(Ease::Linear).onComplete([&] { ++done; });
    // A second fade on the same image does not replace the first. Both write alpha until the
    // shorter one ends at 0.5 s, and from then on this one alone decides the value.
    tween::fade(&img, 1, 1.0).setEase(Ease::Linear).onComplete([&] { ++done; });
    advance(1.0);
    EXPECT_EQ(done, 2);
    EXPECT_FLOAT_EQ(img.alpha(), 1.f);  // the later one ended last
}

TEST_F(TweenTest, KillByTargetLeavesOtherTargetsRunning) {
    Image& a = image("A");
    Image& b = image("B");
    tween::fade(&a, 0, 1);
    tween::fade(&b, 0, 1);
    tween::kill(&a);
    EXPECT_FALSE(tween::isTweening(&a));
    EXPECT_TRUE(tween::isTweening(&b));
    advance(1);
    EXPECT_FLOAT_EQ(b.alpha(), 0.f);
    // Killed before a frame had passed, so the image keeps the alpha it was made with.
    EXPECT_FLOAT_EQ(a.alpha(), 1.f);
}

TEST_F(TweenTest, SequenceRunsAppendJoinIntervalAndCallbackInOrder) {
    Node* n = root().addChild("N");
    std::vector<std::string> events;
    auto seq = tween::sequence();
    // The timeline: the move takes 0 to 0.5 s and the joined scale 0 to 0.25, the pause runs to
    // 1.0, the callback comes at 1.0 and the second move takes 1.0 to 1.5. The joined tween is
    // shorter than the move, so it adds nothing to the length.
    seq.append(tween::moveLocalX(n, 100, 0.5).setEase(Ease::Linear).onComplete([&] {
           events.push_back("move");
       }))
        .join(tween::scale(n, 2.f, 0.25).onComplete([&] { events.push_back("scale"); }))
        .appendInterval(0.5)
        .appendCallback([&] { events.push_back("callback"); })
        .append(tween::moveLocalY(n, 30, 0.5).onComplete([&] { events.push_back("moveY"); }));
    seq.onComplete([&] { events.push_back("sequence"); });
    EXPECT_DOUBLE_EQ(seq.duration(), 1.5);
    // The scale has ended at 0.25 s, while the move is at 0.26 / 0.5 = 52 % of its way.
    advance(0.26);
    EXPECT_EQ(events, (std::vector<std::string>{"scale"}));
    EXPECT_NEAR(n->localPosition().x, 52, 2);  // joined: both started together
    // Now at 0.76 s: the move has finished, but the pause still holds back the callback.
    advance(0.5);
    EXPECT_EQ(events, (std::vector<std::string>{"scale", "move"}));
    advance(0.26);  // past the interval
    EXPECT_EQ(events, (std::vector<std::string>{"scale", "move", "callback"}));
    // Now at 1.62 s, past the end. The last tween's own completion comes before that of the
    // sequence.
    advance(0.6);
    EXPECT_EQ(events, (std::vector<std::string>{"scale", "move", "callback", "moveY", "sequence"}));
    EXPECT_FLOAT_EQ(n->localPosition().y, 30.f);
}

TEST_F(TweenTest, SequenceInsertAndPrependShiftTimes) {
    std::vector<double> at;
    auto seq = tween::sequence();
    seq.insertCallback(0.5, [&] { at.push_back(now()); });
    seq.insert(1.0, tween::value(0, 1, 0.1, [](float) {}).onComplete([&] { at.push_back(now()); }));
    // Shifts what has already been placed: the callback goes from 0.5 to 0.75 s, and the tween
    // from 1.0 to 1.25, so it completes at 1.35.
    seq.prependInterval(0.25);
    advance(2);
    ASSERT_EQ(at.size(), 2u);
    EXPECT_NEAR(at[0], 0.75, 1.0 / 60 + 1e-6);
    EXPECT_NEAR(at[1], 1.35, 1.0 / 60 + 1e-6);
}

TEST_F(TweenTest, KillingASequenceKillsWhatItHolds) {
    Node* n = root().addChild("N");
    int completed = 0;
    auto seq = tween::sequence();
    // The sequence plays this tween as part of itself, so the kill below has to stop the movement
    // and drop the tween's completion as well.
    seq.append(tween::moveLocalX(n, 100, 1).onComplete([&] { ++completed; }));
    advance(0.5);
    seq.kill();
    float x = n->localPosition().x;
    advance(1);
    EXPECT_FLOAT_EQ(n->localPosition().x, x);
    EXPECT_EQ(completed, 0);
}

TEST_F(TweenTest, EasesHitTheirEndsAndOutBackOvershoots) {
    const Ease all[] = {Ease::Linear,    Ease::InQuad,    Ease::OutQuad,    Ease::InOutQuad,
                        Ease::InCubic,   Ease::OutCubic,  Ease::InOutCubic, Ease::InSine,
                        Ease::OutSine,   Ease::InOutSine, Ease::InBack,     Ease::OutBack,
                        Ease::InOutBack, Ease::OutBounce, Ease::Flash};
    // Whatever its path, a curve has to start at 0 and end at 1, or a tween would jump at its
    // start or miss its target.
    for (Ease e : all) {
        EXPECT_NEAR(evaluateEase(e, 0), 0, 1e-4) << int(e);
        EXPECT_NEAR(evaluateEase(e, 1), 1, 1e-4) << int(e);
    }
    float peak = 0;
    // Samples the curve in steps of a hundredth, as the height of the overshoot matters here and
    // not its moment.
    for (int i = 0; i <= 100; ++i) peak = std::max(peak, evaluateEase(Ease::OutBack, i / 100.f));
    EXPECT_GT(peak, 1.05f);
    EXPECT_LT(evaluateEase(Ease::InBack, 0.2f), 0.f);  // goes back before going forward
    EXPECT_NEAR(evaluateEase(Ease::Linear, 0.3f), 0.3f, 1e-6);
    // OutQuad is 1 - (1 - t)², which gives 1 - 0.25 = 0.75 at one half; InQuad is t², which gives
    // 0.25.
    EXPECT_NEAR(evaluateEase(Ease::OutQuad, 0.5f), 0.75f, 1e-6);
    EXPECT_NEAR(evaluateEase(Ease::InQuad, 0.5f), 0.25f, 1e-6);
}

TEST_F(TweenTest, OutBackMoveOvershootsTheTargetThenSettles) {
    Node* n = root().addChild("N");
    tween::moveLocalX(n, 100, 1).setEase(Ease::OutBack);
    float most = 0;
    // 60 frames make up the tween's one second. The highest x is kept because the overshoot is
    // over by the last frame, where the node must stand exactly on 100.
    for (int i = 0; i < 60; ++i) {
        advanceFrame();
        most = std::max(most, n->localPosition().x);
    }
    EXPECT_GT(most, 105.f);
    EXPECT_FLOAT_EQ(n->localPosition().x, 100.f);
}

TEST_F(TweenTest, LoopsRestartAndYoyo) {
    Node* a = root().addChild("A");
    Node* b = root().addChild("B");
    int doneA = 0;
    tween::moveLocalX(a, 10, 1)
        .setEase(Ease::Linear)
        .setLoops(2, LoopType::Restart)
        .onComplete([&] { ++doneA; });
    // Yoyo plays the second loop backwards, so this node ends where it began.
    tween::moveLocalX(b, 10, 1).setEase(Ease::Linear).setLoops(2, LoopType::Yoyo);
    advance(1.5);
    // Halfway through the second loop both nodes read 5, one going out again and the other coming
    // back; the positions at the end tell the two modes apart.
    EXPECT_NEAR(a->localPosition().x, 5, 0.2);
    EXPECT_NEAR(b->localPosition().x, 5, 0.2);
    // Completion belongs to the last loop, so the end of the first one must not fire it.
    EXPECT_EQ(doneA, 0);
    advance(0.6);
    EXPECT_FLOAT_EQ(a->localPosition().x, 10.f);
    EXPECT_FLOAT_EQ(b->localPosition().x, 0.f);
    EXPECT_EQ(doneA, 1);
}

TEST_F(TweenTest, InfiniteLoopRunsUntilKilled) {
    Node* n = root().addChild("N");
    // A loop count of -1 repeats without end, so this tween has to be killed.
    auto t = tween::rotateZ(n, 90, 1, RotateMode::FastBeyond360).setLoops(-1).setEase(Ease::Linear);
    advance(10.5);
    EXPECT_TRUE(t.isPlaying());
    // 10.5 s is halfway through the eleventh loop. Each loop starts again from 0, so the angle is
    // 45 and not a sum of turns.
    EXPECT_NEAR(n->localEulerAngles().z, 45, 2);
    tween::kill(n);
    EXPECT_FALSE(t.isActive());
}

TEST_F(TweenTest, FastRotationTakesTheShortWayAndEndsOnTheTarget) {
    Node* n = root().addChild("N");
    n->setLocalEulerAngles({0, 0, 350});
    tween::rotateZ(n, 10, 1).setEase(Ease::Linear);
    advance(0.5);
    float z = n->localEulerAngles().z;
    // From 350 to 10 the short way is 20 degrees forward through 360, so halfway is 360 or 0
    // depending on how the angle is written; the long way would pass 180.
    EXPECT_TRUE(std::fabs(z - 360) < 1 || std::fabs(z) < 1) << z;
    advance(0.6);
    EXPECT_FLOAT_EQ(n->localEulerAngles().z, 10.f);
    // A flip to y 270 turns the short way (through 315, not 135) and ends reading 270.
    Node* card = root().addChild("Card");
    tween::rotate(card, {0, 270, 5}, 0.1).setEase(Ease::Linear);
    advance(0.05);
    // From 0 the short way to 270 is 90 degrees back, and half of that reads as -45: the angle is
    // not wrapped into 0 to 360 on the way, but the end is the value that was asked for.
    EXPECT_NEAR(card->localEulerAngles().y, -45, 1);
    advance(0.1);
    EXPECT_FLOAT_EQ(card->localEulerAngles().y, 270.f);
    EXPECT_FLOAT_EQ(card->localEulerAngles().z, 5.f);
}

TEST_F(TweenTest, TweenOnADestroyedNodeStopsSilently) {
    Node* n = root().addChild("N");
    int completed = 0;
    auto t = tween::moveLocalX(n, 100, 1).onComplete([&] { ++completed; });
    advance(0.2);
    // Destroying the target ends the tween without completing it, and its handle reads as inactive
    // afterwards.
    Destroy(n);
    advance(1.5);
    EXPECT_EQ(completed, 0);
    EXPECT_FALSE(t.isActive());
}

TEST_F(TweenTest, SequenceDiesSilentlyWithATargetOfItsTweens) {
    // The card dies while its own move plays, or before the sequence reaches it.
    for (double destroyAt : {0.1, 0.5, 1.2}) {
        SCOPED_TRACE(destroyAt);
        Node* deck = root().addChild("Deck");
        Node* card = root().addChild("Card");
        int calls = 0, completed = 0;
        auto s = tween::sequence();
        s.append(tween::moveLocalX(deck, 10, 1))
            .append(tween::moveLocalX(card, 100, 1))
            .appendCallback([&] { ++calls; })
            .onComplete([&] { ++completed; });
        advance(destroyAt);
        Destroy(card);
        // Longer than the whole sequence, so a callback or completion that survived would have
        // fired by now.
        advance(3);
        EXPECT_EQ(calls, 0);
        EXPECT_EQ(completed, 0);
        EXPECT_FALSE(s.isActive());
        s.kill(true);  // gone already: completing it now reaches nothing either
        EXPECT_EQ(completed, 0);
        // Cleared away so that the next pass starts with fresh nodes.
        Destroy(deck);
        advanceFrame();
    }
}

TEST_F(TweenTest, ThrowingCompletionIsLoggedAndTheFrameGoesOn) {
    Image& a = image("A");
    Image& b = image("B");
    int later = 0;
    // Both fades end on the same frame and this one was made first, so its exception must not keep
    // the other's completion from running.
    tween::fade(&a, 0, 0.1).onComplete([] { throw std::runtime_error("boom in completion"); });
    tween::fade(&b, 0, 0.1).onComplete([&] { ++later; });
    advance(0.2);
    EXPECT_EQ(later, 1);
    EXPECT_TRUE(logContains("boom in completion"));
}

TEST_F(TweenTest, TweenMadeDuringAFrameStartsCountingFromTheNextFrame) {
    struct Starter : Cloneable<Starter> {
        Image* img = nullptr;
        double startedAt = -1;
        void Update() override {
            // The negative mark makes this start a single tween, on the component's first Update.
            if (startedAt < 0) {
                startedAt = context().clock().time();
                tween::fade(img, 0, 0.5).setEase(Ease::Linear);
            }
        }
    };
    Image& img = image();
    auto& s = img.node().add<Starter>();
    s.img = &img;
    advanceFrame();
    ASSERT_GE(s.startedAt, 0);
    // Measured from the frame that made the tween. If that frame's own time had counted, the fade
    // would be 1/60 s ahead, about 0.033 in alpha, far outside the tolerance.
    advanceTo(s.startedAt + 0.25);
    EXPECT_NEAR(img.alpha(), 0.5f, 1e-3);
}

TEST_F(TweenTest, FillAndColourTweens) {
    Image& img = image();
    img.setFillAmount(1);
    tween::fill(&img, 0, 1).setEase(Ease::Linear);
    // Runs next to the fill on the same image without disturbing it; the target colour's alpha is
    // tweened along with the rest.
    tween::color(&img, Color(1, 0, 0, 0.5f), 1).setEase(Ease::Linear);
    advance(1);
    EXPECT_FLOAT_EQ(img.fillAmount(), 0.f);
    EXPECT_EQ(img.color(), Color(1, 0, 0, 0.5f));
}

TEST_F(TweenTest, LoopingSequenceReplaysFromItsFirstStartEveryLoop) {
    Node* card = root().addChild("Card");
    Node* glow = root().addChild("Glow");
    auto s = tween::sequence();
    s.append(tween::moveLocalX(card, 100, 1).setEase(Ease::Linear))
        .append(tween::scale(glow, 2.f, 1).setEase(Ease::Linear))
        .setLoops(-1);
    // A moment on the clock with the card's x and the glow's scale expected there.
    struct Probe {
        double at;
        float x, scale;
    };
    // Each loop starts again at x 0 and scale 1, not where the loop before ended.
    for (Probe p : {Probe{0.5, 50, 1}, Probe{1.5, 100, 1.5}, Probe{2.5, 50, 1},
                    Probe{3.5, 100, 1.5}, Probe{4.25, 25, 1}}) {
        // One loop lasts 2 s. At 2.5 the second loop is 0.5 s in: the card is at 50 again and the
        // glow is back at 1, although its own part starts later. At 4.25 the third loop has the
        // card at 25.
        advanceTo(p.at);
        EXPECT_NEAR(card->localPosition().x, p.x, 2) << "at " << p.at;
        EXPECT_NEAR(glow->localScale().x, p.scale, 0.03) << "at " << p.at;
    }
}

TEST_F(TweenTest, KillCallbackFiresOnceWhetherTheTweenEndsOrIsKilled) {
    Node* n = root().addChild("Card");
    int endedKills = 0, endedCompletes = 0, stoppedKills = 0;
    // This one runs to its end, so it fires both completion and the kill callback, once each.
    tween::moveLocalX(n, 100, 0.2).onComplete([&] { ++endedCompletes; }).onKill([&] {
        ++endedKills;
    });
    auto stopped = tween::scale(n, 2.f, 1).onKill([&] { ++stoppedKills; });
    advance(0.5);
    EXPECT_EQ(endedCompletes, 1);
    EXPECT_EQ(endedKills, 1);
    EXPECT_EQ(stoppedKills, 0);
    stopped.kill();
    // The tween is already gone, so asking for completion now must not fire the callback again.
    stopped.kill(true);
    advance(1);
    EXPECT_EQ(stoppedKills, 1);
    EXPECT_EQ(endedKills, 1);
}

TEST_F(TweenTest, StoppedGameTimeHoldsScaledTweensWhileUnscaledOnesRun) {
    Node* scaled = root().addChild("Scaled");
    Node* real = root().addChild("Real");
    tween::moveLocalX(scaled, 100, 1).setEase(Ease::Linear);
    tween::moveLocalX(real, 100, 1).setEase(Ease::Linear).setUnscaled(true);
    advance(0.5);
    // Both tweens are halfway here. From now on the scaled one holds its place, while the unscaled
    // one reaches 75 a quarter of a second later.
    ctx().clock().setTimeScale(0);
    advance(0.25);
    EXPECT_NEAR(scaled->localPosition().x, 50, 2);
    EXPECT_NEAR(real->localPosition().x, 75, 2);
    advanceTo(now() + 1);  // game time is stopped: returns instead of spinning
    // The condition cannot come true while game time stands still, so this gives up after half a
    // second and returns false. That time also brings the unscaled tween to its end.
    EXPECT_FALSE(advanceUntil([&] { return scaled->localPosition().x > 60; }, 0.5));
    EXPECT_NEAR(real->localPosition().x, 100, 0.01);
    ctx().clock().setTimeScale(1);
    // The scaled tween resumes from 50 and needs just the half second it had left.
    advance(0.5);
    EXPECT_NEAR(scaled->localPosition().x, 100, 0.01);
}
