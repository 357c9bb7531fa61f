/*
 * Runs the ad and consent services against a hand-drained callback queue, so each test decides
 * when a reply arrives. A Recorder turns ad events into short strings in order of arrival, and
 * comparing the whole list checks the order and the absence of extra events at once. The usual
 * rhythm is a service call, a drain, then the checks, with the video countdown moved on by hand
 * through Tick. The consent test builds one service after another over the same file to see that
 * an answer outlives the object that took it.
 */
#include <gtest/gtest.h>

#include <deque>

#include "offline_menus/MenuTestSupport.h"
#include "platform/services/ads/AdsService.h"
#include "platform/services/consent/ConsentService.h"

using namespace zintu::services;

namespace {

using Queue = zintu::test::PostQueue;

// The handlers capture a pointer to this Recorder, so it must stay where it is after Attach and be
// alive whenever the service raises an event.
struct Recorder {
    std::vector<std::string> seen;
    void Attach(ads::AdsEvents& e) {
        e.OnSdkInitialized = [this] { seen.push_back("init"); };
        e.OnBannerLoaded = [this](const ads::AdInfo&) { seen.push_back("banner loaded"); };
        e.OnInterstitialLoaded = [this](const ads::AdInfo&) { seen.push_back("inter loaded"); };
        e.OnInterstitialLoadFailed = [this](const std::string&, int) {
            seen.push_back("inter failed");
        };
        e.OnInterstitialDisplayed = [this](const ads::AdInfo&) { seen.push_back("inter shown"); };
        e.OnInterstitialHidden = [this](const ads::AdInfo&) { seen.push_back("inter hidden"); };
        e.OnRewardedLoaded = [this](const ads::AdInfo&) { seen.push_back("video loaded"); };
        e.OnRewardedLoadFailed = [this](const std::string&, int) {
            seen.push_back("video failed");
        };
        e.OnRewardedDisplayed = [this](const ads::AdInfo&) { seen.push_back("video shown"); };
        e.OnRewardedReceivedReward = [this](const ads::AdInfo&) { seen.push_back("reward"); };
        e.OnRewardedHidden = [this](const ads::AdInfo&) { seen.push_back("video hidden"); };
    }
};

TEST(AdsService, NothingLoadsBeforeTheSdkIsInitialised) {
    Queue q;
    ads::AdsService s({}, q.post());
    Recorder r;
    r.Attach(s.events());
    s.LoadRewardedAd("rv");
    s.LoadInterstitial("in");
    q.drain();
    // The drain comes first so that a load wrongly posted for later would show up here as well.
    EXPECT_FALSE(s.IsRewardedAdReady("rv"));
    EXPECT_TRUE(r.seen.empty());
    s.Initialize("key");
    EXPECT_FALSE(s.IsInitialized()) << "initialisation reports later";
    q.drain();
    EXPECT_TRUE(s.IsInitialized());
    // Exactly one entry: the loads asked for before Initialize are dropped, not replayed once it
    // is done.
    EXPECT_EQ(r.seen, std::vector<std::string>{"init"});
}

TEST(AdsService, RewardedVideoPaysOnlyAfterTheWholeCountdown) {
    Queue q;
    ads::AdsConfig cfg;
    cfg.rewardedSeconds = 5;
    ads::AdsService s(cfg, q.post());
    Recorder r;
    r.Attach(s.events());
    s.Initialize("key");
    q.drain();
    s.LoadRewardedAd("rv");
    s.LoadRewardedAd("rv");  // a second request while loading does not load twice
    q.drain();
    EXPECT_TRUE(s.IsRewardedAdReady("rv"));
    s.ShowRewardedAd("rv");
    q.drain();
    ASSERT_TRUE(s.overlay().has_value());
    EXPECT_FALSE(s.IsRewardedAdReady("rv")) << "a shown video is used up";
    // 4.9 s falls just short of the 5 s set above; the further 0.2 s below makes 5.1 s and ends
    // the countdown.
    s.Tick(4.9);
    EXPECT_FALSE(s.CloseOverlay()) << "no close button before the countdown ends";
    q.drain();
    s.Tick(0.2);
    q.drain();
    EXPECT_TRUE(s.overlay()->closable);
    EXPECT_TRUE(s.CloseOverlay());
    q.drain();
    EXPECT_FALSE(s.overlay().has_value());
    // A single "video loaded" shows that the doubled request loaded once. "reward" stands before
    // "video hidden", so a listener hears of the payment before the overlay is reported gone.
    const std::vector<std::string> want = {"init", "video loaded", "video shown", "reward",
                                           "video hidden"};
    EXPECT_EQ(r.seen, want);
}

TEST(AdsService, InterstitialAndBannerFollowTheirStates) {
    Queue q;
    ads::AdsService s({}, q.post());
    Recorder r;
    r.Attach(s.events());
    s.Initialize("key");
    q.drain();
    s.ShowInterstitial("in");  // not loaded: nothing
    EXPECT_FALSE(s.overlay().has_value());
    s.LoadInterstitial("in");
    s.LoadBanner("ban");
    q.drain();
    s.ShowBanner("ban");
    EXPECT_TRUE(s.IsBannerShown());
    s.ShowInterstitial("in");
    // The default configuration is in force here, and ten seconds is long enough for its
    // interstitial to become closable.
    s.Tick(10);
    EXPECT_TRUE(s.CloseOverlay());
    s.HideBanner("ban");
    q.drain();
    EXPECT_FALSE(s.IsBannerShown());
    // Recorder listens only to the banner's load, so showing and hiding the banner is checked
    // through IsBannerShown instead.
    const std::vector<std::string> want = {"init", "inter loaded", "banner loaded", "inter shown",
                                           "inter hidden"};
    EXPECT_EQ(r.seen, want);
}

TEST(AdsService, NoFillReportsFailureAndAllowsARetry) {
    Queue q;
    ads::AdsConfig cfg;
    cfg.noFill = true;
    ads::AdsService s(cfg, q.post());
    Recorder r;
    r.Attach(s.events());
    s.Initialize("key");
    q.drain();
    s.LoadRewardedAd("rv");
    q.drain();
    EXPECT_FALSE(s.IsRewardedAdReady("rv"));
    // The service must read noFill at each load, since this change has to take effect without a
    // second Initialize.
    s.config().noFill = false;
    s.LoadRewardedAd("rv");
    q.drain();
    EXPECT_TRUE(s.IsRewardedAdReady("rv"));
    // A failed load has to free its slot. If "rv" still counted as loading, the second request
    // would be ignored like the doubled one in the countdown test, and "video loaded" would be
    // missing.
    const std::vector<std::string> want = {"init", "video failed", "video loaded"};
    EXPECT_EQ(r.seen, want);
}

TEST(ConsentService, FormShowsOnlyWhenRequiredAndRemembersTheAnswer) {
    Queue q;
    const auto file = std::filesystem::temp_directory_path() /
                      ("zintu_consent_" + std::to_string(::getpid())) / "consent";
    // A folder left by an earlier process with the same id could hold an answer, and the first
    // status would then not be Required.
    std::filesystem::remove_all(file.parent_path());
    {
        consent::ConsentService c({file, true, false}, q.post());
        // Passing an empty callback is allowed. The service has to test it first, as calling an
        // empty std::function throws.
        c.RequestConsentInfoUpdate({});
        q.drain();
        EXPECT_EQ(c.status(), consent::ConsentStatus::Required);
        // The outer optional tells whether the callback ran, the inner one carries its error.
        // Success is therefore a filled outer with an empty inner.
        std::optional<std::optional<std::string>> done;
        c.LoadAndShowConsentFormIfRequired([&](std::optional<std::string> e) { done = e; });
        q.drain();
        EXPECT_TRUE(c.IsFormShown());
        EXPECT_FALSE(done.has_value()) << "the form waits for the user";
        c.Answer(true);
        q.drain();
        ASSERT_TRUE(done.has_value());
        EXPECT_FALSE(done->has_value());
    }
    // The first service is gone by now, so the Obtained status can only come from the file.
    consent::ConsentService again({file, true, false}, q.post());
    again.RequestConsentInfoUpdate({});
    q.drain();
    EXPECT_EQ(again.status(), consent::ConsentStatus::Obtained);
    again.LoadAndShowConsentFormIfRequired({});
    EXPECT_FALSE(again.IsFormShown());

    consent::ConsentService failing({{}, true, true}, q.post());
    std::optional<std::string> err;
    failing.RequestConsentInfoUpdate([&](std::optional<std::string> e) { err = e; });
    q.drain();
    EXPECT_TRUE(err.has_value());
    std::filesystem::remove_all(file.parent_path());
}

}  // namespace
