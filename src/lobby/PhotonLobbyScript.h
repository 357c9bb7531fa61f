#pragma once
// The Online scene's room-service controller: the connection and its bounded reconnect, the
// ping watch, background and return, the lobby landing (PhotonLobbyConnection.cpp,
// PhotonLobbyLanding.cpp), quick play and its fallback table (PhotonLobbyQuickPlay.cpp), and
// room entry with the waiting table and the master's pre-game count (PhotonLobbyRoomEntry.cpp),
// the rejoin of an interrupted match and every failed join by name (PhotonLobbyRejoin.cpp).
// One component per scene entry; `instance()` is the current app's.
#include <chrono>
#include <optional>
#include <string>
#include <vector>

#include "lobby/RoomSchema.h"
#include "platform/engine/Component.h"
#include "platform/engine/Node.h"
#include "platform/services/rooms/RoomService.h"
#include "shared/WidgetRef.h"

namespace zintu::engine {
class Button;
class Image;
class ScrollRect;
class Text;
}  // namespace zintu::engine

namespace zintu::lobby {

// Shows or hides a node that may be gone.
inline void showNode(const engine::NodeRef& n, bool on) {
    if (engine::Node* p = n.get()) p->setActive(on);
}
inline bool nodeShown(const engine::NodeRef& n) {
    const engine::Node* p = n.get();
    return p && p->activeInHierarchy();
}
// Closes a panel that may be gone: slid away when it slides, else hidden.
void sendDown(const engine::NodeRef& n);

// The table-creation panel's selections that quick play and room entry share with it.
// They also describe the current table for invitations sent from it.
struct RoomCreatorState {
    int currentGameType = kIkili;
    int selectedCoinCount = 0;
    int selectedRoundCount = 31;
    bool isPrivateRoom = false;
    bool isChatEnabled = true;
    bool isBloflu = true;
    bool isFriendSelectedBeforeRoomCreation = false;
    // The choices as written into the room last created.
    int privateRoom = 0, chat = 0, blof = 0;
    int maxPlayersOnRoom = 4;
    static RoomCreatorState& current();
};

// The lobby's widgets (set by the lobby and waiting-table builders).
struct LobbyView {
    engine::NodeRef pingWarningPanel, panelReconnecting;
    engine::NodeRef needMoreCoinPanel;
    WidgetRef<engine::Text> moreCoinsNeededText;
    engine::NodeRef roomClosedNotification, otherPlayersLeftRoomNotification;
    engine::NodeRef youCantSitOnThisTableNotification, createRoomFailedNotification;
    WidgetRef<engine::ScrollRect> tileCarousel;
    // Waiting table.
    WidgetRef<engine::Text> roomStatusText, ownName, ownCoins, coinForGameText, endGameCount;
    WidgetRef<engine::Text> deckListCountText;
    WidgetRef<engine::Image> ownPicture, cardHolder, waitingDim;
    engine::NodeRef InviteFriendButton, StartGameButton, opponent, leaveTableButton;
};

class PhotonLobbyScript : public engine::Component, public services::rooms::RoomListener {
  public:
    static PhotonLobbyScript* instance();

    // ---- flags ----
    bool isInGameScreen = false;
    bool isReconnecting = false;
    bool isConnectedFromSearch = false;
    bool isPanelWaiting = false;
    bool gamePauseStatus = false;
    std::optional<std::chrono::system_clock::time_point> lastPauseTime;
    bool pingWarningShowed = false;
    bool isMaxCallFinished = false;
    int max_Call_For_Reconnect = 10;
    int max_call_counter = 0;
    bool isFirstShown = true;
    bool isCreateNewRoomForResumeAlone = false;
    int tempGameMode = 0;
    float gameStartTimer = 0;
    float timeToStartGame = 10;
    bool isNewGameTimerFinished = false;
    std::optional<services::rooms::RoomOptions> roomOption;
    std::vector<services::rooms::RoomInfo> rooms;
    std::string tempSearchName;
    std::string RB_Title, RB_Message, RB_Rate, RB_Post, RB_Reject;
    // Checked values of the room last entered.
    RoomValues enteredRoom;

    LobbyView view;

    // ---- lifecycle ----
    void Awake() override;
    void Start() override;   // the rate prompt is scheduled
    void Update() override;  // a sign-out makes the next sign-in land in the lobby
    void OnDestroy() override;
    void OnApplicationPause(bool paused) override;
    void OnApplicationQuit() override;

    // ---- connection (PhotonLobbyConnection.cpp) ----
    static void ConnectToPhotonNetwork();
    void CheckPing();
    void InvokeOnDisconnectedFromPhoton();
    void onDebugApplicationPauseChange();
    void ShowRateBox();
    void RateBoxDefaults();

    // ---- landing (PhotonLobbyLanding.cpp) ----
    void ShowPanel(bool useWheelOfFortune);
    // "Misafir_" and the id's last four characters, or the social first name and initial.
    static std::string BuildDisplayName();

    // ---- quick play (PhotonLobbyQuickPlay.cpp) ----
    void PlayIkili();
    bool isPhotonPlayerPropertiesSaved() const;

    // ---- room entry (PhotonLobbyRoomEntry.cpp) ----
    void openGamePanel(const std::string& roomStatus, bool isInvitationButton);
    void setRoomMode(int mode);
    void GameStartTimer();
    void StopGameStartTimer();
    void onStartGameButtonClicked();
    void onRoomClosedWarning(bool areAllPlayersLeft);
    // Back out of a room the lobby will not seat the player in.
    void leaveToLobby(bool deleteMark);

    // ---- rejoin and seat recovery (PhotonLobbyRejoin.cpp) ----
    // Drops a rejoin mark older than 30 minutes.
    void checkTimeForReconnecting();
    // A join by name failed (or a return was given up): back in the lobby, or on to the resume
    // room when a play-alone snapshot is held.
    void joinFailure();

    // ---- room-service callbacks ----
    void OnConnectedToMaster() override;
    void OnConnectFailed(services::rooms::DisconnectCause cause) override;
    void OnDisconnected(services::rooms::DisconnectCause cause) override;
    void OnServiceFull() override;
    void OnJoinedLobby() override;
    void OnCreatedRoom() override;
    void OnCreateRoomFailed(const services::rooms::ErrorInfo& error) override;
    void OnJoinedRoom() override;
    void OnJoinRandomFailed(const services::rooms::ErrorInfo& error) override;
    void OnJoinRoomFailed(const services::rooms::ErrorInfo& error) override;
    void OnLeftRoom() override;

  private:
    services::rooms::RoomService* roomsService() const;
    void attachRooms();
    void landing();
    // The landing's rejoin of a marked room; true when one is under way.
    bool startRejoin();
    // Room entry's last step for a rejoin: the seat map from the seats recorded at match start.
    void recoverSeat();
    // The lobby's side of a leave: flags, the mark, the screens.
    void backToLobby(bool deleteMark);
    void disconnectHandling();
    engine::Routine playerCountRoutine();
    engine::Routine quickPlayRoutine();
    void quickPlayFallback();
    void backgroundHandling(bool pauseClient);
    void returnHandling(bool resumeClient);
    void showNotice(const engine::NodeRef& notice);
    void showStatus(const std::string& key);

    services::rooms::RoomService* attached_ = nullptr;
    engine::RoutineHandle quickPlay_;
};

}  // namespace zintu::lobby
