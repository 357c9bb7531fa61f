/*
 * Shows and hides screens by fading their graphics, and fades room tiles the same way. Each fade
 * goes through refade, which first stops what runs on the graphic, so a show can take over from a
 * half-finished hide without a jump. A show activates the root node before fading, while a hide
 * deactivates it through OnSequanceCompleteEvent after the last fade. Awake publishes the
 * component in a context slot, where instance() finds it.
 */
#include "shared/FadeInFadeOutPanel.h"

#include <memory>
#include <stdexcept>

#include "platform/engine/Context.h"
#include "platform/engine/Tween.h"
#include "platform/engine/Widgets.h"

namespace zintu {

namespace {

struct ScreenSlot {
    FadeInFadeOutPanel* instance = nullptr;
};

// The throw ends the calling event method at the missing part, so parts and tiles that come later
// in its loops keep their state.
template <class T>
T* require(T* p) {
    if (!p) throw std::runtime_error("missing screen part");
    return p;
}

// Stops what runs on the graphic, then fades it from where it stands. A zero time jumps.
engine::Tween refade(engine::Graphic* g, float alpha, float seconds) {
    engine::tween::kill(require(g));
    // The empty tween returned here tells OnDisableEvent that there is no fade to wait for.
    if (seconds <= 0) {
        g->setAlpha(alpha);
        return {};
    }
    return engine::tween::fade(g, alpha, seconds);
}

const FadeInFadeOutPanelProperties& screenAt(const std::vector<FadeInFadeOutPanelProperties>& l,
                                             int index) {
    if (index < 0) throw std::out_of_range("screen index");
    return l.at(static_cast<std::size_t>(index));
}

}  // namespace

// Null without a current app, before Awake has run and after the registered panel is destroyed, so
// callers must test it.
FadeInFadeOutPanel* FadeInFadeOutPanel::instance() {
    engine::AppContext* app = engine::currentContext();
    ScreenSlot* slot = app ? app->find<ScreenSlot>() : nullptr;
    return slot ? slot->instance : nullptr;
}

void FadeInFadeOutPanel::Awake() {
    context().get<ScreenSlot>().instance = this;
}

void FadeInFadeOutPanel::OnDestroy() {
    auto& slot = context().get<ScreenSlot>();
    // Another panel may have registered itself before this one is destroyed; its entry must stay.
    if (slot.instance == this) slot.instance = nullptr;
}

void FadeInFadeOutPanel::OnEnableEvent(int index) {
    try {
        const auto& screen = screenAt(fadePanelList, index);
        require(screen.belongsPanel.get())->setActive(true);
        // Killing first cancels a hide in progress, including its pending hide of the root.
        for (const auto& t : screen.textChilds) refade(t.get(), 1, screen.openingFadeTime);
        for (const auto& g : screen.animations) refade(g.get(), 1, screen.openingFadeTime);
        for (const auto& i : screen.imageChilds) refade(i.get(), 1, screen.openingFadeTime);
    } catch (...) {
    }
}

void FadeInFadeOutPanel::OnDisableEvent(int index) {
    try {
        const auto& screen = screenAt(fadePanelList, index);
        const float time = screen.closingFadeTime;
        engine::Tween last;
        // Each call overwrites last, so it ends up as the final fade started. All run for the same
        // time: with two texts and one image at 0.5 seconds, the root waits for the image.
        for (const auto& t : screen.textChilds) last = refade(t.get(), 0, time);
        for (const auto& g : screen.animations) last = refade(g.get(), 0, time);
        for (const auto& i : screen.imageChilds) last = refade(i.get(), 0, time);
        // The root hides when the last fade ends (the last image's, normally); a screen with
        // no part, or with no time to fade, hides at once. The fades live on the screen's
        // parts, so they can outlive this component: then the root is hidden directly.
        if (last.valid()) {
            std::weak_ptr<void> alive = lifeToken();
            // Copied because screen refers into this component's list, which may be gone when the
            // fade ends.
            engine::NodeRef rootRef = screen.belongsPanel;
            last.onComplete([alive, rootRef, this, index] {
                if (!alive.expired()) {
                    OnSequanceCompleteEvent(index);
                } else if (engine::Node* r = rootRef.get()) {
                    r->setActive(false);
                }
            });
        } else {
            OnSequanceCompleteEvent(index);
        }
    } catch (...) {
    }
}

// Stops the fades without changing alpha or the root. A screen caught in the middle of a hide
// therefore stays active, as faded as it was.
void FadeInFadeOutPanel::KillAllInPanel(int index) {
    const auto& screen = screenAt(fadePanelList, index);
    for (const auto& t : screen.textChilds) engine::tween::kill(t.get());
    for (const auto& g : screen.animations) engine::tween::kill(g.get());
    for (const auto& i : screen.imageChilds) engine::tween::kill(i.get());
}

// Looks the screen up again by index, and after a fade this runs outside the try of
// OnDisableEvent. The list must therefore not shrink or be reordered while a hide is running.
void FadeInFadeOutPanel::OnSequanceCompleteEvent(int index) {
    const auto& screen = screenAt(fadePanelList, index);
    if (engine::Node* root = screen.belongsPanel.get()) root->setActive(false);
}

// The caller's two values apply only to textChilds and imageChilds. The "ToOne" lists go to full
// alpha, and the container stops at 40/255, about 0.16, so it stays a faint background.
void FadeInFadeOutPanel::OnPanelEnableEvent(float endValText, float endValImg) {
    try {
        for (const RoomPanelProperties& tile : roomPanels) {
            // Tiles may be mid-fade from OnPanelDisableEvent; stop that first.
            for (const auto& t : tile.textChilds) refade(t.get(), endValText, 0.3f);
            for (const auto& t : tile.textsToFadeToOne) refade(t.get(), 1, 0.3f);
            for (const auto& i : tile.imageChilds) refade(i.get(), endValImg, 0.3f);
            for (const auto& i : tile.imagesToFadeToOne) refade(i.get(), 1, 0.3f);
            refade(tile.imageContainer.get(), kRoomContainerAlpha, 0.3f);
        }
    } catch (...) {
    }
}

// Fades every listed part to zero over one second, against 0.3 seconds for the way back. No node
// is deactivated, so the tiles remain active while invisible.
void FadeInFadeOutPanel::OnPanelDisableEvent() {
    try {
        for (const RoomPanelProperties& tile : roomPanels) {
            for (const auto& t : tile.textChilds) refade(t.get(), 0, 1);
            for (const auto& t : tile.textsToFadeToOne) refade(t.get(), 0, 1);
            for (const auto& i : tile.imageChilds) refade(i.get(), 0, 1);
            for (const auto& i : tile.imagesToFadeToOne) refade(i.get(), 0, 1);
            refade(tile.imageContainer.get(), 0, 1);
        }
    } catch (...) {
    }
}

}  // namespace zintu
