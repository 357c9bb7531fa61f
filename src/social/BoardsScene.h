#pragma once
// The leaderboard panel and the player stats card in the Online scene, and the entry points the
// other screens open them through.
#include <functional>
#include <string>

#include "platform/engine/Math.h"
#include "social/FriendsAndLeaderBoard.h"

namespace zintu::engine {
class Node;
class Text;
}  // namespace zintu::engine
namespace zintu::account {
class UIManagerIhaleliIhalesizEsli;
}
namespace zintu {
class LocalizationManager;
}

namespace zintu::social {

// What the scene assembly lends the builder: its labels (which follow the language) and its
// modal panels (backdrop plus a sliding body, the body's first child being its frame).
struct BoardsSceneTools {
    std::function<engine::Text*(engine::Node* parent, const std::string& name, int label,
                                engine::Vec2 pos, engine::Vec2 size, int fontSize)>
        label;
    std::function<engine::Node*(const std::string& name, engine::Vec2 bodySize)> modal;
};

// Builds both panels under root and registers them with the shell (back key) and the language
// (the weekly rules text).
void buildBoards(engine::Node& root, account::UIManagerIhaleliIhalesizEsli& ui,
                 LocalizationManager& loc, const BoardsSceneTools& tools);

// Fills what the sign-in calls of the boards (the lists emptied at every sign-in).
void InstallBoards();

// Entry points of the other screens; each does nothing without the panels.
void OpenLeaderBoards();  // the lobby's leaderboard button
// The seated opponent's card (the table's seat tap): the seat's id, display name and picture.
void OpenPlayerCard(const std::string& playerId, const std::string& seatName,
                    const std::string& seatPicture);
void OpenOwnProfile();                                    // the own profile button
void OpenFriendCard(const FriendCardData& friendRecord);  // a friend row

}  // namespace zintu::social
