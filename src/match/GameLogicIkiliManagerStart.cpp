// The rest of a match start (the seat coins lowered by the stake), the ready marks after a
// match and the start of the next one, and cleaning the table's card objects.
#include <charconv>

#include "account/AccountDataScript.h"
#include "match/GameLogicIkiliManager.h"
#include "platform/engine/Context.h"
#include "platform/engine/Tween.h"
#include "platform/engine/Widgets.h"

namespace zintu::match {

using account::AccountDataScript;
using services::rooms::Properties;
using services::rooms::Target;
using services::rooms::Value;

namespace {

// The tap goes to the first child when that child already carries a Button, and otherwise to the
// node itself, which gets a Button if it has none. Old listeners are dropped before the new one is
// added, so binding the same table twice leaves one handler on the button rather than two.
void onTap(const engine::NodeRef& n, std::function<void()> fn) {
    if (!n) return;
    engine::Node* face =
        n->childCount() > 0 && n->child(0)->get<engine::Button>() ? n->child(0) : n.get();
    auto* b = face->get<engine::Button>();
    if (!b) b = &face->add<engine::Button>();
    b->onClick.removeAllListeners();
    b->onClick.addListener(std::move(fn));
}

}  // namespace

void GameLogicIkiliManager::bindWidgets() {
    // Everything below reads widgets_, which is built from table_, so bindTable has to set table_
    // before it calls this.
    widgets_ = buildTableWidgets(table_.get());
    onTap(widgets_.blofButton, [this] { BlofClick(); });
    onTap(widgets_.okButton, [this] { RPC_OnClickOkButton(); });
    onTap(widgets_.showButton, [this] { RPC_OnClickShowBlofCard(); });
    onTap(widgets_.readyButton, [this] { SetReadyWhenGameFinish(); });
    bindTopBarToggle();
    if (auto n = widgets_.opponentSeatButton) {
        // A seat button without a picture gets a white one with alpha 0, so it stays invisible. A
        // picture that is already there is kept.
        if (!n->get<engine::Image>()) {
            auto& img = n->add<engine::Image>();
            img.sprite = "white";
            img.setColor(engine::Color(1, 1, 1, 0));
        }
        onTap(n, [this] { LoadInGamePlayerInfo(1); });
    }
}

// The seat's published coins drop by the stake once per match. The room service lets a
// player write only its own seat's coins, so every device lowers its own seat.
void GameLogicIkiliManager::lowerSeatCoins() {
    auto* r = rooms();
    if (!r) return;
    const int stake = AccountDataScript::record().GAME_START_COIN;
    Properties update;
    for (int k = 0; k < 2; ++k) {
        const std::string seat = "SEAT" + std::to_string(k);
        // A free own seat ("-1") is skipped too, and a device without a seat matches neither 0 nor
        // 1, so update then stays empty.
        if (k != common.PlayerSeatNumber || roomText(seat) == "-1") continue;
        const std::string key = seat + "_BC_COIN";
        // The value stays 0 when the property is missing or its text holds no number. With "200"
        // published and a stake of 50, "150" is written back. The old value may be text or a
        // 32-bit number, but the new one is always text.
        std::int64_t coins = 0;
        if (const Value* v = r->roomProperty(key)) {
            if (auto* s = std::get_if<std::string>(v)) {
                std::from_chars(s->data(), s->data() + s->size(), coins);
            } else if (auto* i = std::get_if<std::int32_t>(v)) {
                coins = *i;
            }
        }
        update[key] = Value{std::to_string(coins - stake)};
    }
    if (!update.empty()) r->setRoomProperties(update);
}

// ---- ready after a match ---------------------------------------------------------------------

void GameLogicIkiliManager::SetReadyWhenGameFinish() {
    const auto& acc = AccountDataScript::record();
    // Both limits must be met. With a stake of 100 and a minimum of 250, a player holding 200
    // coins is not marked ready but sent towards the lobby and shown the panel about missing
    // coins.
    if (acc.BC_COIN >= acc.GAME_START_COIN && acc.BC_COIN >= acc.MIN_START_COIN) {
        if (common.PlayerSeatNumber < 0) return;
        // Nothing is marked ready here. The seat goes out as a call to everyone, this device
        // included, and onReadyCall does the marking the same way on each device.
        send(names::kReadyOnGameFinish, Target::AllViaServer, readyArgs(common.PlayerSeatNumber));
        if (auto b = widgets_.readyButton)
            if (auto* btn = b->get<engine::Button>()) btn->interactable = false;
        return;
    }
    if (neighbours.onBackToLobby) neighbours.onBackToLobby(true);
    if (widgets_.popUpEnding) widgets_.popUpEnding->setActive(false);
    if (auto p = widgets_.needMoreCoinPanel) {
        setText(p->find("Text"), localized("YETERSIZAU"));
        p->setActive(true);
    }
}

void GameLogicIkiliManager::onReadyCall(const MatchCall& c) {
    const int seat = c.seat;
    const int rel = PhotonCommonGame::getSeatPlanMap(common.PlayerSeatNumber, seat);
    auto& sch = engine::ctx().scheduler();
    // The step name carries the seat, so the two seats' waits do not cancel each other. A repeated
    // call for one seat restarts that seat's wait of 0.6 seconds.
    const std::string step = "readyFade" + std::to_string(seat);
    sch.cancelInvoke(this, step);
    if (rel >= 0 && rel < 2 && widgets_.readyMarks[rel]) {
        if (auto* img = widgets_.readyMarks[rel]->get<engine::Image>()) tween::fade(img, 1, 0.6);
    }
    // The scheduler ends the wait, not the fade, so the seat becomes ready even when it has no
    // mark to fade in.
    sch.invoke(this, step, 0.6, [this, seat] { OnSetReadyFadeComplete(seat); });
}

void GameLogicIkiliManager::OnSetReadyFadeComplete(int seat) {
    if (seat < 0 || seat > 1) return;
    readyPlayers[seat] = true;
    CheckIfAllPlayersReady();
}

void GameLogicIkiliManager::CheckIfAllPlayersReady() {
    for (int n = 0; n < 2; ++n) {
        const std::string s = roomText("SEAT" + std::to_string(n));
        // A seat that is empty or "-1" does not hold up the start. With SEAT0 taken and ready and
        // SEAT1 at "-1", the loop passes.
        if (!s.empty() && s != "-1" && !readyPlayers[n]) return;
    }
    auto& sch = engine::ctx().scheduler();
    // The countdown is stopped before anything starts, since TimerTickNewGame would otherwise run
    // out later and ask for a start of its own.
    sch.cancelInvoke(this, "TimerTickNewGame");
    if (widgets_.popUpEnding) widgets_.popUpEnding->setActive(false);
    // With nobody but this player seated there is no match to start, so the room closed warning is
    // raised instead.
    if (areAllPlayersBot()) {
        if (neighbours.onRoomClosedWarning) neighbours.onRoomClosedWarning(true);
        return;
    }
    common.TimerCountNewGameInSd = -1;
    setText(widgets_.finishGameTurnCounterText, "");
    if (isMaster()) InGameScriptStartNewGame();
}

// ---- cleaning ------------------------------------------------------------------------------

void GameLogicIkiliManager::CleanGameLogic() {
    // The table stays as it is for the play-alone room being made.
    if (common.reconnectAloneBoolean) return;
    // Waiting steps are cancelled before the cards go, because a late bot throw or slide would
    // otherwise act on a table that has just been emptied.
    auto& sch = engine::ctx().scheduler();
    for (const char* step : {"throwBotCard", "blofSelectionForBot", "CallThrowBotCardIEnumerator",
                             "slide", "deal", "arrange", "endRound", "endGame"})
        sch.cancelInvoke(this, step);
    isBotSendingCard = false;
    common.usedBotThrow = 0;
    clearPile();
    // Only the pile and the opponent's hand lose their nodes here. clearTableObjects is the one
    // that empties the own hand as well.
    if (opponentHand_) destroyChildren(opponentHand_.get());
    rules.cardsOnDeskID.clear();
    rules.emergingCards.clear();
    common.blofArmed = false;
    common.isPlayerInBlofSelection = false;
}

}  // namespace zintu::match
