/*
 * Checks the game's rules without a table: card values, shuffling, captures, score credits, the
 * end of a hand, the computer's choices, the bluff and whole simulated games. Most tests run a
 * list of cases, build a hand, pile, stock or Scores for each, pass it to a rule function and
 * compare the result with a value worked out by hand. Randomness comes from ScriptedRandom, where
 * a test queues draws or sets a fallback and then reads back the recorded ranges and call counts.
 * Some tests carry a stock, score or streak counter from one step to the next, so the order of
 * their steps matters.
 */
#include <gtest/gtest.h>

#include <numeric>

#include "offline/Rules.h"
#include "offline/ScriptedRandom.h"

using namespace zintu::offline;
using zintu::offline::testing::ScriptedRandom;

namespace {

// Card ids by suit (0 karo, 1 kupa, 2 maca, 3 sinek) and rank number 2..14.
int id(int suit, int rank) {
    // Ranks start at 2, hence the offset: id(0, 2) is 0, id(1, 11) is 13 + 9 = 22 and id(3, 14) is
    // 51.
    return suit * 13 + rank - 2;
}
// The point is not derived from the rank: up(14) is an Ace worth 0. Pass the point wherever the
// rule under test reads it, as in up(14, 1).
PlayCard up(int rank, int point = 0) {
    return PlayCard{rank, point, false};
}
PlayCard down(int rank, int point = 0) {
    return PlayCard{rank, point, true};
}
// Built from real ids so that rank and point agree with the deck: the 10♦ carries 3 points and the
// 2♣ carries 2.
const PlayCard kTenD = playCardOfId(kTenOfDiamonds);
const PlayCard kTwoC = playCardOfId(kTwoOfClubs);

// Position equals id, so four neighbouring positions hold four different ranks, even across a suit
// border: 12..15 are A, 2, 3, 4. Tests start from this uncrowded stock and disturb it with swaps.
std::vector<int> identityDeck() {
    std::vector<int> d(52);
    std::iota(d.begin(), d.end(), 0);
    return d;
}

}  // namespace

// ---- cards --------------------------------------------------------------------------------

TEST(CardValues, ReadsPictureNames) {
    // The number in a picture name is one below the rank, so karo_9 is rank 10 and sinek_1 is rank
    // 2; the letters J, Q, K and A give 11 to 14.
    struct Case {
        const char* name;
        CardColor color;
        int number;
        int point;
    } cases[] = {
        {"karo_9", CardColor::Diamonds, 10, 3}, {"sinek_1", CardColor::Clubs, 2, 2},
        {"kupa_J", CardColor::Hearts, 11, 1},   {"maca_A", CardColor::Spades, 14, 1},
        {"maca_Q", CardColor::Spades, 12, 0},   {"kupa_1", CardColor::Hearts, 2, 0},
        {"karo_K", CardColor::Diamonds, 13, 0},
    };
    for (const auto& c : cases) {
        CardValues v;
        valuesWithName(c.name, v);
        EXPECT_EQ(v.typeOfItem, c.color) << c.name;
        EXPECT_EQ(v.cardTypeNumber, static_cast<int>(c.color)) << c.name;
        EXPECT_EQ(v._cardnumber, c.number) << c.name;
        EXPECT_EQ(v.cardPoint, c.point) << c.name;
    }
}

// The names fail in different ways: no separator, nothing after it, an unknown letter, or digits
// with a letter behind them. Rank and points are set to 0 first, a rank no card has, so a value
// written in spite of the bad name shows up. The suit is left unchecked.
TEST(CardValues, MalformedNamesLeaveRankAndPoints) {
    for (const char* name : {"joker", "karo", "karo_", "karo_x", "sinek_12a", ""}) {
        CardValues v;
        v._cardnumber = 0;
        v.cardPoint = 0;
        valuesWithName(name, v);
        EXPECT_EQ(v._cardnumber, 0) << name;
        EXPECT_EQ(v.cardPoint, 0) << name;
    }
}

TEST(CardValues, EveryIdReadsBackFromItsPicture) {
    // Sum over the whole deck: 3 for the 10♦, 2 for the 2♣, and 1 for each of the four Jacks and
    // four Aces, which makes 13.
    int total = 0;
    for (int i = 0; i < 52; ++i) {
        CardValues v;
        valuesWithName(pictureNameOf(i), v);
        EXPECT_EQ(v._cardnumber, rankNumberOf(i)) << pictureNameOf(i);
        EXPECT_EQ(v.cardPoint, cardPointOfId(i)) << pictureNameOf(i);
        total += v.cardPoint;
    }
    EXPECT_EQ(pictureNameOf(kTenOfDiamonds), "karo_9");
    EXPECT_EQ(pictureNameOf(kTwoOfClubs), "sinek_1");
    EXPECT_EQ(total, 13);
}

// ---- shuffle ------------------------------------------------------------------------------

