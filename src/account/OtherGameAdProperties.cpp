#include "account/OtherGameAdProperties.h"

#include <nlohmann/json.hpp>

#include "account/LoginManager.h"
#include "account/Services.h"
#include "platform/engine/Context.h"
#include "platform/engine/Widgets.h"
#include "shared/Localization.h"
#include "shared/SceneBuild.h"

namespace zintu::account {

OtherGameAdProperties OtherGameAdProperties::Parse(const nlohmann::json& j) {
    OtherGameAdProperties p;
    auto text = [&](const char* key, std::string& field) {
        if (!j.is_object()) return;
        if (auto it = j.find(key); it != j.end() && it->is_string()) field = it->get<std::string>();
    };
    text("APP_NAME", p.APP_NAME);
    text("DESCRIPTION", p.DESCRIPTION);
    text("DESCRIPTION_EN", p.DESCRIPTION_EN);
    text("DESCRIPTION_DE", p.DESCRIPTION_DE);
    text("DESCRIPTION_FR", p.DESCRIPTION_FR);
    text("APP_LINK", p.APP_LINK);
    text("APP_LINK_IOS", p.APP_LINK_IOS);
    text("OUR_OTHER_GAMES_LINK_ANDROID", p.OUR_OTHER_GAMES_LINK_ANDROID);
    text("OUR_OTHER_GAMES_LINK_IOS", p.OUR_OTHER_GAMES_LINK_IOS);
    return p;
}

std::optional<std::string> OtherGameAdProperties::DescriptionFor(const std::string& code) const {
    if (code == "tr") return DESCRIPTION;
    if (code == "en") return DESCRIPTION_EN;
    if (code == "de") return DESCRIPTION_DE;
    if (code == "fr") return DESCRIPTION_FR;
    return std::nullopt;
}

std::string OtherGameAdProperties::TileLink(bool iPhone) const {
    return iPhone ? APP_LINK_IOS : APP_LINK;
}
std::string OtherGameAdProperties::OtherGamesLink(bool iPhone) const {
    return iPhone ? OUR_OTHER_GAMES_LINK_IOS : OUR_OTHER_GAMES_LINK_ANDROID;
}

CrossPromotionTile& CrossPromotionTile::current() {
    return engine::ctx().get<CrossPromotionTile>();
}

engine::Node* BuildCrossPromotionTile(engine::Node* content, engine::Vec2 size) {
    using engine::Color;
    using engine::TextAnchor;
    auto& t = CrossPromotionTile::current();
    engine::Image* img = build::image(content, "OtherGameAdTile", "button_blue", {0, 0}, size,
                                      Color::rgba8(120, 80, 170), build::Slicing::ByName);
    engine::Node* tile = &img->node();
    t.otherGameAdButton = build::clickable(tile, nullptr);
    t.otherGameNameText =
        build::fitOneLine(build::text(tile, "OtherGameName", "", {0, 0}, {size.x - 30, 60}, 34));
    t.otherGameNameText->node().setAnchoredPosition({0, size.y / 2 - 70});
    t.otherGameDescriptionText = build::bestFit(
        build::text(tile, "OtherGameDescription", "", {0, 0}, {size.x - 30, size.y - 220}, 24,
                    TextAnchor::MiddleCenter, build::kInk));
    t.otherGameDescriptionText->node().setAnchoredPosition({0, 10});
    engine::Image* more = build::image(tile, "OurOtherGamesButton", "button_orange", {0, 0},
                                       {size.x - 60, 60}, Color::white(), build::Slicing::ByName);
    more->node().setAnchoredPosition({0, -size.y / 2 + 50});
    t.ourOtherGamesButton = build::clickable(&more->node(), nullptr);
    engine::Text* dots = build::text(&more->node(), "Text", "...", {0, 0}, {size.x - 80, 50}, 24);
    dots->node().stretchToParent();
    t.scrollPointToAdd = tile;
    tile->setActive(false);
    return tile;
}

void InitializeOtherGameAd(const nlohmann::json& record) {
    auto& t = CrossPromotionTile::current();
    t.otherGameAdProperties = OtherGameAdProperties::Parse(record);
    engine::Node* tile = t.scrollPointToAdd.get();
    if (tile && !tile->activeSelf()) {
        tile->setActive(true);
        tile->setAsFirstSibling();
    }
    if (auto* d = t.otherGameDescriptionText.get())
        if (auto text = t.otherGameAdProperties->DescriptionFor(Venkor::Localization::Language()))
            d->text = *text;
    if (auto* n = t.otherGameNameText.get()) n->text = t.otherGameAdProperties->APP_NAME;
    // Each link is read when pressed, from the record of the latest sign-in.
    auto open = [](bool tileLink) {
        const auto& props = CrossPromotionTile::current().otherGameAdProperties;
        if (!props) return;
        const bool iPhone = RunningOnIPhone();
        const std::string url = tileLink ? props->TileLink(iPhone) : props->OtherGamesLink(iPhone);
        if (auto& opener = OnlineServices::current().openUrl; opener) opener(url);
    };
    if (auto* b = t.otherGameAdButton.get()) {
        b->onClick.removeAllListeners();
        b->onClick.addListener([open] { open(true); });
    }
    if (auto* b = t.ourOtherGamesButton.get()) {
        b->onClick.removeAllListeners();
        b->onClick.addListener([open] { open(false); });
    }
}

}  // namespace zintu::account
