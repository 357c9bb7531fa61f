// The store panel and the discount pack as scene nodes.
#include "platform/engine/Widgets.h"
#include "shared/Labels.h"
#include "shared/SceneBuild.h"
#include "shop/AdManager.h"
#include "shop/InAppPurchaseManager.h"
#include "shop/ShopScene.h"
#include "shop/WheelOfFortune.h"

namespace zintu::shop {

using namespace zintu::engine;
namespace L = labels::online;

namespace {
using build::kInk;
const Color kDark = Color::rgba8(40, 36, 52);
using build::kGold;

// The scene's top node: every part of the shop hangs off the same one.
Node* ShopNode(Node& anyNode) {
    // Climbing from any node to the parentless top is what lets separately built panels reach the
    // same "Shop" node. They must already hang in one tree: a detached panel would count as its
    // own top and get a "Shop" of its own.
    Node* root = &anyNode;
    while (root->parent()) root = root->parent();
    // Looking before adding makes this create-once: the first caller adds the node and later
    // callers find it.
    if (Node* n = root->find("Shop")) return n;
    return root->addChild("Shop");
}

// Builds a centred label that starts empty. The builders below store these in the manager's text
// fields and lists, so their text is written later.
Text* Plain(Node* parent, const std::string& name, Vec2 pos, Vec2 size, int fontSize,
            Color colour) {
    return build::bestFit(
        build::text(parent, name, "", pos, size, fontSize, TextAnchor::MiddleCenter, colour));
}
}  // namespace

// Returns the shop's one purchase manager, adding it on the first call. Both builders below go
// through here and so fill the same object.
InAppPurchaseManager& StoreManagerIn(Node& root) {
    Node* shop = ShopNode(root);
    if (auto* m = shop->get<InAppPurchaseManager>()) return *m;
    return shop->add<InAppPurchaseManager>();
}

// The same get-or-add for the wheel. The component sits on the "Shop" node and not on the wheel's
// panel, so hiding the panel does not stop it; its Update checks the panel itself.
WheelOfFortune& WheelIn(Node& root) {
    Node* shop = ShopNode(root);
    if (auto* w = shop->get<WheelOfFortune>()) return *w;
    return shop->add<WheelOfFortune>();
}

// Builds the nine tiles and appends their controls to the manager's lists, where the position in
// the list identifies the item. Nothing is cleared first, so run this once per manager and before
// BuildDiscountPack, which places its own entries at index 9.
void BuildStorePanel(Node* panel, Node* body, const LabelMaker& label) {
    auto& m = StoreManagerIn(*panel);
    m.inAppPurchasePanel = panel;
    label(body, "Title", L::kStore, {375, 1190}, {500, 70}, 44);
    label(body, "YourChips", L::kYourChips, {300, 1110}, {300, 44}, 26);
    build::image(body, "CoinIcon", "coin", {470, 1110}, {40, 40});
    Text* total = build::bestFit(build::text(body, "TotalGold", "", {580, 1110}, {180, 44}, 33,
                                             TextAnchor::MiddleLeft, kInk));
    m.totalGoldText = total;

    // Nine items in on-screen order: the eight packs, then the free video.
    Node* packs = build::place(body, "Packs", {375, 710}, {700, 760});
    for (int i = 0; i < 9; ++i) {
        // Three columns filled row by row: i = 5 is column 2, row 1, so it lands at x = 145 + 460
        // = 605, y = 960 - 250 = 710. Children reuse these coordinates, so their positions are not
        // offsets from the tile.
        const Vec2 at{145.f + 230.f * (i % 3), 960.f - 250.f * (i / 3)};
        const bool video = i == 8;
        // Packs take their node name from the product id at the same index. The tap handler passes
        // on the tile's node, so the name travels with it.
        const std::string name = video ? std::string(kRewardedVideoItem)
                                       : std::string(kProductIds[static_cast<std::size_t>(i)]);
        Image* tile = build::image(packs, name, video ? "button_blue" : "panelLight", at,
                                   {210, 235}, Color::white(), build::Slicing::ByName);
        // The handler keeps node references and looks the manager up at tap time. If the manager's
        // node no longer resolves, the tap does nothing.
        NodeRef self = &tile->node();
        auto* mp = &m;
        engine::NodeRef manager = mp->nodePtr();
        Button* tap = build::clickable(&tile->node(), [self, manager] {
            Node* me = manager.get();
            auto* store = me ? me->get<InAppPurchaseManager>() : nullptr;
            if (store) store->SelectPackage(self.get());
        });
        // Runs for the video too, so this list gets nine entries with the video at index 8.
        m.inAppPurchasePackages.emplace_back(&tile->node());
        Image* coin = build::image(&tile->node(), "Coin", "coin", {at.x, at.y + 55}, {72, 72});
        // The picture lies over the tile's button; without this it would catch the taps meant for
        // the tile.
        coin->raycastTarget = false;
        if (video) {
            Text* freeText =
                label(&tile->node(), "Free", L::kFree, {at.x, at.y - 10}, {190, 44}, 30);
            Text* watch = label(&tile->node(), "Watch", L::kWatchVideoWinChips, {at.x, at.y - 75},
                                {190, 60}, 20);
            // The ad manager dims and lights this tile with the video's readiness.
            if (auto* ads = AdManager::instance()) {
                auto& item = ads->online.store;
                item.goldIcon = coin;
                item.rewardedVideoButton = tap;
                item.freeText = freeText;
                item.bonusText = watch;
            }
            // The video has no coin amount and no price, so the two text lists below get entries
            // for packs 0 to 7 only.
            continue;
        }
        m.coinsFromMarket.emplace_back(
            Plain(&tile->node(), "Coins", {at.x, at.y - 5}, {190, 46}, 30, kDark));
        Image* price = build::image(&tile->node(), "Price", "button_green", {at.x, at.y - 78},
                                    {180, 58}, Color::white(), build::Slicing::ByName);
        price->raycastTarget = false;
        m.inAppPriceTexts.emplace_back(
            Plain(&price->node(), "Text", {at.x, at.y - 78}, {164, 48}, 26, kInk));
        // These are indexes into the product list: 3 starts the second row and 7 is the middle
        // tile of the third.
        if (i == 3 || i == 7) {
            Image* ribbon = build::image(&tile->node(), "Ribbon", "tabActive", {at.x, at.y + 112},
                                         {176, 36}, Color::white(), build::Slicing::ByName);
            ribbon->raycastTarget = false;
            label(&ribbon->node(), "Text", i == 3 ? L::kMostPopular : L::kBestValue,
                  {at.x, at.y + 112}, {166, 32}, 18);
        }
    }
    // Entry 8 follows the store's own order (the discount pack), shown by the discount panel.
    Node* unshown = body->addChild("StoreOrderPrice");
    // This text only holds a place in the list and is never drawn. Price entry 8 therefore does
    // not belong to package entry 8, which is the video tile.
    unshown->setActive(false);
    m.inAppPriceTexts.emplace_back(&unshown->add<Text>());
    label(body, "AdsNotice", L::kNoAdsAfterPurchase, {375, 240}, {600, 40}, 22);
}

// Builds the discount offer and hands its texts and buy button to the manager that the store panel
// uses.
void BuildDiscountPack(Node* body, const LabelMaker& label) {
    auto& m = StoreManagerIn(*body);
    Node* pack = build::place(body, "DiscountPack", {375, 700}, {600, 520});
    build::image(pack, "Coin", "coin", {375, 880}, {110, 110});
    Image* badge =
        build::image(pack, "Badge", "glowRing", {560, 890}, {120, 120}, Color::rgba8(255, 90, 60));
    label(&badge->node(), "Text", L::kDiscount, {560, 905}, {100, 30}, 18);
    m.discountRateText = Plain(&badge->node(), "Rate", {560, 872}, {100, 34}, 26, kInk);
    m.discountCoinsText = Plain(pack, "Coins", {375, 800}, {520, 60}, 46, kGold);
    Text* before =
        Plain(pack, "PriceBefore", {250, 715}, {220, 50}, 32, Color::rgba8(200, 196, 190));
    // The line is a child of the old price and shares its centre, so it crosses the price out and
    // is hidden along with it.
    build::image(&before->node(), "Strike", "white", {250, 715}, {170, 4},
                 Color::rgba8(230, 60, 60));
    m.discountedText = before;
    m.discountedPrice =
        Plain(pack, "Price", {490, 715}, {240, 64}, 44, Color::rgba8(120, 230, 130));
    Image* buy = build::image(pack, std::string(inAppPurchaseDiscount), "button_green", {375, 590},
                              {320, 92}, Color::white(), build::Slicing::ByName);
    engine::NodeRef manager = m.nodePtr();
    build::clickable(&buy->node(), [manager] {
        Node* me = manager.get();
        if (auto* store = me ? me->get<InAppPurchaseManager>() : nullptr)
            store->SelectDiscountPackage();
    });
    // The store's pack controls end with the free video at 8; the discount pack is entry 9.
    while (m.inAppPurchasePackages.size() < 9) m.inAppPurchasePackages.emplace_back();
    // Padding and then cutting to nine puts the buy button at index 9 whatever was there before.
    // Without a store panel the first nine entries are empty references; a list that already had
    // ten loses its last one and gets the new button in its place.
    m.inAppPurchasePackages.resize(9);
    m.inAppPurchasePackages.emplace_back(&buy->node());
    while (m.inAppPriceTexts.size() < 9) m.inAppPriceTexts.emplace_back();
    // The price list is pinned the same way, so the button's price text is entry 9, matching its
    // package entry.
    m.inAppPriceTexts.resize(9);
    m.inAppPriceTexts.emplace_back(Plain(&buy->node(), "Text", {375, 590}, {300, 70}, 36, kInk));
}

}  // namespace zintu::shop
