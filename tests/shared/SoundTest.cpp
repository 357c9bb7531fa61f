/*
 * Drives SoundPlayer and HourGlass through the engine harness and checks what reaches the audio
 * backend and the node. The fixture installs a backend that records sound names instead of playing
 * them, then adds the player, so each test compares the recorded lists with the calls it made.
 * Tests clear the list between phases because it keeps growing.
 */
#include <gtest/gtest.h>

#include <map>

#include "shared/HourGlass.h"
#include "shared/SoundPlayer.h"
#include "support/EngineHarness.h"

using namespace zintu;

namespace {

class SoundTest : public test::EngineTest {
  protected:
    void SetUp() override {
        engine::Audio::Backend b;
        b.play = [this](const std::string& n, float, bool) { playing.push_back(n); };
        b.stop = [this](const std::string& n) { stopped.push_back(n); };
        b.stopAll = [] {};
        ctx().audio().setBackend(b);
        player = &root().addChild("Sounds")->add<SoundPlayer>();
    }
    std::vector<std::string> playing, stopped;
    SoundPlayer* player = nullptr;
};

TEST_F(SoundTest, PlaysOnlyWhileTheSwitchIsOnButAlwaysStops) {
    EXPECT_EQ(SoundPlayer::instance(), player);
    player->PlayWheelSpinSound();
    player->PlayButtonClickSound();
    EXPECT_EQ(playing, (std::vector<std::string>{"wheelSpin", "click"}));

    SoundSwitch::current().isGameSound = false;
    playing.clear();
    // Takes member function pointers so one loop covers every listed play method; a single one
    // that ignored the switch would leave a name in the list.
    for (auto play : {&SoundPlayer::PlayButtonClickSound, &SoundPlayer::PlayWheelSpinSound,
                      &SoundPlayer::PlayCoinFallSound, &SoundPlayer::PlayCardShuffleSound,
                      &SoundPlayer::PlayThrowCardSound, &SoundPlayer::PlayRandomThrowCardSound,
                      &SoundPlayer::PlayWinSound, &SoundPlayer::PlayLoseSound,
                      &SoundPlayer::PlayInGameWarningSound, &SoundPlayer::PlayZintuSound}) {
        (player->*play)();
    }
    EXPECT_TRUE(playing.empty());
    player->StopWheelSpinSound();
    player->StopCardShuffleSound();
    EXPECT_EQ(stopped, (std::vector<std::string>{"wheelSpin", "shuffle"}));
}

TEST_F(SoundTest, RandomCardMoveUsesEachSourceEvenly) {
    // The forced values are used up in order, one per call, and become the suffix: 2, 0, 1 give
    // cardMove2, cardMove0, cardMove1.
    for (int r : {2, 0, 1}) ctx().random().forceInt(r);
    for (int i = 0; i < 3; ++i) player->PlayRandomThrowCardSound();
    EXPECT_EQ(playing, (std::vector<std::string>{"cardMove2", "cardMove0", "cardMove1"}));

    playing.clear();
    ctx().random().seed(7);
    for (int i = 0; i < 3000; ++i) player->PlayRandomThrowCardSound();
    std::map<std::string, int> counts;
    for (const auto& n : playing) ++counts[n];
    ASSERT_EQ(counts.size(), 3u);
    // An even draw gives about 1000 of 3000 per name, so the bounds allow 10 percent either way;
    // the fixed seed keeps the result repeatable.
    for (const auto& [name, n] : counts) {
        EXPECT_GT(n, 900) << name;
        EXPECT_LT(n, 1100) << name;
    }
}

TEST_F(SoundTest, SpinnerTurnsWhileEnabledAndKeepsItsAngle) {
    engine::Node* n = root().addChild("Glass");
    n->setActive(false);
    auto& glass = n->add<HourGlass>();
    glass.turnSpeed = 10;
    glass.speedMultiplier = 1;
    n->setActive(true);
    advance(1.0);
    // One second at these settings turns the node 200 degrees. The disabled second adds nothing,
    // and the next one continues from 200 instead of restarting.
    EXPECT_NEAR(n->localEulerAngles().z, 200.f, 0.01f);
    glass.setEnabled(false);
    advance(1.0);
    EXPECT_NEAR(n->localEulerAngles().z, 200.f, 0.01f);
    glass.setEnabled(true);
    advance(1.0);
    EXPECT_NEAR(n->localEulerAngles().z, 40.f, 0.01f);  // 400 degrees, one full turn dropped
}

}  // namespace
