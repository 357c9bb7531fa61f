#pragma once
// The platform's in-app purchase store as the game sees it: products registered by id, their
// localised prices, a purchase through the store's own dialog, and completed purchases handed
// to a listener until the game confirms them. A purchase the game does not confirm (it answered
// "pending", or the app ended first) is handed over again at the next initialisation, as real
// stores do with unfinished transactions.
//
// The stand-in sells against zintu-server's store: its dialog (drawn by overlay/ServiceOverlays)
// shows the product and its price; "buy" fetches a receipt signed for the signed-in account,
// which is kept in the profile's preferences until it is confirmed. Prices come from the
// settings "store.*" and are written in the culture of the app's language. Every listener call
// runs through the dispatch queue.
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/services/Queue.h"

namespace zintu::backend {
class IStandIns;
}

namespace zintu::services::store {

enum class ProductType { Consumable };

struct ProductDefinition {
    std::string id;
    ProductType type = ProductType::Consumable;
};

struct ProductMetadata {
    std::string localizedPriceString;  // "₺9,99": the currency sign, then the amount
    double localizedPrice = 0;
    std::string isoCurrencyCode;
};

struct Product {
    ProductDefinition definition;
    ProductMetadata metadata;
    bool availableToPurchase = false;
    // Set on a purchased product: the store's signed receipt and its transaction.
    std::string receipt;
    std::string transactionID;
    bool hasReceipt() const { return !receipt.empty(); }
};

enum class InitializationFailureReason { PurchasingUnavailable, NoProductsAvailable };
enum class PurchaseFailureReason {
    PurchasingUnavailable,
    ExistingPurchasePending,
    ProductUnavailable,
    UserCancelled,
    Unknown
};
// Complete: the store forgets the purchase. Pending: it keeps it until ConfirmPendingPurchase.
enum class PurchaseProcessingResult { Complete, Pending };

class StoreListener {
  public:
    virtual ~StoreListener() = default;
    virtual void OnInitialized() = 0;
    virtual void OnInitializeFailed(InitializationFailureReason reason,
                                    const std::string& message) = 0;
    virtual PurchaseProcessingResult ProcessPurchase(const Product& purchased) = 0;
    virtual void OnPurchaseFailed(const Product& product, PurchaseFailureReason reason) = 0;
};

class Store {
  public:
    virtual ~Store() = default;
    // Registers the products and reports to the listener (which may be gone by then: nothing is
    // reported, and unfinished purchases wait for the next listener).
    virtual void Initialize(std::vector<ProductDefinition> products,
                            std::weak_ptr<StoreListener> listener) = 0;
    virtual bool IsInitialized() const = 0;
    // The registered products in registration order.
    virtual const std::vector<Product>& all() const = 0;
    virtual const Product* WithID(const std::string& id) const = 0;
    // Opens the purchase of a product for the signed-in account (its session ticket).
    virtual void InitiatePurchase(const std::string& productId,
                                  const std::string& accountTicket) = 0;
    virtual void ConfirmPendingPurchase(const std::string& transactionID) = 0;
    // Apple's extension: restores earlier transactions; done(true) when asked.
    virtual void RestoreTransactions(std::function<void(bool)> done) = 0;
};

struct StoreConfig {
    std::string currencySign = "₺";
    std::string currencyCode = "TRY";
    std::map<std::string, double> prices;  // product id -> price; others are unavailable
};

class StoreStandIn : public Store {
  public:
    // client() gives the server's store stand-in at the moment of a purchase (null: unreachable).
    StoreStandIn(engine::AppContext& app, StoreConfig config,
                 std::function<backend::IStandIns*()> client);
    ~StoreStandIn() override;

    void Initialize(std::vector<ProductDefinition> products,
                    std::weak_ptr<StoreListener> listener) override;
    bool IsInitialized() const override { return initialized_; }
    const std::vector<Product>& all() const override { return products_; }
    const Product* WithID(const std::string& id) const override;
    void InitiatePurchase(const std::string& productId, const std::string& accountTicket) override;
    void ConfirmPendingPurchase(const std::string& transactionID) override;
    void RestoreTransactions(std::function<void(bool)> done) override;

    // The store's purchase dialog while it is open.
    struct PurchaseDialog {
        std::string productId;
        std::string price;    // the localised price text
        bool busy = false;    // the payment is on its way
        bool failed = false;  // the last payment did not go through (the dialog stays open)
    };
    const std::optional<PurchaseDialog>& purchaseDialog() const { return dialog_; }
    // The dialog's buy button: pays and, once the receipt is there, hands the purchase over.
    bool ConfirmPayment();
    // The dialog's cancel button (and the back key).
    bool CancelPurchase();

    // Hands a purchase over as the store would, whatever its receipt (a tampered store, a
    // receipt copied from elsewhere). It is kept until confirmed like any other.
    void DeliverPurchase(const std::string& productId, const std::string& receipt);
    // Purchases handed over and not confirmed yet, oldest first.
    struct Unfinished {
        std::string transactionID, productId, receipt;
    };
    std::vector<Unfinished> unfinished() const;
    // What the game asked, in order: "init", "purchase:<id>", "confirm:<transaction>",
    // "restore".
    const std::vector<std::string>& requests() const { return requests_; }

  private:
    void Deliver(Unfinished purchase);
    void Keep(const std::vector<Unfinished>& list);
    void Fail(const std::string& productId, PurchaseFailureReason reason);
    Product ProductFor(const Unfinished& u) const;

    engine::AppContext& app_;
    StoreConfig config_;
    std::function<backend::IStandIns*()> client_;
    Post post_;
    bool initialized_ = false;
    std::vector<Product> products_;
    std::weak_ptr<StoreListener> listener_;
    std::optional<PurchaseDialog> dialog_;
    std::string dialogTicket_;
    int dialogNumber_ = 0;  // a payment answers only the dialog that sent it
    std::vector<std::string> requests_;
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

// The current context's store (the stand-in, made from the settings on first use).
Store& PurchaseStore();
void InstallStore(std::unique_ptr<Store> store);
// The stand-in behind PurchaseStore() once made; nullptr before, or when another is installed.
StoreStandIn* StoreStandInOf();

// A price text: the sign, then the amount with two decimals in that culture ("₺9,99").
std::string PriceText(const std::string& sign, double amount, const std::string& culture);

}  // namespace zintu::services::store
