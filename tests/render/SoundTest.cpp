/*
 * Checks the synthesized effects as raw samples, the WAV header built around samples, and playback
 * through SDL_mixer. The playback tests choose the audio driver through the environment before
 * they construct the mixer, then attach it to the engine's audio and count the busy channels.
 */
#include <SDL.h>
#include <SDL_mixer.h>
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <set>

#include "platform/render/Sound.h"
#include "support/EngineHarness.h"

namespace zintu::test {
namespace {

TEST(Effects, EveryEffectIsShortAudibleAndItsOwn) {
    std::set<std::vector<short>> seen;
    for (const std::string& name : audio::effectNames()) {
        auto pcm = render::synthesize(name, 22050);
        ASSERT_FALSE(pcm.empty()) << name;
        EXPECT_LT(pcm.size(), size_t(22050 * 4)) << name;
        int peak = 0;
        // Widened to int before abs, so -32768 becomes 32768 and fails the clipping check below
        // like a positive full-scale sample.
        for (short v : pcm) peak = std::max(peak, std::abs(int(v)));
        EXPECT_GT(peak, 8000) << name << " is nearly silent";
        EXPECT_LT(peak, 32767) << name << " clips";
        seen.insert(pcm);
    }
    // Effects with identical samples collapse into one set entry, which leaves the set smaller
    // than the list of names.
    EXPECT_EQ(seen.size(), audio::effectNames().size());
    EXPECT_TRUE(render::synthesize("no-such-effect").empty());
}

TEST(Effects, WaveFileHeaderDescribesTheSamples) {
    std::vector<short> pcm{0, 1000, -1000, 32767};
    std::string w = render::wavFile(pcm, 8000);
    ASSERT_EQ(w.size(), 44u + 8u);
    EXPECT_EQ(w.substr(0, 4), "RIFF");
    EXPECT_EQ(w.substr(8, 8), "WAVEfmt ");
    // Copies the bytes in host order, so the comparisons expect a little-endian machine.
    auto le32 = [&](size_t at) {
        uint32_t v;
        std::memcpy(&v, w.data() + at, 4);
        return v;
    };
    // The RIFF size leaves out its own first 8 bytes: 52 - 8 = 44, which is the remaining 36
    // header bytes plus 8 for four 16-bit samples.
    EXPECT_EQ(le32(4), 36u + 8u);
    EXPECT_EQ(le32(24), 8000u);
    EXPECT_EQ(w.substr(36, 4), "data");
    EXPECT_EQ(le32(40), 8u);
}

class MixerTest : public EngineTest {};

TEST_F(MixerTest, PlaysThroughTheEngineAndMuteSilences) {
    setenv("SDL_AUDIODRIVER", "dummy", 1);
    render::MixerAudio mixer;
    ASSERT_TRUE(mixer.available());
    mixer.attach(ctx().audio());
    ctx().audio().play(audio::kWheelSpin, 1, true);
    // Channel -1 asks for the number of channels playing, not for one channel's state.
    EXPECT_EQ(Mix_Playing(-1), 1);
    ctx().audio().stop(audio::kWheelSpin);
    EXPECT_EQ(Mix_Playing(-1), 0);
    mixer.setMuted(true);
    ctx().audio().play(audio::kClick);
    EXPECT_EQ(Mix_Playing(-1), 0);
    mixer.setMuted(false);
    ctx().audio().play("unknown effect");
    EXPECT_EQ(Mix_Playing(-1), 0);
}

TEST_F(MixerTest, NoAudioDeviceMeansSilenceNotAnError) {
    setenv("SDL_AUDIODRIVER", "no-such-driver", 1);
    {
        render::MixerAudio mixer;
        EXPECT_FALSE(mixer.available());
        mixer.attach(ctx().audio());
        ctx().audio().play(audio::kWin);
        ctx().audio().stop(audio::kWin);
        ctx().audio().stopAll();
    }
    // The mixer is gone; the engine's audio no longer reaches it.
    ctx().audio().play(audio::kWin);
    // The environment belongs to the whole process, so without this a later test in the same run
    // would still ask for the missing driver.
    setenv("SDL_AUDIODRIVER", "dummy", 1);
}

}  // namespace
}  // namespace zintu::test