TEST(Shuffle, PositionFiftyOneIsNeverAPartner) {
    ScriptedRandom rng;
    rng.fallback = [](int, int hi, long) { return hi; };  // always the highest partner
    auto deck = identityDeck();
    shuffleCards(deck, rng);
    // One draw per position, and the range stays 0..50 at each step instead of shrinking as the
    // pass goes on.
    ASSERT_EQ(rng.calls.size(), 52u);
    for (auto [lo, hi] : rng.calls) {
        EXPECT_EQ(lo, 0);
        EXPECT_EQ(hi, 50);
    }
    // The old card 51 moves only at the last step, onto the drawn partner 50.
    EXPECT_EQ(deck[50], 51);
}

TEST(Shuffle, GivesUpAfterTenAttempts) {
    // Every pass keeps positions 0..49 in place, so a crowded first group never clears.
    ScriptedRandom rng;
    // The draw's index within its pass serves as the partner, so steps 0..50 swap a card with
    // itself. Step 51 cannot draw 51 and takes 50, so a pass does nothing but exchange the last
    // two cards.
    rng.fallback = [](int, int, long k) { return k % 52 < 51 ? static_cast<int>(k % 52) : 50; };
    auto deck = identityDeck();
    // Ids 13 and 26 are 2s like id 0, so positions 0..2 become 0, 13, 26. The passes touch only
    // positions 50 and 51, which keeps this group crowded through each attempt.
    std::swap(deck[1], deck[13]);
    std::swap(deck[2], deck[26]);  // group 0 holds three 2s
    ASSERT_TRUE(hasCrowdedGroup(deck));
    int count = 0;
    EXPECT_EQ(realShuffle(deck, rng, count), 10);
    EXPECT_EQ(count, 10);
    // An attempt is three passes of 52 draws, so ten attempts use 1560.
    EXPECT_EQ(rng.intCalls, 10 * 3 * 52);  // no eleventh attempt
    EXPECT_TRUE(hasCrowdedGroup(deck));    // the tenth stock is dealt anyway
}

// The same fallback on a stock with no crowded group: the first attempt is accepted after 156
// draws. Three exchanges of the last two cards are an odd number, so id 51 ends at position 50.
TEST(Shuffle, StopsAtTheFirstCleanStock) {
    ScriptedRandom rng;
    rng.fallback = [](int, int, long k) { return k % 52 < 51 ? static_cast<int>(k % 52) : 50; };
    auto deck = identityDeck();
    int count = 0;
    EXPECT_EQ(realShuffle(deck, rng, count), 1);
    EXPECT_EQ(rng.intCalls, 3 * 52);
    EXPECT_EQ(deck[50], 51);  // three swaps of 50 and 51
}

TEST(Shuffle, CrowdedGroupCheck) {
    auto deck = identityDeck();
    EXPECT_FALSE(hasCrowdedGroup(deck));
    // Two of a rank in a group is fine, three is not.
    std::swap(deck[5], deck[17]);  // group 4..7 gets rank index 4 twice (ids 4 and 17)
    // The swap also puts ids 5 and 18, both of rank index 5, into group 16..19, so this check
    // covers two groups that hold a pair.
    EXPECT_FALSE(hasCrowdedGroup(deck));
    // Id 30 has rank index 30 - 26 = 4, so group 4..7 now holds ids 4, 17 and 30 of one rank.
    std::swap(deck[6], deck[30]);  // and a third
    EXPECT_TRUE(hasCrowdedGroup(deck));
}

// The four cards are stock positions 48..51. In these cases a Jack at 48 trades places with the
// nearest card above it that is not a Jack: {J1, a, b, J2} swaps 48 with 49, while {J1, J2, J3, a}
// has to reach up to 51. With four Jacks there is nothing to trade, and a Jack higher up stays
// where it is.
TEST(Shuffle, JackFixUp) {
    const int J1 = id(0, 11), J2 = id(1, 11), J3 = id(2, 11), J4 = id(3, 11);
    const int a = id(0, 5), b = id(1, 6);
    struct Case {
        std::array<int, 4> top, want;
    } cases[] = {
        {{J1, J2, J3, a}, {a, J2, J3, J1}},
        {{J1, J2, J3, J4}, {J1, J2, J3, J4}},
        {{J1, a, b, J2}, {a, J1, b, J2}},
        {{a, J1, J2, J3}, {a, J1, J2, J3}},
    };
    for (const auto& c : cases) {
        std::vector<int> deck(52, 0);
        std::copy(c.top.begin(), c.top.end(), deck.begin() + 48);
        jackFixUp(deck);
        EXPECT_TRUE(std::equal(c.want.begin(), c.want.end(), deck.begin() + 48));
    }
}

