#pragma once
// The Online scene's sound effects. Every play request is skipped while the sound switch is off;
// stop requests always act. Sources are effect names of the engine's audio.
#include <array>
#include <string>

#include "platform/engine/Component.h"

namespace zintu {

// The class-wide sound switch of the account record (the preference "Sound"), per app.
struct SoundSwitch {
    bool isGameSound = true;
    static SoundSwitch& current();
};

class SoundPlayer : public engine::Component {
  public:
    static SoundPlayer* instance();

    std::string wheelSpinSound = "wheelSpin";
    std::string cardShuffleSound = "shuffle";
    std::string cardThrowSound = "cardThrow";
    std::string winSound = "win";
    std::string lostSound = "lose";
    std::string coinFallSound = "coinFall";
    std::string buttonClickSound = "click";
    std::string inGameWarningSound = "warning";
    std::array<std::string, 3> cardMoveSounds = {"cardMove0", "cardMove1", "cardMove2"};
    std::string zintuSound = "zintu";

    void Awake() override;
    void OnDestroy() override;

    void PlayButtonClickSound();
    void PlayWheelSpinSound();
    void StopWheelSpinSound();
    void PlayCoinFallSound();
    void PlayCardShuffleSound();
    void StopCardShuffleSound();
    void PlayThrowCardSound();
    // One of the three card-move sources, each with the same chance.
    void PlayRandomThrowCardSound();
    void PlayWinSound();
    void PlayLoseSound();
    void PlayInGameWarningSound();
    void PlayZintuSound();

  private:
    void play(const std::string& source);
    void stop(const std::string& source);
};

}  // namespace zintu
