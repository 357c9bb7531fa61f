/*
 * Prepares and deals a deck held as an array of ids, where -1 marks a place already dealt. A new
 * deck is shuffled by realShuffle, opened by arrangeTheCards and then emptied from the top of the
 * stock by deliverPlayerCards. The deck itself records how far dealing has gone, so no separate
 * counter is kept.
 */
#include "match/OnlineDeck.h"

#include <algorithm>
#include <utility>

namespace zintu::match {

Deck orderedDeck() {
    Deck d{};
    for (int i = 0; i < kDeckSize; ++i) d[i] = i;
    return d;
}

bool isPermutation(const std::vector<int>& cards) {
    if (cards.size() != kDeckSize) return false;
    std::array<bool, kDeckSize> seen{};
    for (int c : cards) {
        // The range test must come before seen[c]. With 52 entries and no repeats, no id can be
        // missing.
        if (c < 0 || c >= kDeckSize || seen[c]) return false;
        seen[c] = true;
    }
    return true;
}

void shuffleCards(Deck& deck, RandomSource& rng) {
    do {
        for (int i = 0; i < kDeckSize; ++i) {
            const int r = rng.intIn(0, kDeckSize - 1);
            std::swap(deck[i], deck[r]);
        }
    } while (isJack(deck[kFaceUpPos]));
}

bool hasRejectedGroup(const Deck& deck) {
    for (int g = 0; g < kDeckSize; g += 4) {
        // Two starting cards are enough, since three equal ranks among four places must include
        // one of the first two: 5, 7, 5, 5 is caught from the first.
        for (int first = g; first < g + 2; ++first) {
            const int rank = rankOf(deck[first]);
            int same = 0;
            for (int k = g; k < g + 4; ++k)
                if (rankOf(deck[k]) == rank) ++same;
            if (same >= 3) return true;
        }
    }
    return false;
}

void realShuffle(Deck& deck, RandomSource& rng, int& shuffleCount) {
    // The count belongs to the caller: entering with 10 or more leaves the deck unshuffled.
    while (shuffleCount < 10) {
        ++shuffleCount;
        shuffleCards(deck, rng);
        if (!hasRejectedGroup(deck)) return;
    }
}

void arrangeTheCards(Deck& deck, Hands& hands, int mover) {
    const int m = mover == 1 ? 1 : 0;
    const int o = 1 - m;
    for (int k = 0; k < 4; ++k) {
        hands[m][k] = deck[kFirstHandTop - k];
        deck[kFirstHandTop - k] = -1;
    }
    for (int k = 0; k < 4; ++k) {
        hands[o][k] = deck[kOtherHandTop - k];
        deck[kOtherHandTop - k] = -1;
    }
}

// Returns a place, not a number of cards: 39 for a full stock, then 31, 23, 15 and 7 after
// successive deals.
int findRemainingDeskCardCount(const Deck& deck) {
    for (int i = kStockTop; i >= 0; --i)
        if (deck[i] != -1) return i;
    return 0;
}

bool deliverPlayerCards(Deck& deck, Hands& hands, int mover) {
    const int n = findRemainingDeskCardCount(deck);
    if (n == 0) return false;
    const int m = mover == 1 ? 1 : 0;
    const int o = 1 - m;
    // A stock that is not a multiple of eight (a rebuilt state) deals what it holds.
    auto take = [&](int pos) {
        // With n = 5 the mover gets places 5..2 and the other seat 1 and 0, then two empty slots.
        if (pos < 0) return -1;
        const int id = deck[pos];
        deck[pos] = -1;
        return id;
    };
    for (int k = 0; k < 4; ++k) hands[m][k] = take(n - k);
    for (int k = 0; k < 4; ++k) hands[o][k] = take(n - 4 - k);
    return true;
}

}  // namespace zintu::match