// The case {a, b, T, C} fixes the order of the moves. The 2♣ goes to g first, giving {C, b, T, a},
// then the 10♦ goes to g+1, giving {C, T, b, a}; moving the 10♦ first would end in {T, C, a, b}. A
// group that already starts with T, C is kept as it is.
TEST(Shuffle, PointCardsSinkInTheirGroup) {
    const int T = kTenOfDiamonds, C = kTwoOfClubs;
    const int a = id(1, 5), b = id(1, 6), c = id(2, 7), d = id(2, 8);
    struct Case {
        std::array<int, 4> group, want;
    } cases[] = {
        {{C, a, b, T}, {C, T, b, a}},  // 10♦ goes to g+1 because g holds the 2♣
        {{a, b, T, c}, {T, b, a, c}}, {{a, b, T, C}, {C, T, b, a}},
        {{T, C, a, b}, {T, C, a, b}}, {{a, b, c, d}, {a, b, c, d}},
    };
    // The first group, one in the middle, and the last one below the centre, which starts at 48.
    for (int g : {0, 20, 44}) {
        for (const auto& cs : cases) {
            // The filler is the K♣, which has no points, so nothing outside the tested group can
            // be moved.
            std::vector<int> deck(52, id(3, 13));
            std::copy(cs.group.begin(), cs.group.end(), deck.begin() + g);
            pointCardFixUp(deck);
            EXPECT_TRUE(std::equal(cs.want.begin(), cs.want.end(), deck.begin() + g))
                << "group at " << g;
        }
    }
    // The centre group is left alone.
    std::vector<int> deck(52, id(3, 13));
    // Position 51 is the far end of the centre group, so a fix-up that reached this group would
    // move the card down and be noticed.
    deck[51] = T;
    pointCardFixUp(deck);
    EXPECT_EQ(deck[51], T);
}

TEST(Shuffle, DuplicateDetection) {
    auto deck = identityDeck();
    EXPECT_FALSE(firstDuplicate(deck).has_value());
    // Id 7 now stands at 7 and 40, id 3 at 3 and 45. The answer is 7 because its second copy comes
    // first in the stock; going by the smallest repeated id would give 3.
    deck[40] = 7;
    deck[45] = 3;
    EXPECT_EQ(firstDuplicate(deck), 7);
}

// ---- captures -----------------------------------------------------------------------------

TEST(Capture, PointsTable) {
    // The last card of a pile is the one just played. A matching rank on a single card is a zintu:
    // 10 plus the points of both cards, so 2♣ on a 2 gives 10 + 0 + 2 = 12. A Jack on a Jack gives
    // a flat 20. Other captures are worth the sum of the cards, and there face-down cards count
    // too: 1 + 3 + 0 + 1 = 5 in the last row.
    const PlayCard J = up(kJack, 1), A = up(14, 1), Q = up(12), two = up(2);
    struct Case {
        const char* what;
        std::vector<PlayCard> pile;
        bool capture;
        int points;
        bool zintu;
    } cases[] = {
        {"2♣ on a lone 2", {two, kTwoC}, true, 12, true},
        {"10 on the lone 10♦", {kTenD, up(10)}, true, 13, true},
        {"Jack on the lone 10♦", {kTenD, J}, true, 4, false},
        {"Jack on a lone Jack", {J, J}, true, 20, true},
        {"Ace on a lone Ace", {A, A}, true, 12, true},
        {"Queen on five topped by a Queen", {down(5), kTwoC, up(9), kTenD, Q, Q}, true, 5, false},
        {"Jack on an empty table", {J}, false, 0, false},
        {"no match", {up(5), up(6)}, false, 0, false},
        {"Jack below the top does not capture", {up(5), J, up(6)}, false, 0, false},
        {"Jack on a pile with face-down points", {down(kJack, 1), kTenD, up(4), J}, true, 5, false},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(isCapture(c.pile), c.capture) << c.what;
        // The points are compared for captures alone, so the 0 in the other rows is just a filler.
        // The zintu check below runs for those rows as well.
        if (c.capture) {
            EXPECT_EQ(capturePoints(c.pile), c.points) << c.what;
        }
        EXPECT_EQ(isZintuPair(c.pile), c.zintu) << c.what;
    }
}

// Unlike capturePoints, pilePoints skips what lies face down: the hidden 10♦ adds nothing beside
// the Ace, and the hidden Jack adds nothing to 3 + 2.
TEST(Capture, PilePointsIgnoreFaceDownCards) {
    PlayCard tenDown = kTenD;
    tenDown.faceDown = true;
    EXPECT_EQ(pilePoints({tenDown, up(14, 1)}), 1);
    EXPECT_EQ(pilePoints({kTenD, kTwoC, down(11, 1)}), 5);
    EXPECT_EQ(pilePoints({}), 0);
}

