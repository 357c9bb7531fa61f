// Computer seats, played by the master as ordinary match calls, and the automatic move when
// the own turn time runs out (the fourth in a match removes the player instead).
#include "account/AccountDataScript.h"
#include "match/GameLogicIkiliManager.h"
#include "platform/engine/Context.h"
#include "platform/engine/Widgets.h"

namespace zintu::match {

using account::AccountDataScript;

namespace {
constexpr double kBotMoveSeconds = 1.0;
constexpr double kBotAnswerSeconds = 0.2;
constexpr double kNoticeSeconds = 2.0;
}  // namespace

int botCardChoice(const RulesState& s, int seat) {
    const auto& hand = s.playerCards[seat == 0 ? 0 : 1];
    const bool pileEmpty = s.cardsOnDeskID.empty();
    if (!pileEmpty) {
        const int top = rankOf(s.cardsOnDeskID.back());
        for (int id : hand)
            if (id != -1 && rankOf(id) == top) return id;
    }
    int held = 0;
    for (int id : hand) held += id != -1;
    for (int id : hand) {
        if (id == -1) continue;
        if (!isJack(id) || held < 2 || !pileEmpty) return id;
    }
    for (int id : hand)
        if (id != -1) return id;
    return -1;
}

// The turn has opened for seat: the own answer buttons or claim button, the side panels, and
// on the master a computer seat's answer or move.
void GameLogicIkiliManager::afterTurnOpened(int seat) {
    const int own = common.PlayerSeatNumber;
    if (seat == own) {
        if (neighbours.closeSidePanels) neighbours.closeSidePanels();
        if (rules.claimPending) {
            OpenBlofSelection();
        } else if (rules.bluffRoom && common.isBloflu == 1 && rules.cardsOnDeskID.size() == 1) {
            OpenBlofButton();
        }
        return;
    }
    if (!isMaster() || seat < 0 || seat > 1) return;
    if (!common.isBot[seat]) {
        // A returner holds the seat again but has no state yet: the next computer turn sends it.
        if (common.isReconnectedPlayerWaitingForGameState) CallThrowBotCard();
        return;
    }
    if (rules.claimPending) {
        if (handEmpty(rules, seat)) {
            CallBotBlofSelectionEndGame();
        } else {
            CallBotBlofSelection();
        }
        return;
    }
    CallThrowBotCard();
}

void GameLogicIkiliManager::CallThrowBotCard() {
    if (isBotSendingCard || !isMaster()) return;
    auto& sch = engine::ctx().scheduler();
    sch.cancelInvoke(this, "throwBotCard");
    isBotSendingCard = true;
    sch.invoke(this, "throwBotCard", kBotMoveSeconds, [this] { botMove(); });
}

void GameLogicIkiliManager::botMove() {
    const int s = rules.throwCardPlayerSeatID;
    if (s >= 0 && s <= 1 && s != common.PlayerSeatNumber && !common.isBot[s] &&
        rules.isGameStarted) {
        // A person holds the seat to move again: the state goes out without a move.
        isBotSendingCard = false;
        SetReconnectedPlayer(common.PlayerSeatNumber, -1, false, true);
        return;
    }
    // The seat's player is back, the turn is the own player's, or an answer comes first.
    if (s < 0 || s > 1 || !common.isBot[s] || rules.claimPending || !rules.isGameStarted ||
        common.isSlidingActive) {
        isBotSendingCard = false;
        return;
    }
    const int c = botCardChoice(rules, s);
    auto* r = rooms();
    const services::rooms::Value* blof = r ? r->roomProperty("BLOF_ENABLED") : nullptr;
    const auto* on = blof ? std::get_if<std::int32_t>(blof) : nullptr;
    common.isBloflu = on && *on == 1 ? 1 : 0;
    bool faceDown = false;
    if (c != -1 && rules.cardsOnDeskID.size() == 1 && common.isBloflu == 1) {
        const int draw = rulesDraws().intIn(0, 99);
        faceDown = draw <= AccountDataScript::record().BOT_BLOF_RATE ||
                   rankOf(c) == rankOf(rules.cardsOnDeskID.back());
    }
    engine::ctx().log().info("sendplayercard 1");
    if (!sendPlayerCard(s, c, faceDown)) isBotSendingCard = false;
}

void GameLogicIkiliManager::CallBotBlofSelection() {
    // The computer's next move follows from the turn that opens once the answer is applied.
    CallBotBlofSelectionEndGame();
}

void GameLogicIkiliManager::CallBotBlofSelectionEndGame() {
    if (!isMaster()) return;
    auto& sch = engine::ctx().scheduler();
    sch.cancelInvoke(this, "blofSelectionForBot");
    sch.invoke(this, "blofSelectionForBot", kBotAnswerSeconds, [this] { botAnswer(); });
}

void GameLogicIkiliManager::botAnswer() {
    if (!rules.claimPending) return;
    const int claimed = rules.cardsOnDeskID.empty() ? 0 : rankOf(rules.cardsOnDeskID.back());
    int seen = 0;
    for (int id : rules.emergingCards) seen += rankOf(id) == claimed;
    auto& draws = rulesDraws();
    if (seen >= 3 && draws.intIn(0, 99) > 50) {
        RPC_OnClickShowBlofCard();
        return;
    }
    const double m = (draws.intIn(0, 99) + draws.intIn(0, 99) + draws.intIn(0, 99)) / 3.0;
    bool accept = false;
    if (m < 50) {
        accept = blofCount1 < 2;
    } else {
        accept = blofCount2 >= 2;
    }
    if (accept) {
        blofCount1 += 1;
        blofCount2 = 0;
        RPC_OnClickOkButton();
    } else {
        blofCount1 = 0;
        blofCount2 += 1;
        RPC_OnClickShowBlofCard();
    }
}

void GameLogicIkiliManager::throwCardInsteadOfPlayer() {
    common.usedBotThrow += 1;
    if (common.usedBotThrow > common.remainingRight) {
        common.playerGiftIndex = {-1, -1, -1, -1};
        common.canThrow = false;
        StopTimerForPlayer();
        if (auto p = widgets_.kickedNotificationPanel) {
            setText(p->find("Title"), localized("textList_113"));
            setText(p->find("Text"), localized("textList_114"));
            p->setActive(true);
        }
        if (neighbours.onBackToLobby) {
            neighbours.onBackToLobby(true);
        } else if (auto* r = rooms()) {
            r->leaveRoom();  // the seat empties and the master plays it
        }
        return;
    }
    const int own = common.PlayerSeatNumber;
    common.canThrow = false;
    common.blofArmed = false;
    currentSelectedCardObj_ = {};
    const int c = botCardChoice(rules, own);
    int k = 0;
    for (int i = 0; i < 4; ++i)
        if (rules.playerCards[own][i] == c) {
            k = i;
            break;
        }
    CloseBlofButtons();
    engine::ctx().log().info("sendplayercard 4");
    if (sendPlayerCard(own, c, false)) movePlayerCardImgToDesk(c, k, false);
    stopPlayerTimer(2);
    if (auto p = widgets_.kickedPanel) {
        setText(p->find("Text"), localized("SÜRENİZ DOLDU, KARTINIZ OTOMATİK ATILDI!"));
        p->setActive(true);
        engine::NodeRef ref = p;
        engine::ctx().scheduler().invoke(this, "kickedPanel", kNoticeSeconds, [ref] {
            if (ref) ref->setActive(false);
        });
    }
}

}  // namespace zintu::match
