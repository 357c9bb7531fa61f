/*
 * Keeps one prize-wheel reminder scheduled with the notification service, worded in the player's
 * language. Awake publishes the component in a slot of the app context, where instance() finds it,
 * and Start registers the channel before it posts the first reminder. A post cancels the matching
 * pending notes and then schedules a fresh one. On iPhone the texts are chosen but nothing is
 * registered or scheduled.
 */
#include "account/LocalNotificationManager.h"

#include "account/AccountDataScript.h"
#include "account/LoginManager.h"
#include "platform/engine/Context.h"
#include "platform/services/notifications/LocalNotifications.h"
#include "shared/Localization.h"

namespace zintu::account {

namespace {

namespace notes = services::notifications;

constexpr const char* kChannel = "channel_id";
constexpr const char* kIcon = "zintu_large_icon";

struct NotificationSlot {
    LocalNotificationManager* instance = nullptr;
};

}  // namespace

ReminderTexts ReminderTextsFor(const std::string& language) {
    if (language == "tr")
        return {"Zintu Online HD", "Zintu Online HD'de rakipleriniz sizi bekliyor!"};
    if (language == "de") return {"Zintu Online HD", "Spielen Sie Zintu HD jetzt online!"};
    if (language == "fr")
        return {"Drovel-Kuvela HD Online", "Jouer à Drovel-Kuvela HD en ligne dès maintenant!"};
    return {"Zintu Online HD", "Play Zintu Online HD now!"};
}

LocalNotificationManager* LocalNotificationManager::instance() {
    auto* app = engine::currentContext();
    auto* slot = app ? app->find<NotificationSlot>() : nullptr;
    return slot ? slot->instance : nullptr;
}

void LocalNotificationManager::Awake() {
    context().get<NotificationSlot>().instance = this;
}

void LocalNotificationManager::OnDestroy() {
    auto& slot = context().get<NotificationSlot>();
    // A newer instance may already hold the slot, so the slot is cleared only by its current
    // owner.
    if (slot.instance == this) slot.instance = nullptr;
}

void LocalNotificationManager::Start() {
    if (!RunningOnIPhone())
        notes::Notifications().RegisterChannel(
            {kChannel, "Zintu Channel", "Generic notifications", 4});
    PostDailyPrizeWheelNotification(kDailyWheelPrizeResetSeconds);
}

void LocalNotificationManager::PostDailyPrizeWheelNotification(int executeAfterSeconds) {
    if (!AccountDataScript::record().isNotificationsEnabledFromSettings) return;
    dailyWheelPrizeResetSeconds = executeAfterSeconds;
    const ReminderTexts t = ReminderTextsFor(Venkor::Localization::Language());
    title = t.title;
    dailyWheelPrizeText = t.text;
    if (RunningOnIPhone()) return;
    auto& n = notes::Notifications();
    // Channel and icon must both match, so other pending notes stay. This runs before Schedule, or
    // the loop would find the new note too.
    for (const auto& pending : n.Pending())
        if (pending.channel == kChannel && pending.largeIcon == kIcon) n.Cancel(pending.id);
    notes::LocalNotification note;
    note.channel = kChannel;
    note.title = title;
    note.text = dailyWheelPrizeText;
    note.largeIcon = kIcon;
    // The delay counts from now in UTC: 86520 s is 24 h 2 min, so a start at 12:00 fires at 12:02
    // the next day.
    note.fireTime = context().wallClock().nowUtc() + std::chrono::seconds(executeAfterSeconds);
    n.Schedule(note);
}

}  // namespace zintu::account
