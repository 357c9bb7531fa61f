/*
 * Fills and runs a lobby tile that advertises another game, from a JSON record received at
 * sign-in. BuildCrossPromotionTile creates the widgets hidden and stores references to them in the
 * app context's CrossPromotionTile. InitializeOtherGameAd later parses the record into that same
 * object, shows the tile, sets its texts, fetches the picture and connects the buttons. The tile
 * has to be built first, because widgets that are missing at that point are skipped. Picture
 * addresses are checked before any fetch, and a late picture is shown only if its address is still
 * the wanted one.
 */
#include "account/OtherGameAdProperties.h"

#include <nlohmann/json.hpp>

#include "account/LoginManager.h"
#include "account/Services.h"
#include "platform/engine/Context.h"
#include "platform/engine/Widgets.h"
#include "platform/services/browser/UrlOpener.h"
#include "platform/services/pictures/PictureLoader.h"
#include "shared/Localization.h"
#include "shared/SceneBuild.h"

namespace zintu::account {

OtherGameAdProperties OtherGameAdProperties::Parse(const nlohmann::json& j) {
    OtherGameAdProperties p;
    // A field is written only when its value is a string, so {"APP_NAME": 5} leaves the name
    // empty, and a record that is no object leaves all fields empty.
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
    text("APP_IMAGE", p.APP_IMAGE);
    return p;
}

std::optional<std::string> OtherGameAdProperties::DescriptionFor(const std::string& code) const {
    if (code == "tr") return DESCRIPTION;
    if (code == "en") return DESCRIPTION_EN;
    if (code == "de") return DESCRIPTION_DE;
    if (code == "fr") return DESCRIPTION_FR;
    // Different from an empty string: an unknown code leaves the label's text untouched, while a
    // known language whose field is missing blanks it.
    return std::nullopt;
}

std::string OtherGameAdProperties::TileLink(bool iPhone) const {
    return iPhone ? APP_LINK_IOS : APP_LINK;
}
std::string OtherGameAdProperties::OtherGamesLink(bool iPhone) const {
    return iPhone ? OUR_OTHER_GAMES_LINK_IOS : OUR_OTHER_GAMES_LINK_ANDROID;
}

namespace {
constexpr const char* kDefaultPicture = "venkorMark";

std::string ServerBase(engine::AppContext& app) {
    const auto& s = app.settings();
    // Ends without a slash because OtherGamePictureUrl appends a path that begins with one.
    return "http://" + s.getString("server.host", "127.0.0.1") + ":" +
           std::to_string(s.getInt("server.port", 7350));
}
}  // namespace

std::string OtherGamePictureUrl(const std::string& appImage, const std::string& serverBase) {
    if (appImage.empty()) return {};
    // A path is a picture of the game server's picture host; nothing may climb out of it.
    if (appImage[0] == '/') {
        // rfind from position 0 is a starts-with test. "/pictures/a.png" passes, while
        // "/pictures/../a.png" and "/pictures/a.png?x" give an empty address.
        if (appImage.rfind("/pictures/", 0) != 0 || appImage.find("..") != std::string::npos ||
            appImage.find_first_of("?#\\ ") != std::string::npos)
            return {};
        return serverBase + appImage;
    }
    return services::browser::isOpenableUrl(appImage) ? appImage : std::string();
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
    // Without an action for now: InitializeOtherGameAd connects both buttons once the links are
    // known.
    t.otherGameAdButton = build::clickable(tile, nullptr);
    t.otherGameNameText =
        build::fitOneLine(build::text(tile, "OtherGameName", "", {0, 0}, {size.x - 30, 60}, 34));
    // Offsets count from the tile's centre. At a height of 600 the name sits at 250 and the
    // 110-high picture at 155, so its lower edge is at 100. The description is 270 high around -35
    // and starts exactly there. Changing one size means moving its neighbours.
    t.otherGameNameText->node().setAnchoredPosition({0, size.y / 2 - 50});
    engine::Image* picture = build::image(tile, "Picture", kDefaultPicture, {0, 0}, {110, 110},
                                          Color::white(), build::Slicing::None);
    picture->node().setAnchoredPosition({0, size.y / 2 - 145});
    picture->preserveAspect = true;
    // The picture lets presses through to the tile's own button behind it.
    picture->raycastTarget = false;
    t.otherGameImage = picture;
    t.otherGameDescriptionText = build::bestFit(build::text(tile, "OtherGameDescription", "",
                                                            {0, 0}, {size.x - 30, size.y - 330}, 24,
                                                            TextAnchor::MiddleCenter, build::kInk));
    t.otherGameDescriptionText->node().setAnchoredPosition({0, -35});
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
    // Only a hidden tile is moved to the front, so a later sign-in refreshes the content without
    // reordering the list.
    if (tile && !tile->activeSelf()) {
        tile->setActive(true);
        tile->setAsFirstSibling();
    }
    if (auto* d = t.otherGameDescriptionText.get())
        if (auto text = t.otherGameAdProperties->DescriptionFor(Venkor::Localization::Language()))
            d->text = *text;
    if (auto* n = t.otherGameNameText.get()) n->text = t.otherGameAdProperties->APP_NAME;
    if (auto* img = t.otherGameImage.get()) {
        // Reset first, so the previous record's picture does not stay beside the new name while
        // loading or after a failure.
        img->sprite = kDefaultPicture;
        const std::string url =
            OtherGamePictureUrl(t.otherGameAdProperties->APP_IMAGE, ServerBase(img->context()));
        *t.wantedPicture = url;
        // An empty address starts no fetch, but it has already replaced the wanted one, so a late
        // answer to an earlier request is dropped too.
        if (!url.empty()) {
            WidgetRef<engine::Image> target = t.otherGameImage;
            std::weak_ptr<std::string> wanted = t.wantedPicture;
            services::pictures::Pictures().Fetch(
                url, [target, wanted, url](std::optional<services::pictures::Picture> pic) {
                    auto still = wanted.lock();
                    engine::Image* shown = target.get();
                    if (shown && pic && still && *still == url) shown->sprite = pic->sprite;
                });
        }
    }
    // Each link is read when pressed, from the record of the latest sign-in.
    auto open = [](bool tileLink) {
        const auto& props = CrossPromotionTile::current().otherGameAdProperties;
        if (!props) return;
        const bool iPhone = RunningOnIPhone();
        const std::string url = tileLink ? props->TileLink(iPhone) : props->OtherGamesLink(iPhone);
        if (auto& opener = OnlineServices::current().openUrl; opener) opener(url);
    };
    if (auto* b = t.otherGameAdButton.get()) {
        // This function can run again with a later record. Without the removal, one press would
        // open the link once for each run.
        b->onClick.removeAllListeners();
        b->onClick.addListener([open] { open(true); });
    }
    if (auto* b = t.ourOtherGamesButton.get()) {
        b->onClick.removeAllListeners();
        b->onClick.addListener([open] { open(false); });
    }
}

}  // namespace zintu::account
