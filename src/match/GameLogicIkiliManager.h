#pragma once
// The online two-player match of one app: this device's table state, the match calls over the
// room client, seating and the seat display, the move relay and the face-down answers, the
// decks. One per app context (GameLogicIkiliManager::current()), so two clients in one process
// each hold their own. The card-level rules are the plain functions of MatchRules; this class
// checks every call at the one boundary (MatchProtocol), applies it to the rules and schedules
// the table's presentation around the result.
//
//   GameLogicIkiliManagerState.cpp     the slot, queries, seat map, labels, the table view
//   GameLogicIkiliManagerMessages.cpp  receiving: decode, check, dispatch; room events
//   GameLogicIkiliManagerSeating.cpp   entering a room, seats, the seat display, kicks
//   GameLogicIkiliManagerMoves.cpp     starting, decks, sending and applying moves, answers
//   GameLogicIkiliManagerStart.cpp     the seat coins at a start, ready after a match, cleaning
//   GameLogicIkiliManagerInput.cpp     taps on the own hand, the played card's move to the pile
//   GameLogicIkiliManagerTimers.cpp    the turn ring and tick, the two countdowns, bluff buttons
//   GameLogicIkiliManagerPanels.cpp    pass summary, match end and payout, seat taps
//   GameLogicIkiliManagerComputer.cpp  computer seats and the automatic move
//   GameLogicIkiliManagerResume.cpp    a returning player, the resume states, who acts next
//   GameLogicIkiliManagerAlone.cpp     the play-alone snapshot and its restore
//   GameLogicIkiliManagerLeave.cpp     the match's part of every leave, the leave button, the
//                                      error exit
//   GameLogicIkiliManagerClean.cpp     the table resets the leave and room entry use
//   OnlineTableView.*                  the table's widgets, the hand fans and card animations
#include <array>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "match/MatchProtocol.h"
#include "match/MatchRules.h"
#include "match/OnlineTableView.h"
#include "platform/engine/Node.h"
#include "platform/engine/Random.h"
#include "platform/services/rooms/RoomService.h"

namespace zintu::engine {
class Image;
class Text;
}  // namespace zintu::engine
namespace zintu::offline {
class Card;
}

namespace zintu::match {

enum class GameMode { Ikili = 0, Dortlu = 1, Esli = 2 };

// This device's view of the table beside the rules state.
struct PhotonCommonGame {
    GameMode gameMode = GameMode::Ikili;
    int PlayerSeatNumber = -1;
    std::array<bool, 4> isBot{};
    std::array<int, 4> playerGiftIndex{-1, -1, -1, -1};  // the gift shown at each seat
    int totalCardCountOnDesk = 52;
    bool isNewPlayersWaiting = true;
    bool isNewGameRequestSent = false;
    bool isWaitingForNewHand = false;
    bool isHandFinishScreen = false;
    bool isGameFinishScreen = false;
    bool canThrow = false;
    int isBloflu = 0;
    // The own player armed a face-down card for the next play (local only; the shared
    // "a claim is pending" is the rules' claimPending).
    bool blofArmed = false;
    bool isPlayerInBlofSelection = false;
    int usedBotThrow = 0;
    int remainingRight = 3;  // automatic moves allowed before the player is removed
    bool isReconnectedPlayer = false;
    bool isReconnectedPlayerWaitingForGameState = false;
    bool isCardProcessing = false;
    bool isResumeGameAlreadyWorking = false;
    bool isCardThrowingScreen = false;
    bool isSlidingActive = false;
    int PlayTimeLimitInSecond = 21;
    int TimerNewHandInSd = 6, TimerCountNewHandInSd = 6;
    int TimerNewGameInSd = 31, TimerCountNewGameInSd = 31;
    // A hand deal is being shown: taps on the hand wait for it.
    bool isDeliveringCards = false;
    // The switch to the scene "Offline" is under way.
    bool changingToOfflineLevel = false;
    // A leave while the play-alone room is being made: the table is kept for the alone restore
    // (the match clean-up skips its work until that restore ends).
    bool reconnectAloneBoolean = false;

