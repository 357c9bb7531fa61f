#include "platform/services/notifications/LocalNotifications.h"

#include <algorithm>
#include <nlohmann/json.hpp>

#include "platform/engine/Context.h"
#include "platform/engine/Locale.h"

namespace zintu::services::notifications {

using nlohmann::json;

namespace {
constexpr const char* kKey = "platform.notifications";
constexpr std::size_t kKeepDelivered = 50;

json ToJson(const LocalNotification& n) {
    return json{{"id", n.id},     {"channel", n.channel}, {"title", n.title},
                {"text", n.text}, {"icon", n.largeIcon},  {"at", engine::toIso8601(n.fireTime)}};
}

// Nothing for an entry that cannot be read (it is dropped, not delivered wrongly).
std::optional<LocalNotification> FromJson(const json& j) {
    if (!j.is_object()) return std::nullopt;
    try {
        LocalNotification n;
        // The id and the time are required. A missing text field becomes empty, but one of the
        // wrong type throws and drops the whole entry.
        n.id = j.at("id").get<int>();
        n.channel = j.value("channel", "");
        n.title = j.value("title", "");
        n.text = j.value("text", "");
        n.largeIcon = j.value("icon", "");
        auto at = engine::parseIso8601(j.at("at").get<std::string>());
        if (!at) return std::nullopt;
        n.fireTime = *at;
        return n;
    } catch (const std::exception&) {
        return std::nullopt;
    }
}
}  // namespace

LocalNotificationsStandIn::LocalNotificationsStandIn(engine::AppContext& app, double toastSeconds)
    : app_(app), toastSeconds_(toastSeconds) {
    Load();
}

void LocalNotificationsStandIn::Load() {
    json j = json::parse(app_.prefs().getString(kKey, "{}"), nullptr, false);
    if (!j.is_object()) return;
    if (j.contains("next") && j["next"].is_number_integer()) nextId_ = j["next"].get<int>();
    for (const char* list : {"pending", "delivered"}) {
        if (!j.contains(list) || !j[list].is_array()) continue;
        auto& into = std::string(list) == "pending" ? pending_ : delivered_;
        for (const auto& e : j[list])
            if (auto n = FromJson(e)) {
                into.push_back(*n);
                // Keeps new ids above every loaded one: a stored next of 3 beside an entry with id
                // 7 gives 8.
                nextId_ = std::max(nextId_, n->id + 1);
            }
    }
}

void LocalNotificationsStandIn::Save() {
    json pending = json::array(), delivered = json::array();
    for (const auto& n : pending_) pending.push_back(ToJson(n));
    for (const auto& n : delivered_) delivered.push_back(ToJson(n));
    app_.prefs().setString(
        kKey, json{{"next", nextId_}, {"pending", pending}, {"delivered", delivered}}.dump());
}

void LocalNotificationsStandIn::RegisterChannel(NotificationChannel channel) {
    auto it = std::find_if(channels_.begin(), channels_.end(),
                           [&](const NotificationChannel& c) { return c.id == channel.id; });
    if (it != channels_.end())
        *it = std::move(channel);
    else
        channels_.push_back(std::move(channel));
}

int LocalNotificationsStandIn::Schedule(LocalNotification notification) {
    // Any id the caller filled in is replaced. The entry in requests_ stays there even after a
    // cancel or a delivery.
    notification.id = nextId_++;
    requests_.push_back(notification);
    pending_.push_back(notification);
    Save();
    return notification.id;
}

void LocalNotificationsStandIn::Cancel(int id) {
    // The size comparison avoids a save when the id is unknown or already delivered; a cancel does
    // not touch delivered entries or toasts.
    const auto before = pending_.size();
    std::erase_if(pending_, [id](const LocalNotification& n) { return n.id == id; });
    if (pending_.size() != before) Save();
}

std::vector<LocalNotification> LocalNotificationsStandIn::Pending() const {
    // A copy is sorted, so pending_ itself keeps the order of scheduling; equal times keep that
    // order in the result too.
    auto out = pending_;
    std::stable_sort(out.begin(), out.end(),
                     [](const auto& a, const auto& b) { return a.fireTime < b.fireTime; });
    return out;
}

void LocalNotificationsStandIn::Tick(double dt) {
    const TimePoint now = app_.wallClock().nowUtc();
    std::vector<LocalNotification> due;
    // Pending is sorted, so due runs soonest first and the toasts follow in that order. These are
    // copies, which lets the loop below erase from pending_.
    for (const auto& n : Pending())
        if (n.fireTime <= now) due.push_back(n);
    if (!due.empty()) {
        // Kept as delivered before it shows, so a crash cannot deliver it twice.
        for (const auto& n : due) {
            std::erase_if(pending_, [&](const LocalNotification& p) { return p.id == n.id; });
            delivered_.push_back(n);
        }
        // Drops the oldest entries: 48 kept plus 5 due makes 53, so the first 3 go.
        if (delivered_.size() > kKeepDelivered)
            delivered_.erase(delivered_.begin(),
                             delivered_.end() - static_cast<std::ptrdiff_t>(kKeepDelivered));
        Save();
        const bool wasEmpty = toasts_.empty();
        // Moving is fine only here, after delivered_ has its own copies and the save is done.
        for (auto& n : due) toasts_.push_back(std::move(n));
        // When a toast is already on screen, it keeps its remaining time and the new ones wait
        // behind it.
        if (wasEmpty) toastLeft_ = toastSeconds_;
        return;  // the new toast's time starts with the next frame
    }
    if (toasts_.empty()) return;
    toastLeft_ -= dt;
    if (toastLeft_ <= 0) DismissToast();
}

void LocalNotificationsStandIn::DismissToast() {
    if (toasts_.empty()) return;
    toasts_.pop_front();
    // The next toast gets its full time, however much the closed one had left.
    toastLeft_ = toastSeconds_;
}

namespace {
struct NotificationsSlot {
    std::unique_ptr<LocalNotifications> service;
};
}  // namespace

LocalNotifications& Notifications() {
    auto& app = engine::ctx();
    auto& slot = app.get<NotificationsSlot>();
    if (!slot.service)
        slot.service = std::make_unique<LocalNotificationsStandIn>(
            app, app.settings().getDouble("notifications.toast_seconds", 4.0));
    return *slot.service;
}

void InstallNotifications(std::unique_ptr<LocalNotifications> notifications) {
    engine::ctx().get<NotificationsSlot>().service = std::move(notifications);
}

LocalNotificationsStandIn* NotificationsStandInOf() {
    return dynamic_cast<LocalNotificationsStandIn*>(&Notifications());
}

}  // namespace zintu::services::notifications
