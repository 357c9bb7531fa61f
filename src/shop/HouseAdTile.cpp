/*
 * Builds an advertising tile out of engine widgets and later fills it from one JSON record.
 * BuildHouseAdTile runs first and returns a hidden tile whose references FillHouseAdTile uses.
 * Filling sets the texts, attaches the tap action, checks the picture address and starts a
 * download. The download answers through a callback after the tile is already on screen, so both
 * sides share the wantedPicture string, which tells a late answer whether its picture is still the
 * one wanted.
 */
#include "shop/HouseAdTile.h"

#include <memory>

#include "platform/engine/Context.h"
#include "platform/engine/Widgets.h"
#include "platform/services/browser/UrlOpener.h"
#include "platform/services/pictures/PictureLoader.h"
#include "shared/DeviceInfo.h"
#include "shared/Localization.h"
#include "shared/SceneBuild.h"

namespace zintu::shop {

using namespace zintu::engine;

namespace {

constexpr const char* kDefaultPicture = "venkorMark";

// A missing key and a value of another type both give an empty string, so a badly typed record
// cannot throw here.
std::string Field(const nlohmann::json& record, const char* key) {
    auto it = record.find(key);
    return it != record.end() && it->is_string() ? it->get<std::string>() : std::string();
}

// Ends without a slash, because the paths appended to it bring their own.
std::string ServerBase(AppContext& app) {
    const auto& s = app.settings();
    return "http://" + s.getString("server.host", "127.0.0.1") + ":" +
           std::to_string(s.getInt("server.port", 7350));
}

}  // namespace

std::string HouseAdPictureUrl(const std::string& appImage, const std::string& serverBase) {
    if (appImage.empty()) return {};
    // A path is a picture of the game server's picture host; nothing may climb out of it.
    if (appImage[0] == '/') {
        // rfind from position 0 is a prefix test. "/pictures/a.png" passes; "/icons/a.png",
        // "/pictures/../a.png" and "/pictures/a.png?x=1" give an empty result, and so does a
        // harmless "/pictures/a..b.png".
        if (appImage.rfind("/pictures/", 0) != 0 || appImage.find("..") != std::string::npos ||
            appImage.find_first_of("?#\\ ") != std::string::npos)
            return {};
        return serverBase + appImage;
    }
    return services::browser::isOpenableUrl(appImage) ? appImage : std::string();
}

HouseAdTile BuildHouseAdTile(Node& parent) {
    const Color ink = Color::rgba8(40, 36, 52);
    HouseAdTile t;
    Image* frame = build::image(&parent, "HouseAdTile", "panelLight", {0, 820}, {300, 400},
                                Color::white(), build::Slicing::ByName);
    Node* tile = &frame->node();
    // No action yet: FillHouseAdTile adds the listener once there is a record to open.
    Button* button = build::clickable(tile, nullptr);
    Image* picture = build::image(tile, "Picture", kDefaultPicture, {0, 820}, {200, 200},
                                  Color::white(), build::Slicing::None);
    picture->node().setAnchoredPosition({0, 70});
    picture->preserveAspect = true;
    // The picture lies over the clickable tile, so it is kept out of hit testing for taps to reach
    // the button.
    picture->raycastTarget = false;
    Text* name = build::fitOneLine(
        build::text(tile, "Name", "", {0, 820}, {270, 44}, 30, TextAnchor::MiddleCenter, ink));
    name->node().setAnchoredPosition({0, -60});
    name->fontStyle = FontStyle::Bold;
    Text* description = build::bestFit(build::text(tile, "Description", "", {0, 820}, {270, 110},
                                                   22, TextAnchor::MiddleCenter, ink));
    description->node().setAnchoredPosition({0, -135});
    tile->setActive(false);
    t.tile = tile;
    t.otherGameImage = picture;
    t.otherGameNameText = name;
    t.otherGameDescriptionText = description;
    t.otherGameAdButton = button;
    return t;
}

// May be called again on the same tile: the listener, the picture and the wanted address are all
// replaced. A record that is not an object changes nothing, not even the visibility.
void FillHouseAdTile(const HouseAdTile& t, const nlohmann::json& record) {
    Node* tile = t.tile.get();
    if (!tile || !record.is_object()) return;
    const std::string lang = Venkor::Localization::Language();
    const char* key = lang == "tr"   ? "DESCRIPTION"
                      : lang == "en" ? "DESCRIPTION_EN"
                      : lang == "de" ? "DESCRIPTION_DE"
                      : lang == "fr" ? "DESCRIPTION_FR"
                                     : nullptr;
    // A null key keeps the old text, while a known language whose field is missing clears it.
    if (key && t.otherGameDescriptionText) t.otherGameDescriptionText->text = Field(record, key);
    if (t.otherGameNameText) t.otherGameNameText->text = Field(record, "APP_NAME");
    if (Button* b = t.otherGameAdButton.get()) {
        // Without this, a tap after a second fill would open the earlier game's link as well.
        b->onClick.removeAllListeners();
        // The listener outlives the caller's record, so it keeps a copy of its own.
        auto kept = std::make_shared<nlohmann::json>(record);
        b->onClick.addListener([kept] {
            const std::string link =
                Field(*kept, DeviceInfo::isIPhone() ? "APP_LINK_IOS" : "APP_LINK");
            services::browser::OpenURL(link);
        });
    }
    // Reset first, or a refilled tile would show the earlier game's picture beside the new name
    // while loading.
    if (Image* img = t.otherGameImage.get()) img->sprite = kDefaultPicture;
    // Stored even when empty, so that an answer still pending from an earlier fill no longer
    // matches.
    const std::string url =
        HouseAdPictureUrl(Field(record, "APP_IMAGE"), ServerBase(tile->context()));
    *t.wantedPicture = url;
    if (!url.empty()) {
        WidgetRef<Image> target = t.otherGameImage;
        std::weak_ptr<std::string> wanted = t.wantedPicture;
        services::pictures::Pictures().Fetch(
            url, [target, wanted, url](std::optional<services::pictures::Picture> pic) {
                // The tile may be gone or refilled by now. If A was asked for and then B, a late
                // answer for A finds B stored here and is dropped.
                auto still = wanted.lock();
                Image* img = target.get();
                if (img && pic && still && *still == url) img->sprite = pic->sprite;
            });
    }
    tile->setActive(true);
}

}  // namespace zintu::shop
