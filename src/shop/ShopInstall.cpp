// The store's and the wheel's notices over the Online scene and the account record's hooks.
#include "account/Services.h"
#include "platform/engine/Widgets.h"
#include "shared/Labels.h"
#include "shared/NotificationPanel.h"
#include "shared/SceneBuild.h"
#include "shop/CoinAnimation.h"
#include "shop/InAppPurchaseManager.h"
#include "shop/ShopScene.h"
#include "shop/WheelOfFortune.h"

namespace zintu::shop {

using namespace zintu::engine;
namespace L = labels::online;

namespace {
using build::kInk;

// A notice box over the scene with its text and an OK button that hides it.
Node* NoticeBox(Node& root, const std::string& name, const LabelMaker& label, Text*& text) {
    // The box is returned hidden with an empty message. `text` hands the message label back to the
    // caller, which has to store it so that the wording can be set later.
    Node* n = root.addChild(name);
    n->stretchToParent();
    // The dimmed layer covers the whole parent and takes the touches, so nothing beneath the
    // notice can be pressed.
    build::paint(n, "white", Color(0, 0, 0, 0.55f))->raycastTarget = true;
    build::image(n, "Frame", "panel", {375, 667}, {600, 340}, Color::white(),
                 build::Slicing::ByName);
    text = build::bestFit(
        build::text(n, "Text", "", {375, 720}, {540, 150}, 32, TextAnchor::MiddleCenter, kInk));
    Image* ok = build::image(n, "OkButton", "button_green", {375, 570}, {240, 80}, Color::white(),
                             build::Slicing::ByName);
    // The button keeps a node reference, not the raw pointer, and checks it at the click in case
    // the box is gone.
    NodeRef self = n;
    build::clickable(&ok->node(), [self] {
        if (Node* me = self.get()) me->setActive(false);
    });
    label(&ok->node(), "Text", L::kOk, {375, 570}, {220, 64}, 28);
    n->setActive(false);
    return n;
}

// A toast that slides in at the top and leaves by itself.
Node* Toast(Node& root, const std::string& name, int textLabel, const LabelMaker& label) {
    Node* body = build::toast(&root, name, {375, 1400}, {640, 110}, 1230, 1160);
    label(body, "Text", textLabel, {375, 1400}, {600, 80}, 28);
    // The label is placed on the moving body, but the caller gets the body's parent, the node that
    // OnDiscountPanelOpened() switches on.
    return body->parent();
}

// The busy overlay while a purchase runs (the shell's reconnecting panel).
Node* BusyOverlay(Node& root, const LabelMaker& label) {
    Node* n = root.addChild("PanelReconnecting");
    n->stretchToParent();
    build::paint(n, "white", Color(0, 0, 0, 0.6f))->raycastTarget = true;
    build::image(n, "Spinner", "spinner", {375, 700}, {110, 110});
    label(n, "Text", L::kReconnecting, {375, 590}, {600, 60}, 30);
    n->setActive(false);
    return n;
}
}  // namespace

void InstallShop(Node& root, Node* balance, const LabelMaker& label) {
    auto& store = StoreManagerIn(root);

    Text* done = nullptr;
    Text* failed = nullptr;
    store.InAppPurchaseCompletedPanel = NoticeBox(root, "InAppPurchaseCompletedPanel", label, done);
    store.inAppPurchaseCompleteText = done;
    store.InAppPurchaseFailedPanel = NoticeBox(root, "InAppPurchaseFailedPanel", label, failed);
    store.inAppPurchaseFailedText = failed;
    store.errorWhenLoadingPricesNotification =
        Toast(root, "ErrorWhenLoadingPricesNotification", L::kPricesLoadError, label);
    // A busy panel that was already assigned is kept, so no second overlay is built.
    if (!store.panelReconnecting) store.panelReconnecting = BusyOverlay(root, label);
    BuildCoinAnimation(root, balance);

    // The hooks capture nothing and look up the current component on every call. They can
    // therefore stay set after the scene ends: the store's OnDestroy clears its instance, and a
    // call made then does nothing.
    auto& n = account::AccountNeighbours::current();
    n.setTotalGoldText = [] {
        if (auto* s = InAppPurchaseManager::instance()) s->SetTotalGoldText();
    };
    n.showCoinAnimation = [](int coins) {
        // The coin count goes to the purchase result handler, not straight to the animation.
        if (auto* s = InAppPurchaseManager::instance()) s->OnInAppPurchaseResult(coins);
    };
    n.initializePurchasing = [] {
        if (auto* s = InAppPurchaseManager::instance()) s->InitializePurchasing();
    };
    n.initPrices = [] {
        // InitPrices() gives up while the packs are missing, so this hook lets the account side
        // run it again once they have arrived.
        if (auto* s = InAppPurchaseManager::instance()) s->InitPrices();
    };
    n.wheelTimeAccepted = [] {
        if (auto* w = WheelOfFortune::instance()) w->WheelTimeAccepted();
    };
    n.resetWheelOfFortune = [] {
        // The counterpart of the hook above: one reports the wheel's time as accepted, this one as
        // refused.
        if (auto* w = WheelOfFortune::instance()) w->WheelTimeRefused();
    };
}

}  // namespace zintu::shop
