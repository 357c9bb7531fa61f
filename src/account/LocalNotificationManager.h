#pragma once
// The daily prize-wheel reminder: a local notification on the game's channel, 86520 s after
// each start of the Online scene and after each spin. A new reminder replaces the one still
// pending, so the player never gets a pile of the same reminder.
#include <string>

#include "platform/engine/Component.h"

namespace zintu::account {

struct ReminderTexts {
    std::string title, text;
};
// By language code: tr, de, fr; English for any other.
ReminderTexts ReminderTextsFor(const std::string& language);

class LocalNotificationManager : public engine::Component {
  public:
    static constexpr int kDailyWheelPrizeResetSeconds = 86520;
    static LocalNotificationManager* instance();

    int dailyWheelPrizeResetSeconds = kDailyWheelPrizeResetSeconds;
    std::string title, dailyWheelPrizeText;

    void Awake() override;
    void Start() override;  // the channel (Android), then the reminder of this start
    void OnDestroy() override;

    void PostDailyPrizeWheelNotification(int executeAfterSeconds);
};

}  // namespace zintu::account
