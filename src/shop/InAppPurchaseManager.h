#pragma once
// The Online scene's coin store: nine consumable products registered with the platform store,
// their prices and coin labels, the purchase through the store's dialog, the crediting of a
// completed purchase by the backend from its signed receipt, ads off for good after a purchase,
// the daily discount pack's prices, the store's tabs and the gift-list selection.
//
//   InAppPurchaseManagerStore.cpp    store set-up, prices, the discount panel's prices
//   InAppPurchaseManagerPurchase.cpp choosing a pack, buying, receipts and crediting
//   InAppPurchaseManagerPanels.cpp   balance label, notices, tabs and gift selection
//   StoreScreen.cpp                  the store panel and the discount pack as scene nodes
//
// Coins are never granted by the client: the backend credits a valid, unused receipt once and
// returns the balance. A purchase is confirmed to the store only once it was credited (or the
// backend says it already was); anything else stays with the store and comes back at the next
// start, so a purchase interrupted after the payment is not lost.
#include <array>
#include <memory>
#include <nlohmann/json_fwd.hpp>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "platform/engine/Component.h"
#include "platform/engine/Math.h"
#include "platform/engine/Node.h"
#include "platform/services/store/StoreService.h"
#include "shared/WidgetRef.h"

namespace zintu::engine {
class Image;
class Text;
}  // namespace zintu::engine
namespace zintu::backend {
struct Error;
struct ReceiptResult;
}  // namespace zintu::backend

namespace zintu::shop {

// One pack of the title data's "MARKET_PACKS".
struct InAppPurchasePacksContent {
    int COIN_FROM_PURCHASE = 0;
    int COIN_BEFORE_DISCOUNT = 0;
    std::string COIN_FROM_PURCHASE_STRING;
    std::string COIN_BEFORE_DISCOUNT_STRING;
};

struct InAppPurchasePacks {
    std::vector<InAppPurchasePacksContent> marketpacks;
    // Nothing when the record has no "marketpacks" list or an entry does not read.
    static std::optional<InAppPurchasePacks> Parse(const nlohmann::json& record);
};

inline constexpr std::string_view inAppPurchase_1 = "chip_100";
inline constexpr std::string_view inAppPurchase_2 = "chip_275";
inline constexpr std::string_view inAppPurchase_3 = "chip_450";
inline constexpr std::string_view inAppPurchase_4 = "chip_1350";
inline constexpr std::string_view inAppPurchase_5 = "chip_3000";
inline constexpr std::string_view inAppPurchase_6 = "chip_10000";
inline constexpr std::string_view inAppPurchase_7 = "chip_50000";
inline constexpr std::string_view inAppPurchase_8 = "chip_200000";
inline constexpr std::string_view inAppPurchaseDiscount = "chip_indirim";
// Registration order: the eight packs, then the discount pack.
inline constexpr std::array<std::string_view, 9> kProductIds = {
    inAppPurchase_1, inAppPurchase_2, inAppPurchase_3, inAppPurchase_4,      inAppPurchase_5,
    inAppPurchase_6, inAppPurchase_7, inAppPurchase_8, inAppPurchaseDiscount};
// The name of the store's free-video item.
inline constexpr std::string_view kRewardedVideoItem = "RewardedVideo";

// Coins of a product: pack k for the k-th pack id, the offer's coins for the discount pack;
// nothing for another id or a pack the title data does not hold.
std::optional<int> CoinsForProduct(const std::optional<InAppPurchasePacks>& packs, int offerCoins,
                                   std::string_view productId);
// The price before a discount of `discountRate` percent (a whole number 0..99), in single
// precision; nothing for any other rate.
std::optional<float> PriceBeforeDiscount(double price, const std::string& discountRate);
// The first character of a text (a whole UTF-8 sequence; empty for an empty text).
std::string FirstCharacter(const std::string& text);

class InAppPurchaseManager : public engine::Component {
  public:
    using NodeRef = engine::NodeRef;
    template <class T>
    using Ref = WidgetRef<T>;

    static InAppPurchaseManager* instance();
    // The store's controller and extension provider, per app and across scenes.
    static services::store::Store*& m_StoreController();
    static services::store::Store*& m_StoreExtensionProvider();
    // The Online half's switch to the "Offline" scene drops the controller.
    static void ForgetStoreController();

    // The packs of the sign-in's title data; none before "MARKET_PACKS" arrived.
    static std::optional<InAppPurchasePacks> marketpacks_json();

