#pragma once
// The friends-and-leaderboards screen controller of the Online scene, one component per scene:
//   the player stats card: FriendsAndLeaderBoardCard.cpp
//   the leaderboard panel with its three boards: FriendsAndLeaderBoardBoards.cpp
//   invitations and friend requests: FriendsAndLeaderBoardFriends.cpp
//   the friend list, rows, availability and the block tag: FriendsAndLeaderBoardList.cpp
//   the friends screen's nodes: FriendsScreen.cpp
// The entry lists and the card's value labels live in LeaderBoardLoader.
//
// Every request carries a sequence number and the id it asked for: a reply to an older request
// is dropped, a reply for a card that was closed meanwhile does not open it, and an error hides
// the spinner.
#include <array>
#include <chrono>
#include <cstdint>
#include <functional>
#include <nlohmann/json_fwd.hpp>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "platform/engine/Component.h"
#include "platform/engine/Math.h"
#include "platform/engine/Node.h"
#include "platform/engine/Widgets.h"
#include "shared/WidgetRef.h"
#include "social/BoardRecords.h"
#include "social/FriendRules.h"

namespace zintu::engine {
class Button;
class Image;
class Text;
}  // namespace zintu::engine

namespace zintu::social {

// The friend whose card a friend row opens (the friend list hands it over).
struct FriendCardData {
    std::string PlayFabID;
    std::string facebookID = "undefined";
    std::string loginTime;            // the backend's date-time text
    std::string friendTag = "NoTag";  // "Block" or "NoTag"
    std::string DisplayName;
};

// What the card and the boards reach outside themselves. Each is checked before use.
struct BoardsHooks {
    // Friend list: reloads it (the pull past the top of the friend list).
    std::function<void()> reloadFriendList;
    // Friend list: a tag change the backend accepted; the row moves between the two lists.
    std::function<void(const std::string& playerId, const std::string& tag)> friendTagChanged;
    // The social picture of an id: done(sprite) or done(nullopt) when there is none.
    std::function<void(const std::string& socialId,
                       std::function<void(std::optional<std::string>)> done)>
        socialPicture;
    // Shell: the own card's photo switch and the seated opponent's report button.
    std::function<void()> changePhotoState;
    std::function<void()> reportPlayer;

    static BoardsHooks& current();
};

enum class Board { AllTime = 0, Weekly = 1, Friends = 2 };

class FriendsAndLeaderBoard : public engine::Component {
  public:
    template <class T>
    using Ref = WidgetRef<T>;
    using NodeRef = engine::NodeRef;

    static FriendsAndLeaderBoard* instance();
    void Awake() override;
    void OnDestroy() override;

    // ---- stats card widgets ----
    NodeRef specificFriendPanel;  // the modal card; its first child's first child is friendPanel
    NodeRef friendPanel;
    NodeRef reportPlayerButton, changeFacebookPhotoStateGameobject;
    Ref<engine::Text> friendStatusText, changeFacebookPhotoStateText;

    // ---- leaderboard panel widgets ----
    NodeRef leaderBoardPanel;
    Ref<engine::Image> btnAllLeaderBoards, btnWeeklyLeaderboards, btnFriendsLeaderboard;
    Ref<engine::Text> LBAllText, LBWeeklyText, LBFriendsText;
    std::string activeTabSprite = "tabActive", disabledTabSprite = "tabDisabled";
    engine::Color activeTabColor = engine::Color::rgba8(40, 36, 52);
    engine::Color disabledTabColor = engine::Color::rgba8(250, 246, 236);
    NodeRef leaderboardsPanel, weeklyBoard, friendsParent;
    NodeRef allPlayersParent, playerParent, weeklyPlayersParent, weeklyPlayerParent;
    NodeRef playerGoOnLeaderBoard, playerGoOnLeaderBoardWeekly;
    std::vector<NodeRef> leaderboardAllTopPlayers, leaderboardWeeklyTopPlayers, friendtop10;
    int friendLeaderboardCount = 0;
    // The server time the last friend-list reply carried (the friend's last-login text).
    std::optional<std::chrono::system_clock::time_point> currentServerTime;

