// The ad manager over the ads stand-in, in a scene named "Offline", on the virtual clock.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <fstream>
#include <nlohmann/json.hpp>

#include "offline_menus/MenuTestSupport.h"
#include "platform/engine/Widgets.h"
#include "platform/services/ads/AdsPlatform.h"
#include "platform/services/analytics/Analytics.h"
#include "shop/AdManager.h"
#include "shop/HouseAds.h"
#include "support/EngineHarness.h"

using namespace zintu;
using engine::Node;
using shop::AdManager;

namespace {

// The event names the analytics stand-in wrote to the profile, in order.
std::vector<std::string> DeliveredEvents(engine::AppContext& app) {
    // Reads the file afresh on each call. A missing file gives an empty list, while a line that is
    // not JSON or has no "event" key throws and fails the test.
    std::vector<std::string> out;
    std::ifstream in(app.profileDir() / "analytics.jsonl");
    for (std::string line; std::getline(in, line);)
        out.push_back(nlohmann::json::parse(line).at("event").get<std::string>());
    return out;
}
// Searches everything in the file, not just what was sent since the last call.
bool Delivered(engine::AppContext& app, const std::string& event) {
    const auto sent = DeliveredEvents(app);
    return std::find(sent.begin(), sent.end(), event) != sent.end();
}

class AdManagerTest : public test::EngineTest {
  protected:
    // The quiet services go in before the scene loads, because loading it creates the AdManager
    // that uses them. The instance is fetched after two frames, once the scene is up.
    void SetUp() override {
        test::UseQuietOfflineServices(ctx());
        ctx().scenes().registerScene("Offline", 0, [this](Node& root) { Build(root); });
        ctx().scenes().loadNow("Offline");
        advanceFrames(2);
        ads = AdManager::instance();
        ASSERT_NE(ads, nullptr);
    }
    // The rewarded button sits under its own holder because the offer is shown and hidden through
    // the button's parent, not through the button itself.
    void Build(Node& root) {
        Node* holder = root.addChild("OfferHolder");
        button = holder->addChild("RewardedButton");
        button->add<engine::Image>();
        button->add<engine::Button>();
        text = root.addChild("RewardedText");
        text->add<engine::Text>();
        other = root.addChild("OtherGames");
        root.addChild("Ads")->add<AdManager>();
        Node* house = root.addChild("House");
        house->add<shop::HouseAds>();
    }
    // Hooks up the table side of the manager. rewardedOnce is read through the lambda at call
    // time, so a test can change the field later without wiring again. Tests call this before the
    // first second has passed, so the hooks are in place when the video loads.
    void WireOffline() {
        ads->offline.AddRewarded = [this] { ++rewardedCalls; };
        ads->offline.rewardedOnce = [this] { return rewardedOnce; };
        ads->offline.rewardedVideoButton = button;
        ads->offline.rewardedText = text;
        ads->offline.otherGames = other;
    }
    auto& Sdk() { return services::ads::Sdk(); }

