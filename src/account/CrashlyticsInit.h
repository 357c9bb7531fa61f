#pragma once
// The push-messaging side of the Online half: the install's push token, its registration after
// each sign-in, and received pushes turned into game invitations with the same decisions as
// the chat's invitation handler. One component in the scene; what lasts the run (the token,
// the last message, the invitations already handled, the neighbours' hooks) is kept in the app
// context, so a second component finds it and does nothing more.
#include <functional>
#include <nlohmann/json_fwd.hpp>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "platform/engine/Component.h"
#include "platform/engine/Node.h"
#include "shared/WidgetRef.h"

namespace zintu::engine {
class Text;
}

namespace zintu::account {

// ---- the invitation decision, without presentation ----

struct InvitationFriend {
    std::string PlayFabID;
    std::string friendTag;  // "Block" or "NoTag"
};

enum class InvitationAnswer {
    Ignore,         // unreadable, not an invitation, or one's own
    RejectBlocked,  // the sender is tagged "Block"
    RejectBusy,     // in a room, or another version
    ShowPanel,
};

struct InvitationPlan {
    InvitationAnswer answer = InvitationAnswer::Ignore;
    std::optional<std::string> roomName;  // set once the room part was read
    std::string panelName;                // the inviter's name as shown
    bool showThirdSeatLabel = false;
};

struct InvitationContext {
    std::string ownId;
    int appVersionNumber = 0;
    bool inRoom = false;
    std::vector<InvitationFriend> friends;
};

// An invitation carried in the push's data part: sender id + "/" + the eight-field text.
InvitationPlan PlanGameInvitationCheck(const std::string& sender, const std::string& data,
                                       const InvitationContext& c);
// A push without it: the notification body, the inviter's name from its title.
InvitationPlan PlanGameInvitationCheckWhenDataEmpty(const std::string& sender,
                                                    const std::string& data,
                                                    const std::string& titleData,
                                                    const InvitationContext& c);
// A guest name stays whole; three or more words show the first two; else the first word.
std::string InvitationShownName(const std::string& name);

// ---- the component ----

// Calls into the friend screens and the table, which come later; each may be empty.
struct PushNeighbours {
    std::function<std::vector<InvitationFriend>()> friendsList;
    std::function<bool()> inRoom;
    std::function<void()> RejectFriendsGame;
    std::function<void()> RejectBusyFriendsGame;
    engine::NodeRef gameInvitationPanel;
    WidgetRef<engine::Text> gameInvitationText;
    std::function<void()> showThirdSeatNameLabel;
    static PushNeighbours& current();
};

struct PushRunState {
    bool kept = false;        // a component was started for this run
    bool subscribed = false;  // the token handler is subscribed
    std::string pushToken;
    bool isGameInvitationPushReceived = false;
    std::string messageData, notificationTitleData, senderPlayfabID;
    bool isDataFromCloudScriptFound = false;
    std::string friendRoomName;
    std::set<std::string> handled;  // invitations already answered in this run
    int registrations = 0;          // token registrations asked (for the log)
};

class CrashlyticsInit : public engine::Component {
  public:
    static CrashlyticsInit* instance();
    static PushRunState& run();

    void Awake() override;
    void Start() override;
    void OnDestroy() override;

    void OnTokenReceived(const std::string& token);
    void OnMessageReceived(const nlohmann::json& message);
    // Called two seconds after each sign-in.
    void PushKey(const std::string& token);
    void RegisterForPush();
    void GameInvitationCheck(const std::string& data);
    void GameInvitationCheckWhenDataEmpty(const std::string& data, const std::string& titleData);
    // After a sign-in: an invitation that opened the app is answered now.
    void CheckPendingGameInvitation();

  private:
    void openChannel();
    void answer(const InvitationPlan& plan);
    bool primary_ = false;
};

}  // namespace zintu::account
