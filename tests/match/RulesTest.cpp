// The online rules through their plain functions: the online shuffle and deal with scripted
// draws, the capture and points table, the face-down answers and the ends of a pass.
#include <gtest/gtest.h>

#include <numeric>

#include "match/MatchRules.h"
#include "offline/ScriptedRandom.h"

namespace {

using namespace zintu::match;
using zintu::offline::testing::ScriptedRandom;

int id(int suit, int rank) {
    return 13 * suit + rank;
}
constexpr int kTenD = 8, kTwoC = 39;

// Draws that leave a deck as it is: step i swaps i with itself.
ScriptedRandom identityDraws() {
    ScriptedRandom r;
    r.fallback = [](int, int, long call) { return static_cast<int>(call % 52); };
    return r;
}

// A deck with no Jack on the face-up place and no crowded group.
Deck calmDeck() {
    Deck d{};
    // Ranks spread so every group of four holds four ranks: position p gets rank p mod 13.
    int next[13] = {};
    for (int p = 0; p < 52; ++p) {
        int rank = p % 13;
        d[p] = id(next[rank]++, rank);
    }
    std::swap(d[48], d[47]);  // 48 held rank 9 (a Jack)
    return d;
}

TEST(OnlineShuffle, DrawsRangeOverTheWholeDeckInOnePass) {
    Deck d = calmDeck();
    ScriptedRandom r = identityDraws();
    shuffleCards(d, r);
    ASSERT_EQ(r.calls.size(), 52u);
    for (auto [lo, hi] : r.calls) {
        EXPECT_EQ(lo, 0);
        EXPECT_EQ(hi, 51);  // the offline shuffle never draws 51
    }
    EXPECT_EQ(d, calmDeck());
}

TEST(OnlineShuffle, AJackOnTheFaceUpPlaceRunsTheWholePassAgain) {
    Deck d = calmDeck();
    std::swap(d[48], d[47]);  // the Jack back on 48
    ScriptedRandom r;
    // First pass: identity, the Jack stays; second pass: 48 swaps with 47 and then identity.
    std::vector<int> draws;
    for (int i = 0; i < 52; ++i) draws.push_back(i);
    for (int i = 0; i < 52; ++i) draws.push_back(i == 48 ? 47 : i);
    r.pushInts(draws);
    shuffleCards(d, r);
    EXPECT_EQ(r.calls.size(), 104u);
    EXPECT_FALSE(isJack(d[48]));
    EXPECT_EQ(d, calmDeck());
}

TEST(OnlineShuffle, CrowdedGroupsByTheirFirstTwoCards) {
    const int Q = 10;
    struct Case {
        const char* what;
        std::array<int, 4> ranks;
        bool rejected;
    } cases[] = {
        {"three at the front", {Q, Q, Q, 2}, true}, {"three at the back", {2, Q, Q, Q}, true},
        {"three around a gap", {Q, 2, Q, Q}, true}, {"four of a rank", {Q, Q, Q, Q}, true},
        {"two pairs", {Q, Q, 2, 2}, false},         {"one pair", {2, Q, 4, Q}, false},
    };
    for (const auto& c : cases) {
        Deck d = calmDeck();
        for (int k = 0; k < 4; ++k) {
            // Put a card of the wanted rank at 4 + k, trading with its place elsewhere.
            const int want = c.ranks[k];
            for (int p = 8 + k; p < 52; ++p) {
                if (rankOf(d[p]) == want && p != 48) {
                    std::swap(d[4 + k], d[p]);
                    break;
                }
            }
        }
        EXPECT_EQ(hasRejectedGroup(d), c.rejected) << c.what;
    }
}

TEST(OnlineShuffle, ACrowdedDeckIsShuffledAgainUntilTheTenthShuffleStands) {
    Deck crowded = calmDeck();
    // Three Queens in 4..7.
    int placed = 0;
    for (int p = 8; p < 52 && placed < 3; ++p)
        if (rankOf(crowded[p]) == 10 && p != 48) std::swap(crowded[4 + placed++], crowded[p]);
    ASSERT_TRUE(hasRejectedGroup(crowded));

    Deck d = crowded;
    ScriptedRandom r = identityDraws();
    int count = 0;
    realShuffle(d, r, count);
    EXPECT_EQ(count, 10);
    EXPECT_EQ(r.calls.size(), 520u);
    EXPECT_EQ(d, crowded);

    // A calm deck stands after one shuffle; a count already at ten shuffles nothing.
    Deck calm = calmDeck();
    ScriptedRandom r2 = identityDraws();
    count = 0;
    realShuffle(calm, r2, count);
    EXPECT_EQ(count, 1);
    ScriptedRandom r3 = identityDraws();
    realShuffle(calm, r3, count = 10);
    EXPECT_TRUE(r3.calls.empty());
}

TEST(OnlineDeal, OpeningHandsByMoverAndLaterHandsFromTheTopOfTheStock) {
    for (int mover : {0, 1}) {
        Deck d = orderedDeck();
        Hands h{{{-1, -1, -1, -1}, {-1, -1, -1, -1}}};
        arrangeTheCards(d, h, mover);
        EXPECT_EQ(h[mover], (std::array<int, 4>{47, 46, 45, 44})) << mover;
        EXPECT_EQ(h[1 - mover], (std::array<int, 4>{43, 42, 41, 40})) << mover;
        for (int p = 40; p <= 47; ++p) EXPECT_EQ(d[p], -1);
        for (int p = 48; p <= 51; ++p) EXPECT_EQ(d[p], p);

        // Five later hands: 39..32, 31..24, ... 7..0, the seat to move first.
        for (int top = 39; top > 0; top -= 8) {
            h = {{{-1, -1, -1, -1}, {-1, -1, -1, -1}}};
            EXPECT_EQ(findRemainingDeskCardCount(d), top);
            ASSERT_TRUE(deliverPlayerCards(d, h, mover));
            EXPECT_EQ(h[mover], (std::array<int, 4>{top, top - 1, top - 2, top - 3}));
            EXPECT_EQ(h[1 - mover], (std::array<int, 4>{top - 4, top - 5, top - 6, top - 7}));
        }
        EXPECT_EQ(findRemainingDeskCardCount(d), 0);
        EXPECT_FALSE(deliverPlayerCards(d, h, mover));
    }
}

TEST(OnlineDeck, PermutationCheck) {
    std::vector<int> ok(52);
    std::iota(ok.begin(), ok.end(), 0);
    EXPECT_TRUE(isPermutation(ok));
    auto twice = ok;
    twice[7] = 8;
    EXPECT_FALSE(isPermutation(twice));
    auto outside = ok;
    outside[0] = 52;
    EXPECT_FALSE(isPermutation(outside));
    EXPECT_FALSE(isPermutation(std::vector<int>(ok.begin(), ok.end() - 1)));
    auto dealt = ok;
    dealt[3] = -1;
    EXPECT_FALSE(isPermutation(dealt));
}

// ---- captures and points ---------------------------------------------------------------------

// A running pass with this pile on the table and the card in seat 0's hand, seat 0 to move.
RulesState tableWith(std::vector<int> pile, int card) {
    RulesState s;
    s.isGameStarted = true;
    s.bluffRoom = true;
    s.finishNum = 500;
    s.cardDesk = orderedDeck();  // a full stock: no pass ends here
    s.throwCardPlayerSeatID = 0;
    s.cardsOnDeskID = std::move(pile);
    s.playerCards[0] = {card, 50, -1, -1};
    s.playerCards[1] = {51, -1, -1, -1};
    return s;
}

TEST(OnlineCapture, PointsTable) {
    const int J = 9, A = 12, Q = 10;
    const int twoD = id(0, 0), tenH = id(1, 8), jD = id(0, J), jS = id(2, J), aD = id(0, A),
              aS = id(2, A), qD = id(0, Q), qS = id(2, Q), fiveD = id(0, 3), sixD = id(0, 4),
              nineS = id(2, 7), fourH = id(1, 2), sevenH = id(1, 5);
    struct Case {
        const char* what;
        std::vector<int> pile;
        int card;
        Take take;
        int points;
    } cases[] = {
        // The same cases as the offline table where the rules agree.
        {"2 of clubs on a lone 2", {twoD}, kTwoC, Take::Zintu, 12},
        {"10 on the lone 10 of diamonds", {kTenD}, tenH, Take::Zintu, 13},
        {"Jack on the lone 10 of diamonds", {kTenD}, jD, Take::Capture, 4},
        {"Ace on a lone Ace", {aD}, aS, Take::Zintu, 12},
        {"Queen on five topped by a Queen", {fiveD, kTwoC, nineS, kTenD, qD}, qS, Take::Capture, 5},
        {"Jack on an empty table", {}, jD, Take::Nothing, 0},
        {"no match", {fiveD}, sixD, Take::Nothing, 0},
        {"Jack below the top does not capture", {fiveD, jD, sixD}, fourH, Take::Nothing, 0},
        // Online only: a zintu on a Jack is 20 plus both cards' points.
        {"Jack on a lone Jack", {jD}, jS, Take::Zintu, 22},
        {"Jack on a lone 7", {sevenH}, jD, Take::Capture, 1},
        {"rank of the top on a pile of three takes all four",
         {fiveD, sixD, qD},
         qS,
         Take::Capture,
         0},
        {"Jack on a pile of three", {fiveD, kTenD, aD}, jS, Take::Capture, 5},
    };
    for (const auto& c : cases) {
        RulesState s = tableWith(c.pile, c.card);
        ASSERT_FALSE(moveRefusal(s, 0, c.card, false)) << c.what;
        const MoveResult r = applyMove(s, 0, c.card, false);
        EXPECT_EQ(r.take, c.take) << c.what;
        EXPECT_EQ(s.playersTotalPoints[0], c.points) << c.what;
        EXPECT_EQ(s.playersTempPoints[0], c.points) << c.what;
        const bool took = c.take != Take::Nothing;
        EXPECT_EQ(s.cardsOnDeskID.empty(), took) << c.what;
        EXPECT_EQ(s.playersCollectedCardCount[0], took ? static_cast<int>(c.pile.size()) + 1 : 0)
            << c.what;
        if (took) {
            EXPECT_EQ(s.lastSliderPlayerID, 0) << c.what;
        }
        EXPECT_EQ(s.throwCardPlayerSeatID, 1) << c.what;
    }
}

TEST(OnlineCapture, TheFirstCaptureOfAPassTakesTheHiddenTableCards) {
    RulesState s = tableWith({}, 9);
    s.cardDesk = orderedDeck();
    for (int p = 40; p < 48; ++p) s.cardDesk[p] = -1;
    s.cardsOnDeskID = {51, 50, 49, 48};   // 48 is rank 9: a Jack on top takes nothing by rank
    s.cardsOnDeskID.back() = 22;          // a 2 of spades face up
    s.playerCards[0] = {35, -1, -1, -1};  // a Jack
    const MoveResult r = applyMove(s, 0, 35, false);
    EXPECT_EQ(r.take, Take::Capture);
    EXPECT_TRUE(r.firstCapture);
    EXPECT_EQ(r.hiddenTableCards, (std::array<int, 3>{51, 50, 49}));
    for (int p = 49; p <= 51; ++p) EXPECT_EQ(s.cardDesk[p], -1);
    EXPECT_EQ(s.cardDesk[48], 48);  // the face-up place keeps its id for the pass
}

TEST(OnlineMoves, RefusedMovesByTheRules) {
    RulesState s = tableWith({5}, 20);
    struct Case {
        const char* what;
        int seat, card;
        bool faceDown;
        bool refused;
    } cases[] = {
        {"the mover's card", 0, 20, false, false},
        {"face down on a lone card", 0, 20, true, false},
        {"not the mover", 1, 51, false, true},
        {"a card not in the hand", 0, 30, false, true},
        {"a card out of range", 0, 52, false, true},
        {"no card", 0, -1, false, true},
        {"a seat out of range", 2, 20, false, true},
    };
    for (const auto& c : cases)
        EXPECT_EQ(moveRefusal(s, c.seat, c.card, c.faceDown).has_value(), c.refused) << c.what;

    RulesState pileOfTwo = tableWith({5, 6}, 20);
    EXPECT_TRUE(moveRefusal(pileOfTwo, 0, 20, true)) << "face down needs a lone card";
    RulesState noBluff = tableWith({5}, 20);
    noBluff.bluffRoom = false;
    EXPECT_TRUE(moveRefusal(noBluff, 0, 20, true)) << "face down needs a bluff room";
    RulesState stopped = tableWith({5}, 20);
    stopped.isGameStarted = false;
    EXPECT_TRUE(moveRefusal(stopped, 0, 20, false)) << "no match running";
}

// ---- face-down claims --------------------------------------------------------------------------

// Seat 0 captured last and lays `faceDown` face down on the lone `claimed`; seat 1 answers.
RulesState claimOn(int claimed, int faceDown) {
    RulesState s = tableWith({claimed}, faceDown);
    s.lastSliderPlayerID = 0;
    const MoveResult r = applyMove(s, 0, faceDown, true);
    EXPECT_EQ(r.take, Take::Claim);
    EXPECT_TRUE(s.claimPending);
    EXPECT_EQ(s.throwCardPlayerSeatID, 1);
    return s;
}

TEST(OnlineClaims, AnswersAndTheirAwards) {
    const int sevenD = id(0, 5), sevenS = id(2, 5), jD = id(0, 9), jS = id(2, 9), fourH = id(1, 2);
    struct Case {
        const char* what;
        int claimed, faceDown;
        bool challenge;
        int seat0, seat1;  // totals after the answer
        bool pileTaken;
    } cases[] = {
        {"accepted claim", sevenD, fourH, false, 10, 0, true},
        {"accepted claim on a Jack: 20 and the card points", jD, fourH, false, 21, 0, true},
        {"proven claim", sevenD, sevenS, true, 20, 0, true},
        {"proven claim on a Jack: 40 and the card points", jD, jS, true, 42, 0, true},
        {"caught bluff: 10 to the challenger, the pile stays", sevenD, fourH, true, 0, 10, false},
        {"caught bluff on a Jack: 20 to the challenger", jD, fourH, true, 0, 20, false},
    };
    for (const auto& c : cases) {
        RulesState s = claimOn(c.claimed, c.faceDown);
        ASSERT_FALSE(answerRefusal(s)) << c.what;
        const AnswerResult r = c.challenge ? challengeClaim(s) : acceptClaim(s);
        EXPECT_FALSE(s.claimPending) << c.what;
        EXPECT_EQ(s.playersTotalPoints[0], c.seat0) << c.what;
        EXPECT_EQ(s.playersTotalPoints[1], c.seat1) << c.what;
        EXPECT_EQ(r.pileTaken, c.pileTaken) << c.what;
        EXPECT_EQ(s.cardsOnDeskID.size(), c.pileTaken ? 0u : 2u) << c.what;
        // One claim, one answer: a second one is refused and changes nothing.
        const auto before = hashOf(s);
        EXPECT_TRUE(answerRefusal(s)) << c.what;
        EXPECT_EQ(hashOf(s), before);
    }
}

TEST(OnlineClaims, NoMoveWhileAClaimWaits) {
    RulesState s = claimOn(id(0, 5), id(1, 2));
    s.playerCards[1] = {51, -1, -1, -1};
    EXPECT_TRUE(moveRefusal(s, 1, 51, false));
}

// ---- ends of a pass --------------------------------------------------------------------------

// The last two cards of a pass: seat 0 holds a, seat 1 holds b, the stock is used up.
RulesState lastCards(std::vector<int> pile, int a, int b, std::array<int, 2> collected) {
    RulesState s;
    s.isGameStarted = true;
    s.bluffRoom = true;
    s.finishNum = 100;
    s.cardDesk.fill(-1);
    s.cardDesk[48] = 48;
    s.throwCardPlayerSeatID = 0;
    s.cardsOnDeskID = std::move(pile);
    s.playerCards[0] = {a, -1, -1, -1};
    s.playerCards[1] = {b, -1, -1, -1};
    s.playersCollectedCardCount = collected;
    s.lastSliderPlayerID = 1;
    s.numOfPlayedGame = 1;
    return s;
}

TEST(OnlinePassEnd, MajorityBonusAndTheLastPile) {
    const int fiveD = id(0, 3), sixD = id(0, 4), aceS = id(2, 12), tenH = id(1, 8);
    struct Case {
        const char* what;
        std::array<int, 2> collected;
        int finishNum;
        std::array<int, 2> totals;
        Next next;
    } cases[] = {
        // Pile after both plays: 5, 6, Ace, 10 -> 1 point, to the last capturer (seat 1).
        {"more cards to seat 0", {25, 21}, 100, {3, 1}, Next::PassOver},
        {"a tie gives both 3", {23, 23}, 100, {3, 4}, Next::PassOver},
        {"more cards to seat 1", {20, 26}, 100, {0, 4}, Next::PassOver},
        // The target reached by the bonus ends the match; by the last pile alone it does not.
        {"target by the bonus", {25, 21}, 3, {3, 1}, Next::MatchOver},
        {"target only through the last pile", {25, 21}, 4, {3, 1}, Next::PassOver},
    };
    for (const auto& c : cases) {
        RulesState s = lastCards({fiveD, sixD}, aceS, tenH, c.collected);
        s.finishNum = c.finishNum;
        const MoveResult first = applyMove(s, 0, aceS, false);
        EXPECT_EQ(first.next, Next::TurnPasses) << c.what;
        const MoveResult last = applyMove(s, 1, tenH, false);
        EXPECT_EQ(last.next, c.next) << c.what;
        EXPECT_EQ(last.lastPileTaker, 1) << c.what;
        EXPECT_EQ(s.playersTotalPoints[0], c.totals[0]) << c.what;
        EXPECT_EQ(s.playersTotalPoints[1], c.totals[1]) << c.what;
        EXPECT_TRUE(s.cardsOnDeskID.empty()) << c.what;
        EXPECT_EQ(s.isGameStarted, c.next != Next::MatchOver) << c.what;
        EXPECT_EQ(s.isRoundFinished, c.next == Next::PassOver) << c.what;
    }
}

TEST(OnlinePassEnd, AClaimOnTheLastCardClosesThePassOnlyAfterItsAnswer) {
    const int sevenD = id(0, 5), fourH = id(1, 2), aceS = id(2, 12);
    // Seat 1 holds nothing more; seat 0 claims on the lone 7 with its last card.
    RulesState s = lastCards({sevenD}, fourH, -1, {30, 16});
    s.lastSliderPlayerID = 0;
    s.playerCards[1] = {-1, -1, -1, -1};
    const MoveResult claim = applyMove(s, 0, fourH, true);
    EXPECT_EQ(claim.next, Next::AnswerFirst);
    EXPECT_TRUE(s.isRoundFinished);
    EXPECT_EQ(s.playersTotalPoints[0], 3);  // the bonus is counted before the answer
    EXPECT_TRUE(s.isGameStarted);

    // A caught bluff leaves two cards; they go to the last capturer with the pass.
    RulesState caught = s;
    const AnswerResult r = challengeClaim(caught);
    EXPECT_EQ(r.next, Next::PassOver);
    EXPECT_EQ(caught.playersTotalPoints[1], 10);
    EXPECT_EQ(r.lastPileTaker, 0);
    EXPECT_TRUE(caught.cardsOnDeskID.empty());

    // Accepted with the target in reach: the match ends after the answer.
    RulesState near = s;
    near.finishNum = 13;
    const AnswerResult a = acceptClaim(near);
    EXPECT_EQ(a.next, Next::MatchOver);
    EXPECT_EQ(near.playersTotalPoints[0], 13);
    EXPECT_FALSE(near.isGameStarted);
    (void)aceS;
}

TEST(OnlineDecks, ANewDeckLaysOutTheNextPass) {
    RulesState s = lastCards({}, -1, -1, {30, 22});
    s.playerCards = {{{-1, -1, -1, -1}, {-1, -1, -1, -1}}};
    s.playersTotalPoints = {12, 7};
    s.playersTempPoints = {12, 7};
    s.isRoundFinished = true;
    applyNewDeck(s, orderedDeck(), 1);
    EXPECT_EQ(s.numOfPlayedGame, 2);
    EXPECT_EQ(s.numOfhand, 1);
    EXPECT_EQ(s.throwCardPlayerSeatID, 1);
    EXPECT_EQ(s.playerCards[1], (std::array<int, 4>{47, 46, 45, 44}));
    EXPECT_EQ(s.cardsOnDeskID, (std::vector<int>{51, 50, 49, 48}));
    EXPECT_EQ(s.playersTotalPoints, (std::array<int, 4>{12, 7, 0, 0}));
    EXPECT_EQ(s.playersTempPoints, (std::array<int, 4>{}));
    EXPECT_EQ(s.playersCollectedCardCount, (std::array<int, 2>{}));
    EXPECT_FALSE(s.isRoundFinished);
    EXPECT_TRUE(s.canDeliverCards);
}

}  // namespace