TEST(Credits, RoutingOfTheThreeModes) {
    struct Case {
        const char* what;
        Mode mode;
        int seat;
        Scores want;
    };
    // Builds the expected Scores from a default one, so a field not named in the case must still
    // have its default after the credit. This catches points that land in a wrong place as well as
    // missing ones.
    auto S = [](auto f) {
        Scores s;
        f(s);
        return s;
    };
    const Case cases[] = {
        {"İKİLİ human", Mode::Ikili, 0,
         S([](Scores& s) { s.usCardPoint = 3, s.usPoint = 7, s.turnUs = 7; })},
        {"İKİLİ computer", Mode::Ikili, 1,
         S([](Scores& s) { s.opponentCardPoint = 3, s.opponentPoint = 7, s.turnOp = 7; })},
        {"DÖRTLÜ seat 2", Mode::Dortlu, 2,
         S([](Scores& s) { s.cardPoints[2] = 3, s.playerPoints[2] = 7, s.turnPoints[2] = 7; })},
        {"DÖRTLÜ seat 0", Mode::Dortlu, 0, S([](Scores& s) {
             // Seat 0 is the human, whose card count and total are mirrored into the us fields.
             // turnUs is not part of the mirror and stays at its default.
             s.cardPoints[0] = 3, s.playerPoints[0] = 7, s.turnPoints[0] = 7;
             s.usCardPoint = 3, s.usPoint = 7;
         })},
        {"EŞLİ seat 2", Mode::Esli, 2, S([](Scores& s) {
             // Partners hold equal copies of their side's values, so a capture by seat 2 is
             // written to seats 0 and 2, and the human's mirror follows although the human did not
             // capture.
             s.cardPoints[0] = s.cardPoints[2] = 3;
             s.playerPoints[0] = s.playerPoints[2] = 7;
             s.turnPoints[0] = s.turnPoints[2] = 7;
             s.usCardPoint = 3, s.usPoint = 7;
         })},
        {"EŞLİ seat 3", Mode::Esli, 3, S([](Scores& s) {
             // The other side has no mirror: opponentPoint and opponentCardPoint stay untouched in
             // the partnership mode.
             s.cardPoints[1] = s.cardPoints[3] = 3;
             s.playerPoints[1] = s.playerPoints[3] = 7;
             s.turnPoints[1] = s.turnPoints[3] = 7;
         })},
    };
    for (const auto& c : cases) {
        Scores s;
        creditCapture(s, c.mode, c.seat, 3, 7);
        EXPECT_EQ(s.usPoint, c.want.usPoint) << c.what;
        EXPECT_EQ(s.opponentPoint, c.want.opponentPoint) << c.what;
        EXPECT_EQ(s.turnUs, c.want.turnUs) << c.what;
        EXPECT_EQ(s.turnOp, c.want.turnOp) << c.what;
        EXPECT_EQ(s.usCardPoint, c.want.usCardPoint) << c.what;
        EXPECT_EQ(s.opponentCardPoint, c.want.opponentCardPoint) << c.what;
        EXPECT_EQ(s.playerPoints, c.want.playerPoints) << c.what;
        EXPECT_EQ(s.turnPoints, c.want.turnPoints) << c.what;
        EXPECT_EQ(s.cardPoints, c.want.cardPoints) << c.what;
    }
}

TEST(Credits, TotalsColourAtTheTarget) {
    struct Case {
        int us, op;
        TextColour wantUs, wantOp;
    } cases[] = {
        {52, 40, TextColour::Green, TextColour::Red},
        {40, 52, TextColour::Red, TextColour::Green},
        {51, 51, TextColour::White, TextColour::White},
        {50, 30, TextColour::Keep, TextColour::Keep},
        {50, 50, TextColour::Keep, TextColour::Keep},
    };
    // The target is 51. Colours change once a total reaches it: the higher side turns green and
    // the lower red, and 51:51 turns both white. At 50:30 or 50:50 nobody is there yet and the old
    // colours stay.
    for (const auto& c : cases) {
        auto [u, o] = totalColours(c.us, c.op, 51);
        EXPECT_EQ(u, c.wantUs) << c.us << ":" << c.op;
        EXPECT_EQ(o, c.wantOp) << c.us << ":" << c.op;
    }
}

// ---- hand end -----------------------------------------------------------------------------

