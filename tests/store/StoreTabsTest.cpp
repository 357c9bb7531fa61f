// The store's two top tabs and the gift sub-tabs over the widgets a gift panel gives them.
#include <gtest/gtest.h>

#include "platform/engine/Widgets.h"
#include "shop/InAppPurchaseManager.h"
#include "support/EngineHarness.h"

using namespace zintu;
using engine::Image;
using engine::Node;

namespace {

// Builds just enough of the store's tree by hand and wires it to the component's public fields, so
// a test can call a tab handler directly and read the outcome from the nodes.
class StoreTabsTest : public test::EngineTest {
  protected:
    shop::InAppPurchaseManager* store = nullptr;
    Image* gold = nullptr;
    Image* gift = nullptr;
    void SetUp() override {
        Node* n = root().addChild("Store");
        store = &n->add<shop::InAppPurchaseManager>();
        // The label has to be the button's first child, because labelOf reads the Text of
        // child(0).
        auto tabButton = [&](const std::string& name) {
            Node* b = n->addChild(name);
            b->addChild("Label")->add<engine::Text>();
            return &b->add<Image>();
        };
        gold = tabButton("GoldTab");
        gift = tabButton("GiftTab");
        store->goldObj = gold;
        store->giftObj = gift;
        store->inAppPurchaseTab = n->addChild("CoinPage");
        store->inAppPurchaseGiftTab = n->addChild("GiftPage");
        // The buttons are named "0" to "2" after their place in both vectors, since ChangeGiftTab
        // takes its index from the name of the node it is given.
        for (int i = 0; i < 3; ++i) {
            store->inAppPurchaseGiftTabs.emplace_back(n->addChild("GiftList" + std::to_string(i)));
            store->inAppPurchaseGiftButtons.emplace_back(
                &n->addChild(std::to_string(i))->add<Image>());
        }
        advanceFrames(2);  // begins with gift sub-tab 0
    }
    engine::Color labelOf(Image* tab) { return tab->node().child(0)->get<engine::Text>()->color(); }
    // Gives the index of the one active list, -1 when none is active and -2 when several are. With
    // lists 0 and 1 on, shown becomes 0 and then -2, and a third active list leaves it at -2.
    int shownGiftList() {
        int shown = -1;
        for (int i = 0; i < 3; ++i)
            if (store->inAppPurchaseGiftTabs[i]->activeSelf()) shown = shown == -1 ? i : -2;
        return shown;
    }
};

TEST_F(StoreTabsTest, TopTabsSwapTheirPicturesAndPages) {
    // Index 7 comes after 0 so that the gift page has to open again: an index other than 0 is
    // expected to show gifts. The pictures follow the state, not the tab: the open page's tab
    // wears goldButtonSprite, the other giftButtonSprite.
    const struct {
        int index;
        bool coinsShown;
    } cases[] = {{1, false}, {0, true}, {7, false}};
    for (const auto& k : cases) {
        store->ChangeShopTab(k.index);
        EXPECT_EQ(store->inAppPurchaseTab->activeSelf(), k.coinsShown) << k.index;
        EXPECT_EQ(store->inAppPurchaseGiftTab->activeSelf(), !k.coinsShown);
        EXPECT_EQ(gold->sprite, k.coinsShown ? store->goldButtonSprite : store->giftButtonSprite);
        EXPECT_EQ(gift->sprite, k.coinsShown ? store->giftButtonSprite : store->goldButtonSprite);
        EXPECT_EQ(labelOf(gold), k.coinsShown ? store->tabDisabledColor : store->tabActiveColor);
    }
}

TEST_F(StoreTabsTest, AGiftSubTabShowsItsOwnListOnly) {
    EXPECT_EQ(shownGiftList(), 0);
    store->ChangeGiftTab(store->inAppPurchaseGiftButtons[2]->nodePtr());
    EXPECT_EQ(store->activeGiftTabIndex, 2);
    EXPECT_EQ(shownGiftList(), 2);
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(store->inAppPurchaseGiftButtons[i]->sprite,
                  i == 2 ? store->activeTabSprite : store->disabledTabSprite);
    // A control whose name is not a number changes nothing.
    store->ChangeGiftTab(gold->nodePtr());
    EXPECT_EQ(shownGiftList(), 2);
    // A tapped gift is the selection the gift sender reads.
    store->SelectGiftItem(store->inAppPurchaseGiftButtons[1]->nodePtr());
    EXPECT_EQ(store->lastSelectedItem.get(), store->inAppPurchaseGiftButtons[1]->nodePtr());
}

}  // namespace
