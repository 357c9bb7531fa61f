// Playing on alone: the snapshot a leave takes of the running match, and its restore into the
// private room the lobby makes when the old room or seat is gone.
#include "account/AccountDataScript.h"
#include "match/GameLogicIkiliManager.h"
#include "platform/engine/Context.h"
#include "platform/engine/Locale.h"
#include "platform/engine/Widgets.h"

namespace zintu::match {

void GameLogicIkiliManager::saveGameStateForPlayingAlone() {
    AloneSnapshot s;
    s.rules = rules;
    for (int i = 0; i < 2; ++i) s.alone_playerGiftIndex[i] = common.playerGiftIndex[i];
    s.alone_player_seat_number = common.PlayerSeatNumber;
    s.alone_game_start_coin = account::AccountDataScript::record().GAME_START_COIN;
    s.alone_game_mode = neighbours.roomKind ? neighbours.roomKind() : 0;
    s.alone_is_bloflu_game = common.isBloflu == 1;
    s.alone_isHandFinishScreen = common.isHandFinishScreen;
    s.alone_isGameFinishScreen = common.isGameFinishScreen;
    // Only a claim that was applied and not answered waits; a locally armed card does not.
    s.alone_is_blof_on_reconnect = rules.claimPending;
    s.alone_is_blof_on_reconnect_id = rules.claimPending ? rules.throwCardPlayerSeatID : -1;
    if (auto* r = rooms()) s.roomName = r->roomName();
    s.matchNumber = matchNumber_;
    s.stakeTaken = stakeTakenForMatch_ == matchNumber_ && matchNumber_ != 0;
    alone = std::move(s);
}

void GameLogicIkiliManager::sendAloneResumeGame() {
    if (!alone) {
        engine::ctx().log().warning("no play-alone snapshot to restore");
        return;
    }
    const AloneSnapshot snap = std::move(*alone);
    alone.reset();
    if (neighbours.endResumeRoom) neighbours.endResumeRoom();
    if (neighbours.showReconnectingPanel) neighbours.showReconnectingPanel(false);
    hideWaitingOverlay();
    auto& sch = engine::ctx().scheduler();
    sch.cancelInvoke(this, "throwBotCard");
    isBotSendingCard = false;
    common.isSlidingActive = false;
    common.isReconnectedPlayer = false;
    common.isDeliveringCards = false;
    common.isCardProcessing = false;
    cardQueue_.clear();
    canSendBotRpc = true;

    // The rules as the leave found them, deck included.
    rules = snap.rules;
    common.isHandFinishScreen = snap.alone_isHandFinishScreen;
    common.isGameFinishScreen = snap.alone_isGameFinishScreen;
    // A match already over stays over; any other goes on.
    if (!common.isGameFinishScreen) rules.isGameStarted = true;
    common.isCardThrowingScreen = true;
    common.isBloflu = snap.alone_is_bloflu_game ? 1 : 0;
    rules.bluffRoom = snap.alone_is_bloflu_game;
    for (int i = 0; i < 2; ++i) common.playerGiftIndex[i] = snap.alone_playerGiftIndex[i];
    common.canThrow = false;

    // The same match goes on: its stake is not taken again, its payout happens once.
    const bool settledBefore = settledForMatch_ == snap.matchNumber && snap.matchNumber != 0;
    takeOverMatch();
    if (settledBefore) settledForMatch_ = matchNumber_;
    if (!snap.stakeTaken) stakeTakenForMatch_ = 0;  // taken below, once

    // A claim nobody answered counts as accepted.
    std::optional<Next> afterClaim;
    if (snap.alone_is_blof_on_reconnect && rules.claimPending) {
        const int claimant = snap.alone_is_blof_on_reconnect_id == 0 ? 1 : 0;
        afterClaim = settleClaimAsAccepted(rules, claimant).next;
        CloseBlofButtons();
    }
    rules.claimPending = false;
    applied();
    rebuildTableView();
    showStockCount(true);

    common.isBot = {true, true, false, false};
    setIfPlayersBot();
    int undealt = 0;
    for (int pos = 0; pos <= kStockTop; ++pos) undealt += rules.cardDesk[pos] != -1;
    if (undealt == 0) common.totalCardCountOnDesk = 0;
    setText(widgets_.deckCount, std::to_string(common.totalCardCountOnDesk));
    if (widgets_.stack) widgets_.stack->setActive(common.totalCardCountOnDesk > 0);

    // The rejoin mark now names the new room.
    auto& app = engine::ctx();
    if (auto* r = rooms()) app.prefs().setString("LastPlayedRoomName", r->roomName());
    app.prefs().setString("LastPlayedRoomStartTime", engine::toIso8601(app.wallClock().nowUtc()));
    if (!snap.stakeTaken && !common.isGameFinishScreen) DecreasePlayerCoin(true);

    if (afterClaim && (*afterClaim == Next::PassOver || *afterClaim == Next::MatchOver)) {
        afterNext(*afterClaim);
    } else {
        if (rules.throwCardPlayerSeatID == common.PlayerSeatNumber) common.canThrow = true;
        OpenPlayerBar(rules.throwCardPlayerSeatID);
        if (common.isGameFinishScreen) {
            StartEndGameCoroutine();
        } else if (common.isHandFinishScreen) {
            common.isWaitingForNewHand = true;
            DeliverPlayerCards(1.f);
        } else {
            ResumeTheGame();
        }
    }
    common.reconnectAloneBoolean = false;
}

}  // namespace zintu::match
