#pragma once
// While social sign-in is switched off for everybody: the blocked-login panel of the sign-in
// screen, and the one-time move of an old social account's progress (games, wins, XP, coins)
// to the account the player signs in with now, from the reply of "loadFBBlockInfo". The
// server answers only once per old account and only for one signed in on this installation.
#include <functional>
#include <nlohmann/json_fwd.hpp>
#include <optional>
#include <string>
#include <vector>

#include "platform/engine/Node.h"
#include "shared/WidgetRef.h"

namespace zintu::engine {
class Button;
class Text;
}  // namespace zintu::engine

namespace zintu::account {

// The four values of the reply, in order: games played, games won, XP, coins (the text after
// the first "/" of each entry); nothing when the reply has no list.
std::optional<std::vector<std::string>> ReadBlockInfoValues(const nlohmann::json& reply);

struct FacebookBlockedNeighbours {
    // The stats card's current player (friends screen): XP, games played, games won.
    std::function<void(int totalExp, const std::string& played, const std::string& won)>
        setActiveUser;
    // The support form (may be absent): its topic reset, cleared, then opened (or its notice).
    std::function<void()> ChangeDropdownLabel, ClearAllSupportPanel, CheckLastSendedMessageDate;
    engine::NodeRef facebookTransferCompletedNotification;
    // The blocked-login panel and its parts (BuildFacebookBlockedPanel).
    engine::NodeRef facebookBlockedInfoPanel;
    WidgetRef<engine::Button> fbBlockedPanelGuestLogin, fbBlockedPanelAppleLogin;
    WidgetRef<engine::Text> fbBlockedPanelInfoText;
    static FacebookBlockedNeighbours& current();
};

void LoadInGamePlayerResultFacebookBlocked(const nlohmann::json& reply);
void LoadPlayerInfoOnErrorFacebookBlocked();

// The panel text for a language and the account that received the progress.
std::string FacebookBlockedPanelText(const std::string& language, const std::string& name);
// The panel "FacebookBlockedInfoPanel" built (hidden) under `root`: "InfoText",
// "GuestLoginButton", "AppleLoginButton", "CloseButton".
engine::Node* BuildFacebookBlockedPanel(engine::Node* root);
// Opened by the social button (linkVariant false) or the link button (true).
void OpenFacebookBlockedPanel(bool linkVariant);
void SendItDownFacebookBlockedInfoPanel();

}  // namespace zintu::account
