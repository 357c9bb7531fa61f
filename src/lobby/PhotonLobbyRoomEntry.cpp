// Room entry, whatever road led into the room: the waiting table, the room's values read and
// checked, the hand-over to the match, the master's pre-game count on a fresh table, the two
// ways a table closes on the player, and the way back to the lobby.
#include "account/AccountDataScript.h"
#include "account/RejoinMark.h"
#include "account/UIManagerIhaleliIhalesizEsli.h"
#include "lobby/LobbyNeighbours.h"
#include "lobby/PhotonLobbyScript.h"
#include "lobby/RoomCreator.h"
#include "platform/engine/Context.h"
#include "platform/engine/Locale.h"
#include "platform/engine/Tween.h"
#include "platform/engine/Widgets.h"
#include "shared/FadeInFadeOutPanel.h"
#include "shared/FirebaseManager.h"
#include "shared/Localization.h"

namespace zintu::lobby {

using account::AccountDataScript;
using account::UIManagerIhaleliIhalesizEsli;

namespace {

// Takes the player from a joined room to a table and back to the lobby. OnJoinedRoom shows the
// table, has the room's properties checked into enteredRoom, hands them to the match through
// LobbyNeighbours, and then starts the master's count or has a seat restored. openGamePanel and
// backToLobby are opposites: one raises isInGameScreen and the table's screens, the other clears
// the entry flags and brings the lobby up. The coin check and onRoomClosedWarning both exit
// through leaveToLobby, which stops the count before anything else.
constexpr const char* kGameStartTimer = "GameStartTimer";
// The text is also the lookup key that showStatus passes to LocalizationManager::Text, so a
// changed letter or space asks for another key. CreateRoomWithSelectedProperties spells out the
// same key.
constexpr const char* kWaitingOthers = "DİĞER OYUNCULAR \n BEKLENİYOR...";
constexpr const char* kStarting = "OYUN BAŞLATILIYOR...";
constexpr float kWaitingDimAlpha = 0.5176471f;

}  // namespace

void PhotonLobbyScript::showStatus(const std::string& key) {
    if (auto* t = view.roomStatusText.get()) t->text = LocalizationManager::Text(key);
}

void PhotonLobbyScript::showNotice(const engine::NodeRef& notice) {
    engine::Node* n = notice.get();
    if (!n) return;
    // Shown again from its start when it is still up.
    n->setActive(false);
    n->setActive(true);
}

// Can run more than once for one entry, before the join and again from OnJoinedRoom, so its steps
// set a state outright and toggle nothing.
void PhotonLobbyScript::openGamePanel(const std::string& roomStatus, bool isInvitationButton) {
    isInGameScreen = true;
    showNode(view.InviteFriendButton, isInvitationButton);
    showNode(view.StartGameButton, false);
    auto* ui = UIManagerIhaleliIhalesizEsli::instance();
    if (auto* own = view.ownPicture.get(); own && ui && ui->profilePictureInLobby) {
        own->sprite = ui->profilePictureInLobby->sprite;
    }
    showStatus(roomStatus);
    auto* sw = FadeInFadeOutPanel::instance();
    if (auto* dim = view.waitingDim.get()) {
        // A fade left from an earlier call is stopped first, or two tweens would drive the same
        // image.
        engine::tween::kill(dim);
        engine::tween::fade(dim, kWaitingDimAlpha, 0.5f);
    }
    if (sw) sw->OnEnableEvent(FadeInFadeOutPanel::kWaitingForPlayers);
    if (ui && ui->facebookBtnInSettingsParent)
        ui->facebookBtnInSettingsParent->node().setActive(false);
    showNode(view.leaveTableButton, true);
    if (sw) {
        sw->OnPanelDisableEvent();
        sw->OnDisableEvent(FadeInFadeOutPanel::kLobby);
        sw->OnEnableEvent(FadeInFadeOutPanel::kGameTable);
    }
    const auto& r = AccountDataScript::record();
    if (auto* t = view.ownName.get()) t->text = r.LABEL_DISPLAY_NAME.value_or("");
    if (auto* t = view.ownCoins.get()) UIManagerIhaleliIhalesizEsli::FormatBCoin(r.BC_COIN, t);
}

// Any mode but kIkili is ignored, and the selected type and both labels keep what they had.
void PhotonLobbyScript::setRoomMode(int mode) {
    if (mode != kIkili) return;
    RoomCreatorState::current().currentGameType = kIkili;
    if (auto* ui = UIManagerIhaleliIhalesizEsli::instance()) {
        const std::string name = LocalizationManager::Text("İKİLİ");
        if (ui->gameTypeText) ui->gameTypeText->text = name;
        if (ui->gameTypeTextIphoneX) ui->gameTypeTextIphoneX->text = name;
    }
}

void PhotonLobbyScript::OnJoinedRoom() {
    auto* room = roomsService();
    if (!room) return;
    // Catches a join that completes after the player has backed out: backToLobby cleared both
    // flags, so the room is left again and no table appears.
    if (!isInGameScreen && !isReconnecting) {
        room->leaveRoom();
        return;
    }
    openGamePanel(kStarting, true);
    auto& r = AccountDataScript::record();
    const RoomReading reading = ReadRoom(room->roomProperties(), r.MAX_SEARCH_ROOM_COIN);
    if (reading.refusal == RoomRefusal::NoGameMode) {
        FirebaseManager::setFirebaseCustomEvent("error_OnJoinedRoom_NoGameMode");
        joinFailure();
        return;
    }
    if (!reading.ok()) {
        context().log().warning(std::string("room refused: ") + toString(reading.refusal));
        joinFailure();
        return;
    }
    // Stored only after the checks, so a refused room leaves the previous values in place.
    enteredRoom = reading.values;
    auto& n = LobbyNeighbours::current();
    tempGameMode = enteredRoom.kind;
    setRoomMode(tempGameMode);
    isInGameScreen = true;
    if (n.StopTimerForDiscount) n.StopTimerForDiscount();
    if (n.activateMatchLogic) n.activateMatchLogic(tempGameMode);
    if (n.SetNewRoom) n.SetNewRoom(enteredRoom);

    // The flag is used up here, so it cannot mark a later entry as coming from a search.
    if (isConnectedFromSearch && !isReconnecting) {
        isConnectedFromSearch = false;
        showNode(view.panelReconnecting, false);
        if (n.closeSearchPanel) n.closeSearchPanel();
        openGamePanel(kStarting, true);
    }
    // A rejoin gets no invite button, no new count and no coin check. The resume room skips the
    // last two as well.
    if (isReconnecting) {
        showNode(view.panelReconnecting, false);
        openGamePanel(kStarting, false);
    } else if (!isCreateNewRoomForResumeAlone) {
        if (room->roomPlayerCount() <= 3) showStatus(kWaitingOthers);
        // Only the master counts, so one client starts the match. Stopping first clears the old
        // schedule and returns the counter to 0.
        if (room->isMasterClient()) {
            StopGameStartTimer();
            isNewGameTimerFinished = false;
            invokeRepeating(kGameStartTimer, 0.001, 1, [this] { GameStartTimer(); });
        }
        // A room without a stake is judged by the stake already in the record. The count may be
        // running by now, but leaveToLobby stops it, and the return keeps this room's stake out of
        // the record.
        const int stake = enteredRoom.stake.value_or(r.GAME_START_COIN);
        if (r.BC_COIN < stake) {
            leaveToLobby(true);
            showNotice(view.youCantSitOnThisTableNotification);
            return;
        }
    }

    const std::string lang = Venkor::Localization::Language();
    if (enteredRoom.finishNumGiven) {
        if (auto* t = view.endGameCount.get())
            t->text = "Bitiş\n" + std::to_string(enteredRoom.finishNum);
    }
    if (enteredRoom.stake) {
        r.GAME_START_COIN = *enteredRoom.stake;
        // The pot is both players' stakes: 250 shows as 500. Doubling as a double, or as 2LL
        // below, keeps a large stake from overflowing int.
        if (auto* t = view.coinForGameText.get())
            t->text = engine::formatNumber(2.0 * *enteredRoom.stake, "n0", lang);
    } else {
        if (auto* t = view.coinForGameText.get()) t->text = std::to_string(2LL * r.GAME_START_COIN);
        FirebaseManager::setFirebaseCustomEvent("error_C0Null_joined");
    }
    // A room that gives no privacy value leaves the selection alone. GameStartTimer reads this
    // flag when the count runs out.
    if (enteredRoom.isPrivateRoom)
        RoomCreatorState::current().isPrivateRoom = *enteredRoom.isPrivateRoom;
    if (auto* ui = UIManagerIhaleliIhalesizEsli::instance()) {
        // The round under way is one more than the games finished: 2 played gives "3/", and a
        // missing hook counts as 0 played. The total goes in a label of its own.
        const int played = n.numOfPlayedGame ? n.numOfPlayedGame() : 0;
        const std::string round = std::to_string(played + 1) + "/";
        const std::string total = std::to_string(enteredRoom.finishNum);
        for (auto* t : {ui->currentRoundText.get(), ui->currentRoundTextIphoneX.get()})
            if (t) t->text = round;
        for (auto* t : {ui->totalGameRoundText.get(), ui->totalGameRoundTextIphoneX.get()})
            if (t) t->text = total;
    }
    // Comes last, once enteredRoom, the stake and the labels are in place.
    if (isReconnecting) {
        recoverSeat();
    } else if (isCreateNewRoomForResumeAlone) {
        if (auto* creator = RoomCreator::instance()) creator->SeatInResumeRoom();
    }
}

// Counts calls, not elapsed time. With timeToStartGame at 10, nine ticks return early and the
// tenth acts, about nine seconds after the first.
void PhotonLobbyScript::GameStartTimer() {
    gameStartTimer += 1;
    if (gameStartTimer < timeToStartGame) return;
    try {
        auto* room = roomsService();
        // A lone player or a private table is not started automatically. The count still ends and
        // is marked finished, so it does not fire again.
        if (room && room->roomPlayerCount() > 1 && !RoomCreatorState::current().isPrivateRoom)
            onStartGameButtonClicked();
        StopGameStartTimer();
        isNewGameTimerFinished = true;
    } catch (const std::exception& e) {
        // A start that throws must not leave the player at a dead table: the count is stopped and
        // the player returns to the lobby with the room-closed notice.
        context().log().error(std::string("pre-game count failed: ") + e.what());
        StopGameStartTimer();
        onRoomClosedWarning(false);
        FirebaseManager::setFirebaseCustomEvent("error_GameStartTimer");
    }
}

void PhotonLobbyScript::StopGameStartTimer() {
    cancelInvoke(kGameStartTimer);
    gameStartTimer = 0;
}

void PhotonLobbyScript::onStartGameButtonClicked() {
    showStatus(kStarting);
    auto& n = LobbyNeighbours::current();
    // With no match hook set there is nothing to start, so the pre-game count is dropped instead.
    if (n.InGameScriptStartNewGame)
        n.InGameScriptStartNewGame();
    else
        StopGameStartTimer();
}

// Leaves first and shows the notice afterwards, over the lobby. The rejoin mark is given up in
// both cases.
void PhotonLobbyScript::onRoomClosedWarning(bool areAllPlayersLeft) {
    leaveToLobby(true);
    if (!areAllPlayersLeft) {
        showNotice(view.roomClosedNotification);
        return;
    }
    showNotice(view.otherPlayersLeftRoomNotification);
    if (auto* ui = UIManagerIhaleliIhalesizEsli::instance()) {
        if (ui->popUpEnding) ui->popUpEnding->setActive(false);
        if (ui->popUpRound) ui->popUpRound->setActive(false);
    }
}

// Clears the opponent's seat so that the next table does not open with the last opponent still
// shown.
void PhotonLobbyScript::OnLeftRoom() {
    if (engine::Node* o = view.opponent.get())
        for (const auto& child : o->children()) engine::Destroy(child.get());
}

// Every road from the table back to the lobby: the match's part first (it still sees the room
// and the running match), then out of the room and back to the lobby, which lands again once the
// client is on the master server.
void PhotonLobbyScript::leaveToLobby(bool deleteMark) {
    StopGameStartTimer();
    // The table's description goes with the table.
    if (auto* creator = RoomCreator::instance()) creator->InitDefaultRoomPropertiesDortlu(false);
    auto& n = LobbyNeighbours::current();
    if (n.onBackToLobby) n.onBackToLobby(deleteMark);
    auto* room = roomsService();
    // The room may already be gone by this point, so a leave is requested only while the client is
    // still in one.
    if (room && room->inRoom()) room->leaveRoom();
    backToLobby(deleteMark);
}

void PhotonLobbyScript::backToLobby(bool deleteMark) {
    auto& n = LobbyNeighbours::current();
    // With both of these down, OnJoinedRoom turns away a join still on its way.
    isInGameScreen = false;
    isReconnecting = false;
    isConnectedFromSearch = false;
    RoomCreatorState::current().isPrivateRoom = false;
    // In the resume room the mark is kept even when deletion is asked for.
    if (deleteMark && !isCreateNewRoomForResumeAlone) {
        context().prefs().deleteKey(account::kRejoinRoomKey);
        if (n.CalculateDiscountTimer) n.CalculateDiscountTimer();
    }
    showNode(view.leaveTableButton, false);
    auto* ui = UIManagerIhaleliIhalesizEsli::instance();
    if (ui) {
        ui->isComingFromInGame = true;
        if (ui->facebookBtnInSettingsParent)
            ui->facebookBtnInSettingsParent->node().setActive(true);
    }
    if (auto* sw = FadeInFadeOutPanel::instance()) {
        sw->OnDisableEvent(FadeInFadeOutPanel::kWaitingForPlayers);
        sw->OnDisableEvent(FadeInFadeOutPanel::kGameTable);
        sw->OnPanelEnableEvent(0.6666667f, 0.6666667f);
        sw->OnEnableEvent(FadeInFadeOutPanel::kLobby);
    }
}

}  // namespace zintu::lobby
