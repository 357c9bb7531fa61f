// The store's balance label, the "+N" animation, the two top tabs, the gift sub-tabs and the
// gift-list selection.
#include <charconv>

#include "account/AccountDataScript.h"
#include "platform/engine/Context.h"
#include "platform/engine/Locale.h"
#include "platform/engine/Widgets.h"
#include "shared/Localization.h"
#include "shared/SoundPlayer.h"
#include "shop/CoinAnimation.h"
#include "shop/InAppPurchaseManager.h"

namespace zintu::shop {

using engine::Node;

namespace {

// Gives a tab button its sprite and its label colour; a button without a text child just changes
// its sprite.
void Paint(engine::Image* img, const std::string& sprite, engine::Color label) {
    if (!img) return;
    img->sprite = sprite;
    if (auto* t = img->node().getInChildren<engine::Text>(true)) t->setColor(label);
}

}  // namespace

void InAppPurchaseManager::SetTotalGoldText() {
    auto* t = totalGoldText.get();
    if (!t) return;
    const int coins = account::AccountDataScript::record().BC_COIN;
    // 999999 is drawn at size 33 and 1000000 at 28, to make room for the seventh digit and another
    // separator.
    t->fontSize = coins < 1000000 ? 33 : 28;
    t->text = engine::formatNumber(coins, "n0", Venkor::Localization::Language());
}

void InAppPurchaseManager::OnInAppPurchaseResult(int resultvalue) {
    if (auto* anim = CoinAnimation::instance()) anim->Play(resultvalue);
}

// Presentation only: the amount is read from the account record and no balance is changed here.
void InAppPurchaseManager::ShowRewardedVideoBonus() {
    const int coins = account::AccountDataScript::record().REWARDED_VIDEO_COIN_BONUS;
    if (Node* panel = InAppPurchaseCompletedPanel.get()) {
        panel->setActive(true);
        panel->setAsLastSibling();
        if (auto* t = inAppPurchaseCompleteText.get())
            t->text = std::to_string(coins) + " " + LocalizationManager::Text("ALTIN KAZANDINIZ!");
    }
    OnInAppPurchaseResult(coins);
    // The sound player is looked up when the delay ends, and the sound does not depend on the
    // panel being there.
    invoke("CoinFallAfterVideo", 0.2, [] {
        if (auto* s = SoundPlayer::instance()) s->PlayCoinFallSound();
    });
}

// Index 0 is the coin tab and any other value the gift tab. Despite their names, goldButtonSprite
// marks whichever tab is chosen and giftButtonSprite the other one. The chosen tab's label takes
// tabDisabledColor, the other's tabActiveColor.
void InAppPurchaseManager::ChangeShopTab(int tabIndex) {
    const bool coins = tabIndex == 0;
    Paint(goldObj.get(), coins ? goldButtonSprite : giftButtonSprite,
          coins ? tabDisabledColor : tabActiveColor);
    Paint(giftObj.get(), coins ? giftButtonSprite : goldButtonSprite,
          coins ? tabActiveColor : tabDisabledColor);
    if (Node* n = inAppPurchaseTab.get()) n->setActive(coins);
    if (Node* n = inAppPurchaseGiftTab.get()) n->setActive(!coins);
}

// The control's node name is the tab index, so renaming those nodes breaks the tabs.
void InAppPurchaseManager::ChangeGiftTab(engine::Node* control) {
    Node* c = control ? control : context().input().selected();
    if (!c) return;
    const std::string& name = c->name();
    int index = 0;
    auto [p, ec] = std::from_chars(name.data(), name.data() + name.size(), index);
    // The whole name has to be a number: "2" selects tab 2, while "2a" and an empty name are
    // ignored.
    if (ec != std::errc() || p != name.data() + name.size()) return;
    activeGiftTabIndex = index;
    ChangeGiftTabOnStart(index);
}

// Closes every page and resets every button before opening one, so an index outside the lists
// leaves nothing open. Pages and buttons are checked separately because the lists may differ in
// length. activeGiftTabIndex is not updated here.
void InAppPurchaseManager::ChangeGiftTabOnStart(int index) {
    for (auto& page : inAppPurchaseGiftTabs)
        if (Node* n = page.get()) n->setActive(false);
    if (index >= 0 && index < static_cast<int>(inAppPurchaseGiftTabs.size()))
        if (Node* n = inAppPurchaseGiftTabs[index].get()) n->setActive(true);
    CloseAllActiveGiftTabButtons();
    if (index >= 0 && index < static_cast<int>(inAppPurchaseGiftButtons.size()))
        if (auto* img = inAppPurchaseGiftButtons[index].get()) img->sprite = activeTabSprite;
}

void InAppPurchaseManager::CloseAllActiveGiftTabButtons() {
    for (auto& b : inAppPurchaseGiftButtons)
        if (auto* img = b.get()) img->sprite = disabledTabSprite;
}

void InAppPurchaseManager::SelectGiftItem(engine::Node* control) {
    Node* c = control ? control : context().input().selected();
    // Without a control or a selection the earlier choice stays. BuyConsumable reads the same
    // field.
    if (c) lastSelectedItem = c;
}

}  // namespace zintu::shop