TEST(HandEnd, MajorityBonus) {
    // us and op matter for İKİLİ, counts for the four-seat modes. In EŞLİ both partners carry the
    // side's count, so 30 and 22 together make the 52 cards. Ties differ by mode: at 26:26 the
    // İKİLİ computer gets the bonus, while in the other two modes each leading seat gets it.
    struct Case {
        const char* what;
        Mode mode;
        int us, op;
        std::array<int, 4> counts;
        std::vector<int> seats;
    } cases[] = {
        {"İKİLİ human ahead", Mode::Ikili, 27, 25, {}, {0}},
        {"İKİLİ computer ahead", Mode::Ikili, 20, 32, {}, {1}},
        {"İKİLİ tie to the computer", Mode::Ikili, 26, 26, {}, {1}},
        {"DÖRTLÜ tie at the top", Mode::Dortlu, 0, 0, {14, 14, 12, 12}, {0, 1}},
        {"DÖRTLÜ one leader", Mode::Dortlu, 0, 0, {10, 12, 20, 10}, {2}},
        {"EŞLİ side ahead", Mode::Esli, 0, 0, {30, 22, 30, 22}, {0, 2}},
        {"EŞLİ tie to everybody", Mode::Esli, 0, 0, {26, 26, 26, 26}, {0, 1, 2, 3}},
    };
    for (const auto& c : cases) {
        Scores s;
        s.usCardPoint = c.us;
        s.opponentCardPoint = c.op;
        s.cardPoints = c.counts;
        const int usBefore = s.usPoint;
        EXPECT_EQ(majorityBonus(s, c.mode), c.seats) << c.what;
        if (c.mode == Mode::Ikili) {
            // Two seats have exactly one winner of the bonus, so the 3 points must appear on one
            // side, in the total and in the hand's points, and the other side must stay at 0.
            const bool human = c.seats == std::vector<int>{0};
            EXPECT_EQ(s.usPoint, human ? 3 : 0) << c.what;
            EXPECT_EQ(s.turnUs, human ? 3 : 0) << c.what;
            EXPECT_EQ(s.opponentPoint, human ? 0 : 3) << c.what;
            EXPECT_EQ(s.turnOp, human ? 0 : 3) << c.what;
        } else {
            for (int k = 0; k < 4; ++k) {
                const bool got = std::find(c.seats.begin(), c.seats.end(), k) != c.seats.end();
                EXPECT_EQ(s.playerPoints[k], got ? 3 : 0) << c.what << " seat " << k;
                EXPECT_EQ(s.turnPoints[k], got ? 3 : 0) << c.what << " seat " << k;
            }
            EXPECT_EQ(s.usPoint, usBefore) << c.what;  // the bonus never reaches usPoint
        }
        // The counts decide the bonus, so they may be cleared only after majorityBonus has read
        // them; the other order would turn each hand into a tie.
        clearCounts(s, c.mode);
        EXPECT_EQ(s.usCardPoint, 0);
        EXPECT_EQ(s.cardPoints, (std::array<int, 4>{}));
    }
}

TEST(HandEnd, LastPileGoesToTheLastTakerWithoutCount) {
    // 49 to 30 after the bonus, the human takes the last pile with the 2♣ and the 10♦.
    Scores s;
    s.usPoint = 49;
    s.opponentPoint = 30;
    // The pile is worth 2 + 3 = 5, which lifts the total from 49 to 54 and past the target. The
    // last pile therefore has to be credited before the target is tested.
    creditLastPile(s, Mode::Ikili, 0, pilePoints({kTwoC, kTenD}));
    EXPECT_EQ(s.usPoint, 54);
    EXPECT_EQ(s.turnUs, 5);
    EXPECT_EQ(s.usCardPoint, 0);
    EXPECT_TRUE(targetReached(s, Mode::Ikili, 51));
    EXPECT_EQ(ikiliOutcome(s), 1);

    Scores e;
    creditLastPile(e, Mode::Esli, 3, 3);
    EXPECT_EQ(e.playerPoints, (std::array<int, 4>{0, 3, 0, 3}));
    EXPECT_EQ(e.turnPoints, (std::array<int, 4>{0, 3, 0, 3}));
    Scores d;
    // creditCapture raises usPoint for this same seat and mode; the last pile does not, so the two
    // credits are not interchangeable.
    creditLastPile(d, Mode::Dortlu, 0, 3);
    EXPECT_EQ(d.playerPoints, (std::array<int, 4>{3, 0, 0, 0}));
    EXPECT_EQ(d.usPoint, 0);  // four seats: the last pile is not added to usPoint
}

TEST(HandEnd, GameEndOutcomes) {
    // Reaching the target ends the game but does not decide it: at 55:60 both are past 51 and the
    // higher total wins. 53:53 ends as a draw with outcome 0. The outcome of the 50:49 row is not
    // compared, since that game goes on.
    struct Ikili {
        int us, op;
        bool over;
        int outcome;
    } ikili[] = {{60, 55, true, 1},
                 {55, 60, true, -1},
                 {53, 53, true, 0},
                 {50, 49, false, 1},
                 {51, 10, true, 1}};
    for (const auto& c : ikili) {
        Scores s;
        s.usPoint = c.us;
        s.opponentPoint = c.op;
        EXPECT_EQ(targetReached(s, Mode::Ikili, 51), c.over) << c.us << ":" << c.op;
        if (c.over) {
            EXPECT_EQ(ikiliOutcome(s), c.outcome) << c.us << ":" << c.op;
        }
    }
    // With four seats there is no draw: sharing the highest total counts as a win for the human,
    // as in {60, 60, 10, 5}. Passing the target is not enough, so 55 against 60 loses. The winner
    // is compared for unfinished games too, where {50, 50, 50, 50} gives true.
    struct Four {
        Mode mode;
        std::array<int, 4> totals;
        bool over, humanWins;
    } four[] = {
        {Mode::Dortlu, {55, 60, 20, 30}, true, false}, {Mode::Dortlu, {60, 60, 10, 5}, true, true},
        {Mode::Dortlu, {50, 50, 50, 50}, false, true}, {Mode::Esli, {52, 40, 52, 40}, true, true},
        {Mode::Esli, {40, 52, 40, 52}, true, false},   {Mode::Esli, {55, 55, 55, 55}, true, true},
    };
    for (const auto& c : four) {
        Scores s;
        s.playerPoints = c.totals;
        EXPECT_EQ(targetReached(s, c.mode, 51), c.over);
        EXPECT_EQ(fourSeatHumanWins(s, c.mode), c.humanWins);
    }
}