    static constexpr int RelativeSeatPlanMapIkili[4][4] = {
        {0, 1, -1, -1}, {1, 0, -1, -1}, {-1, -1, -1, -1}, {-1, -1, -1, -1}};
    static int getSeatPlanMap(int seatNumber, int index);
};

// What a leave the player did not ask for keeps of a running match, to play it on alone when the
// room or the seat is gone. In memory only: it lives as long as the Online scene.
struct AloneSnapshot {
    // The whole rules state, the deck copied with it (hands, pile, seen cards, points, seat to
    // move, first player, target).
    RulesState rules;
    std::array<int, 4> alone_playerGiftIndex{-1, -1, -1, -1};
    int alone_player_seat_number = -1;
    int alone_game_start_coin = 0;
    int alone_game_mode = 0;
    bool alone_is_bloflu_game = false;
    bool alone_isHandFinishScreen = false;
    bool alone_isGameFinishScreen = false;
    // A face-down card applied and not yet answered when the player was taken away; it counts
    // as accepted when the match goes on alone.
    bool alone_is_blof_on_reconnect = false;
    int alone_is_blof_on_reconnect_id = -1;  // the seat that had to answer it
    // The room and match it belongs to: the stake of that match is not taken again.
    std::string roomName;
    std::uint64_t matchNumber = 0;
    bool stakeTaken = false;
};

// Calls into parts of the Online half built elsewhere (lobby, leaving, returning, gifts, chat,
// panels); each runs only when set.
struct MatchNeighbours {
    std::function<bool()> isInGameScreen;          // at a table or joining one
    std::function<bool()> isNewGameTimerFinished;  // the lobby's pre-game count has ended
    std::function<void()> stopGameStartTimer;
    std::function<void(bool done)> onBackToLobby;
    std::function<void(bool othersLeft)> onRoomClosedWarning;
    std::function<void()> showRoomClosedNotification;
    std::function<void(int tab)> searchTable;
    std::function<void()> restartDiscountTimer;
    // Gifts, quick chat: their calls once they passed the boundary.
    std::function<void(const MatchCall&)> onGift;
    std::function<void(const MatchCall&)> onChat;
    int giftCount = 0;
    std::array<int, 4> sentencesPerTab{};
    // A social photo as a sprite name ("" when there is none); unset: the social network's
    // picture through the picture loader.
    std::function<void(const std::string& facebookId, std::function<void(std::string sprite)>)>
        fetchProfilePhoto;
    // The stats card of a seated player (backend id, display name); the side panels closed
    // when the own turn comes.
    std::function<void(const std::string& playfabId, const std::string& displayName)> openStatsCard;
    std::function<void()> closeSidePanels;
    // The lobby's side of returning and leaving.
    std::function<bool()> isCreateNewRoomForResumeAlone;  // the play-alone room is being made
    // The lobby's play-alone room is no longer being made: the alone restore took over, or the
    // leave button gave it up.
    std::function<void()> endResumeRoom;
    std::function<int()> roomKind;  // the joined room's kind ("C1")
    // A waiting returner gives up: the lobby's join-failure handling as for a failed rejoin.
    std::function<void()> giveUpReturn;
    // The reconnecting panel and the waiting overlay over the table.
    std::function<void(bool shown)> showReconnectingPanel;
    // The leave's reach outside the match: the ads asked for after a leave, the interstitial
    // that may follow it.
    std::function<void()> requestAds;
    std::function<void(bool permitted, bool deleteMark, bool resumeAlone)> interstitialAfterLeave;
};

// The table's nodes this part draws: the two seat slots, the pile, the hands.
struct SeatSlot {
    engine::NodeRef root;
    engine::Image* picture = nullptr;
    engine::Text* name = nullptr;
    engine::Text* coin = nullptr;
    engine::Text* level = nullptr;
    engine::Text* stake = nullptr;  // the stake taken, shown a moment after the opening deal
};

// The stake label's text: the negative stake as a plain number up to 99999, in the short coin
// form from 100000 on.
std::string StakeLabelText(int stake);

class GameLogicIkiliManager : public services::rooms::RoomListener {
  public:
    static GameLogicIkiliManager& current();
    GameLogicIkiliManager();
    ~GameLogicIkiliManager() override;
    GameLogicIkiliManager(const GameLogicIkiliManager&) = delete;
    GameLogicIkiliManager& operator=(const GameLogicIkiliManager&) = delete;

