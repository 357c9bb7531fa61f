/*
 * Plays a match by changing one RulesState in place. A deck function clears the old pass, deals
 * the hands and fills the pile. A throw is checked by moveRefusal and applied by applyMove, which
 * settles the pile and ends in nextPlayerMove; that step turns the seat, deals again or closes the
 * pass. A face-down throw sets claimPending, which blocks further moves until an answer function
 * clears it and finishes, through afterAnswer, what nextPlayerMove left open. The refusal checks
 * must run first, because the functions that apply moves and answers index the hands and the pile
 * without checking.
 */
#include "match/MatchRules.h"

#include <algorithm>

namespace zintu::match {

PointTable defaultPointTable() {
    PointTable t{};
    for (int i = 0; i < kDeckSize; ++i) t[i] = offline::cardPointOfId(i);
    return t;
}

namespace {

struct Fnv {
    std::uint64_t h = 1469598103934665603ull;
    // Takes the value as eight bytes by shifting, low byte first, so devices with different byte
    // orders get the same digest.
    void add(std::int64_t v) {
        for (int i = 0; i < 8; ++i) {
            h ^= static_cast<std::uint64_t>(v >> (8 * i)) & 0xff;
            h *= 1099511628211ull;
        }
    }
    template <class C>
    void addAll(const C& c) {
        // The length goes in first to keep neighbouring lists apart: a pile {1} with emerging
        // cards {2, 3} must not feed the same values as {1, 2} with {3}.
        add(static_cast<std::int64_t>(c.size()));
        for (auto v : c) add(v);
    }
};

// Looks at seats 0 and 1 alone, though the array has four places. Landing exactly on finishNum
// counts as reached.
bool anyTotalReached(const RulesState& s) {
    return s.playersTotalPoints[0] >= s.finishNum || s.playersTotalPoints[1] >= s.finishNum;
}

// Keeps both tallies in step: the pass points restart in layOutPass, while the totals carry on
// from pass to pass.
void score(RulesState& s, int seat, int points) {
    s.playersTempPoints[seat] += points;
    s.playersTotalPoints[seat] += points;
}

// Cards of the pile to the seat: their points and their count.
void takePile(RulesState& s, int seat) {
    for (int id : s.cardsOnDeskID) score(s, seat, cardPoint(s, id));
    s.playersCollectedCardCount[seat] += static_cast<int>(s.cardsOnDeskID.size());
    s.cardsOnDeskID.clear();
}

bool closingPairOnPile(const RulesState& s) {
    const auto& p = s.cardsOnDeskID;
    return p.size() == 2 && rankOf(p[0]) == rankOf(p[1]);
}

void layTableCards(RulesState& s) {
    // Runs downwards so that the face-up card at 48 is pushed last and becomes the top of the
    // pile, the card the first throw is compared with.
    for (int pos = 51; pos >= kTableLow; --pos) {
        s.cardsOnDeskID.push_back(s.cardDesk[pos]);
        s.emergingCards.push_back(s.cardDesk[pos]);
    }
}

// A laid-out deck: pass points and counts start again, hands dealt, table cards on the pile.
void layOutPass(RulesState& s) {
    s.playersTempPoints = {};
    s.playersCollectedCardCount = {};
    s.cardsOnDeskID.clear();
    s.claimPending = false;
    // The hands leave the deck here, but the table cards stay at 51..48 as well as going on the
    // pile; applyMove later reads place 51 to recognise the first capture. emergingCards is not
    // emptied here, so cleanNewHand has to run before this function.
    arrangeTheCards(s.cardDesk, s.playerCards, s.throwCardPlayerSeatID);
    layTableCards(s);
    s.canDeliverCards = true;
}

}  // namespace

// Order counts: the same hand held in different slots gives a different hash. A field added to
// RulesState must be added here too, or devices could differ in it unnoticed.
std::uint64_t hashOf(const RulesState& s) {
    Fnv f;
    f.addAll(s.cardDesk);
    for (const auto& row : s.playerCards) f.addAll(row);
    f.addAll(s.cardsOnDeskID);
    f.addAll(s.emergingCards);
    f.addAll(s.playersTempPoints);
    f.addAll(s.playersTotalPoints);
    f.addAll(s.playersCollectedCardCount);
    for (int v : {s.throwCardPlayerSeatID, s.lastSliderPlayerID, s.firstThrowPlayer, s.slidePlayer,
                  s.numOfhand, s.turnCount, s.numOfPlayedGame, s.finishNum})
        f.add(v);
    for (bool b : {s.bluffRoom, s.isGameStarted, s.canDeliverCards, s.isGameFinished,
                   s.isRoundFinished, s.claimPending})
        f.add(b ? 1 : 0);
    f.addAll(s.points);
    return f.h;
}

int cardPoint(const RulesState& s, int id) {
    // An empty place (-1) or a bad id is worth 0 instead of reading outside the table.
    return id >= 0 && id < kDeckSize ? s.points[id] : 0;
}

int pilePoints(const RulesState& s) {
    int sum = 0;
    for (int id : s.cardsOnDeskID) sum += cardPoint(s, id);
    return sum;
}

int checkPlayersCardCount(const RulesState& s, int seat) {
    // A seat such as the initial 3 has no row in playerCards, so it counts as holding nothing and
    // handEmpty reports true for it.
    if (seat < 0 || seat > 1) return 0;
    return static_cast<int>(std::count_if(s.playerCards[seat].begin(), s.playerCards[seat].end(),
                                          [](int id) { return id != -1; }));
}

bool handEmpty(const RulesState& s, int seat) {
    return checkPlayersCardCount(s, seat) == 0;
}

// ---- decks ---------------------------------------------------------------------------------

void cleanNewHand(RulesState& s) {
    s.numOfhand = 1;
    s.numOfPlayedGame += 1;
    s.isGameFinished = false;
    s.cardsOnDeskID.clear();
    s.emergingCards.clear();
}

void startNewGame(RulesState& s, const Deck& deck, int mover) {
    s.isGameStarted = true;
    s.cardDesk = deck;
    // Must precede cleanNewHand, which adds one, so the first pass of a match is number 1.
    s.numOfPlayedGame = 0;
    s.throwCardPlayerSeatID = mover;
    s.playersTotalPoints = {};
    s.isRoundFinished = false;
    cleanNewHand(s);
    layOutPass(s);
}

// No mover is passed in: the first hand goes to the seat that throwCardPlayerSeatID already names
// when this is called.
void startNewHandResumed(RulesState& s, const Deck& deck, int numOfHand, int numOfPlayedGame,
                         const std::array<int, 2>& totals) {
    s.isGameStarted = true;
    s.numOfhand = numOfHand;
    s.numOfPlayedGame = numOfPlayedGame;
    s.playersTotalPoints[0] = totals[0];
    s.playersTotalPoints[1] = totals[1];
    s.cardDesk = deck;
    s.isRoundFinished = false;
    cleanNewHand(s);
    layOutPass(s);
}

void applyNewDeck(RulesState& s, const Deck& deck, int mover) {
    s.throwCardPlayerSeatID = mover;
    s.isGameStarted = true;
    s.isGameFinished = false;
    s.isRoundFinished = false;
    cleanNewHand(s);
    s.cardDesk = deck;
    s.slidePlayer = s.lastSliderPlayerID;
    layOutPass(s);
}

// ---- moves ---------------------------------------------------------------------------------

std::optional<std::string> moveRefusal(const RulesState& s, int seat, int card, bool faceDown) {
    if (!s.isGameStarted) return "no match running";
    if (s.isGameFinished || s.isRoundFinished) return "the pass is over";
    // The range test comes before playerCards[seat] is indexed further down.
    if (seat != 0 && seat != 1) return "seat out of range";
    if (seat != s.throwCardPlayerSeatID) return "not the seat to move";
    if (card < 0 || card >= kDeckSize) return "card out of range";
    if (s.claimPending) return "a claim waits for its answer";
    const auto& row = s.playerCards[seat];
    if (std::find(row.begin(), row.end(), card) == row.end()) return "card not in that hand";
    if (faceDown && (!s.bluffRoom || s.cardsOnDeskID.size() != 1))
        return "face down only on a lone card of a bluff room";
    return std::nullopt;
}

MoveResult applyMove(RulesState& s, int seat, int card, bool faceDown) {
    MoveResult r;
    s.cardsOnDeskID.push_back(card);
    s.emergingCards.push_back(card);
    auto& row = s.playerCards[seat];
    if (auto it = std::find(row.begin(), row.end(), card); it != row.end()) *it = -1;

    // n includes the card just thrown, so n == 2 means it met a lone card and n == 1 that it
    // opened an empty pile.
    const std::size_t n = s.cardsOnDeskID.size();
    const int below = n >= 2 ? s.cardsOnDeskID[n - 2] : -1;
    const bool sameRank = n >= 2 && rankOf(below) == rankOf(card);
    // Tested first, so a face-down card takes nothing yet even when its rank really matches; the
    // pile waits for the answer.
    if (faceDown) {
        r.take = Take::Claim;
    } else if (n == 2 && sameRank) {
        r.take = Take::Zintu;
    } else if ((n == 2 && isJack(card) && !isJack(below)) ||
               (n >= 3 && (sameRank || isJack(card)))) {
        r.take = Take::Capture;
    }

    switch (r.take) {
        case Take::Claim:
            s.claimPending = true;
            break;
        case Take::Capture:
            s.slidePlayer = seat;
            s.numOfhand += 1;
            s.lastSliderPlayerID = seat;
            // Place 51 is still filled only until the first capture of the pass. That capture
            // cannot be a zintu, since the four table cards make the pile at least five high, so
            // the other branch needs no such step.
            if (s.cardDesk[51] != -1) {
                r.firstCapture = true;
                r.hiddenTableCards = {s.cardDesk[51], s.cardDesk[50], s.cardDesk[49]};
                s.cardDesk[49] = s.cardDesk[50] = s.cardDesk[51] = -1;
            }
            s.firstThrowPlayer = seat;
            takePile(s, seat);
            r.taker = seat;
            break;
        case Take::Zintu:
            s.slidePlayer = seat;
            s.numOfhand += 1;
            s.lastSliderPlayerID = seat;
            s.firstThrowPlayer = seat;
            // The bonus comes on top of the pile's own points. With the default table, Jack 9 on
            // Jack 22 gives 20 + 1 + 1 = 22 points and two collected cards.
            score(s, seat, isJack(card) ? DEFAULT_JOKER_ZINTU_POINT : DEFAULT_ZINTU_POINT);
            takePile(s, seat);
            r.taker = seat;
            break;
        case Take::Nothing:
            break;
    }
    r.next = nextPlayerMove(s, &r);
    return r;
}

void majorityBonus(RulesState& s) {
    const int a = s.playersCollectedCardCount[0], b = s.playersCollectedCardCount[1];
    // Two separate tests, not an else, so 26 cards each gives both seats the bonus.
    if (a >= b) score(s, 0, DEFAULT_COLLECTION_POINT);
    if (b >= a) score(s, 1, DEFAULT_COLLECTION_POINT);
}

int addPointsOfRemainingCards(RulesState& s) {
    const int seat = s.lastSliderPlayerID;
    takePile(s, seat);
    return seat;
}

Next nextPlayerMove(RulesState& s, MoveResult* out) {
    // The turn moves before anything else, so the dealing below serves the new mover first, and
    // during a claim this seat is the one that answers.
    s.throwCardPlayerSeatID = findNextPlayer(s.throwCardPlayerSeatID);
    s.isGameFinished = s.isRoundFinished = false;
    if (!(handEmpty(s, 0) && handEmpty(s, 1) && s.canDeliverCards)) return Next::TurnPasses;

    if (findRemainingDeskCardCount(s.cardDesk) == 0) {
        // Counted before the cards left on the pile are given away.
        majorityBonus(s);
        if (anyTotalReached(s))
            s.isGameFinished = true;
        else
            s.isRoundFinished = true;
        s.turnCount = 0;
        // The bonus and the end flags are already set at this point; only the last pile is held
        // back, because the answer decides who gets the claimed cards.
        if (s.claimPending) return Next::AnswerFirst;
        if (out) out->closingZintu = closingPairOnPile(s);
        const int taker = addPointsOfRemainingCards(s);
        if (out) out->lastPileTaker = taker;
        if (s.isGameFinished) {
            s.isGameStarted = false;
            s.numOfPlayedGame = 0;
            return Next::MatchOver;
        }
        return Next::PassOver;
    }
    // Counted before the claim check, so afterAnswer can deal the delayed hands without counting
    // the turn again.
    s.turnCount += 1;
    if (s.claimPending) return Next::AnswerFirst;
    deliverPlayerCards(s.cardDesk, s.playerCards, s.throwCardPlayerSeatID);
    s.canDeliverCards = true;
    return Next::HandsDealt;
}

// ---- answers -------------------------------------------------------------------------------

std::optional<std::string> answerRefusal(const RulesState& s) {
    if (!s.claimPending) return "no claim pending";
    if (s.cardsOnDeskID.size() < 2) return "no claimed card on the pile";
    return std::nullopt;
}

namespace {

// After an answer: deal when the hands ran out mid-pass, or close the pass or the match. The
// cards a wrong claim leaves on the pile at the end go to the last capturer like any last pile.
void afterAnswer(RulesState& s, AnswerResult& r) {
    if (!s.isGameFinished && !s.isRoundFinished) {
        // With cards still in a hand nothing is dealt and next stays TurnPasses; the turn itself
        // already moved when the claim was thrown.
        if (handEmpty(s, 0) && handEmpty(s, 1) &&
            deliverPlayerCards(s.cardDesk, s.playerCards, s.throwCardPlayerSeatID)) {
            s.canDeliverCards = true;
            r.handsDealt = true;
            r.next = Next::HandsDealt;
        }
        return;
    }
    // The answer's points may lift a total over the target after the pass was marked as merely
    // finished. With a target of 101, a seat on 95 that gains 10 reaches 105, and the pass end
    // becomes a match end.
    if (s.isRoundFinished && anyTotalReached(s)) {
        s.isGameFinished = true;
        s.isRoundFinished = false;
    }
    if (!s.cardsOnDeskID.empty()) r.lastPileTaker = addPointsOfRemainingCards(s);
    if (s.isGameFinished) {
        s.isGameStarted = false;
        s.numOfPlayedGame = 0;
        r.next = Next::MatchOver;
    } else {
        r.next = Next::PassOver;
    }
}

}  // namespace

AnswerResult acceptClaim(RulesState& s) {
    AnswerResult r;
    s.claimPending = false;
    // A lone card lies on the pile when a capture emptied it and the other seat then threw, so in
    // normal play the seat claiming on it is the last capturer.
    const int claimer = s.lastSliderPlayerID;
    // The second card from the top is the one the face-down card was laid on. answerRefusal must
    // have passed, since with fewer than two cards this index would wrap around.
    const int claimed = s.cardsOnDeskID[s.cardsOnDeskID.size() - 2];
    r.award = isJack(claimed) ? DEFAULT_JOKER_ZINTU_POINT : DEFAULT_ZINTU_POINT;
    score(s, claimer, r.award);
    takePile(s, claimer);
    s.slidePlayer = claimer;
    r.awardedTo = claimer;
    r.pileTaken = true;
    afterAnswer(s, r);
    return r;
}

AnswerResult settleClaimAsAccepted(RulesState& s, int claimant) {
    AnswerResult r;
    s.claimPending = false;
    // An invalid claimant still clears the pending claim, but nothing is scored and the pile
    // stays.
    if (claimant != 0 && claimant != 1) return r;
    // A flat award: neither the claimed rank nor the points of the two cards is looked at.
    s.playersTempPoints[claimant] += DEFAULT_ZINTU_POINT;
    s.playersTotalPoints[claimant] += DEFAULT_ZINTU_POINT;
    s.playersCollectedCardCount[claimant] += 2;
    s.cardsOnDeskID.clear();
    r.award = DEFAULT_ZINTU_POINT;
    r.awardedTo = claimant;
    afterAnswer(s, r);
    return r;
}

AnswerResult challengeClaim(RulesState& s) {
    AnswerResult r;
    r.challenged = true;
    s.claimPending = false;
    const int claimer = s.lastSliderPlayerID;
    const int revealed = s.cardsOnDeskID.back();
    const int claimed = s.cardsOnDeskID[s.cardsOnDeskID.size() - 2];
    r.claimTrue = rankOf(revealed) == rankOf(claimed);
    if (r.claimTrue) {
        // A true claim that is challenged pays double, 20 or 40 for Jacks, plus the points of the
        // pile.
        r.award = 2 * (isJack(revealed) ? DEFAULT_JOKER_ZINTU_POINT : DEFAULT_ZINTU_POINT);
        score(s, claimer, r.award);
        takePile(s, claimer);
        s.slidePlayer = claimer;
        r.awardedTo = claimer;
        r.pileTaken = true;
    } else {
        // nextPlayerMove has already turned the seat, so the seat to move is the challenger. The
        // pile stays on the table, and the next throw meets it as a third card.
        const int challenger = s.throwCardPlayerSeatID;
        r.award = isJack(claimed) ? 2 * DEFAULT_ZINTU_POINT : DEFAULT_ZINTU_POINT;
        score(s, challenger, r.award);
        r.awardedTo = challenger;
    }
    afterAnswer(s, r);
    return r;
}

}  // namespace zintu::match
