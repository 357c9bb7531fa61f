/*
 * Runs the timed special offer: it reads the offer from title data, fills the badge and panel, and
 * counts down once a second. ReadSpecialOfferTitleData has to come first, since it fills the
 * account record from which the later steps take the end time, prices and coins. The remaining
 * seconds live in LoginManager, so without one they read as 0 and writes are dropped. Three
 * preference keys carry the offer window across launches: its end, whether it was shown and
 * whether it was bought. At zero the tick erases them, cancels itself and closes the badge.
 */
#include "account/DailySpecialOffer.h"

#include <cmath>

#include "account/AccountDataScript.h"
#include "account/JsonSpecialOffer.h"
#include "account/LoginManager.h"
#include "account/UIManagerIhaleliIhalesizEsli.h"
#include "platform/engine/Context.h"
#include "platform/engine/Locale.h"
#include "platform/engine/Tween.h"
#include "platform/engine/Widgets.h"
#include "shared/FirebaseManager.h"
#include "shared/Localization.h"

namespace zintu::account {

namespace {

struct OfferSlot {
    DailySpecialOffer* instance = nullptr;
    std::string discountedText;  // the price before the discount, from the last activation
};

// Scheduling and cancelling both go by this name, so they must use the same one.
constexpr const char* kTick = "DecreaseTimeAndWriteOnText";
constexpr const char* kEnd = "DAILY_OFFER_END_TIME";
constexpr const char* kShown = "DAILY_OFFER_SHOWN";
constexpr const char* kBought = "DAILY_OFFER_BOUGHT";

// Fractions of a second are cut off, so 12:00:05.9 counts as 12:00:05.
LocalTime localNow() {
    return std::chrono::floor<std::chrono::seconds>(engine::ctx().wallClock().nowLocal());
}

void setText(const WidgetRef<engine::Text>& t, const std::string& s) {
    if (auto* p = t.get()) p->text = s;
}

// The graphic a badge part fades: its image, or its text without one.
engine::Graphic* fadingPart(engine::Node* n) {
    if (auto* img = n->get<engine::Image>()) return img;
    return n->get<engine::Text>();
}

// Visits the badge's own image, its children and its grandchildren, but nothing deeper. A node
// with both an image and a text contributes only the image.
template <class F>
void forBadgeParts(engine::Node* badge, F&& f) {
    if (auto* img = badge->get<engine::Image>()) f(static_cast<engine::Graphic*>(img));
    for (const auto& c : badge->children()) {
        if (auto* g = fadingPart(c.get())) f(g);
        for (const auto& gc : c->children())
            if (auto* g = fadingPart(gc.get())) f(g);
    }
}

}  // namespace

DailySpecialOffer* DailySpecialOffer::instance() {
    auto* app = engine::currentContext();
    auto* slot = app ? app->find<OfferSlot>() : nullptr;
    return slot ? slot->instance : nullptr;
}

void DailySpecialOffer::Awake() {
    // The latest component to wake takes over the slot, so an earlier one destroyed afterwards
    // must not clear it; OnDestroy compares for that reason.
    context().get<OfferSlot>().instance = this;
}

void DailySpecialOffer::OnDestroy() {
    auto& slot = context().get<OfferSlot>();
    if (slot.instance == this) slot.instance = nullptr;
}

double DailySpecialOffer::totalRemainingSecondsOffer() const {
    auto* m = LoginManager::instance();
    return m ? m->totalRemainingSecondsOffer : 0;
}

void DailySpecialOffer::setRemaining(double seconds) {
    if (auto* m = LoginManager::instance()) m->totalRemainingSecondsOffer = seconds;
}

std::string DailySpecialOffer::culture() const {
    return Venkor::Localization::Language();
}

void DailySpecialOffer::ReadSpecialOfferTitleData(
    const std::map<std::string, std::string>& titleData) {
    auto& r = AccountDataScript::record();
    // Seconds since the last login, which CalculateDiscountTimer logs. A missing or unreadable
    // login time leaves the previous value.
    if (auto* m = LoginManager::instance(); m && r.LAST_LOGIN_TIME && !r.LAST_LOGIN_TIME->empty())
        if (auto last = engine::parseIso8601(*r.LAST_LOGIN_TIME))
            differenceResult =
                std::chrono::duration<double>(context().wallClock().nowUtc() - *last).count();
    auto find = [&](const char* key) -> std::optional<std::string> {
        auto it = titleData.find(key);
        if (it == titleData.end()) return std::nullopt;
        return it->second;
    };
    const OfferActivation a = ActivateSpecialOffer(
        find("SPECIAL_OFFER"), find("SPECIAL_OFFER_DAYS"), localNow(), culture());
    ApplyOfferActivation(a, r);
    // An activation that is off leaves the earlier price text as it was.
    if (a.on) context().get<OfferSlot>().discountedText = a.discountedText;
}

void DailySpecialOffer::InitializeSpecialOffer() {
    if (hooks.isDiscountPurchased && hooks.isDiscountPurchased()) return;
    // The time is checked before any widget is touched, so an expired or unreadable end time
    // leaves panel and badge as they are.
    if (!FindRemainingTimeForSpecialOffer()) {
        context().log().info("Cannot continue...");
        return;
    }
    InitDiscountPanelVariables();
    InitDiscountWarning();
}

bool DailySpecialOffer::FindRemainingTimeForSpecialOffer() {
    auto left = SecondsUntil(AccountDataScript::record().endTime, localNow());
    if (!left) return false;
    setRemaining(*left);
    // Less than one whole second counts as over: 0.7 truncates to 0 and fails, 1.2 truncates to 1
    // and passes. The remaining time has already been stored by then, even when it is zero or
    // negative.
    if (std::trunc(*left) <= 0) return false;
    scheduleTicks();
    return true;
}

void DailySpecialOffer::scheduleTicks() {
    // Once only: two schedules would tick twice a second.
    cancelInvoke(kTick);
    // The first tick comes after a tenth of a second, so the texts fill almost at once, and then
    // one follows each second.
    invokeRepeating(kTick, 0.1, 1.0, [this] { DecreaseTimeAndWriteOnText(); });
}

void DailySpecialOffer::InitDiscountPanelVariables() {
    const auto& r = AccountDataScript::record();
    const std::string c = culture();
    // An unreadable rate is treated as 0 when the coins before the offer are worked out.
    const int rate = ReadDiscountRate(r.discountRate).value_or(0);
    setText(widgets.discountRateTextInPanel, r.discountRate);
    setText(widgets.discountBonusText, engine::formatNumber(r.offerCoins, "n0", c));
    setText(widgets.discountedPrice, r.itemPrize);
    setText(widgets.discountRateInLobby, r.discountRate);
    setText(widgets.discountRateTextInPanelNew, "%" + r.discountRate);
    setText(widgets.discountBonusTextNew, DottedCoins(r.offerCoins, c));
    setText(widgets.beforeDiscountText, DottedCoins(CoinsBeforeOffer(r.offerCoins, rate), c));
    setText(widgets.discountedText, context().get<OfferSlot>().discountedText);
    // The buy button carries the price it charges.
    if (auto* b = widgets.buyButton.get())
        if (engine::Node* label = b->node().find("Text"))
            if (auto* t = label->get<engine::Text>()) t->text = r.itemPrize;
}

void DailySpecialOffer::InitDiscountWarning() {
    // A recorded purchase keeps the badge from being shown.
    if (context().prefs().hasKey(kBought)) return;
    engine::Node* badge = widgets.discountWarning.get();
    if (!badge) return;
    engine::tween::kill(badge);
    badge->setActive(true);
    // A fade-out from CloseDiscountWarningPanel may still be running on these graphics. It is
    // killed first, otherwise two tweens would pull the alpha in opposite directions.
    forBadgeParts(badge, [](engine::Graphic* g) {
        engine::tween::kill(g);
        engine::tween::fade(g, 1.f, 1.0);
    });
}

void DailySpecialOffer::CloseDiscountWarningPanel() {
    engine::Node* badge = widgets.discountWarning.get();
    if (!badge) return;
    // On the game screen the badge disappears at once, without the one-second fade.
    if (hooks.isInGameScreen && hooks.isInGameScreen()) {
        badge->setActive(false);
        return;
    }
    auto seq = engine::tween::sequence();
    bool first = true;
    forBadgeParts(badge, [&](engine::Graphic* g) {
        engine::tween::kill(g);
        auto t = engine::tween::fade(g, 0.f, 1.0);
        // The first fade is appended and the others join it, so all run during the same second and
        // the callback appended afterwards comes once they are done.
        if (first)
            seq.append(t);
        else
            seq.join(t);
        first = false;
    });
    // The callback runs a second later, when the badge may be gone, so it holds a node reference
    // and tests it instead of keeping the raw pointer.
    engine::NodeRef ref = badge;
    seq.appendCallback([ref] {
        if (engine::Node* b = ref.get()) b->setActive(false);
    });
}

// Lets each offer window be announced once. With 3600 seconds left at 10:00:00 the stored end is
// 11:00:00; a check at 10:30 finds the shown key and stops, and one at 11:05 clears the keys and
// works out a new window.
void DailySpecialOffer::CheckDailyOffer() {
    try {
        auto& prefs = context().prefs();
        const LocalTime now = localNow();
        std::optional<LocalTime> end;
        if (prefs.hasKey(kEnd)) {
            end = engine::parseDateTimeExact(prefs.getString(kEnd), kOfferDateForm);
            if (!end) return;
        } else {
            end = now + std::chrono::seconds(static_cast<long long>(totalRemainingSecondsOffer()));
            // Written in the fixed "en" culture and in the same form the parser above expects, so
            // it reads back whatever the game language is.
            prefs.setString(kEnd, engine::formatDateTime(*end, kOfferDateForm, "en"));
        }
        if (*end <= now) {
            // Limits the restart to one. With no seconds left the new end equals now and counts as
            // expired again, so without this flag the call below would recurse endlessly.
            if (isCalledOnceAgain) return;
            for (const char* k : {kBought, kEnd, kShown}) prefs.deleteKey(k);
            isCalledOnceAgain = true;
            CheckDailyOffer();
            return;
        }
        if (prefs.hasKey(kShown)) return;
        if (auto* m = LoginManager::instance()) m->isDailyDiscountActive = true;
        prefs.setInt(kShown, 1);
        // A purchase from an earlier window must not hide the new one's badge, and
        // InitDiscountWarning tests this key.
        prefs.deleteKey(kBought);
        if (AccountDataScript::record().isOfferActive) {
            // Cancelled up front because InitializeSpecialOffer schedules again only if time is
            // left; otherwise an old tick would keep running.
            cancelInvoke(kTick);
            InitializeSpecialOffer();
        }
    } catch (const std::exception&) {
        // Nothing scheduled.
    }
}

void DailySpecialOffer::StartTimerForDiscount() {
    isDiscountTimerActive = true;
    scheduleTicks();
}

void DailySpecialOffer::StopTimerForDiscount() {
    isDiscountTimerActive = false;
    cancelInvoke(kTick);
}

void DailySpecialOffer::CancelDecreaseTimeAndWriteOnText() {
    // Leaves isDiscountTimerActive as it is, unlike StopTimerForDiscount.
    cancelInvoke(kTick);
}

void DailySpecialOffer::DecreaseTimeAndWriteOnText() {
    setRemaining(totalRemainingSecondsOffer() - 1);
    // Set on each tick because FindRemainingTimeForSpecialOffer starts the schedule without
    // setting it, and CalculateDiscountTimer relies on it to leave a running timer alone.
    isDiscountTimerActive = true;
    WriteDiscountTimer();
    // The texts have been written by now, so the final value is displayed before the timer stops.
    if (totalRemainingSecondsOffer() <= 0) {
        auto& prefs = context().prefs();
        for (const char* k : {kBought, kEnd, kShown}) prefs.deleteKey(k);
        isDiscountTimerActive = false;
        cancelInvoke(kTick);
        CloseDiscountWarningPanel();
    }
}

void DailySpecialOffer::WriteDiscountTimer() {
    const double left = totalRemainingSecondsOffer();
    const std::string shortText = ShortTimerText(left);
    setText(widgets.special_offer_remaining_seconds, shortText);
    setText(widgets.special_offer_remaining_seconds_2, shortText);
    setText(widgets.special_offer_remaining_seconds_3, GetFormattedTimerResult(left));
}

void DailySpecialOffer::CalculateDiscountTimer() {
    // A running timer is not recalculated, which keeps its count and schedule undisturbed.
    if (isDiscountTimerActive) return;
    auto left = SecondsUntil(AccountDataScript::record().endTime, localNow());
    if (!left) {
        FirebaseManager::setFirebaseCustomEvent("error_lobbyDiscountTimer");
        return;
    }
    setRemaining(*left);
    context().log().info("offer remainder " + std::to_string(*left) + " s, since last login " +
                         std::to_string(differenceResult) + " s");
    StartTimerForDiscount();
    // Shows the recalculated time immediately instead of waiting for the first tick.
    WriteDiscountTimer();
}

// Opens the panel at most once for each time CheckDailyOffer marks it due. An unset store hook
// counts as a store that is not ready.
bool DailySpecialOffer::OpenDiscountPanelIfDue() {
    auto* m = LoginManager::instance();
    if (!m || !m->isDailyDiscountActive || !AccountDataScript::record().isOfferActive ||
        m->totalRemainingSecondsOffer <= 0 || !hooks.isStoreInitialized ||
        !hooks.isStoreInitialized())
        return false;
    engine::Node* panel = widgets.discountPanel.get();
    if (!panel) return false;
    // Cleared only after the panel was found, so an attempt that fails earlier leaves the offer
    // due for a later call.
    m->isDailyDiscountActive = false;
    panel->setActive(true);
    return true;
}

void DailySpecialOffer::CloseDiscountPanel() {
    if (engine::Node* panel = widgets.discountPanel.get()) panel->setActive(false);
    if (auto* ui = UIManagerIhaleliIhalesizEsli::instance()) ui->AnimateDiscountParent();
}

}  // namespace zintu::account