    PhotonCommonGame common;
    RulesState rules;
    MatchNeighbours neighbours;
    bool canSendBotRpc = true;  // the send gate: one own move in flight
    int shuffleCount = 0;
    std::array<bool, 4> readyPlayers{};
    // Draws that decide the match (the master's shuffle and first mover) and draws that only
    // change looks (tilts, offsets), kept apart so looks never shift a match.
    offline::RandomSource* rulesRandom = nullptr;  // null: the context's random source
    engine::Random visualRandom{0x5eed};

    // ---- entry points for the lobby ----
    void SetNewRoom();
    void InGameScriptStartNewGame();

    // Leaves the room service and, once it reports not connected, loads the scene "Offline".
    void LoadOfflineLevel();
    // The per-kind table objects: only the two-player one is played online.
    engine::NodeRef IKILI_GAME_MANAGER, DORTLU_GAME_MANAGER, ESLI_GAME_MANAGER;
    void activeGameObjectForGameMod();
    void deactiveAllGameModeObjects();
    // The own player properties the lobby needs before a join: "DisplayName", "PLAYFAB_ID",
    // "BC_COIN".
    bool isPhotonPlayerPropertiesSaved() const;

    // ---- start and decks (master client) ----
    void StartGame();
    void MasterCreateNewGame();
    void DeliverPlayerCards(float arrangeTime);

    // ---- own moves and answers ----
    // False, sending nothing, when the gate is closed or the move fails the rules here.
    bool sendPlayerCard(int playerID, int cardID, bool isBlof);
    bool RPC_OnClickOkButton();
    bool RPC_OnClickShowBlofCard();

    // ---- seating ----
    static int findEmptySeat(const services::rooms::RoomService& rooms);
    std::string SetPlayerRoomCustomProperties(const services::rooms::Player& player,
                                              const std::string& seatText);
    void SetPlayerSeatNumber(const services::rooms::Player& player);
    void UnsetPlayerSeatNumber(const services::rooms::Player& player);
    void onSeatUpdatedPlayerOwn(int seatNumber, int loopStart);
    void onSeatUpdatedPlayerOtherPlayer(int seatNumber, const std::string& player_name, int BC_COIN,
                                        const std::string& player_display_name,
                                        const std::string& facebookID);
    void UpdateLabels(int seat, int coin);
    int getReconnectedPlayerSeatID(const std::string& player_name) const;
    std::string getMasterName() const;
    bool areAllPlayersBot() const;

    // ---- room events ----
    void OnRemoteCall(const std::string& channel, const std::string& method, const Args& args,
                      const services::rooms::MessageInfo& info) override;
    void OnPlayerEnteredRoom(const services::rooms::Player& player) override;
    void OnPlayerLeftRoom(const services::rooms::Player& player) override;
    void OnMasterClientSwitched(const services::rooms::Player& newMaster) override;

    // ---- the table view ----
    // Binds the seat slots, pile and hands to this table node (made when absent).
    void bindTable(engine::Node* tableRoot);
    // A slot's widgets; all empty once the table's nodes are gone (a scene change).
    SeatSlot& slot(int index) {
        if (!table_) return noSlot_ = SeatSlot{};
        return slots_[index == 2 ? 1 : 0];
    }
    engine::Node* pileHolder() const { return pile_.get(); }
    engine::Node* ownHandHolder() const { return ownHand_.get(); }
    engine::Node* opponentHandHolder() const { return opponentHand_.get(); }

    // The end of a hand deal: the turn opens; the stake is taken when decrease is set.
    void AfterStartAnimation(bool decrease);
    const TableWidgets& widgets() const { return widgets_; }

    // ---- ready after a match, cleaning ----
    void SetReadyWhenGameFinish();
    void OnSetReadyFadeComplete(int seat);
    void CheckIfAllPlayersReady();
    void CleanGameLogic();

    // ---- hand input ----
    void onCardClicked(engine::Node* card);
    // False when the slot holds no card object.
    bool movePlayerCardImgToDesk(int cardID, int cardPosInArray, bool faceDown);
    void stopPlayerTimer(int state);

    // ---- timers and bluff buttons ----
    void StartTimerForPlayer(int seat);
    void StopTimerForPlayer();
    void StartNewRound();
    void startNewGameTimer();
    void OpenBlofButton();
    void BlofClick();
    void OpenBlofSelection();
    void CloseBlofButtons();

    // ---- end panels and seats ----
    void LoadEndRoundVariables();
    void LoadEndGameVariables();
    void LoadInGamePlayerInfo(int index);
    // The tall layout's in-game top bar: each press of its button moves it to the other place.
    void MoveTopBarToReferancePosIphoneX();
    void MoveTopBarToFirstPosIPhoneX();
    void TopBarBtnFirstEventOnIphoneXRatio();

