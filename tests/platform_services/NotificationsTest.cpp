// Local notifications and the per-install push token, across restarts of one profile.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include "platform/services/notifications/LocalNotifications.h"
#include "platform/services/overlay/ServiceOverlays.h"
#include "platform/services/push/PushTokenSource.h"
#include "support/EngineHarness.h"

namespace zintu::test {
namespace {

using namespace std::chrono_literals;
namespace notifications = zintu::services::notifications;
namespace push = zintu::services::push;

// One profile's data folder, opened by one app start after another.
class RestartTest : public ::testing::Test {
  protected:
    // Declared above app so that the harness, destroyed first, never outlives the folder it works
    // in.
    TempDir dir;
    std::unique_ptr<Harness> app;
    // The time carried from one start to the next, since each harness brings a clock of its own.
    engine::WallClock::TimePoint clock =
        engine::WallClock::TimePoint(std::chrono::seconds(1767268800));  // 2026-01-01 12:00 UTC

    // Restarts the game on the same folder. A running app first hands over its time and is then
    // destroyed before the next is built, so two never share the folder. After Close there is no
    // app and clock already holds the later time. The clock is pinned before the overlays are
    // installed.
    void Start(const std::string& profile = "test") {
        if (app) clock = app->ctx().wallClock().nowUtc();
        app.reset();
        Harness::Options o;
        o.dataDir = dir.path();
        o.profile = profile;
        app = std::make_unique<Harness>(o);
        app->ctx().wallClock().setFixed(clock);
        services::overlay::InstallServiceOverlays(app->ctx());
    }
    // The game closed for a while: the next start sees a later wall clock.
    void Close(std::chrono::seconds away) {
        // The time has to be read before reset, because the clock goes away with the app.
        clock = app->ctx().wallClock().nowUtc() + away;
        app.reset();
    }
    notifications::LocalNotificationsStandIn& Stand() {
        return *notifications::NotificationsStandInOf();
    }
    int Remind(std::chrono::seconds after, const std::string& text = "Play Zintu Online HD now!") {
        notifications::LocalNotification n;
        n.channel = "channel_id";
        n.title = "Zintu Online HD";
        n.text = text;
        n.largeIcon = "zintu_large_icon";
        // The due time counts from the pinned clock, so tests reach it by moving that clock and
        // not by waiting.
        n.fireTime = app->ctx().wallClock().nowUtc() + after;
        return notifications::Notifications().Schedule(n);
    }
};

TEST_F(RestartTest, ReminderDueWhileRunningShowsOnceAsAToast) {
    Start();
    notifications::Notifications().RegisterChannel(
        {"channel_id", "Zintu Channel", "Generic notifications", 4});
    Remind(86520s);
    ASSERT_EQ(Stand().Pending().size(), 1u);
    EXPECT_EQ(Stand().channels()[0].importance, 4);

    app->advance(1);
    // The reminder is due 86520 s after it was set. Moving the clock 86518 s leaves it 2 s short,
    // so no toast yet; the 2 s added below reach the due time exactly.
    app->ctx().wallClock().advance(86518s);
    app->advance(1);
    EXPECT_FALSE(app->isActive("PlatformOverlays/Toast"));
    app->ctx().wallClock().advance(2s);
    app->advanceFrames(2);
    ASSERT_TRUE(app->isActive("PlatformOverlays/Toast"));
    EXPECT_EQ(app->text("PlatformOverlays/Toast/Title"), "Zintu Online HD");
    EXPECT_EQ(app->text("PlatformOverlays/Toast/Text"), "Play Zintu Online HD now!");
    EXPECT_TRUE(Stand().Pending().empty());
    ASSERT_EQ(Stand().Delivered().size(), 1u);

    app->advance(5);  // the toast goes by itself
    EXPECT_FALSE(app->isActive("PlatformOverlays/Toast"));
    // A second interval of the same length passes without a toast, so the reminder fires once and
    // doesn't repeat.
    app->ctx().wallClock().advance(86520s);
    app->advance(1);
    EXPECT_FALSE(app->isActive("PlatformOverlays/Toast"));
    Start();  // and it is not delivered again at the next start
    app->advance(1);
    EXPECT_FALSE(app->isActive("PlatformOverlays/Toast"));
    EXPECT_EQ(Stand().Delivered().size(), 1u);
}

TEST_F(RestartTest, ReminderDueWhileClosedIsDeliveredAtTheNextStart) {
    Start();
    Remind(86520s, "first");
    Remind(86520s + 10s, "second");  // posting twice gives two
    Remind(200000s, "later");
    // The first two fall due at 86520 s and 86530 s, within the 86600 s away; the third, at 200000
    // s, stays pending.
    Close(86600s);

    Start();
    app->advanceFrames(2);
    ASSERT_TRUE(app->isActive("PlatformOverlays/Toast"));
    EXPECT_EQ(app->text("PlatformOverlays/Toast/Text"), "first");
    // Toasts are shown one at a time, earliest first. A tap dismisses the current one and the next
    // takes its place within a frame.
    app->tap("PlatformOverlays/Toast");
    app->advanceFrame();
    EXPECT_EQ(app->text("PlatformOverlays/Toast/Text"), "second");
    ASSERT_EQ(Stand().Pending().size(), 1u);
    EXPECT_EQ(Stand().Pending()[0].text, "later");
    ASSERT_EQ(Stand().Delivered().size(), 2u);
    EXPECT_EQ(Stand().Delivered()[0].largeIcon, "zintu_large_icon");
}

TEST_F(RestartTest, CancelledNotificationNeverComesAndOthersKeepTheirIds) {
    Start();
    int a = Remind(100s, "a");
    int b = Remind(50s, "b");
    EXPECT_NE(a, b);
    notifications::Notifications().Cancel(a);
    notifications::Notifications().Cancel(12345);  // unknown: nothing
    // b, due at 50 s, and the cancelled a, due at 100 s, are both long past at the next start, so
    // a's absence can only come from the cancel.
    Close(1000s);
    Start();
    int c = Remind(10s, "c");
    EXPECT_NE(c, b);  // ids are not reused after a restart
    app->advanceFrames(2);
    ASSERT_EQ(Stand().Delivered().size(), 1u);
    EXPECT_EQ(Stand().Delivered()[0].text, "b");
    ASSERT_EQ(Stand().Pending().size(), 1u);
    // c is due 10 s after the restart and the clock isn't moved again, so it is still waiting.
    EXPECT_EQ(Stand().Pending()[0].id, c);
}

TEST_F(RestartTest, UnreadableKeptNotificationsAreDroppedNotDelivered) {
    Start();
    // Written straight into the stored preference. One entry has a time that can't be parsed and
    // one isn't an object. The entry between them was due at 11:00, an hour before the test clock,
    // and must still be delivered.
    app->ctx().prefs().setString(
        "platform.notifications",
        R"({"next":5,"pending":[{"id":1,"title":"bad","at":"yesterday"},)"
        R"({"id":2,"title":"ok","text":"t","at":"2026-01-01T11:00:00Z"}, 7]})");
    Start();
    app->advanceFrames(2);
    ASSERT_EQ(Stand().Delivered().size(), 1u);
    EXPECT_EQ(Stand().Delivered()[0].title, "ok");
    Start();
    // Stored text is read at a start, so the damage is followed by another one.
    app->ctx().prefs().setString("platform.notifications", "not json");
    Start();
    app->advanceFrames(2);
    EXPECT_TRUE(Stand().Pending().empty());
}

TEST_F(RestartTest, PushTokenIsPerInstallKeptSecretAndHeardLater) {
    Start("alice");
    std::string heard;
    push::PushTokens().Subscribe([&](const std::string& t) { heard = t; });
    EXPECT_TRUE(heard.empty());  // the event comes later than the call
    app->advanceFrame();
    ASSERT_EQ(heard.size(), 64u);
    const std::string first = heard;
    EXPECT_EQ(push::PushTokens().Token(), first);
    const auto file = app->ctx().secure().file();
    struct stat st {};
    ASSERT_EQ(::stat(file.c_str(), &st), 0);
    // The mask drops the file type bits and leaves the permissions: read and write for the owner,
    // nothing for group or others.
    EXPECT_EQ(st.st_mode & 0777, 0600u);
    EXPECT_FALSE(app->ctx().prefs().getString("push.token").size());

    Start("alice");
    EXPECT_EQ(push::PushTokens().Token(), first);  // the same install
    // Renew belongs to the concrete class and not to the interface, hence the cast.
    auto* source = dynamic_cast<push::InstallPushToken*>(&push::PushTokens());
    ASSERT_NE(source, nullptr);
    std::vector<std::string> seen;
    source->Subscribe([&](const std::string& t) { seen.push_back(t); });
    source->Renew();
    app->advanceFrame();
    // Subscribing and renewing each queue an event before the frame runs. The first carries the
    // token as it was at Subscribe, not the renewed one.
    ASSERT_EQ(seen.size(), 2u);
    EXPECT_EQ(seen[0], first);
    EXPECT_NE(seen[1], first);
    EXPECT_EQ(push::PushTokens().Token(), seen[1]);
    // Hands the token to the log on purpose: the log must keep it out even when a caller writes
    // it.
    app->ctx().log().info("registered " + seen[1]);
    EXPECT_FALSE(app->logContains(seen[1]));

    Start("bob");  // another profile is another install
    // The data folder is the same, so the profile name alone separates the two tokens.
    EXPECT_NE(push::PushTokens().Token(), seen[1]);
}

}  // namespace
}  // namespace zintu::test
