/*
 * Plays and stops named effects through the app's audio. The live player is kept in a slot of the
 * app context, where Awake registers it and `instance` looks it up. The public methods pass their
 * source name to `play`, which checks the sound switch, or to `stop`, which does not.
 */
#include "shared/SoundPlayer.h"

#include "platform/engine/Context.h"

namespace zintu {

namespace {
struct SoundSlot {
    SoundPlayer* instance = nullptr;
};
}  // namespace

SoundSwitch& SoundSwitch::current() {
    return engine::ctx().get<SoundSwitch>();
}

// Returns null when there is no app, no slot yet, or no registered player, so callers must check.
SoundPlayer* SoundPlayer::instance() {
    engine::AppContext* app = engine::currentContext();
    SoundSlot* slot = app ? app->find<SoundSlot>() : nullptr;
    return slot ? slot->instance : nullptr;
}

void SoundPlayer::Awake() {
    context().get<SoundSlot>().instance = this;
}

void SoundPlayer::OnDestroy() {
    auto& slot = context().get<SoundSlot>();
    // A newer player may have taken the slot in its Awake; the older one must not clear it.
    if (slot.instance == this) slot.instance = nullptr;
}

void SoundPlayer::play(const std::string& source) {
    if (!context().get<SoundSwitch>().isGameSound) return;
    context().audio().play(source);
}

void SoundPlayer::stop(const std::string& source) {
    context().audio().stop(source);
}

void SoundPlayer::PlayButtonClickSound() {
    play(buttonClickSound);
}
void SoundPlayer::PlayWheelSpinSound() {
    play(wheelSpinSound);
}
void SoundPlayer::StopWheelSpinSound() {
    stop(wheelSpinSound);
}
void SoundPlayer::PlayCoinFallSound() {
    play(coinFallSound);
}
void SoundPlayer::PlayCardShuffleSound() {
    play(cardShuffleSound);
}
void SoundPlayer::StopCardShuffleSound() {
    stop(cardShuffleSound);
}
void SoundPlayer::PlayThrowCardSound() {
    play(cardThrowSound);
}
void SoundPlayer::PlayWinSound() {
    play(winSound);
}
void SoundPlayer::PlayLoseSound() {
    play(lostSound);
}
void SoundPlayer::PlayInGameWarningSound() {
    play(inGameWarningSound);
}
void SoundPlayer::PlayZintuSound() {
    play(zintuSound);
}

void SoundPlayer::PlayRandomThrowCardSound() {
    // Checked before the draw, so a muted game uses up no random number.
    if (!context().get<SoundSwitch>().isGameSound) return;
    // The result indexes the three-element array, so it has to stay within 0 to 2.
    const int r = context().random().range(0, 3);
    context().audio().play(cardMoveSounds[static_cast<std::size_t>(r)]);
}

}  // namespace zintu
