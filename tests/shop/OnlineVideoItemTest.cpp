// The ad manager's Online side over the ads stand-in: the store's video item and its badge
// follow the rewarded video, and the interstitial after a leave to the lobby keeps its gates.
#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "account/AccountFixture.h"
#include "account/LoginManager.h"
#include "platform/engine/Widgets.h"
#include "platform/services/ads/AdsPlatform.h"
#include "shop/AdManager.h"
#include "shop/HouseAds.h"

using namespace zintu;
using engine::Color;
using engine::Node;
using shop::AdManager;

namespace {

class OnlineVideoItemTest : public test::AccountTest {
  protected:
    void SetUp() override {
        ctx().settings().set("ads.rewarded_seconds", 5);
        shop::RemoteInfoFetcher() = [this](const std::string&, auto done) {
            ctx().dispatch().post([done] { done(std::nullopt); });
        };
        openOnline();
        ads = AdManager::instance();
        ASSERT_NE(ads, nullptr) << "the Online scene makes the run's ad manager when it is first";
    }
    // The store's video item as the store lays it out, handed to the ad manager.
    void BuildStoreItem() {
        Node* item = root().addChild("RewardedVideo");
        auto graphic = [&](const char* name, bool text) -> engine::Graphic* {
            Node* n = item->addChild(name);
            if (text) return &n->add<engine::Text>();
            return &n->add<engine::Image>();
        };
        auto& s = ads->online.store;
        s.rewardedVideoPriceContainer = price = graphic("PriceContainer", false);
        s.rewardedVideoAdsImg = adsImg = graphic("AdsImg", false);
        s.goldIcon = gold = graphic("GoldIcon", false);
        button = &item->add<engine::Button>();
        item->add<engine::Image>();
        s.rewardedVideoButton = button;
        s.bonusText = bonus = graphic("BonusText", true);
        s.freeText = free = graphic("FreeText", true);
        s.notificationText = badgeText = graphic("NotificationText", true);
        s.notificationImage = badgeImage = graphic("NotificationImage", false);
        for (auto* g : {price, adsImg, gold, bonus, free, badgeText, badgeImage})
            g->setColor(Color(0.5f, 0.5f, 0.5f, 0.5f));
    }
    auto& Sdk() { return services::ads::Sdk(); }
    static void ExpectColour(engine::Graphic* g, Color c, const char* what) {
        EXPECT_NEAR(g->color().r, c.r, 1e-3) << what;
        EXPECT_NEAR(g->color().g, c.g, 1e-3) << what;
        EXPECT_NEAR(g->color().b, c.b, 1e-3) << what;
        EXPECT_NEAR(g->color().a, c.a, 1e-3) << what;
    }
    void ExpectItem(bool open) {
        const Color white = Color::white();
        const Color orange(1, 189 / 255.f, 25 / 255.f, 1);
        for (auto* g : {price, adsImg, gold,
                        static_cast<engine::Graphic*>(button->node().get<engine::Image>())})
            ExpectColour(g, white.withAlpha(open ? 1 : 0.3f), g->node().name().c_str());
        ExpectColour(bonus, orange.withAlpha(open ? 1 : 0.3f), "bonus");
        ExpectColour(free, white.withAlpha(open ? 1 : 50 / 255.f), "free");
        EXPECT_EQ(button->interactable, open);
    }
    void ExpectBadge(float alpha) {
        ExpectColour(badgeText, Color::white().withAlpha(alpha), "badge text");
        ExpectColour(badgeImage, Color::white().withAlpha(alpha), "badge image");
    }

