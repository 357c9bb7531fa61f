// The card a computer seat (and the automatic move) plays, by hand and pile.
#include <gtest/gtest.h>

#include "match/GameLogicIkiliManager.h"

namespace {

using namespace zintu::match;

// Ids: rank = id mod 13 (0 the 2, 9 the Jack, 11 the King); 13 more is the same rank.
constexpr int k7 = 5, kJ = 9, k5 = 3, k5b = 16, k4 = 2, kK = 11, kJb = 22;

struct Case {
    const char* what;
    std::array<int, 4> hand;
    std::vector<int> pile;
    int expected;
};

TEST(ComputerCardChoice, ByHandAndPile) {
    const Case cases[] = {
        {"a card of the top's rank", {k7, kJ, k5, -1}, {k4, k5b}, k5},
        {"empty pile: the first that is not a Jack", {k7, kJ, k5, -1}, {}, k7},
        {"no match on a pile: the first card, a Jack that captures", {kJ, k4, -1, -1}, {kK}, kJ},
        {"a lone Jack on an empty pile", {-1, kJ, -1, -1}, {}, kJ},
        {"only Jacks on an empty pile: the first", {kJ, kJb, -1, -1}, {}, kJ},
        {"gaps are skipped", {-1, kJ, k7, -1}, {}, k7},
        {"an empty hand plays nothing", {-1, -1, -1, -1}, {}, -1},
    };
    for (const Case& c : cases) {
        for (int seat : {0, 1}) {
            RulesState s;
            s.playerCards[seat] = c.hand;
            s.cardsOnDeskID = c.pile;
            EXPECT_EQ(botCardChoice(s, seat), c.expected) << c.what << ", seat " << seat;
        }
    }
}

}  // namespace