// ---- gold draws ---------------------------------------------------------------------------

TEST(GoldDraws, ComputerGoldRanges) {
    ScriptedRandom rng;
    rng.pushInts({77});
    EXPECT_EQ(computerGoldDraw(0, rng), 77);
    // Recorded bounds include both ends, so a balance of 0 draws from 50 to 99.
    EXPECT_EQ(rng.calls.back(), std::make_pair(50, 99));
    rng.pushReals({149.9});
    EXPECT_EQ(computerGoldDraw(100, rng), 149);  // truncated toward zero
    EXPECT_EQ(rng.realRanges.back(), std::make_pair(50.0, 200.0));

    // An empty balance stays 0 here, whereas computerGoldDraw turns the same 0 into a fresh
    // amount.
    EXPECT_EQ(cleanupOpponentGold(0, rng), 0);
    rng.pushInts({123});
    EXPECT_EQ(cleanupOpponentGold(101, rng), 123);
    // 101 / 2 is 50 in whole numbers and 2 * 101 is 202, which is excluded, so the highest draw is
    // 201.
    EXPECT_EQ(rng.calls.back(), std::make_pair(50, 201));  // [50, 202)
    // Huge balances stay inside int.
    rng.pushReals({1e12});
    // The balance is about 1.1e12 and the queued draw 1e12, far above the int limit of 2147483647,
    // so the result has to be capped before it is converted.
    EXPECT_EQ(computerGoldDraw(int64_t{1} << 40, rng), INT32_MAX);
}

// ---- computer player ----------------------------------------------------------------------

TEST(ComputerChoice, RulesInOrder) {
    // Unseen cards per rank, indexed by rank - 2. At 4 no card of the rank has been seen, so the
    // seen-rank rule stays silent until a case lowers an entry.
    std::array<int, 13> fresh;
    fresh.fill(4);
    auto remain = [&](std::initializer_list<std::pair<int, int>> seen) {
        auto r = fresh;
        for (auto [rank, left] : seen) r[rank - 2] = left;
        return r;
    };
    const PlayCard J = up(kJack, 1), A = up(14, 1);
    // want is an index into the hand, and the rules differ in which of several equal cards they
    // take. A match of the top and a seen rank take the earliest. The Jack rule and the fallback
    // groups (plain, Ace, point card, Jack) take the last: {3, A, 8, 2♣} gives the 8 at index 2.
    struct Case {
        const char* what;
        std::vector<PlayCard> hand, pile;
        std::array<int, 13> remain;
        int want;
    } cases[] = {
        {"one card", {J}, {up(5)}, fresh, 0},
        {"first match of the top", {up(3), up(7), up(7)}, {up(4), up(7)}, fresh, 1},
        {"match beats the Jack", {J, up(7)}, {kTenD, up(7)}, fresh, 1},
        {"last Jack on a pile with points", {J, up(3), J}, {kTenD}, fresh, 2},
        {"Jack rule ignores face-down points", {J, up(3)}, {down(11, 1), up(4)}, fresh, 1},
        {"no Jack rule on an empty pile", {J, up(3)}, {}, fresh, 1},
        {"seen rank, fewest left", {up(3), up(5), up(6)}, {up(9)}, remain({{5, 2}, {6, 1}}), 2},
        {"seen rank tie to the earliest", {up(3), up(5), up(6)}, {}, remain({{5, 2}, {6, 2}}), 1},
        {"seen rank skips Jacks", {J, up(3)}, {}, remain({{11, 1}}), 1},
        {"plain before Ace", {up(3), A, up(8), kTwoC}, {}, fresh, 2},
        {"Ace before point cards", {kTenD, A, kTwoC}, {}, fresh, 1},
        {"point card before Jack", {kTenD, J, kTwoC, J}, {}, fresh, 2},
        {"all Jacks", {J, J, J}, {}, fresh, 2},
    };
    for (const auto& c : cases) EXPECT_EQ(chooseCard(c.hand, c.pile, c.remain), c.want) << c.what;
}