    AdManager* ads = nullptr;
    Node* button = nullptr;
    Node* text = nullptr;
    Node* other = nullptr;
    int rewardedCalls = 0;
    bool rewardedOnce = false;
};

// Initialised is not the same as loaded: right after the scene starts no video is ready, and 1.1 s
// takes the clock just past the one-second delay.
TEST_F(AdManagerTest, SdkReadyLoadsEveryFormatOneSecondLater) {
    EXPECT_TRUE(Sdk().IsInitialized());
    EXPECT_FALSE(Sdk().IsRewardedAdReady(ads->adUnitIdRewarded));
    advance(1.1);
    EXPECT_TRUE(Sdk().IsRewardedAdReady(ads->adUnitIdRewarded));
    EXPECT_TRUE(Sdk().IsInterstitialReady(ads->adUnitId));
    EXPECT_TRUE(ads->isBannerLoaded);
    // A second call must change nothing and just leave a log line.
    ads->InitApplovin();
    EXPECT_TRUE(logContains("Applovin already init."));
}

TEST_F(AdManagerTest, LoadedVideoShowsTheOfferUnlessTheDoubleWasUsed) {
    WireOffline();
    advance(1.1);
    EXPECT_TRUE(button->parent()->activeSelf());
    EXPECT_FALSE(other->activeSelf());
    EXPECT_EQ(text->get<engine::Text>()->text,
              "Ödüllü video izle <color=orange> 2 kat </color> puan kazan.");
    EXPECT_TRUE(ads->isRewardedLoaded);
    // With the double already used, the same ready event has to swap the offer for the other
    // games.
    rewardedOnce = true;
    ads->OnVideoReady("", 0);
    EXPECT_FALSE(button->parent()->activeSelf());
    EXPECT_TRUE(other->activeSelf());
}

TEST_F(AdManagerTest, ClosingAWatchedVideoRewardsTheTableOnce) {
    WireOffline();
    advance(1.1);
    ads->ShowRewardedVideo();
    advanceFrame();
    Node* overlay = ads->overlayNode();
    ASSERT_TRUE(overlay->activeSelf());
    EXPECT_EQ(overlay->find("Countdown")->get<engine::Text>()->text, "5");
    EXPECT_FALSE(overlay->find("Close")->activeSelf());
    // The countdown starts at 5, so 5.1 s is just enough for Close to appear; before that the
    // video cannot be dismissed.
    advance(5.1);
    ASSERT_TRUE(overlay->find("Close")->activeSelf());
    ASSERT_TRUE(tapNode(overlay->find("Close")));
    // The reward is checked two frames after the tap, leaving time for the closing to be handled.
    advanceFrames(2);
    EXPECT_FALSE(overlay->activeSelf());
    EXPECT_EQ(rewardedCalls, 1);
    // The watched video is used up, so the loaded flag drops while the given flag rises.
    EXPECT_FALSE(ads->isRewardedLoaded);
    EXPECT_TRUE(ads->isRewardedGive);
}

TEST_F(AdManagerTest, InterstitialsAreCappedByTheRemoteInterval) {
    auto* house = shop::HouseAds::instance();
    ASSERT_NE(house, nullptr);
    // The record is set as text and parsed by the next call, so no download is involved.
    house->info_string_from_webSite = R"({"INTER_Capping": 181})";
    house->LoadVenkorGamesContentToPanel();
    advance(1.1);
    // Counts the calls that begin with the prefix; rfind with position 0 is a starts-with test.
    // The call log keeps growing, so the results are running totals.
    auto shows = [&] {
        int n = 0;
        for (const auto& c : Sdk().calls()) n += c.rfind("show:interstitial", 0) == 0;
        return n;
    };
    auto closeAndReload = [&] {
        advance(3.1);
        Sdk().CloseOverlay();
        advanceFrames(3);  // the hidden event asks for the next one
    };
    ads->ShowInterstitial();
    EXPECT_EQ(shows(), 1) << "no cap on the first of a run";
    closeAndReload();
    // With the 3.1 s before closing this makes about 173 s since the first show, still under 181.
    // The further 8 s below bring it to just over 181.
    advance(170);
    ads->ShowInterstitial();
    EXPECT_EQ(shows(), 1);
    EXPECT_TRUE(logContains("Interstitial capping daha dolmadi."));
    advance(8.0);  // 181 s after the first
    ads->ShowInterstitial();
    EXPECT_EQ(shows(), 2);
}

// The gap between two interstitials, measured on the monotonic clock: a jump of the wall clock
// between them changes nothing.
TEST_F(AdManagerTest, InterstitialCapByRemoteRecordAndGap) {
    // Each row is one pair of attempts. A record without the key falls back to 181 s, so 180.05 s
    // is still too early, whereas no record or an unparsable one means no cap at all, and -1
    // switches the cap off. The extra 0.05 s keeps the frame steps from landing exactly on a
    // limit.
    struct Case {
        const char* what;
        const char* file;  // nullptr: no record downloaded
        double gap;        // seconds from the first show to the second attempt
        int wallJumpHours;
        bool secondShown;
    } cases[] = {
        {"exactly the interval", R"({"INTER_Capping": 60})", 60.05, 0, true},
        {"one second short", R"({"INTER_Capping": 60})", 59.05, 0, false},
        {"wall clock a day ahead", R"({"INTER_Capping": 60})", 30.05, 24, false},
        {"wall clock a day back", R"({"INTER_Capping": 60})", 60.05, -24, true},
        {"cap switched off", R"({"INTER_Capping": -1})", 4.05, 0, true},
        {"no record", nullptr, 4.05, 0, true},
        {"record without the key", R"({"ENABLED": false})", 180.05, 0, false},
        {"a malformed file", R"({"INTER_Capping": 60)", 4.05, 0, true},
    };
    auto* house = shop::HouseAds::instance();
    ASSERT_NE(house, nullptr);
    // A fixed start makes the wall clock move only by the jumps in the table, independent of the
    // machine's time.
    ctx().wallClock().setFixed(std::chrono::system_clock::time_point(std::chrono::hours(500000)));
    advance(1.1);
    auto shows = [&] {
        int n = 0;
        for (const auto& c : Sdk().calls()) n += c.rfind("show:interstitial", 0) == 0;
        return n;
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // Drops the record of the previous row; otherwise the row without a file would run under
        // the setting of the row before it.
        house->zintu_info.reset();
        if (c.file) {
            house->info_string_from_webSite = c.file;
            house->LoadVenkorGamesContentToPanel();
        }
        ads->isInterstitialShown = false;  // each case starts as the first of a run
        ASSERT_TRUE(Sdk().IsInterstitialReady(ads->adUnitId));
        // The log is shared by all rows, so each one compares against the count at its own start.
        const int before = shows();
        ads->ShowInterstitial();
        ASSERT_EQ(shows(), before + 1) << "no cap on the first";
        advance(3.1);
        Sdk().CloseOverlay();
        advanceFrames(3);  // the hidden event asks for the next one
        ctx().wallClock().advance(std::chrono::hours(c.wallJumpHours));
        // Takes off the time already spent since the first show, 3.1 s and three frames. For a gap
        // of 60.05 s that leaves 56.95 s less three frames, so the second attempt falls at the
        // stated gap.
        advance(c.gap - 3.1 - 3 * engine::Engine::kFrame);
        // Proves that an ad is loaded, so a refused show below can be put down to the cap and not
        // to a missing ad.
        ASSERT_TRUE(Sdk().IsInterstitialReady(ads->adUnitId));
        ads->ShowInterstitial();
        EXPECT_EQ(shows(), before + 1 + (c.secondShown ? 1 : 0));
        // Only rows whose second show went through have an overlay to close. It must be gone, and
        // the next ad requested, before the following row starts.
        if (Sdk().overlay()) {
            advance(3.1);
            Sdk().CloseOverlay();
            advanceFrames(3);
        }
    }
}

TEST_F(AdManagerTest, AdsRemovedByAPurchaseStopBannersAndInterstitialsNotVideos) {
    // Set after the scene has started but before the one-second load, which is when the flag has
    // to take effect. Rewarded videos are chosen by the player and stay available.
    ctx().prefs().setInt("CAN_SHOW_AD", 0);
    advance(1.1);
    EXPECT_FALSE(Sdk().IsInterstitialReady(ads->adUnitId));
    EXPECT_FALSE(ads->isBannerLoaded);
    EXPECT_TRUE(Sdk().IsRewardedAdReady(ads->adUnitIdRewarded));
}

TEST_F(AdManagerTest, ConsentDialogThenTheBanner) {
    // The setting has to come before InstallConsent, which reads it when the service is made.
    ctx().settings().set("consent.required", true);
    services::consent::InstallConsent(nullptr);  // made again from the settings
    // The manager has already run its consent step with the scene, and without this reset InitCMP
    // would just log that it is done.
    ads->isCMPInit = false;
    ads->InitCMP();
    // Long enough for the ads to load, so the banner is held back by the open dialog and not by a
    // missing ad.
    advance(1.2);
    Node* dialog = ads->consentNode();
    ASSERT_TRUE(dialog->activeSelf());
    EXPECT_FALSE(Sdk().IsBannerShown());
    ASSERT_TRUE(tapNode(dialog->find("Box/Agree")));
    advanceFrames(4);
    EXPECT_FALSE(dialog->activeSelf());
    EXPECT_EQ(services::consent::Consent().agreed(), true);
    EXPECT_TRUE(Sdk().IsBannerShown());
    EXPECT_TRUE(ads->bannerNode()->activeSelf());
    ads->InitCMP();
    EXPECT_TRUE(logContains("CMP already init."));
}

// A consent answer that reports an error is only logged; a failure while handling the answer is
// sent to analytics. Either way the ad properties are set and the table carries on.
TEST_F(AdManagerTest, ConsentFailuresAreLoggedOrReported) {
    // failUpdate and throwOnForm choose where the consent service fails, reported says whether
    // analytics must hear of it, and logged is the text expected in the log.
    struct Case {
        const char* what;
        bool failUpdate, throwOnForm;
        bool reported;
        const char* logged;
    } cases[] = {
        {"the update reports an error", true, false, false,
         "consent information could not be updated"},
        {"the form request throws", false, true, true,
         "Firebase error event -> "
         "error_OnConsentInfoUpdated2"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        services::consent::ConsentConfig config;
        config.failUpdate = c.failUpdate;
        config.throwOnForm = c.throwOnForm;
        // The service keeps the lambda beyond this loop pass, so it captures the dispatcher
        // pointer by value. Its callbacks are posted and run in later frames, which is why the
        // frames are advanced before checking.
        engine::Dispatch* d = &ctx().dispatch();
        services::consent::InstallConsent(std::make_unique<services::consent::ConsentService>(
            config, [d](std::function<void()> fn) { d->post(std::move(fn)); }));
        // Empties the in-memory list, so that recorded() below holds events of this row alone.
        services::Analytics::current().clearRecorded();
        ads->isCMPInit = false;
        // Used as a marker: setting the ad properties turns it back to false, so a false value
        // afterwards shows that step was reached despite the failure.
        ads->isRewardedGive = true;
        ads->InitCMP();
        advanceFrames(3);
        const auto& sent = services::Analytics::current().recorded();
        const bool reported =
            std::find(sent.begin(), sent.end(), "error_OnConsentInfoUpdated2") != sent.end();
        EXPECT_EQ(reported, c.reported);
        // Delivered looks through the whole file, so the row that expects no event has to stay
        // ahead of the one that sends it, unless the file is emptied in between.
        EXPECT_EQ(Delivered(ctx(), "error_OnConsentInfoUpdated2"), c.reported);
        EXPECT_TRUE(logContains(c.logged));
        EXPECT_FALSE(ads->isRewardedGive) << "the ad properties were set all the same";
        EXPECT_FALSE(services::consent::Consent().IsFormShown());
    }
}

// A mediation SDK that cannot start is reported to analytics; the table still runs without ads.
class AdSdkStartTest : public test::EngineTest {};

TEST_F(AdSdkStartTest, AnAdSdkThatFailsToStartIsReported) {
    test::UseQuietOfflineServices(ctx());
    services::ads::AdsConfig config;
    config.failInitialize = true;
    engine::Dispatch* d = &ctx().dispatch();
    // The failing SDK is installed before the scene loads, since the manager starts it on its own
    // as the scene comes up.
    services::ads::InstallSdk(std::make_unique<services::ads::AdsService>(
        config, [d](std::function<void()> fn) { d->post(std::move(fn)); }));
    ctx().scenes().registerScene("Offline", 0,
                                 [](Node& root) { root.addChild("Ads")->add<AdManager>(); });
    ctx().scenes().loadNow("Offline");
    advanceFrames(3);
    auto* ads = AdManager::instance();
    ASSERT_NE(ads, nullptr);
    EXPECT_TRUE(Delivered(ctx(), "error_InitAdProperties"));
    EXPECT_TRUE(logContains("error_InitAdProperties"));
    EXPECT_FALSE(services::ads::Sdk().IsInitialized());
    // Both calls must do nothing without an SDK. Waiting 1.5 s goes past the one-second load
    // delay, so a late show would be noticed too.
    ads->ShowRewardedVideo();
    ads->ShowInterstitial();
    advance(1.5);
    EXPECT_FALSE(ads->overlayNode()->activeSelf());
}

// A key absent from the JSON keeps its default and an unknown one such as "X" is ignored. Text
// that does not parse gives no record at all rather than one full of defaults, a difference the
// interstitial cap depends on. The -1 must come through unchanged, as it turns the cap off.
TEST(VenkorGamesInfo, MissingKeysKeepTheirDefaults) {
    auto info = shop::VenkorGamesInfo::Parse(R"({"ENABLED": true, "TITLE": "Hi", "X": 1})");
    ASSERT_TRUE(info.has_value());
    EXPECT_TRUE(info->ENABLED);
    EXPECT_EQ(info->TITLE, "Hi");
    EXPECT_EQ(info->INTER_Capping, 181);
    EXPECT_FALSE(info->REWARDED_AFTER_WRONG_MOVE_ENABLED);
    EXPECT_FALSE(shop::VenkorGamesInfo::Parse("").has_value());
    EXPECT_FALSE(shop::VenkorGamesInfo::Parse("not json").has_value());
    EXPECT_EQ(shop::VenkorGamesInfo::Parse(R"({"INTER_Capping": -1})")->INTER_Capping, -1);
}

}  // namespace
