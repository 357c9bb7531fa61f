/*
 * Runs a prize spin as a set of flags that move forward together. A reset arms the wheel; a start
 * disarms it, notes the account, saves the prize time and sets a speed; FixedUpdate brakes until
 * the wheel stops and the result is read. Both the stop and the accepted save call PayIfDue, so
 * whichever comes second pays. Leaving the screen only plays the coin effects and may open the
 * discount offer, since the coins have been saved by then.
 */
#include "shop/WheelOfFortune.h"

#include <charconv>
#include <cmath>

#include "account/AccountDataScript.h"
#include "account/LoginManager.h"
#include "account/UIManagerIhaleliIhalesizEsli.h"
#include "platform/engine/Context.h"
#include "platform/engine/Locale.h"
#include "platform/engine/Tween.h"
#include "platform/engine/Widgets.h"
#include "shared/FadeInFadeOutPanel.h"
#include "shared/SoundPlayer.h"
#include "shop/CoinAnimation.h"
#include "shop/InAppPurchaseManager.h"

namespace zintu::shop {

using namespace zintu::engine;
using account::AccountDataScript;
using account::LoginManager;
using account::UIManagerIhaleliIhalesizEsli;

namespace {
// Kept in the engine context, so there is one current wheel per context. The pointer does not own
// the wheel.
struct WheelSlot {
    WheelOfFortune* instance = nullptr;
};
const Color kGreyed{114 / 255.f, 114 / 255.f, 114 / 255.f, 1};
constexpr double kCoverFade = 0.5;
constexpr double kResultFade = 0.75;

void SetWhite(Graphic* g, float alpha) {
    if (g) g->setColor(Color(1, 1, 1, alpha));
}
}  // namespace

// fmod keeps the sign, so -90 stays -90 and becomes 270 here. A tiny negative angle plus 360 can
// round to exactly 360, which the last check turns into 0.
float NormalizeAngle(float degrees) {
    float a = std::fmod(degrees, 360.f);
    if (a < 0) a += 360.f;
    if (a >= 360.f) a = 0;
    return a;
}

// A boundary angle belongs to the range that starts there. With the ranges the wheel panel sets
// up, 350 degrees matches none and falls to slice 0, which is the half of that slice below the
// top.
int SliceAt(float degrees, const std::vector<Vec2>& itemsrotation) {
    const float angle = NormalizeAngle(degrees);
    for (std::size_t i = 0; i < itemsrotation.size(); ++i)
        if (itemsrotation[i].x <= angle && angle < itemsrotation[i].y) return static_cast<int>(i);
    return 0;
}

WheelOfFortune* WheelOfFortune::instance() {
    auto* s = ctx().find<WheelSlot>();
    return s ? s->instance : nullptr;
}

void WheelOfFortune::Awake() {
    context().get<WheelSlot>().instance = this;
    // Not armed until a due day resets it: a wheel opened from its button shows, never pays.
    isWheelOfFortuneStarted = true;
}

// A reset that came between Awake and this call has already armed the wheel, and then the button
// keeps its white colour.
void WheelOfFortune::Start() {
    if (isWheelOfFortuneStarted)
        if (auto* b = startButton.get()) b->setColor(kGreyed);
}

void WheelOfFortune::OnDestroy() {
    auto* s = context().find<WheelSlot>();
    // Clears the slot only if it still points here, so destroying an older wheel does not drop a
    // newer one.
    if (s && s->instance == this) s->instance = nullptr;
}

bool WheelOfFortune::OpenIfDue() {
    auto* login = LoginManager::instance();
    if (!login || !login->isDailyWheelPrize) return false;
    // Arms the wheel before its screen is shown. The due flag is then cleared whether or not the
    // player goes on to spin.
    ResetWheelOfFortune();
    if (auto* sw = FadeInFadeOutPanel::instance())
        sw->OnEnableEvent(UIManagerIhaleliIhalesizEsli::kWheelScreen);
    login->isDailyWheelPrize = false;
    return true;
}

// Shows the screen without touching any state, so a wheel that has been spun stays spent.
void WheelOfFortune::InitWheelOfFortune() {
    if (auto* sw = FadeInFadeOutPanel::instance())
        sw->OnEnableEvent(UIManagerIhaleliIhalesizEsli::kWheelScreen);
}

void WheelOfFortune::ResetWheelOfFortune() {
    isWheelOfFortuneStarted = false;
    started = false;
    rotationspeed = 0;
    stopped_ = false;
    paid_ = false;
    // From here until the next spin, a late answer to an earlier prize-time write is ignored.
    awaitingWrite_ = false;
    canGiveWheelBonus = false;
    resultvalue = 0;
    if (auto* cover = closeWheelOfFortunePanel.get()) {
        // A fade-out still running from the last spin would work against the new fade and switch
        // the cover off at its end.
        tween::kill(cover);
        cover->node().setActive(true);
        tween::fade(cover, 1.f, kCoverFade);
    }
    for (Graphic* g :
         {static_cast<Graphic*>(textText.get()), static_cast<Graphic*>(rectangle.get()),
          static_cast<Graphic*>(resumeBtn.get()), static_cast<Graphic*>(resumeText.get())}) {
        if (g) tween::kill(g);
        SetWhite(g, 0);
    }
    // The button is only transparent, not inactive, so it has to stop taking taps as well.
    if (auto* b = resumeBtn.get()) b->raycastTarget = false;
    SetWhite(startButton.get(), 1);
    if (auto* s = SoundPlayer::instance()) s->StopWheelSpinSound();
}

void WheelOfFortune::StartWheelOfFortune() {
    // Stops a second press during or after a spin, and any press on a wheel that was never armed.
    if (isWheelOfFortuneStarted) return;
    auto& r = AccountDataScript::record();
    // This sign-in's time becomes the prize time: the next prize is due a period after it.
    std::string when;
    if (auto* login = LoginManager::instance()) when = login->formattedServerTimeStr;
    // With no sign-in time at hand, the device clock in UTC is used.
    if (when.empty())
        when = formatDateTime(context().wallClock().nowUtc(), "dd/MM/yyyy HH:mm:ss", "en");
    // The flag and the paying account are set before the save, so that its answer finds them in
    // place.
    awaitingWrite_ = true;
    canGiveWheelBonus = false;
    payee_ = r.PLAYFAB_ID;
    AccountDataScript::SaveLastLoginTime(when);

    rotationspeed = static_cast<float>(context().random().range(15, 20));
    started = true;
    if (auto* cover = closeWheelOfFortunePanel.get()) {
        tween::kill(cover);
        // The cover stays active until it has faded out, and is held by reference because it may
        // be gone by then.
        NodeRef n = &cover->node();
        tween::fade(cover, 0.f, kCoverFade).onComplete([n] {
            if (Node* c = n.get()) c->setActive(false);
        });
    }
    if (auto* s = SoundPlayer::instance()) s->PlayWheelSpinSound();
    isWheelOfFortuneStarted = true;
    if (auto* b = startButton.get()) b->setColor(kGreyed);
}

void WheelOfFortune::FixedUpdate() {
    if (!started) return;
    const float step = static_cast<float>(context().clock().fixedDeltaTime());
    auto& rnd = context().random();
    // Speed is in degrees per fixed step, and braking is scaled by the step length. With a 0.02 s
    // step the wheel loses 0.1 to 0.12 each step, but below a speed of 5 only about 0.03, which
    // gives the long slow finish.
    a = rotationspeed < 5 ? rnd.range(1.4f, 1.5f) * step : rnd.range(5.f, 6.f) * step;
    if (Node* w = wheelpanel.get()) {
        Vec3 e = w->localEulerAngles();
        e.z += rotationspeed - a;
        w->setLocalEulerAngles(e);
    }
    rotationspeed -= a;
    if (rotationspeed < 0.1f) {
        rotationspeed = 0;
        a = 0;
        // Cleared before the result is read, so each spin is read once.
        started = false;
        TakeResult();
    }
}

void WheelOfFortune::Update() {
    Node* screen = WheelParentPanel.get();
    if (!screen || !screen->activeInHierarchy()) return;
    time += static_cast<float>(context().clock().deltaTime());
    // Lights step faster as the wheel does: 0.02 s at speed 20, 0.2 s at speed 2. At rest the
    // fixed value avoids dividing by zero.
    waittime = rotationspeed > 0 ? 0.2f / (rotationspeed * 0.5f) : 0.2f;
    if (time > waittime) {
        time = 0;
        // Alternates between -18 and 0, so the ring moves on every second tick. 18 degrees is the
        // gap between two of its 20 lights, so each move swaps their two colours.
        z_rotation = z_rotation == 0 ? -18.f : 0.f;
        if (Node* ring = InnerRing.get()) {
            Vec3 e = ring->localEulerAngles();
            e.z += z_rotation;
            ring->setLocalEulerAngles(e);
        }
    }
}

void WheelOfFortune::TakeResult() {
    Node* w = wheelpanel.get();
    const int slice = SliceAt(w ? w->localRotationZ() : 0.f, itemsrotation);
    // Stays 0 if the slice has no item, child or text. With the panel's ranges, an angle of 47
    // gives slice 1 and its label "100".
    resultvalue = 0;
    if (slice < static_cast<int>(items.size()))
        if (Node* item = items[slice].get())
            if (Node* first = item->childCount() ? item->child(0) : nullptr)
                if (auto* label = first->get<Text>()) {
                    const std::string& s = label->text;
                    int v = 0;
                    auto [p, ec] = std::from_chars(s.data(), s.data() + s.size(), v);
                    // A label that is not a whole number gives no prize.
                    if (ec == std::errc() && p == s.data() + s.size() && v >= 0) resultvalue = v;
                }
    if (auto* t = textText.get()) t->text = std::to_string(resultvalue);
    FadeResult(1.f, kResultFade);
    if (auto* b = resumeBtn.get()) b->raycastTarget = true;
    if (auto* s = SoundPlayer::instance()) s->StopWheelSpinSound();
    // Must be set after the prize is known and before PayIfDue, which tests it.
    stopped_ = true;
    PayIfDue();
    invoke("DailyReminder", 1.0, [this] {
        if (PostDailyPrizeWheelNotification) PostDailyPrizeWheelNotification(kReminderSeconds);
    });
}

// If the wheel is still turning, PayIfDue returns without paying and TakeResult calls it again at
// the stop.
void WheelOfFortune::WheelTimeAccepted() {
    if (!awaitingWrite_) return;  // another write of the prize time, not this spin's
    awaitingWrite_ = false;
    canGiveWheelBonus = true;
    PayIfDue();
}

// The reset also ends a spin in progress, so no result is taken from it and the player can spin
// again.
void WheelOfFortune::WheelTimeRefused() {
    if (!awaitingWrite_) return;
    awaitingWrite_ = false;
    ResetWheelOfFortune();
}

void WheelOfFortune::PayIfDue() {
    if (!stopped_ || !canGiveWheelBonus || paid_) return;
    // Signed out or another account since the spin: not theirs.
    if (AccountDataScript::record().PLAYFAB_ID != payee_) return;
    // Set before saving so that a further call cannot pay twice. A prize of 0 also counts as paid,
    // with nothing saved.
    paid_ = true;
    if (resultvalue > 0) AccountDataScript::SaveCoinState(resultvalue, true);
}

// Adds no coins itself. If Continue is pressed before the backend has answered, there is no
// animation or offer, but a later acceptance still pays.
void WheelOfFortune::AfterFinishResultEvent() {
    if (resultvalue == 0 || !canGiveWheelBonus || !paid_) return;
    if (auto* s = SoundPlayer::instance()) s->PlayCoinFallSound();
    if (auto* anim = CoinAnimation::instance()) anim->Play(resultvalue);
    OfferDiscount();
}

void WheelOfFortune::OnWheelOfFortuneClosed() {
    OfferDiscount();
}

void WheelOfFortune::OfferDiscount() {
    auto* login = LoginManager::instance();
    auto* store = InAppPurchaseManager::instance();
    if (!login || !store || !login->isDailyDiscountActive ||
        !AccountDataScript::record().isOfferActive || login->totalRemainingSecondsOffer <= 0 ||
        !store->isInit)
        return;
    // Cleared once every condition holds, so the offer does not open again until the flag is set
    // anew.
    login->isDailyDiscountActive = false;
    if (auto* ui = UIManagerIhaleliIhalesizEsli::instance())
        if (Node* p = ui->discountPanel.get()) p->setActive(true);
    store->OnDiscountPanelOpened();
}

void WheelOfFortune::DofadeToZeroSpecificItems() {
    FadeResult(0.f, kResultFade);
}

void WheelOfFortune::FadeResult(float alpha, double seconds) {
    for (Graphic* g :
         {static_cast<Graphic*>(textText.get()), static_cast<Graphic*>(rectangle.get()),
          static_cast<Graphic*>(resumeBtn.get()), static_cast<Graphic*>(resumeText.get())})
        if (g) tween::fade(g, alpha, seconds);
}

}  // namespace zintu::shop
