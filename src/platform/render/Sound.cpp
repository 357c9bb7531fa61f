/*
 * Builds short sound effects from sine partials and filtered noise, then plays them through
 * SDL_mixer. The MixerAudio constructor runs the whole chain once per name: make() mixes a float
 * Buffer, synthesize() scales it to 16-bit samples, wavFile() wraps those as a WAV image, and
 * SDL_mixer decodes that into a chunk. Afterwards play() and stop() only look chunks up by name.
 * When the device did not open, open_ stays false and the playing calls return without touching
 * the mixer.
 */
#include "platform/render/Sound.h"

#include <SDL.h>
#include <SDL_mixer.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <random>

#include "platform/engine/Audio.h"

namespace zintu::render {

namespace {

constexpr double kPi = 3.14159265358979323846;

struct Buffer {
    int rate;
    std::vector<float> s;
    // Holds at least one sample, even for zero seconds; 0.05 s at 44100 Hz gives 2205, all
    // starting at silence.
    explicit Buffer(int r, double seconds) : rate(r), s(size_t(std::max(1.0, seconds * r)), 0.f) {}
    void add(size_t i, double v) {
        // Sounds are summed, so overlapping notes mix; whatever runs past the end is dropped,
        // which lets generators write without checking the length.
        if (i < s.size()) s[i] += float(v);
    }
};

// A decaying tone with a few partials, starting at t0.
void tone(Buffer& b, double t0, double freq, double len, double amp, double decay,
          std::initializer_list<std::pair<double, double>> partials = {{1, 1}}) {
    size_t start = size_t(t0 * b.rate), n = size_t(len * b.rate);
    for (size_t k = 0; k < n; ++k) {
        double t = double(k) / b.rate;
        double env = std::exp(-t * decay) * std::min(1.0, t * 400);  // 2.5 ms attack
        // The last 10 ms fade linearly to zero, because cutting a sine off mid-swing is heard as a
        // click. At 44100 Hz that is the last 441 samples.
        if (k + b.rate / 100 > n) env *= double(n - k) / (b.rate / 100.0);
        double v = 0;
        // Each partial is a pair: a multiple of the base frequency and its relative gain.
        for (auto [mult, gain] : partials) v += gain * std::sin(2 * kPi * freq * mult * t);
        b.add(start + k, amp * env * v);
    }
}

// Filtered noise with a swell: the sound of a card sliding.
void swish(Buffer& b, std::mt19937& rng, double t0, double len, double amp, double brightness) {
    std::uniform_real_distribution<double> u(-1, 1);
    size_t start = size_t(t0 * b.rate), n = size_t(len * b.rate);
    double lp = 0, lp2 = 0;
    for (size_t k = 0; k < n; ++k) {
        double x = double(k) / n;
        // The power moves the swell forward: the sine peaks where x^0.6 = 0.5, about 31% of the
        // way in, and returns to nearly zero at the end.
        double env = std::sin(kPi * std::pow(x, 0.6)) * (1 - x * 0.3);
        // A one-pole low-pass: brightness near 1 follows the raw noise closely, lower values dull
        // it. Subtracting most of the slower lp2 below then thins out the lows.
        lp += brightness * (u(rng) - lp);
        lp2 += 0.5 * (lp - lp2);
        b.add(start + k, amp * env * (lp - lp2 * 0.7));
    }
}

void thump(Buffer& b, double t0, double amp) {
    size_t start = size_t(t0 * b.rate), n = size_t(0.05 * b.rate);
    for (size_t k = 0; k < n; ++k) {
        double t = double(k) / b.rate;
        // The pitch falls as it sounds: the phase (180 - 900t)t has the slope 180 - 1800t, so it
        // slides from 180 Hz to 90 Hz over the 50 ms.
        b.add(start + k, amp * std::exp(-t * 90) * std::sin(2 * kPi * (180 - 900 * t) * t));
    }
}

// Equal temperament around note 69 = 440 Hz; twelve notes up doubles it, so 81 gives 880 Hz.
double midi(int note) {
    return 440.0 * std::pow(2.0, (note - 69) / 12.0);
}

Buffer make(std::string_view name, int rate) {
    // Seeding from the name makes the random effects repeatable: within one run, the same name and
    // rate give the same samples.
    std::mt19937 rng(static_cast<unsigned>(std::hash<std::string_view>{}(name)&0xffffffffu));
    if (name == audio::kClick) {
        Buffer b(rate, 0.05);
        tone(b, 0, 1900, 0.04, 0.5, 120, {{1, 1}, {2.4, 0.3}});
        return b;
    }
    if (name == audio::kCardThrow) {
        Buffer b(rate, 0.16);
        swish(b, rng, 0, 0.11, 0.8, 0.55);
        thump(b, 0.1, 0.35);
        return b;
    }
    for (int v = 0; v < 3; ++v) {
        if (name == audio::kCardMove[v]) {
            const double len[3] = {0.12, 0.15, 0.1}, bright[3] = {0.45, 0.65, 0.8};
            // The extra 0.07 s leaves room for the thump, which starts 0.01 s before the slide
            // ends and lasts 0.05 s.
            Buffer b(rate, len[v] + 0.07);
            swish(b, rng, 0, len[v], 0.8, bright[v]);
            thump(b, len[v] - 0.01, 0.45 - 0.1 * v);
            return b;
        }
    }
    if (name == audio::kShuffle) {
        Buffer b(rate, 0.95);
        std::uniform_real_distribution<double> jitter(0.0, 0.025);
        // Slides start 45 to 70 ms apart and last 35 ms, so they stay separate. The last starts
        // before 0.85 s and ends inside the 0.95 s buffer.
        for (double t = 0; t < 0.85; t += 0.045 + jitter(rng)) swish(b, rng, t, 0.035, 0.55, 0.7);
        return b;
    }
    if (name == audio::kZintu) {
        Buffer b(rate, 0.9);
        const int notes[] = {84, 88, 91, 96};
        for (int i = 0; i < 4; ++i)
            tone(b, i * 0.07, midi(notes[i]), 0.6, 0.3, 6, {{1, 1}, {2, 0.35}, {3, 0.15}});
        return b;
    }
    if (name == audio::kWin) {
        Buffer b(rate, 1.6);
        const int notes[] = {72, 76, 79, 84};
        for (int i = 0; i < 4; ++i)
            tone(b, i * 0.13, midi(notes[i]), 0.35, 0.3, 5, {{1, 1}, {3, 0.12}});
        // The four notes return together as a chord at 0.55 s, over the tail of the last single
        // note, and end at 1.55 s of 1.6.
        for (int n : {72, 76, 79, 84}) tone(b, 0.55, midi(n), 1.0, 0.16, 2.5, {{1, 1}, {2, 0.2}});
        return b;
    }
    if (name == audio::kLose) {
        Buffer b(rate, 1.3);
        const int notes[] = {67, 66, 65, 64};
        // Falls by semitones; the last note is longer and decays at half the rate, ending at 1.26
        // s.
        for (int i = 0; i < 4; ++i)
            tone(b, i * 0.22, midi(notes[i]), i == 3 ? 0.6 : 0.25, 0.3, i == 3 ? 3 : 6,
                 {{1, 1}, {2, 0.4}, {3, 0.2}});
        return b;
    }
    if (name == audio::kCoinFall) {
        Buffer b(rate, 1.0);
        std::uniform_real_distribution<double> when(0, 0.7), pitch(2400, 3800);
        for (int i = 0; i < 9; ++i)
            tone(b, when(rng), pitch(rng), 0.25, 0.16, 18, {{1, 1}, {2.76, 0.4}, {5.4, 0.2}});
        return b;
    }
    if (name == audio::kWheelSpin) {
        Buffer b(rate, 3.6);
        double t = 0, gap = 0.04;
        while (t < 3.4) {
            tone(b, t, 1400, 0.03, 0.35, 150, {{1, 1}, {1.5, 0.3}});
            t += gap;
            // Each gap is 4.5% longer than the one before, so the clicks slow from 40 ms apart to
            // roughly 180 ms.
            gap *= 1.045;
        }
        return b;
    }
    if (name == audio::kWarning) {
        Buffer b(rate, 0.36);
        tone(b, 0, 880, 0.12, 0.35, 3, {{1, 1}, {3, 0.2}});
        tone(b, 0.2, 880, 0.12, 0.35, 3, {{1, 1}, {3, 0.2}});
        return b;
    }
    if (name == audio::kGift) {
        Buffer b(rate, 0.8);
        for (int i = 0; i < 6; ++i)
            tone(b, i * 0.06, midi(88 + i * 2), 0.4, 0.18, 9, {{1, 1}, {2.01, 0.3}});
        return b;
    }
    // A listed name without a recipe above becomes a single silent sample.
    return Buffer(rate, 0);
}

}  // namespace

std::vector<short> synthesize(std::string_view name, int rate) {
    auto names = audio::effectNames();
    if (std::find(names.begin(), names.end(), name) == names.end()) return {};
    Buffer b = make(name, rate);
    float peak = 0;
    for (float v : b.s) peak = std::max(peak, std::abs(v));
    // Normalise so every effect sits at the same loudness without clipping.
    float gain = peak > 0 ? 0.7f / peak : 0;
    std::vector<short> out(b.s.size());
    for (size_t i = 0; i < b.s.size(); ++i)
        out[i] = short(std::lround(std::clamp(b.s[i] * gain, -1.f, 1.f) * 32767));
    return out;
}

std::string wavFile(const std::vector<short>& samples, int rate) {
    // Writing byte by byte keeps the file little-endian, as RIFF requires, on any host.
    auto le32 = [](std::string& s, uint32_t v) {
        for (int i = 0; i < 4; ++i) s.push_back(char((v >> (8 * i)) & 0xff));
    };
    auto le16 = [](std::string& s, uint16_t v) {
        s.push_back(char(v & 0xff));
        s.push_back(char(v >> 8));
    };
    const uint32_t dataBytes = uint32_t(samples.size() * 2);
    std::string w = "RIFF";
    // The RIFF size leaves out its own 8-byte header: 2205 samples are 4410 data bytes, so 4446 is
    // written here and the file is 4454 bytes long.
    le32(w, 36 + dataBytes);
    w += "WAVEfmt ";
    le32(w, 16);
    le16(w, 1);  // PCM
    le16(w, 1);  // mono
    le32(w, uint32_t(rate));
    // Bytes per second, then bytes per frame, then bits per sample; one channel of 16 bits makes a
    // frame 2 bytes.
    le32(w, uint32_t(rate * 2));
    le16(w, 2);
    le16(w, 16);
    w += "data";
    le32(w, dataBytes);
    for (short v : samples) le16(w, uint16_t(v));
    return w;
}

MixerAudio::MixerAudio() {
    if (!SDL_WasInit(SDL_INIT_AUDIO)) {
        if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) {
            std::fprintf(stderr, "zintu: no audio device (%s); playing silently\n", SDL_GetError());
            return;
        }
        // Remembered so that the destructor shuts down only the audio subsystem this object
        // started.
        startedSubsystem_ = true;
    }
    if (Mix_OpenAudio(44100, AUDIO_S16SYS, 2, 1024) != 0) {
        std::fprintf(stderr, "zintu: audio device not opened (%s); playing silently\n",
                     Mix_GetError());
        return;
    }
    open_ = true;
    // Raises SDL_mixer's default of 8 channels so that more effects can overlap.
    Mix_AllocateChannels(24);
    for (const std::string& n : audio::effectNames()) {
        std::string wav = wavFile(synthesize(n));
        SDL_RWops* rw = SDL_RWFromConstMem(wav.data(), int(wav.size()));
        // Loading decodes into the chunk's own memory, so wav may go at the end of this pass; the
        // 1 makes the mixer close rw. An effect that fails to load gets no entry, and play()
        // ignores it.
        if (Mix_Chunk* c = rw ? Mix_LoadWAV_RW(rw, 1) : nullptr) chunks_[n] = c;
    }
}

