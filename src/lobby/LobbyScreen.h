#pragma once
// The lobby's frames in the Online scene: the lobby screen (player card, coins, level, player
// counts, play and the entries to the panels), the waiting table, the lobby's notices and
// panels, and the one call that puts the lobby component into the scene and points the account
// record's lobby hooks at it.
#include <functional>
#include <string>

#include "platform/engine/Widgets.h"

namespace zintu::account {
class LoginManager;
class UIManagerIhaleliIhalesizEsli;
}  // namespace zintu::account

namespace zintu::lobby {

class PhotonLobbyScript;

// What the scene assembly lends the lobby's builders: its label maker (a text that shows scene
// label `index` in the current language) and its modal-panel maker (the panel's first child
// is the body that slides).
struct SceneKit {
    engine::Node* root = nullptr;
    account::UIManagerIhaleliIhalesizEsli* ui = nullptr;
    account::LoginManager* login = nullptr;
    std::function<engine::Text*(engine::Node* parent, const std::string& name, int index,
                                engine::Vec2 pos, engine::Vec2 size, int fontSize)>
        label;
    std::function<engine::Node*(const std::string& name, engine::Vec2 bodySize)> modal;
};

// A button of the lobby's panels with a label of the Online text table on it.
engine::Button* labelButton(SceneKit& kit, engine::Node* parent, const std::string& name,
                            const std::string& sprite, engine::Vec2 pos, engine::Vec2 size,
                            int label, int fontSize, std::function<void()> onClick);

// The entries to the panels of later parts; each runs only when set.
struct LobbyEntries {
    std::function<void()> openCreateTable, openSearchTable, openFriends, openLeaderboards,
        openWheel, openSupport;
    std::function<void()> inviteFriend;
    static LobbyEntries& current();
};

// Adds the lobby component to the scene and fills the account record's lobby hooks.
PhotonLobbyScript& InstallLobby(SceneKit& kit);
// A toast on the scene root that slides in from above and leaves after three seconds.
engine::Node* BuildNotice(SceneKit& kit, const std::string& name, int label);
// The lobby screen (screen 1) into `screen`.
void BuildLobbyScreen(SceneKit& kit, PhotonLobbyScript& lobby, engine::Node* screen);
// The waiting table (screen 6) into `screen`.
void BuildWaitingTable(SceneKit& kit, PhotonLobbyScript& lobby, engine::Node* screen);
// The lobby's notices and panels (reconnecting, slow connection, not enough coins, room
// closed...), on the scene root above the screens.
void BuildLobbyPanels(SceneKit& kit, PhotonLobbyScript& lobby);

}  // namespace zintu::lobby