    // ---- stats card openers ----
    void LoadSpecificFriend(const FriendCardData& friendRecord);  // a friend row
    void OpenBoardEntryCard(Board board, int place);              // a slot, 1-based place
    // The seated opponent: the table's seat picture and display name.
    void LoadInGamePlayerInfo(const std::string& playerId, const std::string& seatName,
                              const std::string& seatPicture);
    void LoadMyInfo();  // the own profile
    // The card's block button: the shown player's tag on the backend.
    void BlockFriendButton();
    void CloseCard();
    bool cardShown() const;
    void CardClosed();  // the card panel was hidden, by whatever road

    // ---- boards ----
    void LoadLeaderBoard();  // opens the panel on the all-time board
    void LoadWeeklyLeaderBoard();
    void LoadFriendLeaderboardFromCloud();
    void OnClickQuestionMark();
    void ReloadLeaderBoard();
    void ReloadLeaderBoardWeekly();
    void SetAllButtonActive() { SetTab(Board::AllTime); }
    void SetWeeklyButtonActive() { SetTab(Board::Weekly); }
    void SetFriendsButtonActive() { SetTab(Board::Friends); }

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
        listLoadingText;

    // ---- the friends screen (set by the scene) ----
    NodeRef myFriendsContent, blockedFriendContent, scrollviewFriendsRect,
        scrollviewBlockedFriendsRect, scrollReloadFriendsTextTransform, handGlass, friendsTab,
        blockedTab;
    std::vector<NodeRef> friendGoList;
    float checkAroundMinutes = 30;
    int loadSequence = 0;  // the reply of an earlier load is dropped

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

    // The fade-in waits this long before showing a reply.
    static constexpr double kFadeDelay = 1.5;

  private:
    friend class LeaderBoardLoader;
    // ---- card ----
    enum class CardKind { Friend, Entry, Opponent };
    struct CardRequest {
        std::uint64_t seq = 0;
        std::string askedId;
        CardKind kind = CardKind::Friend;
        Board board = Board::AllTime;
        int place = 0;
    };
    std::uint64_t cardSeq_ = 0;
    bool cardOpen_ = false;
    FriendCardData myFriendTemp;
    std::string tempSeatNameOfPlayer;
    void ShowCard();
    void ClearValues();
    void SetCardChild(const char* name, bool shown);
    engine::Text* CardText(const char* name);
    engine::Image* CardPicture();
    void RequestStats(const CardRequest& req);
    void OnStatsReply(const CardRequest& req, const nlohmann::json& result);
    void OnStatsError(const CardRequest& req);
    void ShowFriendStats(const StatsValues& v);
    void ShowEntryStats(const CardRequest& req, const StatsValues& v);
    void ShowOpponentStats(const StatsValues* v);
    void PutSocialPicture(const std::string& socialId, bool defaultOnFailure);

    // ---- boards ----
    std::array<std::uint64_t, 3> boardSeq_{};
    void SetTab(Board b);
    void ShowBoard(Board b);
    void RequestBoard(Board b);
    void OnBoardReply(Board b, std::uint64_t seq, const nlohmann::json& result);
    void OnBoardError(Board b, std::uint64_t seq);
    void FillOwnRow(engine::Node* row, std::optional<int> place);
    void DofadeLeaderBoardPanel(Board b);
    void DofadeToZeroLeaderBoardPanel(Board b);
    void Display(Board b);
    void SetTabsShown(bool shown);
    void SetSpinner(bool shown);
    std::vector<NodeRef>& SlotsOf(Board b);

    // ---- friend list ----
    engine::Node* makeRow(int i);
    void placeRow(int i);
    void resizeContainers();
    void showTab(bool blocked);

    // A callback that runs in this app while this component lives.
    template <class... A, class F>
    std::function<void(A...)> guarded(F fn);
};

// The scene's one controller, on the node "FriendsAndLeaderBoard" under `root` (made on first
// use), which the boards and the friends screen both fill.
FriendsAndLeaderBoard& FriendsAndLeaderBoardOn(engine::Node& root);

// Builds the friends screen and the friend panels under `root`, with their components, and
// connects the account's chat hook to them. One call in the scene assembly.
void BuildFriendsAndChat(engine::Node& root);
// The lobby's friends entry.
void OpenFriendsScreen();

}  // namespace zintu::social
