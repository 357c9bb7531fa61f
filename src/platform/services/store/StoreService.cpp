/*
 * Sells products through a simulated purchase dialog and keeps each paid purchase in a JSON list
 * in the preferences until it is confirmed. Initialize has to run first, because it builds the
 * product list that InitiatePurchase checks and that describes purchases to the listener.
 * InitiatePurchase opens the dialog, ConfirmPayment asks the server for a receipt, and the reply
 * stores the purchase before Deliver offers it to the listener. ConfirmPendingPurchase takes it
 * out of the list again. The functions at the end create, replace or look up the store held in a
 * slot of the app context.
 */
#include "platform/services/store/StoreService.h"

#include <nlohmann/json.hpp>
#include <random>

#include "platform/engine/Context.h"
#include "platform/engine/Locale.h"
#include "platform/services/OnlineServices.h"
#include "platform/services/WebClient.h"
#include "platform/services/backend/StandIns.h"

namespace zintu::services::store {

namespace {
// Purchases handed over and not yet confirmed: they outlive the run, like a store's queue.
constexpr const char* kUnfinishedKey = "platform.store.unfinished";

// Each of the 16 digits takes its own draw and keeps its low four bits, so a draw ending in hex b
// adds "b". ConfirmPendingPurchase finds a purchase by this id alone.
std::string NewTransactionId() {
    // Not from the engine's random source: a purchase must not shift the game's draws.
    static thread_local std::mt19937_64 gen{std::random_device{}()};
    static const char* hex = "0123456789abcdef";
    std::string s = "tx-";
    for (int i = 0; i < 16; ++i) s += hex[gen() % 16];
    return s;
}
}  // namespace

std::string PriceText(const std::string& sign, double amount, const std::string& culture) {
    return sign + engine::formatNumber(amount, "n2", culture);
}

StoreStandIn::StoreStandIn(engine::AppContext& app, StoreConfig config,
                           std::function<backend::IStandIns*()> client)
    : app_(app), config_(std::move(config)), client_(std::move(client)), post_(QueueOf(app)) {}

StoreStandIn::~StoreStandIn() = default;

void StoreStandIn::Initialize(std::vector<ProductDefinition> products,
                              std::weak_ptr<StoreListener> listener) {
    requests_.push_back("init");
    std::weak_ptr<bool> alive = alive_;
    post_([this, alive, products = std::move(products), listener = std::move(listener)] {
        // The queued work may run after the store is destroyed. alive_ dies with the store, so
        // this test must come before any use of a member.
        if (!alive.lock()) return;
        listener_ = listener;
        // The device's language decides how prices are written.
        const std::string culture = app_.prefs().getString("Language", "tr");
        // A repeated Initialize replaces the whole list, which invalidates pointers obtained
        // earlier from WithID.
        products_.clear();
        bool any = false;
        for (const auto& d : products) {
            Product p;
            p.definition = d;
            // A product with a configured price, say 9.99, becomes purchasable. One without a
            // price stays in the list with an empty price text, and InitiatePurchase refuses it.
            if (auto it = config_.prices.find(d.id); it != config_.prices.end()) {
                p.availableToPurchase = true;
                p.metadata.localizedPrice = it->second;
                p.metadata.localizedPriceString =
                    PriceText(config_.currencySign, it->second, culture);
                p.metadata.isoCurrencyCode = config_.currencyCode;
                any = true;
            }
            products_.push_back(std::move(p));
        }
        auto l = listener.lock();
        // Also reached when the product list is empty. An earlier successful initialisation is
        // undone here, and unfinished purchases stay stored without being offered.
        if (!any) {
            initialized_ = false;
            if (l)
                l->OnInitializeFailed(InitializationFailureReason::NoProductsAvailable,
                                      "no product of this app is sold");
            return;
        }
        // Set before the listener is called, so OnInitialized can already start a purchase. It
        // holds even when the listener is gone.
        initialized_ = true;
        if (!l) return;
        l->OnInitialized();
        // Unfinished purchases of earlier runs are handed over again.
        for (const auto& u : unfinished()) {
            // The loop walks a copy of the stored list, so confirming a purchase inside it can
            // rewrite the preferences without disturbing the iteration.
            auto again = listener_.lock();
            if (!again) return;
            if (again->ProcessPurchase(ProductFor(u)) == PurchaseProcessingResult::Complete)
                ConfirmPendingPurchase(u.transactionID);
        }
    });
}

// The first match wins if an id was registered twice. The pointer refers into products_ and must
// not be kept across an Initialize.
const Product* StoreStandIn::WithID(const std::string& id) const {
    for (const auto& p : products_)
        if (p.definition.id == id) return &p;
    return nullptr;
}

// Reports through the queue, never inside the caller's own call. The product is copied now because
// products_ may be rebuilt before the report runs; an unknown id yields a blank product that
// carries only that id.
void StoreStandIn::Fail(const std::string& productId, PurchaseFailureReason reason) {
    Product p;
    if (const auto* known = WithID(productId)) p = *known;
    p.definition.id = productId;
    std::weak_ptr<StoreListener> listener = listener_;
    std::weak_ptr<bool> alive = alive_;
    post_([alive, listener, p, reason] {
        if (!alive.lock()) return;
        if (auto l = listener.lock()) l->OnPurchaseFailed(p, reason);
    });
}

// The first check that fails decides the reason: with a dialog open, even an unknown product is
// reported as ExistingPurchasePending. A refused request leaves the open dialog and its ticket
// untouched.
void StoreStandIn::InitiatePurchase(const std::string& productId,
                                    const std::string& accountTicket) {
    requests_.push_back("purchase:" + productId);
    if (!initialized_) return Fail(productId, PurchaseFailureReason::PurchasingUnavailable);
    if (dialog_) return Fail(productId, PurchaseFailureReason::ExistingPurchasePending);
    const Product* p = WithID(productId);
    if (!p || !p->availableToPurchase)
        return Fail(productId, PurchaseFailureReason::ProductUnavailable);
    dialog_ = PurchaseDialog{productId, p->metadata.localizedPriceString};
    dialogTicket_ = accountTicket;
    ++dialogNumber_;
}

// True means that the press was accepted, not that the payment succeeded: without a client it
// marks the dialog as failed and still returns true. A second press while busy returns false, so
// one payment is sent at a time.
bool StoreStandIn::ConfirmPayment() {
    if (!dialog_ || dialog_->busy) return false;
    backend::IStandIns* client = client_ ? client_() : nullptr;
    if (!client) {
        dialog_->failed = true;
        return true;
    }
    // The flags are set before the request goes out. A reply that arrives inside purchase() may
    // already close the dialog, so nothing after that call touches dialog_.
    dialog_->busy = true;
    dialog_->failed = false;
    std::weak_ptr<bool> alive = alive_;
    const int number = dialogNumber_;
    const std::string productId = dialog_->productId;
    client->purchase(
        dialogTicket_, productId,
        [this, alive, number, productId](const std::string& receipt) {
            if (!alive.lock()) return;
            // Paid: kept before anyone is told, so a crash from here on loses nothing.
            Unfinished u{NewTransactionId(), productId, receipt};
            auto list = unfinished();
            list.push_back(u);
            Keep(list);
            // Only closing the dialog depends on the number; the purchase is stored and delivered
            // either way. Closing comes before Deliver so that a listener starting another
            // purchase from ProcessPurchase is not refused for an open dialog.
            if (dialog_ && number == dialogNumber_) {
                dialog_.reset();
                dialogTicket_.clear();
            }
            Deliver(u);
        },
        [this, alive, number](const backend::Error&) {
            // The dialog keeps its ticket, so the player can press buy again. The listener hears
            // nothing of a failed payment, only of a later cancel.
            if (!alive.lock() || !dialog_ || number != dialogNumber_) return;
            dialog_->busy = false;
            dialog_->failed = true;
        });
    return true;
}

// Refused while a payment is under way, since its receipt may still arrive. The product id is
// copied first because reset() destroys the dialog that holds it.
bool StoreStandIn::CancelPurchase() {
    if (!dialog_ || dialog_->busy) return false;
    const std::string productId = dialog_->productId;
    dialog_.reset();
    dialogTicket_.clear();
    Fail(productId, PurchaseFailureReason::UserCancelled);
    return true;
}

// Needs neither a dialog nor a finished initialisation. The purchase is stored at once and only
// the hand-over waits in the queue, so it survives if the store goes away in between.
void StoreStandIn::DeliverPurchase(const std::string& productId, const std::string& receipt) {
    Unfinished u{NewTransactionId(), productId, receipt};
    auto list = unfinished();
    list.push_back(u);
    Keep(list);
    std::weak_ptr<bool> alive = alive_;
    post_([this, alive, u] {
        if (alive.lock()) Deliver(u);
    });
}

// Only the answer Complete removes the purchase from the stored list; after Pending it stays there
// until the game confirms it.
void StoreStandIn::Deliver(Unfinished purchase) {
    auto l = listener_.lock();
    if (!l) return;  // kept for the next listener
    if (l->ProcessPurchase(ProductFor(purchase)) == PurchaseProcessingResult::Complete)
        ConfirmPendingPurchase(purchase.transactionID);
}

// Starts from the registered product if there is one. A purchase whose product is no longer
// registered still reaches the listener with its id, receipt and transaction, but without a price.
Product StoreStandIn::ProductFor(const Unfinished& u) const {
    Product p;
    if (const auto* known = WithID(u.productId)) p = *known;
    p.definition.id = u.productId;
    p.receipt = u.receipt;
    p.transactionID = u.transactionID;
    return p;
}

// An unknown or already confirmed id leaves the list as it was. Deliver and Initialize also come
// through here after a Complete answer, so requests() then shows a "confirm:" entry for them too.
void StoreStandIn::ConfirmPendingPurchase(const std::string& transactionID) {
    requests_.push_back("confirm:" + transactionID);
    auto list = unfinished();
    std::erase_if(list, [&](const Unfinished& u) { return u.transactionID == transactionID; });
    Keep(list);
}

// Hands over no purchases and simply answers true later, through the queue. The queued work uses
// no member, so it needs no alive_ test.
void StoreStandIn::RestoreTransactions(std::function<void(bool)> done) {
    requests_.push_back("restore");
    post_([done = std::move(done)] {
        if (done) done(true);
    });
}

// Parsing runs with exceptions off, so damaged text gives an empty list. Entries lacking one of
// the three texts are skipped, and the next Keep then writes the list without them.
std::vector<StoreStandIn::Unfinished> StoreStandIn::unfinished() const {
    std::vector<Unfinished> out;
    auto j = nlohmann::json::parse(app_.prefs().getString(kUnfinishedKey, "[]"), nullptr, false);
    if (!j.is_array()) return out;
    for (const auto& e : j) {
        if (!e.is_object() || !e.contains("tx") || !e.contains("product") ||
            !e.contains("receipt") || !e["tx"].is_string() || !e["product"].is_string() ||
            !e["receipt"].is_string())
            continue;
        out.push_back({e["tx"], e["product"], e["receipt"]});
    }
    return out;
}

// Replaces the whole stored list, so callers read it with unfinished(), change the copy and write
// it back. The texts must be valid UTF-8, because dump() throws otherwise.
void StoreStandIn::Keep(const std::vector<Unfinished>& list) {
    nlohmann::json j = nlohmann::json::array();
    for (const auto& u : list)
        j.push_back({{"tx", u.transactionID}, {"product", u.productId}, {"receipt", u.receipt}});
    app_.prefs().setString(kUnfinishedKey, j.dump());
}

namespace {
// InstallStore replaces only the store; ownClient stays empty until a payment finds no attached
// Online half.
struct StoreSlot {
    std::unique_ptr<Store> store;
    std::unique_ptr<backend::StandInClient> ownClient;
};
}  // namespace

Store& PurchaseStore() {
    auto& app = engine::ctx();
    auto& slot = app.get<StoreSlot>();
    if (!slot.store) {
        const auto& s = app.settings();
        StoreConfig c;
        c.currencySign = s.getString("store.currency_sign", c.currencySign);
        c.currencyCode = s.getString("store.currency_code", c.currencyCode);
        // Entries that are not positive numbers are dropped: of a: 9.99, b: 0 and c: "5", only a
        // can be bought. With no prices at all, Initialize reports NoProductsAvailable.
        if (s.json().contains("store") && s.json()["store"].contains("prices") &&
            s.json()["store"]["prices"].is_object())
            for (const auto& [id, v] : s.json()["store"]["prices"].items())
                if (v.is_number() && v.get<double>() > 0) c.prices[id] = v.get<double>();
        engine::AppContext* ctx = &app;
        auto* slotPtr = &slot;
        // The server the Online half is attached to; without one, the one in the settings.
        auto client = [ctx, slotPtr]() -> backend::IStandIns* {
            // The lookups below take no context argument, so the store's own app is made current
            // for them. The choice is made anew for each payment, so attaching the Online half
            // later takes effect, while the store's own client keeps its first address.
            engine::ContextScope use(*ctx);
            if (online::Attached()) return &online::StandIns();
            if (!slotPtr->ownClient) {
                const std::string base =
                    "http://" + ctx->settings().getString("server.host", "127.0.0.1") + ":" +
                    std::to_string(ctx->settings().getInt("server.port", 7350));
                slotPtr->ownClient =
                    std::make_unique<backend::StandInClient>(WebClient(*ctx), base);
            }
            return slotPtr->ownClient.get();
        };
        slot.store = std::make_unique<StoreStandIn>(app, std::move(c), client);
    }
    return *slot.store;
}

void InstallStore(std::unique_ptr<Store> store) {
    engine::ctx().get<StoreSlot>().store = std::move(store);
}

StoreStandIn* StoreStandInOf() {
    auto* slot = engine::ctx().find<StoreSlot>();
    return slot && slot->store ? dynamic_cast<StoreStandIn*>(slot->store.get()) : nullptr;
}

}  // namespace zintu::services::store
