// The returning player: a player of the running match comes back into the room, the staying
// device sends it the match state with its next move (or without one), the returner rebuilds
// its table from it and plays on; who acts next after a join, a leave or a change of master.
#include <charconv>
#include <exception>
#include <stdexcept>

#include "account/AccountDataScript.h"
#include "account/UIManagerIhaleliIhalesizEsli.h"
#include "match/GameLogicIkiliManager.h"
#include "match/GiftManager.h"
#include "platform/engine/Context.h"
#include "platform/engine/Widgets.h"

namespace zintu::match {

using account::AccountDataScript;
using services::rooms::Player;
using services::rooms::Target;
using services::rooms::Value;

namespace {

// A player property as a whole number; nothing when it is absent or not one.
std::optional<int> wholeNumber(const services::rooms::Properties& p, const std::string& key) {
    auto it = p.find(key);
    if (it == p.end()) return std::nullopt;
    if (auto* i = std::get_if<std::int32_t>(&it->second)) return *i;
    if (auto* s = std::get_if<std::string>(&it->second)) {
        int v = 0;
        auto [end, ec] = std::from_chars(s->data(), s->data() + s->size(), v);
        if (ec == std::errc{} && end == s->data() + s->size() && !s->empty()) return v;
    }
    return std::nullopt;
}

std::string textProperty(const services::rooms::Properties& p, const std::string& key) {
    auto it = p.find(key);
    if (it == p.end()) return {};
    if (auto* s = std::get_if<std::string>(&it->second)) return *s;
    return {};
}

int undealtCount(const Deck& d) {
    int n = 0;
    for (int pos = 0; pos <= kStockTop; ++pos) n += d[pos] != -1;
    return n;
}

std::vector<int> list(const std::array<int, 4>& a) {
    return {a.begin(), a.end()};
}

}  // namespace

int snappedStockCount(int count, bool alone) {
    if (count >= 1 && count <= 39 && count % 8 != 0) return count / 8 * 8;
    if (alone && count >= 41) return 40;
    return count;
}

// ---- the returning device ------------------------------------------------------------------

void GameLogicIkiliManager::onPlayerReconnected(int playerSeatID) {
    // The two-player table has seats 0 and 1 only.
    if (playerSeatID < 0 || playerSeatID > 1) return;
    attachRooms();
    common.PlayerSeatNumber = playerSeatID;
    common.isNewPlayersWaiting = false;
    rules.isGameStarted = false;
    common.isReconnectedPlayer = true;
    if (widgets_.popUpRound) widgets_.popUpRound->setActive(false);
    if (widgets_.popUpEnding) widgets_.popUpEnding->setActive(false);
    // The own seat too: the leave emptied its widgets, and a started-again process never drew
    // them.
    onSeatUpdatedPlayerOwn(playerSeatID, 0);
}

// ---- the staying devices -------------------------------------------------------------------

void GameLogicIkiliManager::onReturningPlayerEntered(const Player& player, int seat) {
    auto* r = rooms();
    if (!r) return;
    // The computer goes on playing the seat until the state has gone out with the next move.
    auto playForIt = [&] {
        markSeat(seat, "-1");
        if (seat >= 0 && seat < 4) common.isBot[seat] = true;
    };
    if (r->isMasterClient()) {
        playForIt();
        common.isResumeGameAlreadyWorking = true;
        ResumeTheGame();
    } else if (player.actorNumber == r->masterActor() && !common.isReconnectedPlayer) {
        playForIt();
        const std::string own = AccountDataScript::record().PLAYFAB_ID.value_or("");
        for (int i = 0; i < 4; ++i) {
            const std::string s = roomText("SEAT" + std::to_string(i));
            if (s == "-1") continue;
            if (s == own) {
                common.isResumeGameAlreadyWorking = true;
                ResumeTheGame();
            }
            break;
        }
    }
    common.isReconnectedPlayerWaitingForGameState = true;
    addReconnectedPlayerToScreen(player, seat);
}

void GameLogicIkiliManager::addReconnectedPlayerToScreen(const Player& player, int playerSeatID) {
    const auto& p = player.customProperties;
    const auto coins = wholeNumber(p, "BC_COIN");
    const auto level = wholeNumber(p, "LEVEL");
    const bool readable = coins && level;
    std::string facebookId = textProperty(p, "FACEBOOK_ID");
    if (!readable || facebookId.empty()) facebookId = "?";
    if (auto* r = rooms())
        r->setLocalRoomProperty("SEAT" + std::to_string(playerSeatID), Value{player.userId});
    onSeatUpdatedPlayerOtherPlayer(playerSeatID, player.userId, readable ? *coins : 0,
                                   textProperty(p, "DisplayName"), facebookId);
}

ResumeState GameLogicIkiliManager::currentResumeState(bool isBlof) const {
    ResumeState st;
    st.deskCards.assign(rules.cardDesk.begin(), rules.cardDesk.end());
    st.isBlof = isBlof;
    st.playerCards0 = list(rules.playerCards[0]);
    st.playerCards1 = list(rules.playerCards[1]);
    st.isCardThrowingScreen = common.isCardThrowingScreen;
    st.isHandFinishScreen = common.isHandFinishScreen;
    st.isGameFinishScreen = common.isGameFinishScreen;
    st.playersTempPoints = list(rules.playersTempPoints);
    st.playersTotalPoints = list(rules.playersTotalPoints);
    // The two counts, then what the two devices must also agree on.
    st.playersCollectedCardCount.assign(carried::kCount, 0);
    auto& cc = st.playersCollectedCardCount;
    cc[0] = rules.playersCollectedCardCount[0];
    cc[1] = rules.playersCollectedCardCount[1];
    cc[carried::kLastSlider] = rules.lastSliderPlayerID;
    cc[carried::kSlidePlayer] = rules.slidePlayer;
    cc[carried::kNumOfHand] = rules.numOfhand;
    cc[carried::kTurnCount] = rules.turnCount;
    cc[carried::kNumOfPlayedGame] = rules.numOfPlayedGame;
    cc[carried::kCanDeliverCards] = rules.canDeliverCards ? 1 : 0;
    cc[carried::kRoundFinished] = rules.isRoundFinished ? 1 : 0;
    cc[carried::kGameFinished] = rules.isGameFinished ? 1 : 0;
    st.emergingCards = rules.emergingCards;
    st.ihaleOrderPlayer = rules.throwCardPlayerSeatID;
    st.tempMaxPlayer = 1;
    st.firstThrowPlayer = rules.firstThrowPlayer;
    st.finishNum = rules.finishNum;
    st.cardsOnDeskID = rules.cardsOnDeskID;
    st.playerGiftIndex = list(common.playerGiftIndex);
    st.totalCardCountOnDesk = common.totalCardCountOnDesk;
    return st;
}

bool GameLogicIkiliManager::SetReconnectedPlayer(int playerID, int cardID, bool isBlof,
                                                 bool callPlayerResumeWithoutCard) {
    if (callPlayerResumeWithoutCard) {
        // A claim waiting for the returner's answer goes with the state, or the two devices
        // would part ways on it.
        return send(names::kResumeWithoutCard, Target::AllViaServer,
                    resumeArgs(currentResumeState(rules.claimPending), std::nullopt));
    }
    return send(names::kCardReceivedToResume, Target::AllViaServer,
                resumeArgs(currentResumeState(isBlof), std::make_pair(playerID, cardID)));
}

// ---- applying a resume call (every device) -------------------------------------------------

bool GameLogicIkiliManager::onResumeCall(const MatchCall& c) {
    common.isReconnectedPlayerWaitingForGameState = false;
    const int own = common.PlayerSeatNumber;
    if (own < 0 || own > 1) return false;
    const ResumeState& st = *c.resume;
    const bool withMove = c.kind == CallKind::CardReceivedToResume;
    if (withMove) moveCardResumeGame = false;
    if (common.isReconnectedPlayer) {
        common.isReconnectedPlayer = false;
        // A move follows only an answered claim; without one the waiting claim travels in isBlof.
        onReconnectedPlayerResumeGame(st, withMove ? false : st.isBlof);
        if (!withMove && undealtCount(rules.cardDesk) == 0) common.totalCardCountOnDesk = 0;
        showStockCount(false);
        if (withMove && c.seat == own) moveCardResumeGame = true;
        if (moveCardResumeGame) {
            int slot = 0;
            for (int k = 0; k < 4; ++k)
                if (rules.playerCards[own][k] == c.card) {
                    slot = k;
                    break;
                }
            movePlayerCardImgToDesk(c.card, slot, c.flag);
            stopPlayerTimer(2);
        }
    }
    setIfPlayersBot();
    if (!withMove) {
        if (rules.throwCardPlayerSeatID == own) common.canThrow = true;
        OpenPlayerBar(rules.throwCardPlayerSeatID);
    }
    return true;
}

void GameLogicIkiliManager::onReconnectedPlayerResumeGame(const ResumeState& st, bool claim) {
    alone.reset();
    if (neighbours.endResumeRoom) neighbours.endResumeRoom();
    if (neighbours.showReconnectingPanel) neighbours.showReconnectingPanel(false);
    // The table was entered behind the waiting overlay; the match is back, so the table shows.
    hideWaitingOverlay();

    rules.isGameStarted = true;
    common.isCardThrowingScreen = st.isCardThrowingScreen;
    common.isGameFinishScreen = st.isGameFinishScreen;
    common.isHandFinishScreen = st.isHandFinishScreen;
    rules.claimPending = claim;
    rules.throwCardPlayerSeatID = st.ihaleOrderPlayer;
    rules.firstThrowPlayer = st.firstThrowPlayer;
    common.canThrow = false;
    rules.finishNum = st.finishNum;
    for (int i = 0; i < 2; ++i) {
        rules.playersTempPoints[i] = st.playersTempPoints[i];
        rules.playersTotalPoints[i] = st.playersTotalPoints[i];
        rules.playersCollectedCardCount[i] = st.playersCollectedCardCount[i];
    }
    const auto& cc = st.playersCollectedCardCount;
    if (cc.size() >= carried::kCount) {
        rules.lastSliderPlayerID = cc[carried::kLastSlider];
        rules.slidePlayer = cc[carried::kSlidePlayer];
        rules.numOfhand = cc[carried::kNumOfHand];
        rules.turnCount = cc[carried::kTurnCount];
        rules.numOfPlayedGame = cc[carried::kNumOfPlayedGame];
        rules.canDeliverCards = cc[carried::kCanDeliverCards] == 1;
        rules.isRoundFinished = cc[carried::kRoundFinished] == 1;
        rules.isGameFinished = cc[carried::kGameFinished] == 1;
    }
    for (int i = 0; i < kDeckSize; ++i) rules.cardDesk[i] = st.deskCards[i];
    rules.emergingCards = st.emergingCards;
    for (int k = 0; k < 4; ++k) {
        rules.playerCards[0][k] = st.playerCards0[k];
        rules.playerCards[1][k] = st.playerCards1[k];
    }
    rules.cardsOnDeskID.clear();
    for (int id : st.cardsOnDeskID)
        if (id != -1) rules.cardsOnDeskID.push_back(id);
    common.totalCardCountOnDesk = st.totalCardCountOnDesk;
    for (int i = 0; i < 2; ++i) common.playerGiftIndex[i] = st.playerGiftIndex[i];
    canSendBotRpc = true;
    takeOverMatch();
    rebuildTableView();
}

// The match this device takes over counts as its own running match: its stake was taken when
// it began (a rejoin starts from the mark that stake wrote), its payout is still to come.
void GameLogicIkiliManager::takeOverMatch() {
    ++matchNumber_;
    stakeTakenForMatch_ = matchNumber_;
    readyPlayers = {};
    common.blofArmed = false;
    answerSentForClaim_ = false;
}

void GameLogicIkiliManager::rebuildTableView() {
    clearTableObjects();
    if (!common.isHandFinishScreen && !common.isGameFinishScreen) rebuildHands();
    auto& sch = engine::ctx().scheduler();
    if (common.isCardThrowingScreen) {
        // The claimed card lies face down on top while its answer waits.
        const std::size_t n = rules.cardsOnDeskID.size();
        for (std::size_t i = 0; i < n; ++i)
            layPileCard(rules.cardsOnDeskID[i], rules.claimPending && i + 1 == n);
    } else if (common.isHandFinishScreen) {
        sch.cancelInvoke(this, "endRound");
        if (widgets_.popUpRound) widgets_.popUpRound->setActive(false);
        // Over the table until the next deck is dealt.
        if (neighbours.showReconnectingPanel) neighbours.showReconnectingPanel(true);
        reconnectingShown_ = true;
    }
    sch.cancelInvoke(this, "endRound");
    sch.cancelInvoke(this, "endGame");
    // The gifts shown at the seats when the player left, shown again; nobody pays for them.
    auto& gifts = GiftManager::current();
    for (int seat = 0; seat < 2; ++seat) {
        const int g = common.playerGiftIndex[seat];
        if (g != -1) gifts.SendGift(seat, seat, g, false);
    }
    if (auto* ui = account::UIManagerIhaleliIhalesizEsli::instance()) {
        if (ui->currentRoundText)
            ui->currentRoundText->text = std::to_string(rules.numOfPlayedGame) + "/";
        if (ui->totalGameRoundText) ui->totalGameRoundText->text = std::to_string(rules.finishNum);
    }
    const int own = common.PlayerSeatNumber;
    if (own == 0 || own == 1) {
        setText(widgets_.collected[0], std::to_string(rules.playersCollectedCardCount[own]));
        setText(widgets_.collected[1], std::to_string(rules.playersCollectedCardCount[1 - own]));
    }
}

void GameLogicIkiliManager::showStockCount(bool playingAlone) {
    common.totalCardCountOnDesk = snappedStockCount(common.totalCardCountOnDesk, playingAlone);
    setText(widgets_.deckCount, std::to_string(common.totalCardCountOnDesk));
    if (widgets_.stack) widgets_.stack->setActive(common.totalCardCountOnDesk > 0);
}

// ---- who acts next -------------------------------------------------------------------------

void GameLogicIkiliManager::ResumeTheGame() {
    try {
        if (common.isReconnectedPlayer) {
            // The return is given up: the lobby goes on as after a failed rejoin.
            if (neighbours.giveUpReturn) neighbours.giveUpReturn();
            return;
        }
        const int own = common.PlayerSeatNumber;
        if (own < 0) {
            send(names::kKickToAnotherRoom, Target::All, {});
            return;
        }
        if (!rules.isGameStarted || !common.isCardThrowingScreen || common.isSlidingActive ||
            !canSendBotRpc)
            return;
        const int s = rules.throwCardPlayerSeatID;
        if (s < 0 || s > 1) throw std::logic_error("seat to move out of range");
        const bool bothEmpty = handEmpty(rules, 0) && handEmpty(rules, 1);
        if (common.isBot[s] && !common.isHandFinishScreen && !common.isGameFinishScreen) {
            if (rules.claimPending) {
                CallBotBlofSelection();
            } else if (!handEmpty(rules, s)) {
                if (s == own)
                    throwCardInsteadOfPlayer();
                else
                    CallThrowBotCard();
            } else if (bothEmpty) {
                DeliverPlayerCards(1.5f);
            }
            return;
        }
        if (common.isHandFinishScreen) return;
        // The rules close a pass with the move that empties the last hand; what can still be
        // due here is the master's next deck.
        if (s == own && !common.isGameFinishScreen && bothEmpty && !rules.claimPending)
            DeliverPlayerCards(1.f);
    } catch (const std::exception& e) {
        engine::ctx().log().error(std::string("resuming the match failed: ") + e.what());
        onRoomErrorWhenNoMove(11);
    }
}

void GameLogicIkiliManager::OnMasterClientSwitched(const Player& newMaster) {
    auto* r = rooms();
    if (!r || !atTable() || newMaster.actorNumber != r->localPlayer().actorNumber) return;
    if (!common.isReconnectedPlayer || rules.isGameStarted) {
        ResumeTheGame();
        return;
    }
    // Master of a room whose match this device does not hold: it takes itself out.
    send(names::kKickPlayer, Target::All,
         kickArgs(AccountDataScript::record().PLAYFAB_ID.value_or("")));
}

}  // namespace zintu::match
