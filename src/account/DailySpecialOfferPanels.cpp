// The badge and the discount panel's content, built into the nodes the lobby gives.
#include "account/DailySpecialOffer.h"
#include "platform/engine/Widgets.h"
#include "shared/SceneBuild.h"

namespace zintu::account {

using engine::Color;
using engine::Node;
using engine::Text;
using engine::TextAnchor;
using engine::Vec2;

namespace {

using build::kInk;
using build::kGold;

// Every label of the badge and the panel is made here: centred in its box and passed through
// fitOneLine, since rates, prices and countdowns vary in length. The returned pointer is what the
// builders store in DiscountWidgets.
Text* fitted(Node* parent, const std::string& name, Vec2 pos, Vec2 size, int fontSize,
             Color colour = kInk) {
    return build::fitOneLine(
        build::text(parent, name, "", pos, size, fontSize, TextAnchor::MiddleCenter, colour));
}

}  // namespace

// Children take scene coordinates, not offsets from the badge, so each adds `pos` itself: with pos
// (100, 200) the rate sits at (100, 214) and the countdown at (100, 178). A second call points `w`
// at the new badge.
Node* BuildDiscountBadge(Node* parent, Vec2 pos, DiscountWidgets& w) {
    Node* badge = build::place(parent, "DiscountWarning", pos, {120, 120});
    build::image(badge, "Badge", "glowRing", pos, {120, 120}, Color::rgba8(255, 90, 60),
                 build::Slicing::ByName);
    w.discountRateInLobby = fitted(badge, "Rate", {pos.x, pos.y + 14}, {96, 40}, 30, kGold);
    w.special_offer_remaining_seconds =
        fitted(badge, "Countdown", {pos.x, pos.y - 22}, {100, 28}, 18);
    // Built hidden; whoever shows the badge does it through w.discountWarning.
    badge->setActive(false);
    w.discountWarning = badge;
    return badge;
}

// Everything is placed relative to `centre`, so the layout moves as one block. Unlike the badge,
// the content is left active, and its visibility follows `body`.
void BuildDiscountPanelContent(Node* body, Vec2 centre, DiscountWidgets& w,
                               std::function<void()> onBuy) {
    Node* c = build::place(body, "DiscountContent", centre, {600, 640});
    const float x = centre.x, y = centre.y;
    build::image(c, "RateBadge", "glowRing", {x - 190, y + 150}, {150, 150},
                 Color::rgba8(255, 90, 60), build::Slicing::ByName);
    w.discountRateTextInPanelNew =
        fitted(c, "discountRateTextInPanelNew", {x - 190, y + 150}, {120, 60}, 44, kGold);
    w.discountRateTextInPanel =
        fitted(c, "discountRateTextInPanel", {x - 190, y + 90}, {120, 30}, 20);
    build::image(c, "CoinIcon", "coin", {x + 20, y + 190}, {56, 56});
    w.discountBonusTextNew =
        fitted(c, "discountBonusTextNew", {x + 150, y + 190}, {220, 60}, 44, kGold);
    w.beforeDiscountText = fitted(c, "beforeDiscountText", {x + 150, y + 130}, {220, 40}, 28,
                                  Color::rgba8(200, 190, 180));
    // Strikes the old amount through.
    build::image(c, "Strike", "white", {x + 150, y + 130}, {170, 4}, Color::rgba8(230, 70, 60));
    w.discountBonusText = fitted(c, "discountBonusText", {x + 150, y + 85}, {220, 30}, 20);
    w.discountedText =
        fitted(c, "discountedText", {x - 120, y - 10}, {220, 40}, 28, Color::rgba8(200, 190, 180));
    // Shares its centre with discountedText above; move the two together or the line no longer
    // crosses the price.
    build::image(c, "PriceStrike", "white", {x - 120, y - 10}, {170, 4}, Color::rgba8(230, 70, 60));
    w.discountedPrice = fitted(c, "discountedPrice", {x + 120, y - 10}, {220, 50}, 38, kGold);
    w.special_offer_remaining_seconds_2 =
        fitted(c, "special_offer_remaining_seconds_2", {x, y - 90}, {300, 44}, 34);
    w.special_offer_remaining_seconds_3 =
        fitted(c, "special_offer_remaining_seconds_3", {x, y - 140}, {500, 36}, 26);
    auto* img = build::image(c, "BuyButton", "button_green", {x, y - 240}, {320, 90},
                             Color::white(), build::Slicing::ByName);
    auto* buy = build::clickable(&img->node(), std::move(onBuy));
    // The price label has no field in DiscountWidgets. Code that fills it has to reach it as the
    // child "Text" of buyButton, so the name matters.
    Text* price = build::text(&img->node(), "Text", "", {x, y - 240}, {290, 70}, 34,
                              TextAnchor::MiddleCenter, kInk);
    price->node().stretchToParent();
    build::fitOneLine(price);
    w.buyButton = buy;
}

}  // namespace zintu::account
