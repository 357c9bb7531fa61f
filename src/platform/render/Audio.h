#pragma once
// Sound effects as the game asks for them: by name, with a volume and a mute switch.
// Header only and free of SDL, so game code can hold an Audio& without linking the renderer.
// The window's mixer implements it (platform/render/Sound.h); NullAudio is the silent stand-in.
#include <string>
#include <string_view>
#include <vector>

namespace zintu::audio {

// The effects synthesised at start.
inline constexpr const char* kClick = "click";
inline constexpr const char* kCardThrow = "cardThrow";  // a card dealt to a hand
inline constexpr const char* kCardMove[3] = {"cardMove0", "cardMove1",
                                             "cardMove2"};  // to the centre
inline constexpr const char* kShuffle = "shuffle";
inline constexpr const char* kZintu = "zintu";
inline constexpr const char* kWin = "win";
inline constexpr const char* kLose = "lose";
inline constexpr const char* kCoinFall = "coinFall";
inline constexpr const char* kWheelSpin = "wheelSpin";
inline constexpr const char* kWarning = "warning";
inline constexpr const char* kGift = "gift";

inline std::vector<std::string> effectNames() {
    return {kClick, kCardThrow, kCardMove[0], kCardMove[1], kCardMove[2], kShuffle, kZintu,
            kWin,   kLose,      kCoinFall,    kWheelSpin,   kWarning,     kGift};
}

class Audio {
  public:
    virtual ~Audio() = default;
    // Unknown names and a muted or missing device play nothing.
    virtual void play(std::string_view name, float volume = 1, bool loop = false) = 0;
    virtual void stop(std::string_view name) = 0;
    virtual void stopAll() = 0;
    virtual void setVolume(float volume) = 0;  // master, 0..1
    virtual float volume() const = 0;
    virtual void setMuted(bool muted) = 0;
    virtual bool muted() const = 0;
};

class NullAudio final : public Audio {
  public:
    void play(std::string_view, float = 1, bool = false) override {}
    void stop(std::string_view) override {}
    void stopAll() override {}
    void setVolume(float v) override { volume_ = v < 0 ? 0 : (v > 1 ? 1 : v); }
    float volume() const override { return volume_; }
    void setMuted(bool m) override { muted_ = m; }
    bool muted() const override { return muted_; }

  private:
    float volume_ = 1;
    bool muted_ = false;
};

}  // namespace zintu::audio
