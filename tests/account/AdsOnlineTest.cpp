// The ad manager seen from the Online scene: which formats the account's switches let it load.
#include <gtest/gtest.h>

#include <algorithm>

#include "AccountFixture.h"
#include "platform/services/ads/AdsPlatform.h"
#include "shop/AdManager.h"

using namespace zintu;

namespace {

struct AdsCase {
    const char* what;
    bool removedEarlier;  // the preference "CAN_SHOW_AD" left by a purchase in an earlier run
    int xp;
    bool interstitialLoaded;
};

class AdsOnlineTest : public test::AccountTest, public ::testing::WithParamInterface<AdsCase> {};

// The sign-in asks for ads once the account is loaded; a rewarded video is always loaded.
TEST_P(AdsOnlineTest, RequestAdsFollowsXpAndTheAdSwitch) {
    const AdsCase& c = GetParam();
    ctx().settings().set("consent.required", false);
    if (c.removedEarlier) ctx().prefs().setInt("CAN_SHOW_AD", 0);
    root().addChild("Ads")->add<shop::AdManager>();
    openOnline();
    signedInAs("P1", 1000);
    EXPECT_EQ(r().CAN_SHOW_AD, !c.removedEarlier);
    r().XP = c.xp;
    auto* ads = shop::AdManager::instance();
    ASSERT_NE(ads, nullptr);
    advanceFrames(2);  // the SDK is ready; its own first requests come 1 s later
    auto& sdk = services::ads::Sdk();
    ads->RequestAds();
    advanceFrames(2);
    EXPECT_TRUE(sdk.IsRewardedAdReady(ads->adUnitIdRewarded));
    const auto& calls = sdk.calls();
    const bool interstitial = std::any_of(calls.begin(), calls.end(), [](const std::string& s) {
        return s.rfind("load:interstitial", 0) == 0;
    });
    EXPECT_EQ(interstitial, c.interstitialLoaded);
}

INSTANTIATE_TEST_SUITE_P(Cases, AdsOnlineTest,
                         ::testing::Values(AdsCase{"EnoughXp", false, 10, true},
                                           AdsCase{"XpBelowTheMinimum", false, 9, false},
                                           AdsCase{"AdsRemovedInAnEarlierRun", true, 500, false}),
                         [](const ::testing::TestParamInfo<AdsCase>& p) { return p.param.what; });

}  // namespace
