// Choosing a pack, buying it through the platform store and crediting a completed purchase by
// the backend from its signed receipt.
#include <algorithm>
#include <limits>

#include "account/AccountDataScript.h"
#include "account/Services.h"
#include "account/UIManagerIhaleliIhalesizEsli.h"
#include "platform/engine/Context.h"
#include "platform/engine/Locale.h"
#include "platform/engine/Widgets.h"
#include "platform/services/backend/Backend.h"
#include "platform/services/backend/wire.h"
#include "platform/services/rooms/RoomService.h"
#include "platform/services/store/StoreService.h"
#include "shared/Localization.h"
#include "shared/PanelAnimator.h"
#include "shared/SoundPlayer.h"
#include "shop/AdManager.h"
#include "shop/HouseAds.h"
#include "shop/InAppPurchaseManager.h"

namespace zintu::shop {

namespace store = services::store;
using account::AccountDataScript;
using engine::Node;

namespace {

// Brings the backend's 64-bit amounts into int range: 3000000000 becomes 2147483647 instead of
// wrapping to a negative number.
int clampInt32(std::int64_t v) {
    return static_cast<int>(std::clamp<std::int64_t>(v, std::numeric_limits<std::int32_t>::min(),
                                                     std::numeric_limits<std::int32_t>::max()));
}

// A backend answer runs with its own app current, and not at all once that app is gone.
struct PurchaseAppAlive {
    // The app's slot is the owner and Validate hands out weak pointers, which expire with it. The
    // char's value has no meaning.
    std::shared_ptr<char> token = std::make_shared<char>(0);
};

}  // namespace

// Turns a tapped control into an entry of inAppPurchasePackages, then starts either the rewarded
// video or a purchase.
void InAppPurchaseManager::SelectPackage(engine::Node* control) {
    Node* c = control ? control : context().input().selected();
    int index = 0;
    if (c) {
        auto it = std::find_if(inAppPurchasePackages.begin(), inAppPurchasePackages.end(),
                               [c](const NodeRef& r) { return r.get() == c; });
        // A control that is not itself in the list is matched by its place among its siblings,
        // which relies on the siblings having the same order as the list.
        index = it != inAppPurchasePackages.end()
                    ? static_cast<int>(it - inAppPurchasePackages.begin())
                    : c->siblingIndex();
    }
    if (index < 0 || index >= static_cast<int>(inAppPurchasePackages.size())) return;
    lastSelectedItem = inAppPurchasePackages[index];
    Node* item = lastSelectedItem.get();
    if (!item) return;
    const bool video = item->name() == kRewardedVideoItem;
    // A coin pack closes the store before buying and puts the panel's body back at its first
    // position for the next opening. ShowStoreAgain reopens it when the purchase fails. A video
    // leaves the store open.
    if (!video) {
        if (Node* panel = inAppPurchasePanel.get()) {
            panel->setActive(false);
            if (auto* a = panel->get<PanelAnimator>())
                if (Node* body = a->child.get()) body->setLocalPosition(a->firstPos);
        }
    }
    if (video) {
        if (auto* ads = AdManager::instance()) ads->ShowRewardedVideo();
    } else {
        BuyConsumable();
    }
}

// The discount pack goes straight to BuyConsumable, so the store panel is left as it is.
void InAppPurchaseManager::SelectDiscountPackage() {
    if (inAppPurchasePackages.size() > 9) lastSelectedItem = inAppPurchasePackages[9];
    BuyConsumable();
}

// Starts the purchase of lastSelectedItem, whose node name must be the product id.
void InAppPurchaseManager::BuyConsumable() {
    Node* item = lastSelectedItem.get();
    if (!item) return;
    context().prefs().setInt("INAPPBTN", 1);
    if (auto* ui = account::UIManagerIhaleliIhalesizEsli::instance())
        if (Node* support = ui->supportBtn.get()) support->setActive(true);
    // From here on the attempt is open and the overlay is up, so each early exit below has to pass
    // through OnPurchaseFailed, which ends both.
    isInAppProcessing = true;
    ShowBusy(true);
    currentSelectedPurchaseItem = item->name();
    auto coins = CoinsForProduct(marketpacks_json(), AccountDataScript::record().offerCoins,
                                 currentSelectedPurchaseItem);
    if (!coins) {
        // A pack the title data does not price in coins is not sold.
        context().log().info("no coins known for " + currentSelectedPurchaseItem);
        OnPurchaseFailed(store::Product{}, store::PurchaseFailureReason::ProductUnavailable);
        return;
    }
    // The expected amount; ShowCredited replaces it with what the backend actually credited.
    bonusToSave = *coins;
    BuyProductID(currentSelectedPurchaseItem);
}

void InAppPurchaseManager::BuyProductID(const std::string& productId) {
    auto* controller = m_StoreController();
    // The controller is used only after IsInitialized, since there may be none yet. A missing or
    // empty session ticket also stops the purchase, because the ticket goes to the store with the
    // request.
    const store::Product* p = IsInitialized() ? controller->WithID(productId) : nullptr;
    const auto& ticket = AccountDataScript::record().PLAYFAB_SESSION_TICKET;
    if (!p || !p->availableToPurchase || !ticket || ticket->empty()) {
        // Nothing will answer this attempt: it ends here like a failed purchase.
        context().log().info("BuyProductID: no purchase of " + productId);
        OnPurchaseFailed(p ? *p : store::Product{},
                         store::PurchaseFailureReason::ProductUnavailable);
        return;
    }
    controller->InitiatePurchase(productId, *ticket);
}

// Queues a delivered purchase for Update instead of validating it at once, as it may arrive before
// sign-in. Both paths answer Pending, so the store keeps the purchase until it is confirmed.
store::PurchaseProcessingResult InAppPurchaseManager::ProcessPurchase(const store::Product& p) {
    // Ties the delivery to the attempt under way, so that its outcome ends the attempt. One that
    // arrives with no attempt open leaves this field alone and cannot raise a failure notice.
    if (isInAppProcessing) attemptTransaction_ = p.transactionID;
    if (!p.hasReceipt()) return KeepForLater(p);
    // The store may deliver a transaction again while it is queued or being validated; it must not
    // be sent twice at the same time.
    const bool known = validating_.count(p.transactionID) ||
                       std::any_of(toValidate_.begin(), toValidate_.end(), [&](const auto& q) {
                           return q.transactionID == p.transactionID;
                       });
    if (!known) toValidate_.push_back(p);
    return store::PurchaseProcessingResult::Pending;
}

store::PurchaseProcessingResult InAppPurchaseManager::KeepForLater(const store::Product& p) {
    context().log().info("purchase of " + p.definition.id + " kept for later");
    // A notice is shown only for the attempt's own transaction. The empty test keeps a product
    // without a transaction id from matching when there is no attempt.
    if (!attemptTransaction_.empty() && attemptTransaction_ == p.transactionID) {
        attemptTransaction_.clear();
        ShowNotCredited(true, false);
    }
    return store::PurchaseProcessingResult::Pending;
}

// Sends queued purchases to the backend once everything needed is there. The early returns leave
// the queue intact, so purchases simply wait for a later frame.
void InAppPurchaseManager::Update() {
    if (toValidate_.empty()) return;
    const auto& r = AccountDataScript::record();
    // Only for a signed-in player whose balance arrived: the answer's balance must not be
    // overwritten by the sign-in's own, and the title data now says what each pack holds.
    if (!r.PLAYFAB_ID || r.PLAYFAB_ID->empty() || !r.isCoinLoaded) return;
    if (!account::OnlineServices::current().backendInUse()) return;
    const std::string player = *r.PLAYFAB_ID;
    // The queue is taken over whole before the loop, so each entry is handled once; the clear
    // gives the moved-from vector a defined state.
    auto batch = std::move(toValidate_);
    toValidate_.clear();
    const auto packs = marketpacks_json();
    for (auto& p : batch) {
        // The key includes the player: "T1/P1" stops P1 from sending T1 again, while P2 may still
        // try it after signing in.
        if (refusedForThis_.count(p.transactionID + "/" + player)) continue;
        // A delivery of another product than the one chosen is still paid for: it is credited
        // by its own product. One whose coins are not known here waits with the store.
        if (!CoinsForProduct(packs, r.offerCoins, p.definition.id)) {
            KeepForLater(p);
            continue;
        }
        Validate(p, player);
    }
}

// Asks the backend to credit one receipt. Update has already checked that a backend is in use and
// that the player is signed in.
void InAppPurchaseManager::Validate(const store::Product& p, const std::string& player) {
    auto* b = account::OnlineServices::current().backendInUse();
    // Marks the transaction as under way before the request, so ProcessPurchase recognises a
    // repeated delivery. Both callbacks take the mark away again.
    validating_.insert(p.transactionID);
    engine::AppContext* app = &context();
    // The callbacks hold the app and this token instead of `this`, and find the current component
    // through instance().
    std::weak_ptr<char> alive = app->get<PurchaseAppAlive>().token;
    const std::string tx = p.transactionID, product = p.definition.id;
    // The crediting belongs to the app and the account, not to this component: it completes
    // even when the scene has moved on meanwhile.
    b->validateReceipt(
        p.receipt,
        [app, alive, tx, product, player](const backend::ReceiptResult& res) {
            // Has to come before the app pointer is used: once the token has expired, the pointer
            // may dangle.
            if (alive.expired()) return;
            engine::ContextScope use(*app);
            auto& r = AccountDataScript::record();
            const int coins = clampInt32(res.coins);
            // Another player may have signed in since the request. The record is changed only for
            // the player who was credited, while the confirmation below happens either way.
            if (r.PLAYFAB_ID == player) {
                // kNotLoaded is a marker and not a total, so coins must not be added to it. The
                // sum is made at 64 bits: 2147483000 plus 1000 is held at 2147483647 instead of
                // overflowing.
                if (r.BC_WEEKLY != account::AccountRecord::kNotLoaded)
                    r.BC_WEEKLY = clampInt32(static_cast<std::int64_t>(r.BC_WEEKLY) + coins);
                // The new balance is the backend's own figure, not a sum made here.
                AccountDataScript::VirtualCurrencyUpdated({"BC", res.balance, res.coins});
                AccountDataScript::SaveCanShowAd();
                AccountDataScript::StoreStatsWeekly(coins);
            }
            // Comes only after the backend's success and does not need the component: leaving it
            // out would keep a credited purchase pending in the store.
            store::PurchaseStore().ConfirmPendingPurchase(tx);
            if (auto* m = InAppPurchaseManager::instance()) {
                m->validating_.erase(tx);
                // Read before the field is cleared, because ShowCredited needs to know whether
                // this purchase ends the open attempt.
                const bool attempt = m->attemptTransaction_ == tx;
                if (attempt) m->attemptTransaction_.clear();
                if (r.PLAYFAB_ID == player) m->ShowCredited(product, coins, attempt);
            }
        },
        [app, alive, tx, player](const backend::Error& e) {
            if (alive.expired()) return;
            engine::ContextScope use(*app);
            namespace err = backend::wire::err;
            // Credited before (the confirmation was lost): the store may forget it.
            const bool used = e.name == err::ReceiptAlreadyUsed;
            if (used) store::PurchaseStore().ConfirmPendingPurchase(tx);
            auto* m = InAppPurchaseManager::instance();
            if (!m) return;
            // With the mark gone, a new delivery of the same transaction can be queued again.
            m->validating_.erase(tx);
            // Not this account's, forged or unpriced: kept with the store, never credited
            // here; a connection failure is tried again at the next start.
            const bool refused = e.name == err::InvalidReceipt;
            if (refused) m->refusedForThis_.insert(tx + "/" + player);
            m->context().log().info("receipt not credited: " + e.name);
            const bool attempt = m->attemptTransaction_ == tx;
            if (attempt) m->attemptTransaction_.clear();
            // An already used receipt was credited earlier, so the attempt just ends, with neither
            // a thank-you nor a failure notice.
            if (attempt && used) {
                m->EndAttempt();
            } else if (attempt) {
                m->ShowNotCredited(true, refused);
            }
        });
}

// Shows the result after the record and the store have been updated. Without `attempt` the overlay
// stays untouched, since it may belong to another purchase still running.
void InAppPurchaseManager::ShowCredited(const std::string& productId, int coins, bool attempt) {
    bonusToSave = coins;
    if (attempt) EndAttempt();
    auto* ui = account::UIManagerIhaleliIhalesizEsli::instance();
    // The offer is marked as bought and its panel closed only while that panel is showing;
    // otherwise a discount pack gets just the completed notice below. A showing panel also means
    // that `ui` exists.
    if (productId == inAppPurchaseDiscount && DiscountPanelShowing()) {
        context().prefs().setInt("DAILY_OFFER_BOUGHT", 1);
        isDiscountPurchased = true;
        auto& n = account::AccountNeighbours::current();
        if (n.closeDiscountWarningPanel) n.closeDiscountWarningPanel();
        if (auto* s = SoundPlayer::instance()) s->PlayButtonClickSound();
        if (Node* p = ui ? ui->discountPanel.get() : nullptr) p->setActive(false);
        if (ui) ui->AnimateDiscountParent();
    }
    if (Node* panel = InAppPurchaseCompletedPanel.get()) {
        if (auto* t = inAppPurchaseCompleteText.get())
            t->text = engine::formatNumber(coins, "n0", Venkor::Localization::Language()) + " " +
                      LocalizationManager::Text("ALTIN ALDIĞINIZ İÇİN TEŞEKKÜRLER!");
        panel->setActive(true);
        panel->setAsLastSibling();
    }
    if (auto* s = SoundPlayer::instance()) s->PlayCoinFallSound();
    OnInAppPurchaseResult(coins);
    // Needs a loaded info record with both switches on, and does no more than write a log line.
    if (auto* house = HouseAds::instance(); house && house->zintu_info &&
                                            house->zintu_info->IS_ADMOST_ACTIVE &&
                                            house->zintu_info->IS_ADMOST_ANDROID_IN_APP_TRACKING)
        context().log().info("Sending trackPurchaseForAndroid event...");
}

void InAppPurchaseManager::ShowNotCredited(bool attempt, bool refused) {
    // A purchase delivered in the background fails silently; the player did not just ask for it.
    if (!attempt) return;
    EndAttempt();
    // A refusal looks like a cancelled purchase and brings the store back. Other failures show the
    // connection notice instead.
    if (refused) {
        ShowCancelNotice();
        ShowStoreAgain();
        return;
    }
    // Paid but not credited yet: it comes back at the next start.
    auto* ui = account::UIManagerIhaleliIhalesizEsli::instance();
    if (Node* n = ui ? ui->checkYourInternetConnectionNotification.get() : nullptr)
        n->setActive(true);
}

// Also called from here for attempts that never reach the store. Neither argument is used, which
// is why an empty Product will do.
void InAppPurchaseManager::OnPurchaseFailed(const store::Product& product,
                                            store::PurchaseFailureReason reason) {
    (void)product;
    (void)reason;  // not shown
    EndAttempt();
    ShowCancelNotice();
    ShowStoreAgain();
}

void InAppPurchaseManager::EndAttempt() {
    isInAppProcessing = false;
    // Left up while the room service is away: its reconnection takes it down.
    auto* rooms = account::OnlineServices::current().roomsInUse();
    // Without a room service there is no reconnection to wait for, so the overlay comes down.
    if (!rooms || rooms->connected()) ShowBusy(false);
}

void InAppPurchaseManager::ShowCancelNotice() {
    if (auto* t = inAppPurchaseFailedText.get())
        t->text = LocalizationManager::Text("SATIN ALMA İŞLEMİ İPTAL OLDU") + ".";
    if (Node* panel = InAppPurchaseFailedPanel.get()) {
        panel->setActive(true);
        panel->setAsLastSibling();
    }
}

void InAppPurchaseManager::ShowStoreAgain() {
    // The player is still at the offer, so the store is not opened as well.
    if (DiscountPanelShowing()) return;
    if (Node* panel = inAppPurchasePanel.get()) panel->setActive(true);
}

bool InAppPurchaseManager::DiscountPanelShowing() const {
    auto* ui = account::UIManagerIhaleliIhalesizEsli::instance();
    Node* p = ui ? ui->discountPanel.get() : nullptr;
    // Tests the whole hierarchy: a panel that is active itself but sits under an inactive parent
    // does not count as showing.
    return p && p->activeInHierarchy();
}

void InAppPurchaseManager::ShowBusy(bool on) {
    if (Node* n = panelReconnecting.get()) {
        n->setActive(on);
        // Raised above its siblings when shown, so that panels opened earlier under the same
        // parent do not cover it; hiding leaves the order alone.
        if (on) n->setAsLastSibling();
    }
}

}  // namespace zintu::shop
