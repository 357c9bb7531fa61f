#pragma once
// The friends side of the friends-and-boards component: the state of the current invitation
// and friend request, the answering panels, the friends screen with its two lists (friends and
// blocked, newest login first) and the block tag.
//   invitations and requests: FriendsAndLeaderBoardFriends.cpp
//   the list, rows, availability and tags: FriendsAndLeaderBoardList.cpp
//   the screen's nodes: FriendsScreen.cpp
#include <set>
#include <string>
#include <vector>

#include "platform/engine/Component.h"
#include "platform/engine/Node.h"
#include "platform/engine/Widgets.h"
#include "shared/WidgetRef.h"
#include "social/FriendRules.h"

namespace zintu::engine {
class AppContext;
}

namespace zintu::social {

class FriendsAndLeaderBoard : public engine::Component {
  public:
    using NodeRef = engine::NodeRef;
    static FriendsAndLeaderBoard* instance();

    // ---- invitation and friend-request state ----
    std::string friendRoomName;          // the room of the last invitation sent or received
    std::string friendInviterId;         // the verified sender of the last invitation received
    std::string requestSenderPlayfabID;  // the verified sender of the last friend request
    std::set<std::string> sentFriendRequestIds;

    // ---- panels (set by the scene) ----
    NodeRef gameInvitationPanel, friendRequestPanel, friendRequestResultPanel,
        friendRejectedInvitationPanel, warningYouAlreadyBlockedPanel, friendCloseTableNotification,
        youCantRemoveFaceFriendsPanel, myFriendsPanel;
    WidgetRef<engine::Text> gameInvitationText, friendRequestText, friendRequestResultText,
        friendStatusText, listLoadingText;

    // ---- the friends screen (set by the scene) ----
    NodeRef myFriendsContent, blockedFriendContent, scrollviewFriendsRect,
        scrollviewBlockedFriendsRect, scrollReloadFriendsTextTransform, handGlass, friendsTab,
        blockedTab;
    std::vector<NodeRef> friendGoList;
    float checkAroundMinutes = 30;
    std::chrono::system_clock::time_point currentServerTime{};
    int loadSequence = 0;  // the reply of an earlier load is dropped

    void Awake() override;
    void OnDestroy() override;

    // ---- invitations ----
    // Takes an invitation's decision (chat or push): declines, or the panel.
    void ApplyInvitationPlan(const InvitationPlan& plan);
    void JoinFriendsGame();
    void RejectFriendsGame();
    void RejectBusyFriendsGame();
    // ---- friend requests ----
    void ApplyFriendRequest();
    void RejectFriendRequest();
    bool CheckAlreadyFriend(const std::string& playFabId);
    void AddFriendToPlayfabAccount(const std::string& playFabId);
    void ShowRequestResult(const std::string& text, bool toFront);

    // ---- the friends screen ----
    void OpenFriendsScreen();
    void CloseFriendsScreen();
    void LoadFriendList();
    void ReloadFriendList() { LoadFriendList(); }
    void LoadFriendListResult(const std::vector<std::string>& entries);
    void ClearFriends();
    void ChangeTabToFriends();
    void ChangeTabToBlocked();
    void CompareLastLoginsAndReSortFriends();
    void FindOnlineFriends();
    // The stats card's block button for the active friend: the tag and the row change at once;
    // a refused tag takes both back.
    void BlockOrUnBlockActiveFriend();

  private:
    engine::Node* makeRow(int i);
    void placeRow(int i);
    void resizeContainers();
    void showTab(bool blocked);
};

// Builds the friends screen and the friend panels under `root`, with their components, and
// connects the account's chat hook to them. One call in the scene assembly.
void BuildFriendsAndChat(engine::Node& root);
// The lobby's friends entry.
void OpenFriendsScreen();

}  // namespace zintu::social
