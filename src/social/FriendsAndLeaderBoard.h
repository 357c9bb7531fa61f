#pragma once
// The friends-and-leaderboards screen controller of the Online scene: the player stats card
// (FriendsAndLeaderBoardCard.cpp) and the leaderboard panel with its three boards
// (FriendsAndLeaderBoardBoards.cpp). The entry lists and the card's value labels live in
// LeaderBoardLoader.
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
#include <string>
#include <vector>

#include "platform/engine/Component.h"
#include "platform/engine/Math.h"
#include "platform/engine/Node.h"
#include "shared/WidgetRef.h"
#include "social/BoardRecords.h"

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
    void BlockFriendButton() { BlockOrUnBlockActiveFriend(); }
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
    void BlockOrUnBlockActiveFriend();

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

    // A callback that runs in this app while this component lives.
    template <class... A, class F>
    std::function<void(A...)> guarded(F fn);
};

}  // namespace zintu::social
