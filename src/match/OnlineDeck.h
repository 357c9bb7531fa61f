#pragma once
// The online table's deck: its own shuffle (not the offline one), the rejection of crowded
// groups and the opening deal. Only the master client shuffles; the deck then travels in the
// call, so the receivers never draw for it.
#include <array>
#include <vector>

#include "offline/Rules.h"

namespace zintu::match {

using offline::RandomSource;

constexpr int kDeckSize = 52;
constexpr int kJackRank = 9;    // rank = id mod 13; 0 is the 2, 9 the Jack, 12 the Ace
constexpr int kFaceUpPos = 48;  // the face-up table card, never a Jack
constexpr int kTableLow = 48;   // 51..48: the four table cards
constexpr int kFirstHandTop = 47;
constexpr int kOtherHandTop = 43;
constexpr int kStockTop = 39;  // 39..0: five deals of eight

using Deck = std::array<int, kDeckSize>;
using Hands = std::array<std::array<int, 4>, 2>;

inline int rankOf(int id) {
    return id % 13;
}
inline bool isJack(int id) {
    return rankOf(id) == kJackRank;
}

// Ids 0..51 in order.
Deck orderedDeck();
// True when the 52 entries are the ids 0..51, each once.
bool isPermutation(const std::vector<int>& cards);

// One pass: every position swaps with a draw from 0..51; a Jack landing on the face-up place
// makes the whole pass run again on the deck as it is.
void shuffleCards(Deck& deck, RandomSource& rng);
// A group of four (0-3, 4-7, ..., 48-51) is crowded when its first or second card has three or
// more of its rank in the group.
bool hasRejectedGroup(const Deck& deck);
// Shuffles until no group is crowded, at most until shuffleCount reaches 10 (the last stands).
void realShuffle(Deck& deck, RandomSource& rng, int& shuffleCount);

// The opening deal of a pass: 47..44 to the first mover's slots 0..3, 43..40 to the other
// seat's; the dealt places become -1 and the table cards stay in the deck.
void arrangeTheCards(Deck& deck, Hands& hands, int mover);
// The highest stock place 39..0 still holding a card, 0 when none does.
int findRemainingDeskCardCount(const Deck& deck);
// A later hand: the mover gets n..n-3, the other seat n-4..n-7. False (nothing dealt) when the
// stock is used up.
bool deliverPlayerCards(Deck& deck, Hands& hands, int mover);

}  // namespace zintu::match
