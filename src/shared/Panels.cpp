/*
 * Runs the show and hide animations of two components. PanelAnimator starts its opening tweens in
 * OnEnable and closes through SendItDown, whose slide hides the object when it completes.
 * NotificationPanel does the same with a timer in place of a caller: OnEnable schedules
 * SendItBackToFirstPos. Both OnDisable methods kill running tweens and put the body back, so the
 * next showing starts from the rest position. ScreenLayout supplies the tall-screen flag and the
 * waiting indicator.
 */
#include "platform/engine/Context.h"
#include "platform/engine/Tween.h"
#include "platform/engine/Widgets.h"
#include "shared/NotificationPanel.h"
#include "shared/PanelAnimator.h"
#include "shared/ScreenLayout.h"

namespace zintu {

ScreenLayout& ScreenLayout::current() {
    return engine::ctx().get<ScreenLayout>();
}

// ---- PanelAnimator ----

void PanelAnimator::OnEnable() {
    try {
        shadow = node().get<engine::Image>();
        if (!shadow) throw std::runtime_error("panel without backdrop image");
        shadow->setColor(engine::Color(0, 0, 0, 0));
        // Runs 0.1 s shorter than the slide: with the defaults the backdrop reaches 204 / 255 =
        // 0.8 alpha after 0.4 s, while the body arrives after 0.5 s.
        engine::tween::fade(shadow, shadowOpenAlpha / 255.f, panelAnimationTime - 0.1);
        engine::Node* body = child.get();
        if (!body) throw std::runtime_error("panel without body");
        engine::tween::moveLocal(body, referancePos, panelAnimationTime);
    } catch (...) {
        // The backdrop and the slide are optional; the waiting indicator still follows.
    }
    if (useHandGlass) {
        if (engine::Node* glass = ScreenLayout::current().handGlassLeaderboard.get()) {
            // The indicator starts where the body is now and gets the same target and duration, so
            // the two travel together.
            if (engine::Node* body = child.get()) glass->setLocalPosition(body->localPosition());
            engine::tween::moveLocal(glass, referancePos, panelAnimationTime);
        }
    }
}

void PanelAnimator::SendItDown() {
    shadow = node().get<engine::Image>();
    if (shadow) {
        engine::tween::kill(shadow);
        // Starts the closing fade from the full open alpha, even if the opening fade was killed
        // halfway.
        shadow->setColor(engine::Color(0, 0, 0, shadowOpenAlpha / 255.f));
        engine::tween::fade(shadow, 0, panelAnimationTime);
    }
    engine::Node* body = child.get();
    if (!body) {
        node().setActive(false);
        return;
    }
    engine::tween::kill(body);
    // The completion handler runs later, when the panel or body may be gone, so it holds node
    // references and a copy of the rest position instead of using `this`.
    engine::NodeRef self = node().ref();
    engine::NodeRef bodyRef = child;
    const engine::Vec3 rest = firstPos;
    engine::tween::moveLocal(body, sendDownPosition, panelAnimationTime).onComplete([=] {
        if (engine::Node* b = bodyRef.get()) b->setLocalPosition(rest);
        if (engine::Node* panel = self.get()) panel->setActive(false);
    });
}

void PanelAnimator::OnDisable() {
    // A slide or fade left running would move the hidden body off its rest position.
    if (engine::Image* backdrop = node().get<engine::Image>()) engine::tween::kill(backdrop);
    if (engine::Node* body = child.get()) {
        engine::tween::kill(body);
        body->setLocalPosition(firstPos);
    }
}

// ---- NotificationPanel ----

void NotificationPanel::OnEnable() {
    engine::Node* body = child.get();
    if (!body) return;
    // Recorded at each showing, before the slide begins. OnDisable restores it, which keeps a
    // toast hidden mid-slide from recording a halfway point next time.
    firstPos = body->position();
    const bool tall = ScreenLayout::current().isIphoneX_UI_Active;
    if (engine::Node* bg = iPhoneX_Ratio_BG.get()) bg->setActive(tall);
    if (engine::Node* bg = standartBG.get()) bg->setActive(!tall);
    engine::Node* target =
        (tall ? referanceToNotificationsIphoneX : referanceToNotifications).get();
    if (target) engine::tween::move(body, target->position(), kSlideTime);
    invoke("SendItBackToFirstPos", waitTime, [this] { SendItBackToFirstPos(); });
}

void NotificationPanel::SendItBackToFirstPos() {
    // Drops the pending timer, so a direct call before the wait is over is not followed by a
    // second one.
    cancelInvoke("SendItBackToFirstPos");
    engine::Node* body = child.get();
    engine::NodeRef self = node().ref();
    if (!body) {
        node().setActive(false);
        return;
    }
    engine::tween::kill(body);
    engine::tween::move(body, firstPos, kSlideTime).onComplete([self] {
        if (engine::Node* toast = self.get()) toast->setActive(false);
    });
}

void NotificationPanel::OnDisable() {
    cancelInvoke("SendItBackToFirstPos");
    if (engine::Node* body = child.get()) {
        engine::tween::kill(body);
        body->setPosition(firstPos);
    }
}

}  // namespace zintu
