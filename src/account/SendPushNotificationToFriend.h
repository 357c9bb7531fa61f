#pragma once
// Sending a game invitation to a friend by push, under the device's quota: at most
// `maxPushCountBeforeReset` sends, each within `pushResetHour` hours of the one before. The
// server keeps its own quota too; its refusal is a failed call, which counts nothing.
#include <chrono>
#include <nlohmann/json_fwd.hpp>
#include <optional>
#include <string>
#include <vector>

#include "platform/engine/Node.h"
#include "shared/WidgetRef.h"

namespace zintu::engine {
class Text;
}

namespace zintu::account {

struct PushQuota {
    bool canSendPushNotification = true;
    // Backend ids whose sends are not counted (none unless configured).
    std::vector<std::string> ourPlayfabIDs;
    // The quota notice and its text (the friend screens' toast; may be unset).
    engine::NodeRef pushNotification_Notification;
    WidgetRef<engine::Text> pushNotificationText;
    static PushQuota& current();
};

// The quota decision: a window older than the reset hours starts the count again.
struct QuotaDecision {
    bool canSend = false;
    bool resetCount = false;
};
QuotaDecision DecideQuota(std::optional<std::chrono::system_clock::time_point> lastSend, int count,
                          std::chrono::system_clock::time_point now, int resetHours, int maxCount);

void CheckLastSendedFirebaseMessageDate();
void SendPushNotificationToFriend(const std::string& targetID, const std::string& functionMessage);
// The cloud function's success: the send is counted only with a readable result.
void ResultPush(const nlohmann::json& res);

}  // namespace zintu::account