MixerAudio::~MixerAudio() {
    // The backend's callbacks capture this, so they are removed first. The attached engine audio
    // must therefore still exist here.
    if (attached_) attached_->setBackend({});
    if (open_) {
        // Playback stops before the chunks it reads are freed, and they are freed before the mixer
        // closes.
        Mix_HaltChannel(-1);
        for (auto& [n, c] : chunks_) Mix_FreeChunk(c);
        Mix_CloseAudio();
    }
    if (startedSubsystem_) SDL_QuitSubSystem(SDL_INIT_AUDIO);
}

void MixerAudio::play(std::string_view name, float volume, bool loop) {
    if (!open_ || muted_) return;
    auto it = chunks_.find(name);
    if (it == chunks_.end()) return;
    int ch = Mix_PlayChannel(-1, it->second, loop ? -1 : 0);
    // With all channels busy ch is -1 and the sound is dropped. Channels keep their volume between
    // sounds, so it is set on each play: 0.5 at a master volume of 0.5 gives 32 of 128.
    if (ch >= 0)
        Mix_Volume(ch, int(std::lround(std::clamp(volume * volume_, 0.f, 1.f) * MIX_MAX_VOLUME)));
}

void MixerAudio::stop(std::string_view name) {
    if (!open_) return;
    auto it = chunks_.find(name);
    if (it == chunks_.end()) return;
    // An argument of -1 only asks for the number of channels. A channel still reports its last
    // chunk after finishing, hence the Mix_Playing test as well.
    int n = Mix_AllocateChannels(-1);
    for (int ch = 0; ch < n; ++ch)
        if (Mix_Playing(ch) && Mix_GetChunk(ch) == it->second) Mix_HaltChannel(ch);
}

void MixerAudio::stopAll() {
    if (open_) Mix_HaltChannel(-1);
}

// Applies to sounds started later; those already playing keep the volume they were given in
// play().
void MixerAudio::setVolume(float volume) {
    volume_ = std::clamp(volume, 0.f, 1.f);
}

// Muting cuts running sounds off, loops included. Unmuting does not bring them back: the caller
// has to play them again.
void MixerAudio::setMuted(bool muted) {
    muted_ = muted;
    if (muted) stopAll();
}

void MixerAudio::attach(engine::Audio& engineAudio) {
    attached_ = &engineAudio;
    engineAudio.setBackend(engine::Audio::Backend{
        [this](const std::string& n, float v, bool loop) { play(n, v, loop); },
        [this](const std::string& n) { stop(n); },
        [this] { stopAll(); },
    });
}

}  // namespace zintu::render
