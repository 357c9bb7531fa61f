/*
 * Plays the table's effects and switches its panels without animation, for menus that override
 * nothing. Effects pass through one helper that reads the mute preference on each call, so a
 * changed setting applies from the next sound on.
 */
#include "offline/TableServices.h"

#include "platform/engine/Context.h"
#include "platform/render/Audio.h"

namespace zintu::offline {

namespace {

// The sources are muted while "Audio" is "OFF".
void playEffect(const char* name, bool loop = false) {
    auto& c = engine::ctx();
    if (c.prefs().getString("Audio") == "OFF") return;
    c.audio().play(name, 1, loop);
}

}  // namespace

void TableMenus::SlidePanel(engine::Node* panel, double delay) {
    if (!panel) return;
    if (delay <= 0) {
        panel->setActive(true);
        return;
    }
    // The node may be gone when the delay ends, so the callback tests a NodeRef instead of using
    // the raw pointer.
    engine::NodeRef ref(panel);
    engine::ctx().scheduler().invoke(this, "SlidePanel", delay, [ref] {
        if (ref) ref->setActive(true);
    });
}

void TableMenus::SlideOutPanel(engine::Node* panel) {
    if (panel) panel->setActive(false);
}

void TableMenus::PlayThrow() {
    // Two sources take turns so quick throws overlap instead of cutting each other off.
    throwbool = !throwbool;
    const int clip = engine::ctx().random().range(0, 3);
    // Only clips 0 to 2 are used; any other draw, such as 3, plays clip 0.
    playEffect(audio::kCardMove[clip < 0 || clip > 2 ? 0 : clip]);
}

void TableMenus::PlayZintu() {
    playEffect(audio::kZintu);
}
void TableMenus::PlayWin() {
    playEffect(audio::kWin);
}
void TableMenus::PlayLose() {
    playEffect(audio::kLose);
}
void TableMenus::PlayAAA() {
    playEffect(audio::kWarning);
}
void TableMenus::StopAAA() {
    engine::ctx().audio().stop(audio::kWarning);
}

}  // namespace zintu::offline
