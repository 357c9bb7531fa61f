// Starting a match, the decks, sending a move, applying moves and answers one at a time in the
// room's order, and the presentation scheduled around each result.
#include <algorithm>
#include <cmath>

#include "account/AccountDataScript.h"
#include "account/UIManagerIhaleliIhalesizEsli.h"
#include "match/GameLogicIkiliManager.h"
#include "offline/Card.h"
#include "platform/engine/Context.h"
#include "platform/engine/Locale.h"
#include "platform/engine/Widgets.h"

namespace zintu::match {

using account::AccountDataScript;
using services::rooms::Properties;
using services::rooms::Target;
using services::rooms::Value;

namespace {

// Looks only: how long the table takes to show a capture slide and a zintu slide.
constexpr double kSlideSeconds = 0.75 + 0.25;
// The sum is 1.2 s, against 1.0 s for a plain capture. applyCard() runs afterSlide() only after
// this time, and the queue stays held until then.
constexpr double kZintuSlideSeconds = 0.35 + 0.6 + 0.25;
constexpr double kEndRoutineSeconds = 0.55;

std::vector<int> toVector(const Deck& d) {
    return std::vector<int>(d.begin(), d.end());
}
// Reads exactly kDeckSize ids from the start of v without checking its size, so the caller must
// pass at least that many.
Deck toDeck(const std::vector<int>& v) {
    Deck d{};
    std::copy_n(v.begin(), kDeckSize, d.begin());
    return d;
}

// A place holding -1 is empty. The master sends a further deck only when this is true, and
// applyNewDeck() tests it again before dealing.
bool stockAndHandsEmpty(const RulesState& s) {
    for (int i = 0; i <= kStockTop; ++i)
        if (s.cardDesk[i] != -1) return false;
    return handEmpty(s, 0) && handEmpty(s, 1);
}

}  // namespace

// ---- start ---------------------------------------------------------------------------------

void GameLogicIkiliManager::InGameScriptStartNewGame() {
    if (common.gameMode != GameMode::Ikili) return;
    if (neighbours.stopGameStartTimer) neighbours.stopGameStartTimer();
    StartGame();
}

// The request flag is set only after the master check, so a client that becomes master later can
// still start the match. Once set it stops a second deck from being sent, until afterNext() clears
// it at the match's end.
void GameLogicIkiliManager::StartGame() {
    if (common.isNewGameRequestSent) return;
    common.isNewPlayersWaiting = false;
    auto* r = rooms();
    if (!r || !r->isMasterClient()) return;
    // Only a stored 32-bit 0 is raised to 1. A missing property, another type or another number is
    // left alone.
    if (const Value* c2 = r->roomProperty("C2")) {
        if (auto* i = std::get_if<std::int32_t>(c2); i && *i == 0)
            r->setRoomProperties({{"C2", 1}});
    }
    common.isNewGameRequestSent = true;
    MasterCreateNewGame();
}

// A running match refuses a new deck unless it is waiting for a hand. numOfPlayedGame then picks
// the call: 0 starts a fresh match, anything else continues one.
void GameLogicIkiliManager::MasterCreateNewGame() {
    if (rules.isGameStarted && !common.isWaitingForNewHand) return;
    auto* r = rooms();
    if (!r) return;
    // The deck is made here and changes the rules only when its call comes back.
    Deck deck = orderedDeck();
    shuffleCount = 0;
    realShuffle(deck, rulesDraws(), shuffleCount);
    // The call carries the master's hand count, game count and totals, so the receivers take over
    // its score along with the deck.
    if (rules.numOfPlayedGame != 0) {
        send(names::kStartNewHand, Target::AllViaServer,
             startNewHandArgs(toVector(deck), rules.numOfhand, rules.numOfPlayedGame,
                              {rules.playersTotalPoints.begin(), rules.playersTotalPoints.end()},
                              rules.throwCardPlayerSeatID));
        return;
    }
    Properties first;
    // An empty seat is marked "-1" before it is read again, so that its FIRST_ID_SEAT entry is
    // taken after the marking.
    for (int n = 0; n < 2; ++n) {
        const std::string key = "SEAT" + std::to_string(n);
        if (roomText(key).empty()) markSeat(n, "-1");
        first["FIRST_ID_SEAT" + std::to_string(n)] = Value{roomText(key)};
    }
    r->setRoomProperties(first);
    // The first mover is drawn once by the master and sent with the deck. If each client drew its
    // own, the tables would disagree about the turn.
    const int mover = rulesDraws().intIn(0, 1);
    send(names::kStartNewGame, Target::AllViaServer,
         startNewGameArgs(toVector(deck), AccountDataScript::record().GAME_START_COIN, mover));
}

// An empty seat counts as a bot here, just like one marked "-1". onStartNewGame() can compare with
// "-1" alone because it marks empty seats first.
void GameLogicIkiliManager::setIfPlayersBot() {
    for (int n = 0; n < 2; ++n) {
        const std::string s = roomText("SEAT" + std::to_string(n));
        common.isBot[n] = s.empty() || s == "-1";
    }
}

// The refusals come before any change of state, so a client that has no seat, is already playing
// or cannot pay keeps its rules and table untouched.
void GameLogicIkiliManager::onStartNewGame(const MatchCall& c) {
    if (common.PlayerSeatNumber < 0) {
        if (neighbours.onRoomClosedWarning) neighbours.onRoomClosedWarning(false);
        return;
    }
    if (rules.isGameStarted || common.isReconnectedPlayer)
        return drop(&c, "", "a match is running");
    const auto& acc = AccountDataScript::record();
    // Coins equal to the stake are enough: with a stake of 500, a player holding 500 plays and one
    // holding 499 returns to the lobby.
    if (acc.BC_COIN < acc.GAME_START_COIN) {
        if (neighbours.onBackToLobby) neighbours.onBackToLobby(true);
        return;
    }
    common.isWaitingForNewHand = false;
    common.isNewPlayersWaiting = false;
    common.totalCardCountOnDesk = 52;
    common.isHandFinishScreen = common.isGameFinishScreen = false;
    for (int n = 0; n < 2; ++n)
        if (roomText("SEAT" + std::to_string(n)).empty()) markSeat(n, "-1");
    for (int n = 0; n < 2; ++n) {
        common.isBot[n] = roomText("SEAT" + std::to_string(n)) == "-1";
        if (common.isBot[n]) showBotSlot(2, n);
    }
    // The marks for stake taken, match settled and unfinished game recorded are compared with this
    // number, so raising it re-arms all three. It has to happen before the deal, which charges the
    // stake under the new number.
    ++matchNumber_;
    // A snapshot belongs to the match it was taken in.
    alone.reset();
    readyPlayers = {};
    startNewGame(rules, toDeck(c.cards), c.mover);
    canSendBotRpc = true;
    common.canThrow = false;
    common.blofArmed = false;
    common.isCardThrowingScreen = false;
    applied();

    clearTableObjects();
    // The table is drawn from the rules, so startNewGame() must have run. Only the card at
    // kFaceUpPos lies face up.
    for (int pos = 51; pos >= kTableLow; --pos) layPileCard(rules.cardDesk[pos], pos != kFaceUpPos);
    rebuildHands();
    lowerSeatCoins();
    beginDeal(true);
}

// matchNumber_ is not raised here because the match goes on: a stake already taken or a payout
// already made under that number still counts.
void GameLogicIkiliManager::onStartNewHand(const MatchCall& c) {
    if (common.PlayerSeatNumber < 0) {
        if (neighbours.onRoomClosedWarning) neighbours.onRoomClosedWarning(false);
        return;
    }
    if (rules.isGameStarted && !common.isWaitingForNewHand)
        return drop(&c, "", "a match is running");
    common.totalCardCountOnDesk = 52;
    common.isWaitingForNewHand = false;
    common.isNewPlayersWaiting = false;
    common.isHandFinishScreen = common.isGameFinishScreen = false;
    startNewHandResumed(rules, toDeck(c.cards), c.numOfHand, c.numOfPlayedGame,
                        {c.totals[0], c.totals[1]});
    canSendBotRpc = true;
    setIfPlayersBot();
    applied();
    clearTableObjects();
    for (int pos = 51; pos >= kTableLow; --pos) layPileCard(rules.cardDesk[pos], pos != kFaceUpPos);
    rebuildHands();
    // A new deck of a resumed match takes no stake (the match's own deal took it).
    beginDeal(false);
}

// Opens the turn before card throwing is enabled. The decrease flag only asks for the stake;
// DecreasePlayerCoin() decides whether it is still owed.
void GameLogicIkiliManager::AfterStartAnimation(bool decrease) {
    common.isSlidingActive = false;
    OpenPlayerBar(rules.throwCardPlayerSeatID);
    DecreasePlayerCoin(decrease);
    common.isCardThrowingScreen = true;
}

// The mark is set before the coins are touched, so a second call in the same match returns at once
// and the stake is charged a single time.
void GameLogicIkiliManager::DecreasePlayerCoin(bool decrease) {
    if (!decrease || stakeTakenForMatch_ == matchNumber_) return;
    stakeTakenForMatch_ = matchNumber_;
    auto& acc = AccountDataScript::record();
    auto* r = rooms();
    // The stake drops to 1 before it is charged, so the deduction and the label use 1, and
    // settleMatch() doubles the same value to 2.
    if (areAllPlayersBot()) {
        acc.GAME_START_COIN = 1;
        if (r) r->setRoomProperties({{"C0", 1}});
    }
    AccountDataScript::SaveCoinState(-acc.GAME_START_COIN, true);
    auto& app = engine::ctx();
    // onBackToLobby() looks for this key when it decides whether a running match is kept for
    // playing on alone, so it is written once the stake has been taken.
    if (r) app.prefs().setString("LastPlayedRoomName", r->roomName());
    app.prefs().setString("LastPlayedRoomStartTime", engine::toIso8601(app.wallClock().nowUtc()));
    for (int i = 0; i < 2; ++i) PlayDecreaseCoinAnimation(i);
}

// Up to 99999 the stake is written in full with its sign turned, 500 giving "-500"; from 100000 on
// the shared coin format is used. Widening before the negation keeps it from overflowing for any
// int.
std::string StakeLabelText(int stake) {
    if (stake <= 99999) return std::to_string(-static_cast<std::int64_t>(stake));
    return account::UIManagerIhaleliIhalesizEsli::FormatBCoinText(-stake);
}

// Player 0 uses slot 0 and player 1 uses slot 2. Each has its own timer name, and a pending one is
// cancelled first; otherwise the old timer would blank the new label too early.
void GameLogicIkiliManager::PlayDecreaseCoinAnimation(int i) {
    engine::Text* label = slot(i == 0 ? 0 : 2).stake;
    if (!label) return;
    engine::NodeRef node = label->nodePtr();
    const std::string step = "stakeLabel" + std::to_string(i);
    auto& sch = engine::ctx().scheduler();
    sch.cancelInvoke(this, step);
    label->text = StakeLabelText(AccountDataScript::record().GAME_START_COIN);
    // Shown for the rise and three seconds, then faded away.
    sch.invoke(this, step, 0.5 + 3.0 + 0.5, [node] {
        // The text is looked up again through the node when the timer fires, as the label may be
        // gone four seconds later.
        if (auto* t = node ? node->get<engine::Text>() : nullptr) t->text = "";
    });
}

// While a claim is pending, the seat to move is the one that must answer. Its ring and timer start
// here, but canThrow stays false until the claim is settled.
void GameLogicIkiliManager::OpenPlayerBar(int seat) {
    const int own = common.PlayerSeatNumber;
    common.canThrow = seat == own && !rules.claimPending && rules.isGameStarted;
    common.isPlayerInBlofSelection = false;
    // After the match has ended canThrow is already false at this point, and no new turn timer may
    // be started.
    if (!rules.isGameStarted) return;
    StopTimerForPlayer();
    resetRings();
    StartTimerForPlayer(seat);
    afterTurnOpened(seat);
}

// ---- decks after a used-up stock -----------------------------------------------------------

void GameLogicIkiliManager::DeliverPlayerCards(float arrangeTime) {
    if (!rules.isGameStarted || !stockAndHandsEmpty(rules) || !rules.isRoundFinished) return;
    auto* r = rooms();
    if (!r || !r->isMasterClient()) return;  // the others wait for the master's deck
    Deck deck = orderedDeck();
    shuffleCount = 0;
    realShuffle(deck, rulesDraws(), shuffleCount);
    // The other seat opens the new deck: after seat 1 comes 0, otherwise 1. The mover is sent with
    // the deck so that every receiver uses the same one.
    const int mover = rules.throwCardPlayerSeatID == 1 ? 0 : 1;
    send(names::kArrangeCardsAgain, Target::All, arrangeArgs(toVector(deck), arrangeTime, mover));
}

void GameLogicIkiliManager::applyNewDeck(const Queued& q) {
    // Checked again when the deck leaves the queue, since the table may have changed after it was
    // sent. A repeat of a deck already dealt finds cards in the stock and is dropped.
    if (!rules.isGameStarted || !stockAndHandsEmpty(rules)) {
        drop(&q.call, "", "the stock and both hands are not empty");
        return CheckQueue();
    }
    auto& sch = engine::ctx().scheduler();
    // The deck can arrive within the 0.55 s before the pass summary opens. Without these cancels
    // the summary or its countdown would come up over the new deal.
    sch.cancelInvoke(this, "endRound");
    sch.cancelInvoke(this, "endGame");
    sch.cancelInvoke(this, "TimerTickNewRound");
    if (widgets_.popUpRound) widgets_.popUpRound->setActive(false);
    match::applyNewDeck(rules, toDeck(q.call.cards), q.call.mover);
    canSendBotRpc = true;
    common.isHandFinishScreen = common.isGameFinishScreen = false;
    common.totalCardCountOnDesk = 52;
    common.canThrow = false;
    applied();
    clearTableObjects();
    // The wait comes from the call, so it is held between 0 and 5 seconds: 8 becomes 5 and -1
    // becomes 0.
    const float wait = std::clamp(q.call.arrangeTime, 0.f, 5.f);
    // The rules already hold the new deck and only the drawing waits. canThrow was cleared above,
    // so no card is thrown from the old picture.
    sch.invoke(this, "arrange", wait, [this] {
        for (int pos = 51; pos >= kTableLow; --pos)
            layPileCard(rules.cardDesk[pos], pos != kFaceUpPos);
        rebuildHands();
        beginDeal(false);
    });
    CheckQueue();
}

// ---- sending -------------------------------------------------------------------------------

bool GameLogicIkiliManager::sendPlayerCard(int playerID, int cardID, bool isBlof) {
    // canSendBotRpc allows one move in flight. It closes when a move is sent and opens when a card
    // call is applied or refused, when a new deck is dealt, or when the send fails.
    if (!canSendBotRpc || cardID == -1) return false;
    const bool ownSeat = playerID == common.PlayerSeatNumber;
    // The master moves for the bots. The range check has to come before isBot is indexed.
    const bool botSeat = isMaster() && playerID >= 0 && playerID < 2 && common.isBot[playerID];
    if (!ownSeat && !botSeat) return false;
    // The same rule check runs again in applyCard(); this one keeps a move that is already illegal
    // here from being sent at all.
    if (auto why = moveRefusal(rules, playerID, cardID, isBlof)) {
        engine::ctx().log().info("move not sent: " + *why);
        return false;
    }
    // Closed before the send and not after it, so that a call coming back during the send can open
    // the gate again without being overruled.
    canSendBotRpc = false;
    // A returner waits in the room: this move takes the whole match state to it.
    const bool sent =
        common.isReconnectedPlayerWaitingForGameState
            ? SetReconnectedPlayer(playerID, cardID, isBlof, false)
            : send(names::kCardReceived, Target::AllViaServer, cardArgs(playerID, cardID, isBlof));
    if (!sent) canSendBotRpc = true;
    return sent;
}

namespace {
// While a claim is pending, throwCardPlayerSeatID is the seat that must answer it. The player in
// that seat may answer, or the master when a bot sits there.
bool answerAllowed(const RulesState& s, const PhotonCommonGame& c, bool master) {
    const int answerer = s.throwCardPlayerSeatID;
    if (!s.claimPending || answerer < 0 || answerer > 1) return false;
    return answerer == c.PlayerSeatNumber || (master && c.isBot[answerer]);
}
}  // namespace

// Accepting and challenging share answerSentForClaim_, so a claim gets one answer from this client
// whichever button comes first. applyCard() clears the mark when a new claim is made.
bool GameLogicIkiliManager::RPC_OnClickOkButton() {
    if (answerSentForClaim_ || !answerAllowed(rules, common, isMaster())) return false;
    answerSentForClaim_ = true;
    return send(names::kOkButton, Target::AllViaServer, {});
}

bool GameLogicIkiliManager::RPC_OnClickShowBlofCard() {
    if (answerSentForClaim_ || !answerAllowed(rules, common, isMaster())) return false;
    answerSentForClaim_ = true;
    return send(names::kShowBlofCard, Target::AllViaServer, {});
}

// ---- applying, one at a time ---------------------------------------------------------------

void GameLogicIkiliManager::enqueueOrApply(Queued q) {
    // isCardProcessing is the lock on the rules. Every path that applies a call must end in
    // CheckQueue(), at once or after its slide, or in the error exit; otherwise later calls would
    // wait forever.
    if (common.isCardProcessing) {
        cardQueue_.push_back(std::move(q));
        return;
    }
    common.isCardProcessing = true;
    applyQueued(q);
}

// Runs the next waiting call, or releases the lock when there is none. If B and C arrive while A
// slides, A's end applies B, B's end applies C, and C's end clears isCardProcessing.
void GameLogicIkiliManager::CheckQueue() {
    if (cardQueue_.empty()) {
        common.isCardProcessing = false;
        return;
    }
    // Taken out of the queue before it is applied, because applying it may call CheckQueue() again
    // and must not find the same entry.
    Queued next = std::move(cardQueue_.front());
    cardQueue_.pop_front();
    applyQueued(next);
}

void GameLogicIkiliManager::applyQueued(const Queued& q) {
    switch (q.call.kind) {
        case CallKind::CardReceived:
        case CallKind::CardReceivedToResume:
            return applyCard(q);
        case CallKind::OkButton:
            return applyAnswer(q, false);
        case CallKind::ShowBlofCard:
            return applyAnswer(q, true);
        case CallKind::ArrangeCardsAgain:
            return applyNewDeck(q);
        default:
            // An unexpected kind changes nothing but still has to move the queue on, or the lock
            // would stay held.
            return CheckQueue();
    }
}

void GameLogicIkiliManager::applyCard(const Queued& q) {
    // Sending opens again even when this card is refused below; otherwise a dropped move would
    // leave the seat unable to try another.
    canSendBotRpc = true;
    const MatchCall& c = q.call;
    if (auto why = moveRefusal(rules, c.seat, c.card, c.flag)) {
        drop(&c, "", *why);
        // An own card already moved to the pile goes back to the hand.
        if (c.seat == common.PlayerSeatNumber && adoptMovedCard(c.card)) {
            // The adopted card is now part of the drawn pile, so the whole pile is laid again from
            // the rules, which never took that card in.
            clearPile();
            for (int id : rules.cardsOnDeskID) layPileCard(id, false);
            rebuildHands();
        }
        return CheckQueue();
    }
    // The rules change first and all drawing follows from the result. r.next says what comes after
    // the move, but it is carried out only once any slide is over.
    const MoveResult r = applyMove(rules, c.seat, c.card, c.flag);
    applied();
    isBotSendingCard = false;
    common.isDeliveringCards = false;
    StopTimerForPlayer();
    resetRings();
    if (r.take == Take::Claim) {
        answerSentForClaim_ = false;
        common.blofArmed = false;
    }

    // An own card that the player already moved to the pile is adopted instead of being laid a
    // second time. A claim's card lies face down.
    if (c.seat != common.PlayerSeatNumber || !adoptMovedCard(c.card)) layPileCard(c.card, c.flag);
    // Newly dealt hands are already in the rules at this point. Drawing them is left to
    // afterNext(), so they do not appear before the slide has ended.
    if (r.next != Next::HandsDealt) rebuildHands();
    if (r.firstCapture && r.taker == common.PlayerSeatNumber)
        ShowBackTakenCards(r.hiddenTableCards);

    if (r.take == Take::Capture || r.take == Take::Zintu) {
        common.isSlidingActive = true;
        common.canThrow = false;
        const double t = r.take == Take::Zintu ? kZintuSlideSeconds : kSlideSeconds;
        const Next next = r.next;
        const int taker = r.taker;
        // A failed step has already gone through the error exit, which empties the queue and
        // releases the lock, so the caller just returns without CheckQueue().
        if (!guarded(4, [&] { slideAnimation(taker, t); })) return;
        engine::ctx().scheduler().invoke(this, "slide", t, [this, next] { afterSlide(next); });
        return;
    }
    if (!guarded(5, [&] { afterNext(r.next); })) return;
    CheckQueue();
}

// The captured pile is removed before the next turn, deal or panel begins, and only then does the
// next waiting call run.
void GameLogicIkiliManager::afterSlide(Next next) {
    if (!guarded(4, [&] { finishHand(); })) return;
    if (!guarded(5, [&] { afterNext(next); })) return;
    CheckQueue();
}

// Turns an exception in a presentation step into the error exit with the given code. Callers must
// stop when this returns false, because the table has been closed by then.
bool GameLogicIkiliManager::guarded(int errorCode, const std::function<void()>& step) {
    try {
        step();
        return true;
    } catch (const std::exception& e) {
        engine::ctx().log().error(std::string("match step failed: ") + e.what());
        onRoomErrorWhenNoMove(errorCode);
        return false;
    }
}

void GameLogicIkiliManager::finishHand() {
    common.isSlidingActive = false;
    clearPile();
}

void GameLogicIkiliManager::afterNext(Next next) {
    switch (next) {
        // Both cases open the seat the rules name: the next mover, or the one who must answer.
        // OpenPlayerBar() tells them apart by claimPending.
        case Next::TurnPasses:
        case Next::AnswerFirst:
            OpenPlayerBar(rules.throwCardPlayerSeatID);
            return;
        case Next::HandsDealt:
            common.canThrow = false;
            rebuildHands();
            beginDeal(false);
            return;
        case Next::PassOver:
            common.canThrow = false;
            StopTimerForPlayer();
            resetRings();
            CloseBlofButtons();
            StartEndRoundCoroutine();
            return;
        case Next::MatchOver:
            common.canThrow = false;
            common.isNewGameRequestSent = false;
            common.isGameFinishScreen = true;
            StopTimerForPlayer();
            resetRings();
            CloseBlofButtons();
            // Must come before the panel is scheduled, as LoadEndGameVariables() shows the result
            // and coins stored here.
            settleMatch();
            StartEndGameCoroutine();
            return;
    }
}

void GameLogicIkiliManager::StartEndRoundCoroutine() {
    common.isHandFinishScreen = true;
    // The name "endRound" lets applyNewDeck() cancel this step when the next deck arrives first.
    engine::ctx().scheduler().invoke(this, "endRound", kEndRoutineSeconds, [this] {
        clearPile();
        LoadEndRoundVariables();
    });
}

void GameLogicIkiliManager::StartEndGameCoroutine() {
    engine::ctx().scheduler().invoke(this, "endGame", kEndRoutineSeconds, [this] {
        clearPile();
        LoadEndGameVariables();
    });
}

void GameLogicIkiliManager::applyAnswer(const Queued& q, bool challenge) {
    if (auto why = answerRefusal(rules)) {
        drop(&q.call, "", *why);
        return CheckQueue();
    }
    // A claim by seat 0 leaves seat 1 to answer. Seat 1's own call passes, and so does the
    // master's if isBot[1] is set; a call from seat 0 as an ordinary player is dropped.
    const int answerer = rules.throwCardPlayerSeatID;
    // Who answers is known only now: the seat to move once the claim has been applied.
    const bool holds = q.senderSeat == answerer;
    const bool forBot = q.senderIsMaster && common.isBot[answerer];
    if (!holds && !forBot) {
        drop(&q.call, "", "sender does not hold the answering seat");
        return CheckQueue();
    }
    CloseBlofButtons();
    StopTimerForPlayer();
    resetRings();
    const AnswerResult r = challenge ? challengeClaim(rules) : acceptClaim(rules);
    applied();

    // The last child is the card laid last, the one the claim was made on. It is turned before the
    // slide so that the players see it while the pile is still on the table.
    if (challenge && pileHolder() && pileHolder()->childCount() > 0) {
        // The face-down card turns face up.
        engine::Node* top = pileHolder()->child(pileHolder()->childCount() - 1);
        if (auto* card = top->get<offline::Card>()) {
            card->faceDown = false;
            if (auto* img = top->get<engine::Image>()) img->sprite = card->cardSprite;
        }
    }
    const Next next = r.next;
    if (r.pileTaken) {
        common.isSlidingActive = true;
        common.canThrow = false;
        // lastSliderPlayerID is read after the answer has been applied, when it names the seat
        // that takes the pile.
        if (!guarded(4, [&] { slideAnimation(rules.lastSliderPlayerID, kSlideSeconds); })) return;
        engine::ctx().scheduler().invoke(this, "slide", kSlideSeconds,
                                         [this, next] { afterSlide(next); });
        return;
    }
    if (!guarded(5, [&] { afterNext(next); })) return;
    CheckQueue();
}

}  // namespace zintu::match
