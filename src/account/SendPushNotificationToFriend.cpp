/*
 * Lets a push go out while the count kept in the preferences is under the limit, and counts it
 * once the server has answered. SendPushNotificationToFriend first runs
 * CheckLastSendedFirebaseMessageDate, which has DecideQuota judge the stored time and count and
 * leaves the verdict in PushQuota::canSendPushNotification. If that allows it, the cloud function
 * is called, and its success reply reaches ResultPush, which writes the new time and count that
 * the next check reads.
 */
#include "account/SendPushNotificationToFriend.h"

#include <algorithm>
#include <nlohmann/json.hpp>

#include "account/AccountDataScript.h"
#include "account/Services.h"
#include "platform/engine/Context.h"
#include "platform/engine/Locale.h"
#include "platform/engine/Widgets.h"
#include "platform/services/backend/Backend.h"
#include "shared/Localization.h"

namespace zintu::account {

namespace {

constexpr const char* kLast = "LastPushNotification";
constexpr const char* kCount = "PushNotificationCount";

std::optional<std::chrono::system_clock::time_point> lastSend(engine::Prefs& prefs) {
    if (!prefs.hasKey(kLast)) return std::nullopt;
    // Kept in the invariant form: a language change must not make it unreadable.
    return engine::parseIso8601(prefs.getString(kLast));
}

}  // namespace

PushQuota& PushQuota::current() {
    return engine::ctx().get<PushQuota>();
}

QuotaDecision DecideQuota(std::optional<std::chrono::system_clock::time_point> last, int count,
                          std::chrono::system_clock::time_point now, int resetHours, int maxCount) {
    QuotaDecision d;
    // Hours are compared as fractions: with 24 reset hours, 24.5 hours since the last send is over
    // the limit, while whole hours would cut it to 24. Having no last time also starts the count
    // afresh.
    if (!last || std::chrono::duration<double, std::ratio<3600>>(now - *last).count() >
                     static_cast<double>(resetHours)) {
        d.resetCount = true;
        count = 0;
    }
    // With 24 reset hours and a maximum of 3, a count of 3 is refused two hours after the last
    // send; after 25 hours it is judged as 0 and allowed.
    d.canSend = count < maxCount;
    return d;
}

void CheckLastSendedFirebaseMessageDate() {
    auto& app = engine::ctx();
    auto& prefs = app.prefs();
    const auto& r = AccountDataScript::record();
    auto& q = PushQuota::current();
    const auto d = DecideQuota(lastSend(prefs), prefs.getInt(kCount, 0), app.wallClock().nowUtc(),
                               r.pushResetHour, r.maxPushCountBeforeReset);
    // Written back now because ResultPush adds to the stored count: an old 3 left in place would
    // become 4 instead of 1.
    if (d.resetCount) prefs.setInt(kCount, 0);
    q.canSendPushNotification = d.canSend;
    if (d.canSend) return;
    if (auto* n = q.pushNotification_Notification.get()) n->setActive(true);
    if (auto* t = q.pushNotificationText.get())
        t->text = LocalizationManager::Text(
            "Oyun istegi gonderme limitiniz doldu.Lutfen daha sonra tekrar deneyin");
}

void SendPushNotificationToFriend(const std::string& targetID, const std::string& functionMessage) {
    CheckLastSendedFirebaseMessageDate();
    if (!PushQuota::current().canSendPushNotification) return;
    auto* b = OnlineServices::current().backendInUse();
    if (!b) return;
    engine::AppContext* app = &engine::ctx();
    b->executeCloudFunction(
        "SendPushToFriend", {{"TargetId", targetID}, {"FunctionMessage", functionMessage}},
        [app](const nlohmann::json& res) {
            engine::ContextScope use(*app);
            ResultPush(res);
        },
        [app](const backend::Error& e) {
            // Refused (not a friend, blocked, the server's quota) or unreachable: not counted.
            app->log().info("push not sent: " + e.name);
        });
}

void ResultPush(const nlohmann::json& res) {
    auto& app = engine::ctx();
    const nlohmann::json* list = nullptr;
    if (res.is_object())
        if (auto it = res.find("returnLogValue"); it != res.end() && it->is_array()) list = &*it;
    if (!list) {
        app.log().info("error result push");
        return;
    }
    for (std::size_t k = 0; k < list->size(); ++k)
        app.log().warning(
            "LOGS[" + std::to_string(k) +
            "]:" + ((*list)[k].is_string() ? (*list)[k].get<std::string>() : (*list)[k].dump()));
    auto& prefs = app.prefs();
    prefs.setString(kLast, engine::toIso8601(app.wallClock().nowUtc()));
    const auto& r = AccountDataScript::record();
    const auto& ours = PushQuota::current().ourPlayfabIDs;
    // An id listed in ourPlayfabIDs leaves the count as it is, though the time above has moved; an
    // account without an id is counted.
    if (!(r.PLAYFAB_ID && std::find(ours.begin(), ours.end(), *r.PLAYFAB_ID) != ours.end()))
        prefs.setInt(kCount, prefs.getInt(kCount, 0) + 1);
}

}  // namespace zintu::account
