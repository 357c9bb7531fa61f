#pragma once
// The cross-promotion tile of the lobby's game-mode list, filled from the title-data record
// "HOUSE_GAME_AD". Its links are data of that record and open through the one URL opener.
#include <nlohmann/json_fwd.hpp>
#include <optional>
#include <string>

#include "platform/engine/Node.h"
#include "shared/WidgetRef.h"

namespace zintu::engine {
class Button;
class Text;
}  // namespace zintu::engine

namespace zintu::account {

struct OtherGameAdProperties {
    std::string APP_NAME, DESCRIPTION, DESCRIPTION_EN, DESCRIPTION_DE, DESCRIPTION_FR, APP_LINK,
        APP_LINK_IOS, OUR_OTHER_GAMES_LINK_ANDROID, OUR_OTHER_GAMES_LINK_IOS;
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
    std::optional<OtherGameAdProperties> otherGameAdProperties;
    static CrossPromotionTile& current();
};

// The tile "OtherGameAdTile" built (hidden) into the game-mode list's content node.
engine::Node* BuildCrossPromotionTile(engine::Node* content, engine::Vec2 size);
// From the sign-in's record: the tile becomes the first stop, its texts and links are set.
void InitializeOtherGameAd(const nlohmann::json& record);

}  // namespace zintu::account
