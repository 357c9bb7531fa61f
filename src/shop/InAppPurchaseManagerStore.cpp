// The store's set-up with the platform store, the price and coin labels and the discount
// panel's prices.
#include <charconv>
#include <nlohmann/json.hpp>

#include "account/AccountDataScript.h"
#include "account/LoginManager.h"
#include "account/Services.h"
#include "account/UIManagerIhaleliIhalesizEsli.h"
#include "platform/engine/Context.h"
#include "platform/engine/Locale.h"
#include "platform/engine/Widgets.h"
#include "platform/services/store/StoreService.h"
#include "shared/DeviceInfo.h"
#include "shared/Localization.h"
#include "shop/InAppPurchaseManager.h"

namespace zintu::shop {

namespace store = services::store;
using account::AccountDataScript;
using engine::Node;

namespace {
// This state sits in the engine context, not in the component, so the two store pointers can
// outlast a scene while `instance` follows the component now in charge.
struct StoreManagerSlot {
    InAppPurchaseManager* instance = nullptr;
    store::Store* controller = nullptr;
    store::Store* extensions = nullptr;
};
StoreManagerSlot& slot() {
    return engine::ctx().get<StoreManagerSlot>();
}
}  // namespace

// The store reports to a listener that may outlive the component: it holds the component
// weakly, through the component's own shared pointer.
struct InAppPurchaseManager::Listener : store::StoreListener {
    InAppPurchaseManager* owner = nullptr;
    engine::AppContext* app = nullptr;
    void OnInitialized() override {
        // Each callback first enters the context kept in `app`, because the component's store
        // pointers are looked up through `engine::ctx()`.
        engine::ContextScope use(*app);
        auto& s = store::PurchaseStore();
        // One store object fills both roles, so after this call both slot pointers refer to the
        // same store.
        owner->OnInitialized(&s, &s);
    }
    void OnInitializeFailed(store::InitializationFailureReason,
                            const std::string& message) override {
        engine::ContextScope use(*app);
        owner->OnInitializeFailed(message);
    }
    store::PurchaseProcessingResult ProcessPurchase(const store::Product& p) override {
        engine::ContextScope use(*app);
        return owner->ProcessPurchase(p);
    }
    void OnPurchaseFailed(const store::Product& p, store::PurchaseFailureReason r) override {
        engine::ContextScope use(*app);
        owner->OnPurchaseFailed(p, r);
    }
};

// Gives nullopt when "marketpacks" is absent or not an array, and also when a single entry is not
// an object. Skipping a bad entry instead would shift the later ones, and CoinsForProduct pairs
// packs with product ids by position.
std::optional<InAppPurchasePacks> InAppPurchasePacks::Parse(const nlohmann::json& record) {
    if (!record.is_object() || !record.contains("marketpacks") || !record["marketpacks"].is_array())
        return std::nullopt;
    InAppPurchasePacks out;
    for (const auto& e : record["marketpacks"]) {
        if (!e.is_object()) return std::nullopt;
        InAppPurchasePacksContent c;
        auto num = [&](const char* k, int& to) {
            // A missing field or one of another type keeps the struct's default; 500.0 is a float
            // in JSON terms and is ignored too.
            if (e.contains(k) && e[k].is_number_integer()) to = e[k].get<int>();
        };
        auto str = [&](const char* k, std::string& to) {
            if (e.contains(k) && e[k].is_string()) to = e[k].get<std::string>();
        };
        num("COIN_FROM_PURCHASE", c.COIN_FROM_PURCHASE);
        num("COIN_BEFORE_DISCOUNT", c.COIN_BEFORE_DISCOUNT);
        str("COIN_FROM_PURCHASE_STRING", c.COIN_FROM_PURCHASE_STRING);
        str("COIN_BEFORE_DISCOUNT_STRING", c.COIN_BEFORE_DISCOUNT_STRING);
        out.marketpacks.push_back(std::move(c));
    }
    return out;
}

// Coins a product is worth, or nullopt when that can't be told. The discount product takes its
// amount from `offerCoins`, the others from the pack at the same index. An amount of zero or less
// counts as unknown, so a caller never gets a result that grants nothing.
std::optional<int> CoinsForProduct(const std::optional<InAppPurchasePacks>& packs, int offerCoins,
                                   std::string_view productId) {
    if (productId == inAppPurchaseDiscount) {
        if (offerCoins <= 0) return std::nullopt;
        return offerCoins;
    }
    // The search stops before the last id, which has no pack looked up for it. An id found at k =
    // 2 needs at least three packs in the list.
    for (std::size_t k = 0; k + 1 < kProductIds.size(); ++k) {
        if (kProductIds[k] != productId) continue;
        if (!packs || packs->marketpacks.size() <= k) return std::nullopt;
        const int coins = packs->marketpacks[k].COIN_FROM_PURCHASE;
        if (coins <= 0) return std::nullopt;
        return coins;
    }
    return std::nullopt;
}

// Works back from the reduced price: 30 at a rate of "25" gives 30 * 100 / 75 = 40. The rate has
// to be a whole number and nothing else, so "25%", " 25" and an empty string give nullopt.
std::optional<float> PriceBeforeDiscount(double price, const std::string& discountRate) {
    int rate = 0;
    const char* end = discountRate.data() + discountRate.size();
    auto [p, ec] = std::from_chars(discountRate.data(), end, rate);
    // The upper limit of 99 keeps the divisor at 1 or more; a rate of 100 would divide by zero.
    if (discountRate.empty() || ec != std::errc() || p != end || rate < 0 || rate > 99)
        return std::nullopt;
    return static_cast<float>(price) * 100.0f / static_cast<float>(100 - rate);
}

// Takes the first UTF-8 character whole, since cutting a currency sign after one byte would leave
// broken text. "$4.99" gives "$"; "€" begins with 0xE2, whose top four bits are 0xE, so three
// bytes are taken.
std::string FirstCharacter(const std::string& text) {
    if (text.empty()) return {};
    const auto lead = static_cast<unsigned char>(text[0]);
    std::size_t n = lead < 0x80 ? 1 : (lead >> 5) == 0x6 ? 2 : (lead >> 4) == 0xE ? 3 : 4;
    // The length is capped for text that ends in the middle of a character.
    return text.substr(0, std::min(n, text.size()));
}

InAppPurchaseManager* InAppPurchaseManager::instance() {
    // Uses `find` and checks for null, so asking before a slot exists gives null.
    auto* s = engine::ctx().find<StoreManagerSlot>();
    return s ? s->instance : nullptr;
}

store::Store*& InAppPurchaseManager::m_StoreController() {
    return slot().controller;
}

store::Store*& InAppPurchaseManager::m_StoreExtensionProvider() {
    return slot().extensions;
}

void InAppPurchaseManager::ForgetStoreController() {
    // Clearing the controller alone is enough to make IsInitialized() false, which lets
    // InitializePurchasing() register again.
    slot().controller = nullptr;
}

std::optional<InAppPurchasePacks> InAppPurchaseManager::marketpacks_json() {
    // The record is parsed afresh on each call, and an unset record and a malformed one both end
    // as nullopt.
    const auto& j = account::LoginManager::run().targets.marketpacks_json;
    if (!j) return std::nullopt;
    return InAppPurchasePacks::Parse(*j);
}

void InAppPurchaseManager::Awake() {
    slot().instance = this;
    // The listener has to exist before Start, where InitializePurchasing() hands it to the store.
    listener_ = std::make_shared<Listener>();
    listener_->owner = this;
    listener_->app = &context();
}

void InAppPurchaseManager::Start() {
    // A controller kept from an earlier Online scene still reports to that scene's component:
    // this one registers again, so it hears the store and learns that it is ready.
    if (m_StoreController()) ForgetStoreController();
    InitializePurchasing();
    ChangeGiftTabOnStart(0);
}

void InAppPurchaseManager::OnDestroy() {
    auto* s = context().find<StoreManagerSlot>();
    // The slot is cleared only if it still names this component; a newer scene's component may
    // already have put itself there.
    if (s && s->instance == this) s->instance = nullptr;
    listener_.reset();
}

bool InAppPurchaseManager::IsInitialized() {
    return m_StoreController() != nullptr && m_StoreExtensionProvider() != nullptr;
}

void InAppPurchaseManager::InitializePurchasing() {
    // Repeated calls are harmless once the store is ready, which matters because an account hook
    // calls this as well as Start.
    if (IsInitialized()) return;
    std::vector<store::ProductDefinition> products;
    for (auto id : kProductIds)
        products.push_back({std::string(id), store::ProductType::Consumable});
    store::PurchaseStore().Initialize(std::move(products), listener_);
}

void InAppPurchaseManager::OnInitialized(store::Store* controller, store::Store* extensions) {
    // Both pointers and `isInit` are set before InitPrices(), which returns early without `isInit`
    // and writes no prices without the controller.
    m_StoreController() = controller;
    m_StoreExtensionProvider() = extensions;
    isInit = true;
    InitPrices();
}

// Can be called at any time: it returns quietly until the store and the packs are both there, so
// whichever arrives last has to trigger it again. Coin labels are refreshed on every successful
// pass, price labels only once.
void InAppPurchaseManager::InitPrices() {
    if (!isInit) return;
    try {
        auto packs = marketpacks_json();
        if (!packs) return;  // without the packs neither coins nor prices are written
        for (std::size_t k = 0; k < packs->marketpacks.size() && k < coinsFromMarket.size(); ++k)
            if (auto* t = coinsFromMarket[k].get())
                t->text = packs->marketpacks[k].COIN_FROM_PURCHASE_STRING;
        auto* controller = m_StoreController();
        if (!controller || inAppPriceTexts.empty() || !inAppPriceTexts[0]) return;
        // The first price label serves as the mark that prices were written.
        // OnDiscountPanelOpened() fills only label 9, so it doesn't set this mark.
        if (!inAppPriceTexts[0]->text.empty()) return;  // written once per scene
        const auto& products = controller->all();
        // Labels and products are paired by index, so the label order has to follow the order in
        // which the store lists its products.
        for (std::size_t i = 0; i < products.size() && i < inAppPriceTexts.size(); ++i)
            if (auto* t = inAppPriceTexts[i].get())
                t->text = products[i].metadata.localizedPriceString;
        // Label 9 belongs to the discount pack and is looked up by id, replacing whatever the loop
        // put there.
        if (inAppPriceTexts.size() > 9 && inAppPriceTexts[9])
            if (const auto* d = controller->WithID(std::string(inAppPurchaseDiscount)))
                inAppPriceTexts[9]->text = d->metadata.localizedPriceString;
    } catch (const std::exception& e) {
        context().log().info(std::string("store prices not written: ") + e.what());
    }
}

void InAppPurchaseManager::OnDiscountPanelOpened() {
    // A store that isn't ready yet only brings up the notice; the offer itself stays active and
    // can be opened again later.
    if (!isInit) {
        if (Node* n = errorWhenLoadingPricesNotification.get()) n->setActive(true);
        return;
    }
    auto& r = AccountDataScript::record();
    auto* ui = account::UIManagerIhaleliIhalesizEsli::instance();
    try {
        if (Node* p = ui ? ui->discountPanel.get() : nullptr) p->setActive(true);
        auto* controller = m_StoreController();
        const store::Product* d =
            controller ? controller->WithID(std::string(inAppPurchaseDiscount)) : nullptr;
        // Throwing sends a missing pack and a bad rate to the one handler below, which withdraws
        // the offer. Both checks come before any label is written.
        if (!d || !d->availableToPurchase) throw std::runtime_error("no discount pack");
        auto before = PriceBeforeDiscount(d->metadata.localizedPrice, r.discountRate);
        if (!before) throw std::runtime_error("bad discount rate");
        const std::string& price = d->metadata.localizedPriceString;
        if (auto* t = discountedText.get())
            t->text =
                FirstCharacter(price) + engine::formatNumber(static_cast<double>(*before), "n2",
                                                             Venkor::Localization::Language());
        if (auto* t = discountedPrice.get()) t->text = price;
        // The panel can open before the store was ever shown: its buy button shows the price too.
        if (inAppPriceTexts.size() > 9)
            if (auto* t = inAppPriceTexts[9].get()) t->text = price;
        const std::string& lang = Venkor::Localization::Language();
        if (auto* t = discountCoinsText.get())
            t->text = engine::formatNumber(r.offerCoins, "n0", lang);
        // The sign goes in front, so a rate of "25" reads "%25".
        if (auto* t = discountRateText.get()) t->text = "%" + r.discountRate;
    } catch (const std::exception& e) {
        context().log().info(std::string("discount offer off: ") + e.what());
        // Ends the offer in the account record, then closes the warning panel if that hook is set
        // and hides the panel opened above.
        r.isOfferActive = false;
        auto& n = account::AccountNeighbours::current();
        if (n.closeDiscountWarningPanel) n.closeDiscountWarningPanel();
        if (Node* p = ui ? ui->discountPanel.get() : nullptr) p->setActive(false);
    }
}

void InAppPurchaseManager::RestorePurchases() {
    // Does nothing on devices other than an iPhone or before the store is ready; the result passed
    // to the callback is ignored.
    if (!IsInitialized() || !DeviceInfo::isIPhone()) return;
    m_StoreExtensionProvider()->RestoreTransactions([](bool) {});
}

}  // namespace zintu::shop