    // ---- scene widgets ----
    std::vector<NodeRef> inAppPurchasePackages;  // entry 9: the discount pack's control
    NodeRef lastSelectedItem;
    std::vector<Ref<engine::Text>> coinsFromMarket;
    std::vector<Ref<engine::Text>> inAppPriceTexts;  // entry 9: the discount pack's price
    Ref<engine::Text> totalGoldText;
    NodeRef inAppPurchasePanel;
    NodeRef InAppPurchaseCompletedPanel;
    Ref<engine::Text> inAppPurchaseCompleteText;
    NodeRef InAppPurchaseFailedPanel;
    Ref<engine::Text> inAppPurchaseFailedText;
    // The busy overlay (the shell's reconnecting panel) and the shell's notices and labels.
    NodeRef panelReconnecting;
    NodeRef errorWhenLoadingPricesNotification;
    Ref<engine::Text> discountedText, discountedPrice;
    Ref<engine::Text> discountCoinsText, discountRateText;  // the discount pack's coins and rate
    // The two top tabs and the gift sub-tabs.
    NodeRef inAppPurchaseTab, inAppPurchaseGiftTab;
    Ref<engine::Image> goldObj, giftObj;
    std::string goldButtonSprite = "tabActive", giftButtonSprite = "tabDisabled";
    engine::Color tabActiveColor = engine::Color::white();
    engine::Color tabDisabledColor = engine::Color::rgba8(90, 70, 40);
    std::vector<NodeRef> inAppPurchaseGiftTabs;
    std::vector<Ref<engine::Image>> inAppPurchaseGiftButtons;
    std::string activeTabSprite = "tabActive", disabledTabSprite = "tabDisabled";
    int activeGiftTabIndex = 0;

    // ---- state ----
    std::string currentSelectedPurchaseItem;
    int bonusToSave = 0;
    bool isInAppProcessing = false;
    bool isInit = false;
    bool isDiscountPurchased = false;

    void Awake() override;
    void Start() override;
    void Update() override;
    void OnDestroy() override;

    // ---- store set-up and prices (InAppPurchaseManagerStore.cpp) ----
    void InitializePurchasing();
    static bool IsInitialized();
    void InitPrices();
    void InitializePurchasingUI() { InitPrices(); }
    void OnDiscountPanelOpened();
    void RestorePurchases();
    void OnInitialized(services::store::Store* controller, services::store::Store* extensions);
    void OnInitializeFailed(const std::string& error) { (void)error; }

    // ---- buying (InAppPurchaseManagerPurchase.cpp) ----
    // A pack control was tapped: `control`, else the control the event system selected.
    void SelectPackage(engine::Node* control = nullptr);
    void SelectDiscountPackage();
    void BuyConsumable();
    void BuyProductID(const std::string& productId);
    services::store::PurchaseProcessingResult ProcessPurchase(
        const services::store::Product& purchased);
    void OnPurchaseFailed(const services::store::Product& product,
                          services::store::PurchaseFailureReason reason);

    // ---- panels, tabs and gifts (InAppPurchaseManagerPanels.cpp) ----
    void SetTotalGoldText();
    // The "+N" coin animation (the shared one of the Online scene).
    void OnInAppPurchaseResult(int resultvalue);
    // The completed notice of a rewarded video's coins in the Online scene, the "+N" and the
    // coin-fall sound 0.2 s later (the coins themselves go through the ad manager's reward).
    void ShowRewardedVideoBonus();
    void ChangeShopTab(int tabIndex);
    void ChangeTabToPurchaseTab() { ChangeShopTab(0); }
    void ChangeTabToGiftTab() { ChangeShopTab(1); }
    void ChangeGiftTabOnStart(int index);
    void ChangeGiftTab(engine::Node* control = nullptr);
    void CloseAllActiveGiftTabButtons();
    void SelectGiftItem(engine::Node* control = nullptr);

  private:
    struct Listener;
    void EndAttempt();
    void ShowCancelNotice();
    void ShowStoreAgain();
    bool DiscountPanelShowing() const;
    void ShowBusy(bool on);
    services::store::PurchaseProcessingResult KeepForLater(const services::store::Product& p);
    void Validate(const services::store::Product& purchased, const std::string& player);
    // The presentation of a credited purchase (coins, ads and the store are already done).
    void ShowCredited(const std::string& productId, int coins, bool attempt);
    void ShowNotCredited(bool attempt, bool refused);

    std::shared_ptr<Listener> listener_;
    // Purchases the backend has to see once a player is signed in.
    std::vector<services::store::Product> toValidate_;
    std::set<std::string> validating_;      // transactions on their way
    std::set<std::string> refusedForThis_;  // "<transaction>/<player>": not this player's
    std::string attemptTransaction_;        // the delivery that ends the purchase under way
};

}  // namespace zintu::shop
