#pragma once
// Sound effects synthesised at start and played through SDL2_mixer. No audio device (or a
// failure to open it) means silence, never an error.
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "platform/render/Audio.h"

struct Mix_Chunk;

namespace zintu::engine {
class Audio;
}

namespace zintu::render {

// Mono 16-bit PCM of one effect at `rate` samples per second; empty for an unknown name.
std::vector<short> synthesize(std::string_view name, int rate = 44100);
// The same samples as a RIFF/WAVE file image.
std::string wavFile(const std::vector<short>& samples, int rate = 44100);

class MixerAudio final : public audio::Audio {
  public:
    MixerAudio();
    ~MixerAudio() override;
    MixerAudio(const MixerAudio&) = delete;
    MixerAudio& operator=(const MixerAudio&) = delete;

    // An audio device was opened and the effects loaded.
    bool available() const { return open_; }

    void play(std::string_view name, float volume = 1, bool loop = false) override;
    void stop(std::string_view name) override;
    void stopAll() override;
    void setVolume(float volume) override;
    float volume() const override { return volume_; }
    void setMuted(bool muted) override;
    bool muted() const override { return muted_; }

    // Routes the engine's sound calls to this mixer (for as long as it lives).
    void attach(engine::Audio& engineAudio);

  private:
    engine::Audio* attached_ = nullptr;
    bool open_ = false;
    bool startedSubsystem_ = false;
    float volume_ = 1;
    bool muted_ = false;
    std::map<std::string, Mix_Chunk*, std::less<>> chunks_;
};

}  // namespace zintu::render
