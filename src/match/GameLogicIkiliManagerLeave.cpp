// Leaving the table: the match's part of every leave (the running match kept to play on alone or
// counted as unfinished, the table put back), the leave button and its question, the exit after
// an unrecoverable match error with its refund, and the interstitial that may follow a leave.
#include <algorithm>

#include "account/AccountDataScript.h"
#include "account/UIManagerIhaleliIhalesizEsli.h"
#include "match/GameLogicIkiliManager.h"
#include "match/TableLeave.h"
#include "platform/engine/Context.h"
#include "platform/engine/Tween.h"
#include "platform/engine/Widgets.h"
#include "shared/FirebaseManager.h"
#include "shared/PanelAnimator.h"

namespace zintu::match {

using account::AccountDataScript;
using account::UIManagerIhaleliIhalesizEsli;

namespace {

constexpr double kInterstitialDelay = 0.4;
constexpr int kMaxRefundedErrors = 50;

bool shown(const engine::NodeRef& n) {
    return n && n->activeInHierarchy();
}

void sendDown(engine::Node* panel) {
    if (!panel || !panel->activeSelf()) return;
    if (auto* a = panel->get<PanelAnimator>()) {
        a->SendItDown();
    } else {
        panel->setActive(false);
    }
}

}  // namespace

LeavePlan PlanLeave(const LeaveView& v) {
    LeavePlan p;
    if (v.deleteMark && !v.resumeRoomBeingMade) {
        p.mark = MarkStep::DeleteMark;
    } else if (!v.deleteMark && !v.snapshotHeld && v.matchRunning && v.markExists) {
        p.mark = MarkStep::TakeSnapshot;
    } else if (v.resumeRoomBeingMade && v.snapshotHeld && v.matchRunning) {
        p.mark = MarkStep::KeepForResumeRoom;
    }
    p.recordUnfinished = v.deleteMark && !v.resumeRoomBeingMade && v.inRoom && v.matchRunning &&
                         v.seated && !v.unfinishedRecorded;
    return p;
}

std::optional<std::int64_t> ErrorRefund(int stake, int numGameError) {
    if (numGameError >= kMaxRefundedErrors) return std::nullopt;
    // A stake is never negative; a broken one refunds nothing rather than taking coins.
    return std::max<std::int64_t>(0, static_cast<std::int64_t>(stake) * 200 / 100);
}

std::string ErrorPanelText(std::optional<std::int64_t> refund) {
    std::string s = localized("BEKLENMEDİK BİR HATA İLE KARŞILAŞTIK") + ":(";
    if (refund)
        s += "\n" + std::to_string(*refund) + " " + localized("ALTINI HESABINIZA YÜKLEDİK") + ".";
    return s;
}

const char* ErrorEventOf(int errorCode) {
    switch (errorCode) {
        case 4:
            return "error_slide_cards";
        case 5:
            return "error_NextPlayerMove";
        case 6:
            return "error_movePlayerCardImgToDesk";
        case 9:
            return "error_cardIDError";
        case 11:
            return "error_resumeTheGame";
        default:
            return nullptr;
    }
}

// ---- the leave -----------------------------------------------------------------------------

void GameLogicIkiliManager::onBackToLobby(bool delete_room_name) {
    auto& app = engine::ctx();
    auto& acc = AccountDataScript::record();
    auto* ui = UIManagerIhaleliIhalesizEsli::instance();
    auto* r = rooms();
    // No table animation completes after the leave.
    if (neighbours.isInGameScreen && neighbours.isInGameScreen()) tween::manager().killAll();
    if (widgets_.popUpRound) widgets_.popUpRound->setActive(false);
    cleanTimers();

    LeaveView v;
    v.deleteMark = delete_room_name;
    v.resumeRoomBeingMade =
        neighbours.isCreateNewRoomForResumeAlone && neighbours.isCreateNewRoomForResumeAlone();
    v.snapshotHeld = alone_is_game_state_loaded();
    v.matchRunning = rules.isGameStarted;
    v.markExists = app.prefs().hasKey("LastPlayedRoomName");
    v.inRoom = r && r->inRoom();
    v.seated = common.PlayerSeatNumber != -1;
    v.unfinishedRecorded = unfinishedRecorded();
    const LeavePlan plan = PlanLeave(v);
    switch (plan.mark) {
        case MarkStep::TakeSnapshot:
            saveGameStateForPlayingAlone();
            rules.claimPending = false;
            break;
        case MarkStep::KeepForResumeRoom:
            common.reconnectAloneBoolean = true;
            alone->alone_is_blof_on_reconnect = rules.claimPending;
            if (rules.claimPending)
                alone->alone_is_blof_on_reconnect_id = rules.throwCardPlayerSeatID;
            break;
        case MarkStep::DeleteMark:  // the lobby's leave deletes it
        case MarkStep::Nothing:
            break;
    }

    // The seats' turn rings, names and counts back to an empty table.
    resetRings();
    for (int i : {0, 2})
        if (auto* name = slot(i).name) name->node().setActive(true);
    StopTimerForPlayer();
    rules.playersCollectedCardCount.fill(0);
    for (auto& c : widgets_.collected) setText(c, "0");
    if (ui) {
        for (auto* t : {&ui->currentRoundText, &ui->totalGameRoundText,
                        &ui->currentRoundTextIphoneX, &ui->totalGameRoundTextIphoneX})
            if (*t) (*t)->text = "";
    }
    acc.GAME_START_COIN = acc.MIN_START_COIN;

    if (plan.recordUnfinished) {
        unfinishedForMatch_ = matchNumber_;
        AccountDataScript::SavePlayerState(0, false, true, 0, 0);
    }

    for (int i : {0, 2}) {
        resetSlot(i);
        if (auto* stake = slot(i).stake) stake->text = "";
    }
    ClosePanelsWhenBackToLobby();
    if (neighbours.requestAds) neighbours.requestAds();
    DelayInterstitial(delete_room_name);
    ClearAllItems();
    // No table any more: a late call finds no seat.
    common.PlayerSeatNumber = -1;
}

void GameLogicIkiliManager::DelayInterstitial(bool delete_room_name) {
    engine::ctx().scheduler().invoke(
        this, "DelayInterstitial", kInterstitialDelay, [this, delete_room_name] {
            const bool resumeAlone = neighbours.isCreateNewRoomForResumeAlone &&
                                     neighbours.isCreateNewRoomForResumeAlone();
            if (neighbours.interstitialAfterLeave)
                neighbours.interstitialAfterLeave(canShowInterstitialOnline, delete_room_name,
                                                  resumeAlone);
            canShowInterstitialOnline = false;
        });
}

// ---- the leave button ----------------------------------------------------------------------

void GameLogicIkiliManager::onBackToLobbyButtonClick() {
    auto* ui = UIManagerIhaleliIhalesizEsli::instance();
    auto* r = rooms();
    const bool atGamePanel = ui && shown(ui->panelZintuGame);
    const bool connected = r && r->connected();
    const bool matchOrReturn = rules.isGameStarted || common.isReconnectedPlayer;
    if (atGamePanel && connected && matchOrReturn && ui->areYouSureLeavePanel &&
        !ui->areYouSureLeavePanel->activeSelf()) {
        ui->areYouSureLeavePanel->setActive(true);
        // Above whatever panel the leave was asked from (the settings).
        ui->areYouSureLeavePanel->setAsLastSibling();
        return;
    }
    // Leaving from a finished match's panel permits the interstitial that may follow.
    if (shown(widgets_.popUpEnding)) CanShowInterstitialOnlineTrue();
    common.playerGiftIndex = {-1, -1, -1, -1};
    common.isReconnectedPlayer = false;
    if (neighbours.endResumeRoom) neighbours.endResumeRoom();
    alone.reset();
    if (ui)
        for (auto& b : ui->lobbyButtons)
            if (b) b->interactable = true;
    if (neighbours.onBackToLobby) {
        neighbours.onBackToLobby(true);
    } else {
        onBackToLobby(true);
    }
    if (ui) sendDown(ui->areYouSureLeavePanel.get());
}

// ---- the error exit ------------------------------------------------------------------------

void GameLogicIkiliManager::onRoomErrorWhenNoMove(int error_code) {
    // One exit per room: a second failure in the same frame finds the table already closed.
    if (errorExitTaken_) return;
    errorExitTaken_ = true;
    cardQueue_.clear();
    common.isCardProcessing = false;
    auto& acc = AccountDataScript::record();
    // One settlement per match: a match already paid out is not refunded as well.
    const bool settled = matchNumber_ != 0 && settledForMatch_ == matchNumber_;
    std::optional<std::int64_t> refund =
        settled ? std::nullopt : ErrorRefund(acc.GAME_START_COIN, acc.NUM_GAME_ERROR);
    if (refund) {
        settledForMatch_ = matchNumber_;
        AccountDataScript::SaveCoinState(
            static_cast<int>(std::min<std::int64_t>(*refund, INT32_MAX)), true);
    }
    setText(GameServerErrorPanelText, ErrorPanelText(refund));
    // Neither a snapshot nor an unfinished game: the match ended in the error.
    rules.isGameStarted = false;
    if (neighbours.onBackToLobby) {
        neighbours.onBackToLobby(true);
    } else {
        onBackToLobby(true);
    }
    common.playerGiftIndex = {-1, -1, -1, -1};
    if (auto p = GameServerErrorPanel) {
        p->setActive(true);
        p->setAsLastSibling();
    }
    engine::ctx().log().error("match error " + std::to_string(error_code));
    if (const char* event = ErrorEventOf(error_code)) {
        FirebaseManager::setFirebaseCustomEvent(event);
        AccountDataScript::increaseNumOfError();
    }
}

}  // namespace zintu::match