// The draws h, l and m are averaged to r, and a bluff needs r to differ from o by less than the
// window for the stock size. The average keeps its fraction: 10, 20 and 31 give 20.33, which
// differs from 20, while whole-number division would give 20 and no bluff. A card of the lone rank
// goes face down whatever the draws are.
TEST(ComputerChoice, FaceDownWindows) {
    struct Case {
        int deck;
        int chosen, lone;
        int h, l, m, o;
        bool faceDown;
    } cases[] = {
        {31, 5, 9, 30, 30, 30, 44, true},   // |30-44| = 14 < 15
        {31, 5, 9, 30, 30, 30, 45, false},  // 15 is not below 15
        {30, 5, 9, 30, 30, 30, 37, true},   // window 8
        {30, 5, 9, 30, 30, 30, 38, false},
        {21, 5, 9, 30, 30, 30, 23, true},
        {20, 5, 9, 30, 30, 30, 32, true},  // window 3
        {20, 5, 9, 30, 30, 30, 33, false},
        {40, 5, 9, 30, 30, 30, 30, false},  // r equal to o never bluffs
        {40, 5, 9, 10, 20, 31, 20, true},   // r = 20.33
        {0, 9, 9, 0, 0, 0, 99, true},       // a true claim, whatever the draws
        {40, 11, 9, 0, 0, 0, 99, false},    // a Jack on another rank is only a bluff candidate
        {40, 11, 11, 0, 0, 0, 99, true},
    };
    for (const auto& c : cases)
        EXPECT_EQ(decideFaceDown(c.chosen, c.lone, c.h, c.l, c.m, c.o, c.deck), c.faceDown)
            << "deck " << c.deck << " o " << c.o;
    // Both sides of each border: the window is 15 above 30 cards, 8 from 21 to 30, and 3 at 20.
    EXPECT_EQ(bluffWindow(31), 15);
    EXPECT_EQ(bluffWindow(30), 8);
    EXPECT_EQ(bluffWindow(21), 8);
    EXPECT_EQ(bluffWindow(20), 3);
}

TEST(ComputerChoice, FaceDownOnlyOnALoneCardWithTheBluffOn) {
    std::array<int, 13> r;
    r.fill(4);
    EXPECT_TRUE(faceDownConsidered({up(5)}, r, true, Mode::Ikili));
    EXPECT_TRUE(faceDownConsidered({up(5)}, r, true, Mode::Esli));
    EXPECT_FALSE(faceDownConsidered({up(5)}, r, true, Mode::Dortlu));
    EXPECT_FALSE(faceDownConsidered({up(5)}, r, false, Mode::Ikili));
    EXPECT_FALSE(faceDownConsidered({up(5), up(6)}, r, true, Mode::Ikili));
    EXPECT_FALSE(faceDownConsidered({}, r, true, Mode::Ikili));
    // With no unseen 5 left nobody could believe the claim, so the face-down throw is not
    // considered even though the other conditions hold.
    r[5 - 2] = 0;
    EXPECT_FALSE(faceDownConsidered({up(5)}, r, true, Mode::Ikili));
}

TEST(ComputerAnswer, ForcedChallengeKeepsStreaks) {
    std::array<int, 13> r;
    r.fill(4);
    r[7 - 2] = 2;  // two sevens unseen, the face-down card counted as played
    // The hand holds both unseen sevens, so the claimer cannot have one and the challenge is
    // certain. The counters start at 1 so that a reset would show as well as an increment, and the
    // certain answer must use no draws.
    ScriptedRandom rng;
    int c1 = 1, c2 = 1;
    EXPECT_EQ(decideAnswer({up(7), up(7), up(3)}, 7, r, rng, c1, c2), Answer::Challenge);
    EXPECT_EQ(c1, 1);
    EXPECT_EQ(c2, 1);
    EXPECT_EQ(rng.intCalls, 0);
}

TEST(ComputerAnswer, StreaksNeverAllowAThirdSameAnswer) {
    std::array<int, 13> r;
    r.fill(4);
    // The steps are one running sequence, since the counters carry over and each row depends on
    // those above it. A mean below 50 leans to accept, 50 or more to challenge. An answer raises
    // its own counter and clears the other; when its counter already stands at 2, the opposite
    // answer is given instead.
    struct Step {
        std::vector<int> draws;
        Answer want;
        int c1, c2;
    } steps[] = {
        {{10, 20, 30}, Answer::Accept, 1, 0},  // mean 20: leans to accept
        {{10, 20, 30}, Answer::Accept, 2, 0},
        {{10, 20, 30}, Answer::Challenge, 0, 1},  // a third accept is refused
        {{90, 80, 70}, Answer::Challenge, 0, 2},
        {{50, 50, 50}, Answer::Accept, 1, 0},  // leans to challenge, but a third is refused
        {{49, 50, 50}, Answer::Accept, 2, 0},  // mean 49.67 leans to accept
    };
    ScriptedRandom rng;
    int c1 = 0, c2 = 0;
    for (const auto& s : steps) {
        rng.pushInts(s.draws);
        // The hand has no 9 and four are unseen, so the forced challenge does not apply and the
        // draws decide.
        EXPECT_EQ(decideAnswer({up(3)}, 9, r, rng, c1, c2), s.want);
        EXPECT_EQ(c1, s.c1);
        EXPECT_EQ(c2, s.c2);
    }
}

// ---- bluff award --------------------------------------------------------------------------

