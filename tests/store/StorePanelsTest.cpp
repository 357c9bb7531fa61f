// The store's parts in the Online scene over a scripted backend: the discount panel's prices and
// its failures, the balance label, title data without packs, the free video's coins and the
// "+N" of owed coins.
#include <gtest/gtest.h>

#include "account/AccountFixture.h"
#include "account/LoginManager.h"
#include "platform/engine/Locale.h"
#include "platform/services/ads/AdsPlatform.h"
#include "platform/services/overlay/ServiceOverlays.h"
#include "platform/services/store/StoreService.h"
#include "shop/AdManager.h"
#include "shop/CoinAnimation.h"
#include "shop/InAppPurchaseManager.h"

using namespace zintu;
using shop::InAppPurchaseManager;

namespace {

// Packs are matched to these entries by position: chip_100 takes the first and chip_275 the
// second. chip_450 comes later in the store, so it finds no entry here. Inserting or reordering
// entries changes which pack gets which coins.
const nlohmann::json kPacks = {
    {"marketpacks",
     {{{"COIN_FROM_PURCHASE", 10000}, {"COIN_FROM_PURCHASE_STRING", "10.000"}},
      {{"COIN_FROM_PURCHASE", 27500}, {"COIN_FROM_PURCHASE_STRING", "27.500"}}}}};

// Puts a signed-in player with 1,000 coins in the Online scene, with the store initialised and no
// title data for the packs. Tests that need sellable packs set kPacks themselves before they open
// the store.
class StorePanelsTest : public test::AccountTest {
  protected:
    void SetUp() override {
        // This player answered the rate prompt long ago; the lobby would raise it over the store.
        ctx().prefs().setString("platform.rate.state", "rated");
        services::overlay::InstallServiceOverlays(ctx());
        openOnline();
        signedInAs("0123456789ABCDEF", 1000);
        r().PLAYFAB_SESSION_TICKET = "ticket";
        // Stands in for the lobby's discount badge: each request to close it is counted in badge.
        account::AccountNeighbours::current().closeDiscountWarningPanel = [this] { ++badge; };
        // Without this wait a test could reach the store before its prices, and the discount panel
        // would answer with its error notice instead of the offer.
        ASSERT_TRUE(advanceUntil([&] { return store().isInit; }));
    }
    InAppPurchaseManager& store() { return *InAppPurchaseManager::instance(); }
    // Reads the text straight from the component, so it gives the last "+N" written whether or not
    // the animation is still playing.
    std::string coinLabel() {
        return shop::CoinAnimation::instance()->earnedGoldFromScratchWheelText->text;
    }
    int badge = 0;
};

// The price before the discount is 49.99 * 100 / (100 - rate), so 99 gives 4,999.00 and 100 would
// divide by zero. Whole rates from 0 to 99 pass; "6O" ends in a letter, not a zero. A refused rate
// clears isOfferActive, leaves the panel closed and closes the badge once.
TEST_F(StorePanelsTest, TheDiscountPanelPricesTheOfferOrSwitchesItOff) {
    const struct {
        const char* rate;
        bool on;
        const char* before;
    } cases[] = {
        {"60", true, "₺124.97"},  // 49.99 * 100 / 40 in single precision
        {"0", true, "₺49.99"},   {"99", true, "₺4,999.00"}, {"100", false, ""},
        {"-5", false, ""},       {"6O", false, ""},         {"", false, ""},
    };
    for (const auto& k : cases) {
        SCOPED_TRACE(k.rate);
        // The count and the offer flag are set anew for each case, because a refused rate changes
        // both.
        badge = 0;
        r().isOfferActive = true;
        r().discountRate = k.rate;
        store().OnDiscountPanelOpened();
        EXPECT_EQ(r().isOfferActive, k.on);
        EXPECT_EQ(ui()->discountPanel->activeSelf(), k.on);
        EXPECT_EQ(badge, k.on ? 0 : 1);
        if (k.on) {
            EXPECT_EQ(text("DiscountPanel/Body/DiscountPack/PriceBefore"), k.before);
            EXPECT_EQ(text("DiscountPanel/Body/DiscountPack/Price"), "₺49.99");
        }
        // Closed by hand so that a refused rate, such as "100" after "99", isn't judged by the
        // panel the previous case left open.
        ui()->discountPanel->setActive(false);
    }
}

TEST_F(StorePanelsTest, WithoutAnInitialisedStoreTheDiscountPanelSaysThePricesDidNotLoad) {
    store().isInit = false;
    r().isOfferActive = true;
    store().OnDiscountPanelOpened();
    EXPECT_TRUE(store().errorWhenLoadingPricesNotification->activeSelf());
    EXPECT_FALSE(ui()->discountPanel->activeSelf());
}

// The last case goes back from a million to 0, which shows that the larger size is restored and
// not just lost once.
TEST_F(StorePanelsTest, TheBalanceLabelShrinksFromAMillionCoins) {
    const struct {
        int coins;
        int size;
        const char* text;
    } cases[] = {{999999, 33, "999,999"}, {1000000, 28, "1,000,000"}, {0, 33, "0"}};
    for (const auto& k : cases) {
        r().BC_COIN = k.coins;
        ui()->ShopBtnClick();
        EXPECT_EQ(store().totalGoldText->fontSize, k.size) << k.coins;
        EXPECT_EQ(store().totalGoldText->text, k.text);
    }
}

// Title data without "MARKET_PACKS": no pack label, no pack purchase; the discount pack sells.
TEST_F(StorePanelsTest, WithoutPacksOnlyTheDiscountPackCanBeBought) {
    ui()->ShopBtnClick();
    advance(0.8);
    EXPECT_EQ(text("InAppPurchasePanel/Body/Packs/chip_100/Price/Text"), "");
    ASSERT_TRUE(tap("InAppPurchasePanel/Body/Packs/chip_100"));
    advance(0.2);
    EXPECT_FALSE(isActive("PlatformOverlays/Purchase"));
    EXPECT_FALSE(store().isInAppProcessing);
    EXPECT_TRUE(isActive("InAppPurchaseFailedPanel"));
    EXPECT_TRUE(isActive("InAppPurchasePanel"));

    // The discount pack needs no title data, so its dialog opens even right after a refused pack.
    // The product id is checked because an open dialog alone doesn't tell what is being sold.
    store().SelectDiscountPackage();
    advance(0.2);
    ASSERT_TRUE(isActive("PlatformOverlays/Purchase"));
    EXPECT_EQ(services::store::StoreStandInOf()->purchaseDialog()->productId, "chip_indirim");
}

TEST_F(StorePanelsTest, PackLabelsAndPricesFollowTheTitleData) {
    // The store is already initialised by now, so the labels must take up this data when the panel
    // is opened.
    account::LoginManager::run().targets.marketpacks_json = kPacks;
    ui()->ShopBtnClick();
    EXPECT_EQ(text("InAppPurchasePanel/Body/Packs/chip_275/Coins"), "27.500");
    EXPECT_EQ(text("InAppPurchasePanel/Body/Packs/chip_275/Price/Text"), "₺24.99");
    // A pack the title data leaves out is not sold.
    EXPECT_EQ(text("InAppPurchasePanel/Body/Packs/chip_450/Coins"), "");
    advance(0.8);
    ASSERT_TRUE(tap("InAppPurchasePanel/Body/Packs/chip_450"));
    advance(0.8);
    EXPECT_FALSE(isActive("PlatformOverlays/Purchase"));
    ASSERT_TRUE(isActive("InAppPurchaseFailedPanel"));
    ASSERT_TRUE(tap("InAppPurchaseFailedPanel/OkButton"));
    EXPECT_FALSE(isActive("InAppPurchaseFailedPanel"));
    ASSERT_TRUE(tap("InAppPurchasePanel/Body/Packs/chip_275"));
    advance(0.2);
    EXPECT_TRUE(isActive("PlatformOverlays/Purchase"));
    // Both values are in place once the dialog is open, before any payment: the coins from the
    // chosen entry, and its index in kPacks counted from 0.
    EXPECT_EQ(store().bonusToSave, 27500);
    EXPECT_EQ(ctx().prefs().getInt("INAPPBTN", 0), 1);
}

// Every entry into the Online scene has its own store component; the store kept from the last
// entry must report to the new one.
TEST_F(StorePanelsTest, AStoreKeptFromTheLastSceneServesTheNextOne) {
    // Makes sure the first scene really left a store behind; otherwise the second load would prove
    // nothing about a kept one.
    ASSERT_NE(InAppPurchaseManager::m_StoreController(), nullptr);
    ASSERT_TRUE(ctx().scenes().loadNow("Online"));
    advanceFrames(2);
    signedInAs("0123456789ABCDEF", 1000);
    ASSERT_TRUE(advanceUntil([&] { return store().isInit; }));
    account::LoginManager::run().targets.marketpacks_json = kPacks;
    ui()->ShopBtnClick();
    EXPECT_EQ(text("InAppPurchasePanel/Body/Packs/chip_100/Price/Text"), "₺9.99");
    services::store::StoreStandInOf()->DeliverPurchase("chip_100", "receipt");
    advance(0.5);
    // Exactly one request: the new component received the delivery, and the one from the last
    // scene didn't send it a second time.
    EXPECT_EQ(transport->sentTo("ValidateReceipt").size(), 1u);
}

// A credit that failed on the connection leaves 1,250 coins owed, and AddOfflineCoin asks for them
// again. The scripted reply carries the new balance, 1,000 + 1,250 = 2,250, and the change, which
// is what the label shows. The single request at the end shows that the failure itself sent none.
TEST_F(StorePanelsTest, OwedCoinsCreditedAtSignInShowTheirPlusN) {
    r().canAddOfflineCoins = true;
    account::AccountDataScript::OnPlayFabErrorAddCoin(1250, {"ConnectionError", "", 0});
    transport->reply("AddUserVirtualCurrency", balanceReply(2250, 1250));
    account::AddOfflineCoin();
    EXPECT_EQ(coinLabel(), "+1,250");
    EXPECT_TRUE(shop::CoinAnimation::instance()->playing());
    advance(3.2);
    EXPECT_FALSE(shop::CoinAnimation::instance()->playing());
    EXPECT_EQ(addsAsked(), std::vector<int>{1250});
}

// The run's ad manager, made before the Online scene as the Offline scene makes it.
class StoreVideoTest : public StorePanelsTest {
  protected:
    // The order matters: the consent setting must be in place before the ad manager is created,
    // and the manager must exist before the base SetUp opens the Online scene.
    void SetUp() override {
        ctx().settings().set("consent.required", false);
        root().addChild("Ads")->add<shop::AdManager>();
        StorePanelsTest::SetUp();
        advance(1.1);
    }
};

TEST_F(StoreVideoTest, TheFreeVideoItemPaysItsBonusWithTheNoticeAndThePlusN) {
    auto* ads = shop::AdManager::instance();
    // The ad loads over time, so the item is tapped only once a rewarded ad is ready to play.
    ASSERT_TRUE(advanceUntil(
        [&] { return services::ads::Sdk().IsRewardedAdReady(ads->adUnitIdRewarded); }));
    ui()->ShopBtnClick();
    advance(0.8);
    // Scripted before the tap so that the answer is waiting when the reward is claimed: 1,000 +
    // 500 = 1,500.
    transport->reply("AddUserVirtualCurrency", balanceReply(1500, 500));
    ASSERT_TRUE(tap("InAppPurchasePanel/Body/Packs/RewardedVideo"));
    EXPECT_TRUE(isActive("InAppPurchasePanel"));  // the video item leaves the store open
    EXPECT_FALSE(isActive("PlatformOverlays/Purchase"));
    advance(5.1);
    // The Close button belongs to the ad manager's own overlay, so it is found from that node and
    // not by a scene path.
    ASSERT_TRUE(tapNode(ads->overlayNode()->find("Close")));
    advance(0.5);
    EXPECT_TRUE(isActive("InAppPurchaseCompletedPanel"));
    EXPECT_EQ(text("InAppPurchaseCompletedPanel/Text"), "500 YOU WON COINS!");
    EXPECT_EQ(coinLabel(), "+500");
    EXPECT_EQ(addsAsked(), std::vector<int>{500});
    EXPECT_EQ(r().BC_COIN, 1500);
}

}  // namespace