    // ---- computer seats and the automatic move ----
    void CallThrowBotCard();
    void CallBotBlofSelection();
    void CallBotBlofSelectionEndGame();
    void throwCardInsteadOfPlayer();
    bool isBotSendingCard = false;
    int blofCount1 = 0, blofCount2 = 0;

    // ---- the returning player and playing on alone (GameLogicIkiliManagerResume.cpp,
    //      GameLogicIkiliManagerAlone.cpp) ----
    std::optional<AloneSnapshot> alone;  // the play-alone snapshot, when one is held
    bool alone_is_game_state_loaded() const { return alone.has_value(); }
    // Takes the snapshot from the live match (the leave calls it).
    void saveGameStateForPlayingAlone();
    void onPlayerReconnected(int playerSeatID);
    void addReconnectedPlayerToScreen(const services::rooms::Player& player, int playerSeatID);
    // Sends the match state to the returner; false when nothing was sent.
    bool SetReconnectedPlayer(int playerID, int cardID, bool isBlof,
                              bool callPlayerResumeWithoutCard);
    void ResumeTheGame();
    void sendAloneResumeGame();
    // The move a resume state carried belongs to the returner's own seat.
    bool moveCardResumeGame = false;

    // ---- leaving the table and the error exit (GameLogicIkiliManagerLeave.cpp) ----
    // The match's part of every leave, run by the lobby's leave before it leaves the room.
    void onBackToLobby(bool delete_room_name);
    // The table's leave button and the back key: during a match it first asks.
    void onBackToLobbyButtonClick();
    // An unrecoverable match error: refund, the error panel, out of the room. Once per room.
    void onRoomErrorWhenNoMove(int error_code);
    // Permission for one interstitial after the next leave (a leave from a finished match).
    bool canShowInterstitialOnline = false;
    void CanShowInterstitialOnlineTrue() { canShowInterstitialOnline = true; }
    // The leave's interstitial check 0.4 s later; cleaning the table's timers stops it.
    void DelayInterstitial(bool delete_room_name);
    // The error panel, shown over the lobby after the error exit (built with the scene).
    engine::NodeRef GameServerErrorPanel;
    engine::NodeRef GameServerErrorPanelText;
    // This match's unfinished game has been recorded.
    bool unfinishedRecorded() const { return unfinishedForMatch_ == matchNumber_; }

    // ---- the table reset (GameLogicIkiliManagerClean.cpp) ----
    // Every timed step of the table stopped, the pile's cards taken away.
    void cleanTimers();
    // The table view reset for a new room or a new hand.
    void CleanGame();
    void ClearAllItems();
    void ClearBalloons();
    void ClosePanelsWhenBackToLobby();
    void StopAnimationCoroutine();
    void OnBackToLobbyCallBack();

    // ---- what tests and the benchmark read ----
    std::vector<std::uint64_t> appliedHashes;  // the rules hash after every applied call
    std::vector<std::string> dropped;          // why each dropped call was refused
    int sentCalls = 0;

    // The receiving side without the room client: the boundary, then the handler.
    void receive(const std::string& channel, const std::string& method, const Args& args,
                 const services::rooms::MessageInfo& info);

  private:
    // A call waiting its turn, with what its sender held when it arrived (a leaver's last
    // move still counts after its seat was freed behind it).
    struct Queued {
        MatchCall call;
        int senderSeat = -1;
        bool senderIsMaster = false;
    };

    services::rooms::RoomService* rooms() const;
    void attachRooms();
    bool atTable() const;
    bool isMaster() const;
    int seatOf(const std::string& userId) const;
    std::string roomText(const std::string& key) const;
    void markSeat(int seat, const std::string& value);
    bool send(const char* method, services::rooms::Target target, const Args& args);
    void drop(const MatchCall* call, const std::string& method, const std::string& why);
    void applied();
    offline::RandomSource& rulesDraws();

