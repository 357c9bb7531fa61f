// The daily prize-wheel reminder: scheduled on each start of the Online scene 86520 s ahead,
// replacing the one still pending, in the language of the game.
#include <gtest/gtest.h>

#include "account/AccountFixture.h"
#include "account/LocalNotificationManager.h"
#include "platform/engine/Locale.h"
#include "platform/services/notifications/LocalNotifications.h"

using namespace zintu;
namespace notes = services::notifications;

namespace {

class ReminderTest : public test::AccountTest {
  protected:
    static double secondsAfter(std::chrono::system_clock::time_point t,
                               const notes::LocalNotification& n) {
        return std::chrono::duration<double>(n.fireTime - t).count();
    }
    std::vector<notes::LocalNotification> reminders() {
        std::vector<notes::LocalNotification> out;
        for (const auto& n : notes::Notifications().Pending())
            if (n.channel == "channel_id") out.push_back(n);
        return out;
    }
};

TEST_F(ReminderTest, EachStartSchedulesOneReminderReplacingThePrevious) {
    const auto start = *engine::parseIso8601("2026-12-23T10:00:00Z");
    ctx().wallClock().setFixed(start);
    openOnline("en");
    auto first = reminders();
    ASSERT_EQ(first.size(), 1u);
    // 86520 s after the start (the scene's first frames run the clock a little).
    EXPECT_NEAR(secondsAfter(start, first[0]), 86520, 0.5);
    EXPECT_EQ(first[0].title, "Zintu Online HD");
    EXPECT_EQ(first[0].text, "Play Zintu Online HD now!");
    EXPECT_EQ(first[0].largeIcon, "zintu_large_icon");
    auto* standIn = notes::NotificationsStandInOf();
    ASSERT_NE(standIn, nullptr);
    ASSERT_FALSE(standIn->channels().empty());
    EXPECT_EQ(standIn->channels().front().id, "channel_id");
    EXPECT_EQ(standIn->channels().front().importance, 4);

    // An hour later the game starts again, now in French.
    ctx().wallClock().setFixed(start + std::chrono::hours(1));
    openOnline("fr");
    auto second = reminders();
    ASSERT_EQ(second.size(), 1u);
    EXPECT_NEAR(secondsAfter(start + std::chrono::hours(1), second[0]), 86520, 0.5);
    EXPECT_EQ(second[0].title, "Drovel-Kuvela HD Online");
    EXPECT_EQ(second[0].text, "Jouer à Drovel-Kuvela HD en ligne dès maintenant!");

    // The wheel's reminder after a spin replaces it too.
    account::LocalNotificationManager::instance()->PostDailyPrizeWheelNotification(86520);
    EXPECT_EQ(reminders().size(), 1u);
}

TEST_F(ReminderTest, NothingIsScheduledWithNotificationsSwitchedOff) {
    ctx().prefs().setInt("Notifications", 0);  // the settings switch
    openOnline("tr");
    account::LocalNotificationManager::instance()->PostDailyPrizeWheelNotification(86520);
    EXPECT_TRUE(reminders().empty());
}

TEST(ReminderTextsTest, ByLanguage) {
    EXPECT_EQ(account::ReminderTextsFor("tr").text,
              "Zintu Online HD'de rakipleriniz sizi bekliyor!");
    EXPECT_EQ(account::ReminderTextsFor("de").text, "Spielen Sie Zintu HD jetzt online!");
    EXPECT_EQ(account::ReminderTextsFor("es").text, "Play Zintu Online HD now!");
}

}  // namespace
