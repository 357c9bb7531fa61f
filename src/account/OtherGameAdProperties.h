#pragma once
// The cross-promotion tile of the lobby's game-mode list, filled from the title-data record
// "HOUSE_GAME_AD": the other game's picture from the picture host, its name, its description in
// the player's language; its links are data of that record and open through the one URL opener.
#include <memory>
#include <nlohmann/json_fwd.hpp>
#include <optional>
#include <string>

#include "platform/engine/Node.h"
#include "shared/WidgetRef.h"

namespace zintu::engine {
class Button;
class Image;
class Text;
}  // namespace zintu::engine

namespace zintu::account {

struct OtherGameAdProperties {
    std::string APP_NAME, DESCRIPTION, DESCRIPTION_EN, DESCRIPTION_DE, DESCRIPTION_FR, APP_LINK,
        APP_LINK_IOS, OUR_OTHER_GAMES_LINK_ANDROID, OUR_OTHER_GAMES_LINK_IOS;
    // The other game's picture: a web address, or a path on the game server's picture host.
    std::string APP_IMAGE;
    // Missing or non-text fields read as empty.
    static OtherGameAdProperties Parse(const nlohmann::json& j);
    // The description for a language code; nothing for codes other than tr, en, de, fr.
    std::optional<std::string> DescriptionFor(const std::string& language) const;
    // The tile's and the other button's links on this platform.
    std::string TileLink(bool iPhone) const;
    std::string OtherGamesLink(bool iPhone) const;
};

struct CrossPromotionTile {
    engine::NodeRef scrollPointToAdd;  // the tile, a stop of the game-mode list
    WidgetRef<engine::Button> otherGameAdButton, ourOtherGamesButton;
    WidgetRef<engine::Text> otherGameNameText, otherGameDescriptionText;
    WidgetRef<engine::Image> otherGameImage;
    std::optional<OtherGameAdProperties> otherGameAdProperties;
    // The picture asked for last: a slower answer for an earlier one is dropped.
    std::shared_ptr<std::string> wantedPicture = std::make_shared<std::string>();
    static CrossPromotionTile& current();
};

// The tile "OtherGameAdTile" built (hidden) into the game-mode list's content node.
engine::Node* BuildCrossPromotionTile(engine::Node* content, engine::Vec2 size);
// From the sign-in's record: the tile becomes the first stop, its texts and links are set and
// its picture is fetched; while it loads, and when it is missing or fails, the built-in one stays.
void InitializeOtherGameAd(const nlohmann::json& record);

// The address "APP_IMAGE" names, or empty when it names none that may be fetched: a path must
// lie under the game server's "/pictures/", anything else must be an http(s) address.
std::string OtherGamePictureUrl(const std::string& appImage, const std::string& serverBase);

}  // namespace zintu::account
