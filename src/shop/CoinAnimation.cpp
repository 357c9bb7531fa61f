/*
 * Runs one label through a tween sequence: Play cancels the previous run, puts the label at the
 * balance, then fades it in and moves it together before a second tween fades it out and Home
 * returns it. Without a label nothing plays; without a target it fades where it stands. Callers
 * reach the component through a slot in the context, which Awake fills and OnDestroy clears.
 */
#include "shop/CoinAnimation.h"

#include "platform/engine/Context.h"
#include "platform/engine/Locale.h"
#include "platform/engine/Tween.h"
#include "platform/engine/Widgets.h"
#include "shared/Localization.h"
#include "shared/SceneBuild.h"

namespace zintu::shop {

using namespace zintu::engine;

namespace {
struct CoinAnimationSlot {
    CoinAnimation* instance = nullptr;
};
}  // namespace

CoinAnimation* CoinAnimation::instance() {
    auto* s = ctx().find<CoinAnimationSlot>();
    return s ? s->instance : nullptr;
}

void CoinAnimation::Awake() {
    context().get<CoinAnimationSlot>().instance = this;
    Home();
}

void CoinAnimation::OnDestroy() {
    auto* s = context().find<CoinAnimationSlot>();
    // Clears the slot only if it still holds this one, so a newer instance that took it over stays
    // registered.
    if (s && s->instance == this) s->instance = nullptr;
}

void CoinAnimation::Home() {
    Text* label = earnedGoldFromScratchWheelText.get();
    Node* home = playerGoldText.get();
    if (label && home) label->node().setPosition(home->position());
}

bool CoinAnimation::playing() const {
    Text* label = earnedGoldFromScratchWheelText.get();
    return label && (tween::isTweening(label) || tween::isTweening(&label->node()));
}

void CoinAnimation::Play(int amount) {
    Text* label = earnedGoldFromScratchWheelText.get();
    if (!label) return;
    Node* n = &label->node();
    // Fades and the sequence are keyed to the label, the move to its node, so both are killed, and
    // before Home, or an old move could drag the label away again.
    tween::kill(label);
    tween::kill(n);
    Home();
    label->text = "+" + formatNumber(amount, "n0", Venkor::Localization::Language());
    Vec3 to = n->position();
    if (Node* target = WheelScratchPlusGoldTransform.get()) to = target->position();
    NodeRef self = nodePtr();
    auto seq = tween::sequence();
    seq.append(tween::fade(label, 1.f, kFlyTime));
    seq.join(tween::move(n, to, kFlyTime));
    seq.appendCallback([label, self] {
        // The scene may be gone after 1.5 s; the raw `label` is used only once the component's
        // node proves alive.
        if (!self.get()) return;
        tween::fade(label, 0.f, kFadeTime).onComplete([self] {
            if (Node* me = self.get())
                if (auto* anim = me->get<CoinAnimation>()) anim->Home();
        });
    });
    // Lets kill(label) and playing() find the whole sequence.
    seq.setTarget(label);
}

CoinAnimation& BuildCoinAnimation(Node& root, Node* balance) {
    Node* holder = root.addChild("EarnedGold");
    holder->stretchToParent();
    Text* label =
        build::bestFit(build::text(holder, "EarnedGoldText", "", {580, 1290}, {260, 60}, 40,
                                   TextAnchor::MiddleCenter, build::kGold));
    label->fontStyle = FontStyle::Bold;
    label->setAlpha(0);
    Node* target = build::place(holder, "WheelScratchPlusGoldTransform", {580, 1130}, {10, 10});
    auto& anim = holder->add<CoinAnimation>();
    // Set after add, so Home does nothing until these are in place; Start's call then positions
    // the label.
    anim.earnedGoldFromScratchWheelText = label;
    anim.WheelScratchPlusGoldTransform = target;
    anim.playerGoldText = balance;
    return anim;
}

}  // namespace zintu::shop
