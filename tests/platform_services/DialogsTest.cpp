// The native alert, the rate prompt and their in-app drawing, driven as a player does: taps on
// the drawn buttons and the back key.
#include <gtest/gtest.h>

#include "platform/engine/Widgets.h"
#include "platform/services/alert/NativeAlert.h"
#include "platform/services/overlay/ServiceOverlays.h"
#include "platform/services/rate/RatePrompt.h"
#include "support/EngineHarness.h"

namespace zintu::test {
namespace {

using namespace zintu::engine;
namespace alert = zintu::services::alert;
namespace rate = zintu::services::rate;

// A game component that reads the back key the way the shell does.
struct BackWatcher : Cloneable<BackWatcher> {
    // Counts the frames in which this component could still see the back key released. Zero after
    // a press means something else took the key first.
    int seen = 0;
    void Update() override {
        if (context().input().getKeyUp(Key::Back)) ++seen;
    }
};

class DialogsTest : public EngineTest {
  protected:
    DialogsTest() {
        services::overlay::InstallServiceOverlays(ctx());
        advanceFrame();
    }
    alert::AlertStandIn& stand() { return *alert::AlertStandInOf(); }

    // The callbacks keep the two pointers and run in a later frame, so the counters have to live
    // until the alert has been answered.
    alert::AlertRequest QuitQuestion(int* yes, int* no) {
        alert::AlertRequest r;
        r.title = "Zintu";
        r.message = "Çıkış yapmak istediğinize emin misiniz?";
        r.positive = {"Evet", [yes] { ++*yes; }};
        r.negative = alert::AlertButton{"Hayır", [no] { ++*no; }};
        return r;
    }
};

TEST_F(DialogsTest, EachAlertButtonRunsItsCallbackOnceThroughTheDrawnDialog) {
    struct Case {
        const char* button;
        int yes, no;
    };
    // One case per button. Tapping Positive has to leave yes at 1 and no at 0, and Negative the
    // reverse, so a callback wired to the wrong button fails both.
    for (const Case c : {Case{"Positive", 1, 0}, Case{"Negative", 0, 1}}) {
        SCOPED_TRACE(c.button);
        int yes = 0, no = 0;
        alert::Alert().Show(QuitQuestion(&yes, &no));
        // Show only hands the request over. A frame has to pass before the dialog's nodes can be
        // looked up and tapped.
        advanceFrame();
        ASSERT_TRUE(isActive("PlatformOverlays/Alert"));
        EXPECT_EQ(text("PlatformOverlays/Alert/Box/Title"), "Zintu");
        EXPECT_EQ(text("PlatformOverlays/Alert/Box/Message"),
                  "Çıkış yapmak istediğinize emin misiniz?");
        EXPECT_EQ(text("PlatformOverlays/Alert/Box/Positive/Text"), "Evet");
        EXPECT_EQ(text("PlatformOverlays/Alert/Box/Negative/Text"), "Hayır");
        ASSERT_TRUE(tap(std::string("PlatformOverlays/Alert/Box/") + c.button));
        advanceFrames(2);
        // A second tap where the button was reaches nothing.
        tap(std::string("PlatformOverlays/Alert/Box/") + c.button);
        advanceFrames(2);
        // Checked after the second tap, so a callback that ran twice would show up as 2 here.
        EXPECT_EQ(yes, c.yes);
        EXPECT_EQ(no, c.no);
        EXPECT_FALSE(isActive("PlatformOverlays/Alert"));
    }
    ASSERT_EQ(stand().requests().size(), 2u);
    EXPECT_EQ(stand().requests()[0].title, "Zintu");
}

TEST_F(DialogsTest, CallbackRunsLaterThanTheTap) {
    int yes = 0, no = 0;
    alert::Alert().Show(QuitQuestion(&yes, &no));
    EXPECT_TRUE(stand().Tap(alert::AlertAnswer::Positive));
    EXPECT_EQ(yes, 0);  // not inside the call
    advanceFrame();
    EXPECT_EQ(yes, 1);
    EXPECT_FALSE(stand().Tap(alert::AlertAnswer::Positive));  // nothing on screen any more
}

TEST_F(DialogsTest, BackKeyIsTheCancelButtonAndTheGameDoesNotSeeIt) {
    auto* watcher = &root().addChild("Shell")->add<BackWatcher>();
    int yes = 0, no = 0;
    alert::Alert().Show(QuitQuestion(&yes, &no));
    advanceFrame();
    pressBack();
    advanceFrame();
    // With a negative button present, back counts as that button, so its callback runs and the
    // positive one stays silent.
    EXPECT_EQ(no, 1);
    EXPECT_EQ(yes, 0);
    EXPECT_EQ(watcher->seen, 0);  // the shell would otherwise ask again at once
    EXPECT_FALSE(isActive("PlatformOverlays/Alert"));
    pressBack();  // nothing open: the key is the game's again
    // The count rises without an advanceFrame here, so pressBack itself runs the frame in which
    // components read the key.
    EXPECT_EQ(watcher->seen, 1);
}

TEST_F(DialogsTest, OneButtonAlertClosesWithItsButtonOnBack) {
    int ok = 0;
    // negative is left unset, which makes this a one-button alert: the Negative node stays
    // inactive and an answer for it is refused without closing the dialog.
    alert::AlertRequest r;
    r.title = "Bilgi";
    r.message = "Tamam";
    r.positive = {"OK", [&] { ++ok; }};
    alert::Alert().Show(r);
    advanceFrame();
    EXPECT_FALSE(isActive("PlatformOverlays/Alert/Box/Negative"));
    EXPECT_FALSE(stand().Tap(alert::AlertAnswer::Negative));
    pressBack();
    advanceFrame();
    // With no negative button to stand for, back runs the positive callback.
    EXPECT_EQ(ok, 1);
}

TEST_F(DialogsTest, AlertIsModalAndLaterAlertsWaitTheirTurn) {
    // A full-screen button beneath the dialog. It would catch the tap at (375, 1200) if the
    // overlay let touches through.
    Node* under = root().addChild("Under");
    under->stretchToParent();
    under->add<Image>();
    int taps = 0;
    under->add<Button>().onClick.addListener([&] { ++taps; });

    std::vector<std::string> order;
    for (const char* t : {"first", "second"}) {
        alert::AlertRequest r;
        r.title = t;
        // t is captured by value because it changes with each pass, while order is shared by both
        // callbacks. Both alerts are requested before either is drawn.
        r.positive = {"OK", [&order, t] { order.push_back(t); }};
        alert::Alert().Show(r);
    }
    advanceFrame();
    tapAt({375, 1200});  // outside the dialog's box, over the game
    EXPECT_EQ(taps, 0);
    EXPECT_EQ(text("PlatformOverlays/Alert/Box/Title"), "first");
    tap("PlatformOverlays/Alert/Box/Positive");
    // One frame is enough both to run the first answer and to put the next waiting alert into the
    // same nodes.
    advanceFrame();
    EXPECT_EQ(text("PlatformOverlays/Alert/Box/Title"), "second");
    tap("PlatformOverlays/Alert/Box/Positive");
    advanceFrame();
    EXPECT_EQ(order, (std::vector<std::string>{"first", "second"}));
    EXPECT_FALSE(isActive("PlatformOverlays/Alert"));
}

TEST_F(DialogsTest, ReplacedAlertIsUsedInOneCall) {
    // Replaces the whole alert service. Show returns the number of titles so far, so the first
    // request gets 1.
    struct Recorder : alert::NativeAlert {
        std::vector<std::string> titles;
        int Show(alert::AlertRequest r) override {
            titles.push_back(r.title);
            return int(titles.size());
        }
        bool IsShowing() const override { return false; }
    };
    auto rec = std::make_unique<Recorder>();
    // Taken before the move, since rec is null afterwards and ownership passes to the installed
    // service.
    auto* raw = rec.get();
    alert::InstallAlert(std::move(rec));
    alert::Alert().Show({"asked", "", {"OK", nullptr}, std::nullopt});
    advanceFrame();
    EXPECT_EQ(raw->titles, std::vector<std::string>{"asked"});
    EXPECT_EQ(alert::AlertStandInOf(), nullptr);
    EXPECT_FALSE(isActive("PlatformOverlays/Alert"));
}

// The strings go in by position: title, message, then the rate, later and reject buttons. Swapping
// two would still compile but put the wrong words on a button.
rate::RateTexts Turkish() {
    return {"Oyunumuzu beğendiniz mi?", "Lütfen oy vererek bizi destekleyiniz.", "Evet",
            "Daha Sonra", "Hayır"};
}

TEST_F(DialogsTest, RatePromptShowsTheGivenTextsAndDecidesByThePreviousAnswer) {
    std::vector<std::string> opened;
    rate::RateConfig cfg;
    cfg.storeUrl = "https://example.org/store";
    rate::InstallRate(
        std::make_unique<rate::RatePromptStandIn>(ctx(), cfg, [&](const std::string& u) {
            opened.push_back(u);
            return true;
        }));
    // The texts are set before Show, so the prompt is drawn with them.
    rate::Rate().SetTexts(Turkish());
    rate::Rate().Show();
    advanceFrame();
    ASSERT_TRUE(isActive("PlatformOverlays/Rate"));
    EXPECT_EQ(text("PlatformOverlays/Rate/Box/Title"), "Oyunumuzu beğendiniz mi?");
    EXPECT_EQ(text("PlatformOverlays/Rate/Box/Later/Text"), "Daha Sonra");
    tap("PlatformOverlays/Rate/Box/Rate");
    advanceFrame();
    EXPECT_FALSE(isActive("PlatformOverlays/Rate"));
    EXPECT_EQ(opened, std::vector<std::string>{"https://example.org/store"});

    // The next start of the same profile: the prompt declines to show after a rating.
    rate::InstallRate(std::make_unique<rate::RatePromptStandIn>(ctx(), cfg));
    // This is a new prompt object on the same context, so the earlier rating must have been kept
    // outside the object that took it.
    rate::Rate().SetTexts(Turkish());
    rate::Rate().Show();
    advanceFrame();
    EXPECT_FALSE(isActive("PlatformOverlays/Rate"));
    auto* s = rate::RateStandInOf();
    // A refused Show is still recorded, with shown false and the texts it would have used. The new
    // object's record starts empty, hence one entry.
    ASSERT_EQ(s->requests().size(), 1u);
    EXPECT_FALSE(s->requests()[0].shown);
    EXPECT_EQ(s->requests()[0].texts.reject, "Hayır");
}

TEST_F(DialogsTest, RatePromptLaterWaitsThePostponeTimeAndBackMeansLater) {
    rate::RateConfig cfg;
    cfg.postpone = std::chrono::hours(72);
    // Plays one app start: a new prompt object resets the once-a-run limit, while earlier answers
    // stay with the context. Returns whether the prompt was drawn.
    auto start = [&] {
        rate::InstallRate(std::make_unique<rate::RatePromptStandIn>(ctx(), cfg));
        rate::Rate().SetTexts(Turkish());
        rate::Rate().Show();
        advanceFrame();
        return isActive("PlatformOverlays/Rate");
    };
    ASSERT_TRUE(start());
    rate::Rate().Show();  // once a run
    EXPECT_FALSE(rate::RateStandInOf()->requests().back().shown);
    pressBack();
    advanceFrame();
    EXPECT_FALSE(isActive("PlatformOverlays/Rate"));
    // Back was answered at hour 0. At 71 hours the 72 aren't up and the prompt stays away. Two
    // more make 73 and it returns, so the declined start in between didn't begin the wait anew.
    ctx().wallClock().advance(std::chrono::hours(71));
    EXPECT_FALSE(start());
    ctx().wallClock().advance(std::chrono::hours(2));
    ASSERT_TRUE(start());
    tap("PlatformOverlays/Rate/Box/Reject");
    advanceFrame();
    // Reject isn't a postponement: a year is far beyond 72 hours and the prompt still stays away.
    ctx().wallClock().advance(std::chrono::hours(24 * 365));
    EXPECT_FALSE(start());
}

}  // namespace
}  // namespace zintu::test