    // Messages
    void dispatch(const MatchCall& call, int senderSeat, bool senderIsMaster);
    void onSeatUpdated(const MatchCall& c);
    void onStartNewGame(const MatchCall& c);
    void onStartNewHand(const MatchCall& c);
    void onKickPlayer(const MatchCall& c);
    void onKickToAnotherRoom();
    // Returning players and resume states (GameLogicIkiliManagerResume.cpp).
    void onReturningPlayerEntered(const services::rooms::Player& player, int seat);
    // False when the call goes no further (unseated).
    bool onResumeCall(const MatchCall& c);
    ResumeState currentResumeState(bool isBlof) const;
    void onReconnectedPlayerResumeGame(const ResumeState& st, bool claim);
    void rebuildTableView();
    void showStockCount(bool playingAlone);
    void takeOverMatch();

    // Moves
    void enqueueOrApply(Queued q);
    void applyQueued(const Queued& q);
    void applyCard(const Queued& q);
    void applyAnswer(const Queued& q, bool challenge);
    void applyNewDeck(const Queued& q);
    void CheckQueue();
    void afterNext(Next next);
    // Runs a step of the match; a failure inside leaves through the error exit with the code.
    bool guarded(int errorCode, const std::function<void()>& step);
    void afterSlide(Next next);
    bool moveCardToPile(int cardID, int cardPosInArray, bool faceDown);
    void finishHand();
    void DecreasePlayerCoin(bool decrease);
    void PlayDecreaseCoinAnimation(int i);
    void OpenPlayerBar(int seat);
    void StartEndRoundCoroutine();
    void StartEndGameCoroutine();
    void setIfPlayersBot();

    // View
    void resetSlot(int index);
    void showBotSlot(int index, int seat);
    void showPhoto(int index, const std::string& facebookId);
    void fetchSocialPhoto(const std::string& facebookId, std::function<void(std::string)> done);
    void rebuildHands();
    engine::Node* makeCard(engine::Node* parent, int id, bool faceDown);
    void layPileCard(int id, bool faceDown);
    void clearPile();
    void clearTableObjects();
    void beginDeal(bool decrease);
    void hideWaitingOverlay();
    void dealAnimation(const std::vector<int>& newOwn, const std::vector<int>& newOpponent);
    void slideAnimation(int taker, double seconds);
    void ShowBackTakenCards(const std::array<int, 3>& ids);
    bool adoptMovedCard(int cardID);
    void bindWidgets();
    void bindTopBarToggle();
    void lowerSeatCoins();
    void settleMatch();
    void onReadyCall(const MatchCall& c);
    void StartTimerTick();
    void TimerTickNewRound();
    void OnStartNewRoundTimerFinishEvent();
    void TimerTickNewGame();
    void SetTimerColor(int ring);
    void resetRings();
    void botMove();
    void botAnswer();
    void afterTurnOpened(int seat);
    void WinEffect(const std::string& s);
    void LostEffect();

    services::rooms::RoomService* attached_ = nullptr;
    std::deque<Queued> cardQueue_;
    std::array<SeatSlot, 2> slots_;
    SeatSlot noSlot_;
    engine::NodeRef table_, pile_, ownHand_, opponentHand_;
    std::shared_ptr<engine::Node> ownTable_;  // the table made here when the scene has none
    std::uint64_t matchNumber_ = 0;
    std::uint64_t stakeTakenForMatch_ = 0;
    std::uint64_t settledForMatch_ = 0;
    std::optional<std::uint64_t> unfinishedForMatch_;
    // The error exit already ran for this room.
    bool errorExitTaken_ = false;
    enum class Result { None, Win, Draw, Loss };
    Result matchResult_ = Result::None;
    int matchCoin_ = 0;
    TableWidgets widgets_;
    int cardClickCounter_ = 0;
    engine::NodeRef currentSelectedCardObj_;
    engine::Vec3 currentSelectedObjFirstPos_{};
    int timerForPlayerMove_ = 0;
    int playerWillThrow_ = -1;
    int currentRelSeat_ = 0;
    bool answerSentForClaim_ = false;
    bool reconnectingShown_ = false;  // the rebuild put the reconnecting panel over the table
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

// The card a computer seat (or the automatic move) plays: a card of the pile top's rank, else
// the first card that is not a Jack (any first card on a pile or with one card left), else the
// first Jack.
int botCardChoice(const RulesState& s, int seat);

// The stock count a returner shows: a count between two deals falls back to the last completed
// deal's; playing on alone shows at most one deal's stock.
int snappedStockCount(int count, bool alone);

// The current app's match, for the lobby's hook.
void SetNewRoom();
void InGameScriptStartNewGame();

}  // namespace zintu::match
