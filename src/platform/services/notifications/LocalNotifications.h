#pragma once
// The platform's local notifications: channels, notifications scheduled for a time, cancelled
// and listed. The stand-in keeps them in the profile's preferences, so a notification survives
// the game being closed: one that falls due while the window runs shows as an in-app toast;
// one that fell due while the game was closed is delivered at the next start. Each is
// delivered once and then listed among the delivered ones (the tray).
#include <chrono>
#include <deque>
#include <memory>
#include <string>
#include <vector>

namespace zintu::engine {
class AppContext;
}

namespace zintu::services::notifications {

using TimePoint = std::chrono::system_clock::time_point;

struct NotificationChannel {
    std::string id;
    std::string name;
    std::string description;
    int importance = 3;  // the platform's scale; 4 is high
};

struct LocalNotification {
    int id = 0;  // given by Schedule
    std::string channel;
    std::string title;
    std::string text;
    std::string largeIcon;
    TimePoint fireTime;  // UTC
};

class LocalNotifications {
  public:
    virtual ~LocalNotifications() = default;
    virtual void RegisterChannel(NotificationChannel channel) = 0;
    // Returns the notification's id.
    virtual int Schedule(LocalNotification notification) = 0;
    virtual void Cancel(int id) = 0;
    // The scheduled ones not delivered yet, soonest first.
    virtual std::vector<LocalNotification> Pending() const = 0;
};

class LocalNotificationsStandIn : public LocalNotifications {
  public:
    // Loads what the profile kept; times by the context's wall clock.
    explicit LocalNotificationsStandIn(engine::AppContext& app, double toastSeconds = 4.0);

    void RegisterChannel(NotificationChannel channel) override;
    int Schedule(LocalNotification notification) override;
    void Cancel(int id) override;
    std::vector<LocalNotification> Pending() const override;

    const std::vector<NotificationChannel>& channels() const { return channels_; }
    // Delivered notifications, oldest first (the last 50 are kept).
    const std::vector<LocalNotification>& Delivered() const { return delivered_; }
    // Every notification the app scheduled in this run, as asked.
    const std::vector<LocalNotification>& requests() const { return requests_; }

    // Delivers what is due and runs the toast's time; called once a frame.
    void Tick(double dt);
    // The toast on screen (front of the line), if any.
    const LocalNotification* toast() const { return toasts_.empty() ? nullptr : &toasts_.front(); }
    // A tap on the toast closes it.
    void DismissToast();

  private:
    void Load();
    void Save();

    engine::AppContext& app_;
    double toastSeconds_;
    double toastLeft_ = 0;
    int nextId_ = 1;
    std::vector<NotificationChannel> channels_;
    std::vector<LocalNotification> pending_;
    std::vector<LocalNotification> delivered_;
    std::vector<LocalNotification> requests_;
    std::deque<LocalNotification> toasts_;
};

LocalNotifications& Notifications();
void InstallNotifications(std::unique_ptr<LocalNotifications> notifications);
LocalNotificationsStandIn* NotificationsStandInOf();

}  // namespace zintu::services::notifications
