#pragma once
// The online match's rules without any presentation: applying a move, the capture and zintu
// table, the face-down claim and its two answers, the next-player step with later hands, the
// majority bonus and the ends of a pass and a match. Every device runs these on the calls the
// room relays in one order, so two honest devices hold equal states (see hashOf). The table
// component schedules slides, flips and panels around them.
#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "match/OnlineDeck.h"

namespace zintu::match {

constexpr int DEFAULT_DESK_COUNT = 52;
constexpr int DEFAULT_ZINTU_POINT = 10;
constexpr int DEFAULT_JOKER_ZINTU_POINT = 20;
constexpr int DEFAULT_COLLECTION_POINT = 3;

using PointTable = std::array<int, kDeckSize>;
// The card points the card art gives by default (10 of diamonds 3, 2 of clubs 2, Jacks and Aces 1).
PointTable defaultPointTable();

// Everything a move, an answer or a deck changes. The match-wide values (seat to move, last
// capturer, totals, target, passes begun, the shared claim flag) live here with the card-level
// ones, so one hash covers all that must agree between the devices.
struct RulesState {
    Deck cardDesk{};
    Hands playerCards{{{-1, -1, -1, -1}, {-1, -1, -1, -1}}};
    std::vector<int> cardsOnDeskID;  // the pile, bottom first
    std::vector<int> emergingCards;  // every card that came into play this pass
    std::array<int, 4> playersTempPoints{};
    std::array<int, 4> playersTotalPoints{};
    std::array<int, 2> playersCollectedCardCount{};
    int throwCardPlayerSeatID = 3;
    int lastSliderPlayerID = 0;
    int firstThrowPlayer = 0;
    int slidePlayer = 0;
    int numOfhand = 0;
    int turnCount = 0;
    int numOfPlayedGame = 0;
    int finishNum = 3;
    bool bluffRoom = false;  // "BLOF_ENABLED"
    bool isGameStarted = false;
    bool canDeliverCards = true;
    bool isGameFinished = false;
    bool isRoundFinished = false;
    // A face-down card has been applied and not answered yet (one claim, one answer).
    bool claimPending = false;
    PointTable points = defaultPointTable();
};

// A stable digest of the whole state.
std::uint64_t hashOf(const RulesState& s);

int cardPoint(const RulesState& s, int id);
int pilePoints(const RulesState& s);
bool handEmpty(const RulesState& s, int seat);
int checkPlayersCardCount(const RulesState& s, int seat);
inline int findNextPlayer(int seat) {
    return seat == 0 ? 1 : 0;
}

// ---- decks ---------------------------------------------------------------------------------

// A match begins with this deck and mover: totals reset, first pass laid out.
void startNewGame(RulesState& s, const Deck& deck, int mover);
// A new deck for a resumed match: counters and totals as the master sent them.
void startNewHandResumed(RulesState& s, const Deck& deck, int numOfHand, int numOfPlayedGame,
                         const std::array<int, 2>& totals);
// The next deck after a used-up stock, first move to `mover`.
void applyNewDeck(RulesState& s, const Deck& deck, int mover);
// Clears a pass: counters, the pile lists, the send gate's side is the caller's.
void cleanNewHand(RulesState& s);

// ---- moves ---------------------------------------------------------------------------------

enum class Take { Nothing, Capture, Zintu, Claim };
// What the next-player step led to.
enum class Next {
    TurnPasses,   // the other seat moves
    HandsDealt,   // both hands were empty: the next eight cards were dealt
    AnswerFirst,  // hands empty but a face-down card waits: the answer goes on
    PassOver,     // stock used up: majority bonus and last pile given, the pass ends
    MatchOver,    // as PassOver, and a total reached the target
};

struct MoveResult {
    Take take = Take::Nothing;
    int taker = -1;
    bool firstCapture = false;  // the three face-down table cards went with it
    std::array<int, 3> hiddenTableCards{-1, -1, -1};  // ids at 51, 50, 49 when firstCapture
    Next next = Next::TurnPasses;
    int lastPileTaker = -1;     // PassOver/MatchOver: who took the cards left on the pile
    bool closingZintu = false;  // the closing pile was two cards of one rank
};

// Why a move cannot be applied now, or nothing when it can.
std::optional<std::string> moveRefusal(const RulesState& s, int seat, int card, bool faceDown);
// Applies a move that moveRefusal accepted.
MoveResult applyMove(RulesState& s, int seat, int card, bool faceDown);

// ---- answers to a face-down card ----------------------------------------------------------

struct AnswerResult {
    bool challenged = false;
    bool claimTrue = false;  // challenge only: the face-down card had the claimed rank
    int awardedTo = -1;      // seat that scored
    int award = 0;           // the claim points alone
    bool pileTaken = false;  // the pile went to the claimer
    bool handsDealt = false;
    Next next = Next::TurnPasses;  // TurnPasses, HandsDealt, PassOver or MatchOver
    int lastPileTaker = -1;
};

std::optional<std::string> answerRefusal(const RulesState& s);
AnswerResult acceptClaim(RulesState& s);
AnswerResult challengeClaim(RulesState& s);
// A claim left unanswered when its match goes on alone counts as accepted: 10 points and two
// cards to the claimant, the pile gone; then the pass goes on as after any answer.
AnswerResult settleClaimAsAccepted(RulesState& s, int claimant);

// ---- the next-player step and its parts ------------------------------------------------------

Next nextPlayerMove(RulesState& s, MoveResult* out = nullptr);
// 3 points to the seat with more cards taken this pass, to both on a tie.
void majorityBonus(RulesState& s);
// The cards left on the pile go to the last capturer; returns that seat.
int addPointsOfRemainingCards(RulesState& s);

}  // namespace zintu::match
