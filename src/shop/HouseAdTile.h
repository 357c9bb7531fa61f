#pragma once
// The house ad for one of the maker's other games, from the title data's "HOUSE_GAME_AD": the
// game's picture from the picture host, its name, its description in the player's language, and
// its store page opened through the one URL opener.
#include <memory>
#include <nlohmann/json.hpp>
#include <string>

#include "platform/engine/Node.h"
#include "shared/WidgetRef.h"

namespace zintu::engine {
class Button;
class Image;
class Text;
}  // namespace zintu::engine

namespace zintu::shop {

struct HouseAdTile {
    engine::NodeRef tile;  // hidden until filled
    WidgetRef<engine::Image> otherGameImage;
    WidgetRef<engine::Text> otherGameNameText, otherGameDescriptionText;
    WidgetRef<engine::Button> otherGameAdButton;
    // The picture asked for last: a slower answer for an earlier one is dropped.
    std::shared_ptr<std::string> wantedPicture = std::make_shared<std::string>();
};

// A tile of the lobby's game-mode list under `parent` (it takes its place from the list's
// layout), showing the built-in picture until the game's own has loaded.
HouseAdTile BuildHouseAdTile(engine::Node& parent);

// Fills the tile from the record and shows it. The description follows the language code ("tr",
// "en", "de", "fr"; any other leaves it as it was). A tap opens the store page of the running
// platform, read from the record when tapped. The picture is the record's "APP_IMAGE": a web
// address, or a path on the game server's picture host; while it loads, and when it is missing
// or fails, the built-in picture stays.
void FillHouseAdTile(const HouseAdTile& tile, const nlohmann::json& record);

// The address "APP_IMAGE" names, or empty when it names none that may be fetched.
std::string HouseAdPictureUrl(const std::string& appImage, const std::string& serverBase);

}  // namespace zintu::shop