TEST(BluffAward, Table) {
    // A claim is worth 10, or 20 on a lone Jack, and twice that when proven, so a proven Jack pays
    // 40. It goes to the claimer's total and hand points. A caught bluff pays the single value to
    // the other side's total and leaves the hand points at 0.
    struct Case {
        const char* what;
        Mode mode;
        int claimer, lone, c;                     // c 0 = caught bluff
        std::array<int, 4> wantTotals, wantHand;  // İKİLİ: {us, op, -, -}
    } cases[] = {
        {"lone Jack accepted", Mode::Ikili, 1, kJack, 1, {0, 20}, {0, 20}},
        {"lone Jack proven", Mode::Ikili, 1, kJack, 2, {0, 40}, {0, 40}},
        {"lone 5 accepted", Mode::Ikili, 0, 5, 1, {10, 0}, {10, 0}},
        {"lone 5 proven", Mode::Ikili, 0, 5, 2, {20, 0}, {20, 0}},
        {"human caught on a lone Jack", Mode::Ikili, 0, kJack, 0, {0, 20}, {0, 0}},
        {"computer caught on a lone 5", Mode::Ikili, 1, 5, 0, {10, 0}, {0, 0}},
        {"EŞLİ seat 1 accepted", Mode::Esli, 1, 5, 1, {0, 10, 0, 10}, {0, 10, 0, 10}},
        {"EŞLİ seat 1 caught by seat 2", Mode::Esli, 1, 5, 0, {10, 0, 10, 0}, {0, 0, 0, 0}},
        {"EŞLİ human proven on a Jack", Mode::Esli, 0, kJack, 2, {40, 0, 40, 0}, {40, 0, 40, 0}},
        {"DÖRTLÜ pays nothing", Mode::Dortlu, 1, 5, 1, {0, 0, 0, 0}, {0, 0, 0, 0}},
    };
    for (const auto& c : cases) {
        Scores s;
        // The caught case has its own function because the receiver changes: the claimer's seat is
        // passed in, but the opposing side is paid.
        if (c.c == 0)
            awardCaughtBluff(s, c.mode, c.claimer, c.lone);
        else
            awardClaim(s, c.mode, c.claimer, c.lone, c.c);
        if (c.mode == Mode::Ikili) {
            EXPECT_EQ(s.usPoint, c.wantTotals[0]) << c.what;
            EXPECT_EQ(s.opponentPoint, c.wantTotals[1]) << c.what;
            EXPECT_EQ(s.turnUs, c.wantHand[0]) << c.what;
            EXPECT_EQ(s.turnOp, c.wantHand[1]) << c.what;
        } else {
            EXPECT_EQ(s.playerPoints, c.wantTotals) << c.what;
            EXPECT_EQ(s.turnPoints, c.wantHand) << c.what;
        }
        // Claim cards are counted for nobody.
        EXPECT_EQ(s.usCardPoint + s.opponentCardPoint, 0) << c.what;
        EXPECT_EQ(s.cardPoints, (std::array<int, 4>{})) << c.what;
    }
}

// ---- human play ---------------------------------------------------------------------------

TEST(HumanPlay, CheckRightMove) {
    const PlayCard J = up(kJack, 1);
    // A move counts as missed when the tapped card differs in rank from the top card and another
    // card in the hand matches it. Tapping a Jack beside a 7 is missed although the Jack captures
    // too, while a Jack left in the hand does not count as a match.
    struct Case {
        const char* what;
        std::vector<PlayCard> hand;
        int tapped;
        std::vector<PlayCard> pile;
        bool missed;
    } cases[] = {
        {"empty pile", {up(7), up(9)}, 1, {}, false},
        {"tap the 9 beside a 7", {up(7), up(9)}, 1, {up(7)}, true},
        {"tap the 7", {up(7), up(9)}, 0, {up(7)}, false},
        {"tap the Jack beside a 7", {J, up(7)}, 0, {up(7)}, true},
        {"Jack in hand is not a missed capture", {J, up(9)}, 1, {up(7)}, false},
        {"no card matches", {up(3), up(9)}, 0, {up(4), up(7)}, false},
        {"only the top counts", {up(4), up(9)}, 1, {up(4), up(7)}, false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(checkRightMove(c.hand, c.tapped, c.pile), c.missed) << c.what;
}

// ---- whole games --------------------------------------------------------------------------

TEST(Simulation, EveryCardEndsInOnePlaceAndGamesEnd) {
    // The third argument alternates with the seed, so both settings get 100 games. Since the seed
    // fixes the generator and the setting, the number in a failure message is enough to run that
    // game again.
    for (uint64_t seed = 1; seed <= 200; ++seed) {
        SeededRandom rng(seed);
        const SimResult r = simulateIkiliGame(rng, 51, seed % 2 == 0);
        // Stops the test at the first game whose cards do not add up, because scores from such a
        // game would say nothing about the checks below.
        ASSERT_TRUE(r.balanced) << "seed " << seed;
        EXPECT_TRUE(targetReached(r.scores, Mode::Ikili, 51)) << "seed " << seed;
        EXPECT_GE(r.hands, 1);
        EXPECT_EQ(r.outcome, ikiliOutcome(r.scores));
    }
}