    AdManager* ads = nullptr;
    engine::Graphic *price = nullptr, *adsImg = nullptr, *gold = nullptr, *bonus = nullptr,
                    *free = nullptr, *badgeText = nullptr, *badgeImage = nullptr;
    engine::Button* button = nullptr;
};

// Lit when a video has loaded, dimmed and unusable while one is shown, lit again by the next;
// the badge fades out with the show.
TEST_F(OnlineVideoItemTest, TheItemFollowsTheVideo) {
    BuildStoreItem();
    ASSERT_TRUE(advanceUntil([&] { return Sdk().IsRewardedAdReady(ads->adUnitIdRewarded); }, 5));
    advanceFrames(2);
    ExpectItem(true);
    ExpectBadge(1);
    ads->ShowRewardedVideo();
    ExpectItem(false);
    ExpectBadge(0);
    ASSERT_TRUE(advanceUntil([&] { return Sdk().overlay() && Sdk().overlay()->closable; }, 10));
    ASSERT_TRUE(tapNode(ads->overlayNode()->find("Close")));
    // Closed: the next video is asked for 0.3 s later and lights the item when it has loaded.
    ASSERT_TRUE(advanceUntil([&] { return Sdk().IsRewardedAdReady(ads->adUnitIdRewarded); }, 5));
    advanceFrames(2);
    ExpectItem(true);
    advance(1.1);
    ExpectBadge(1);
    // Signing out fades only the badge away; the item stays lit for the next player.
    account::LoginManager::instance()->onFacebookLogout(true);
    advance(1.1);
    ExpectBadge(0);
    ExpectItem(true);
}

// With the store switched off the badge never fades in by itself, but a loaded video still
// shows it, since the lit item sets it in full.
TEST_F(OnlineVideoItemTest, TheStoreSwitchHoldsBackOnlyTheBadgesFadeIn) {
    r().IS_IN_APP_ACTIVE = 0;
    BuildStoreItem();
    ASSERT_TRUE(advanceUntil([&] { return Sdk().IsRewardedAdReady(ads->adUnitIdRewarded); }, 5));
    advanceFrames(2);
    ExpectBadge(1);
    ads->OpenCloseNotification(false);
    advance(1.1);
    ExpectBadge(0);
    ads->OpenCloseNotification(true);
    advance(1.1);
    ExpectBadge(0);
    r().IS_IN_APP_ACTIVE = 1;
    ads->OpenCloseNotification(true);
    advance(0.5);
    EXPECT_GT(badgeText->color().a, 0.2f);
    EXPECT_LT(badgeText->color().a, 0.8f) << "a fade over a second";
    advance(0.6);
    ExpectBadge(1);
}

// The interstitial after a leave to the lobby: only with the table's permission, after a leave
// the player asked for, outside a resume-alone room, with enough XP and ads not removed.
TEST_F(OnlineVideoItemTest, TheInterstitialAfterALeaveKeepsEveryGate) {
    struct Case {
        const char* what;
        bool permitted, deleteRoomName, resumeAlone;
        int xp;
        bool canShowAd;
        bool shown;
    } cases[] = {
        {"every gate open", true, true, false, 10, true, true},
        {"no permission from the table", false, true, false, 10, true, false},
        {"taken away without asking", true, false, false, 10, true, false},
        {"a resume-alone room is being made", true, true, true, 10, true, false},
        {"XP below the minimum", true, true, false, 9, true, false},
        {"ads removed by a purchase", true, true, false, 500, false, false},
    };
    // No remote record in this run, so no spacing between the cases' interstitials.
    r().MIN_XP_TO_SHOW_AD = 10;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        ASSERT_TRUE(advanceUntil([&] { return Sdk().IsInterstitialReady(ads->adUnitId); }, 5));
        r().XP = c.xp;
        r().CAN_SHOW_AD = c.canShowAd;
        ads->ShowInterstitialAfterLeave(c.permitted, c.deleteRoomName, c.resumeAlone);
        advanceFrames(2);
        const bool shown = Sdk().overlay().has_value();
        EXPECT_EQ(shown, c.shown);
        EXPECT_EQ(ads->overlayNode()->activeInHierarchy(), c.shown);
        if (shown) {
            ASSERT_TRUE(advanceUntil([&] { return Sdk().overlay()->closable; }, 10));
            ASSERT_TRUE(tapNode(ads->overlayNode()->find("Close")));
            advanceFrames(2);
        }
    }
}

}  // namespace
