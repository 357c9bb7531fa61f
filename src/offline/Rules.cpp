/*
 * Holds the card game's rules as functions over plain card lists, scores and counters, with
 * randomness passed in, so a seeded source repeats the same game. A deck is shuffled, adjusted by
 * the two fix-ups and dealt from its back; chooseCard and the bluff functions then pick moves, and
 * the credit and award functions update Scores. cardRemain is indexed by rank minus 2 and must be
 * kept current by the caller. simulateIkiliGame chains these functions into complete two-seat
 * games and shows the order they expect.
 */
#include "offline/Rules.h"

#include <algorithm>
#include <charconv>
#include <climits>
#include <cmath>

namespace zintu::offline {

// ---- random -------------------------------------------------------------------------------

uint64_t SeededRandom::next() {
    // This is the SplitMix64 generator: the state moves by a fixed odd step and the mixing works
    // on a copy. Unsigned wrap-around is intended, and the same starting state gives the same
    // sequence.
    uint64_t z = (state_ += 0x9E3779B97F4A7C15ull);
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
    return z ^ (z >> 31);
}

// Both ends are included: 0 to 99 has a span of 100. An empty or single-value range returns lo
// without using up a draw.
int SeededRandom::intIn(int lo, int hi) {
    if (hi <= lo) return lo;
    // The subtraction is done in 64 bits because hi - lo can exceed an int when the bounds lie far
    // apart.
    const uint64_t span = static_cast<uint64_t>(static_cast<int64_t>(hi) - lo) + 1;
    return static_cast<int>(lo + static_cast<int64_t>(next() % span));
}

double SeededRandom::realIn(double a, double b) {
    // 53 random bits over [0, 1], both ends reachable.
    const double u = static_cast<double>(next() >> 11) / static_cast<double>((1ull << 53) - 1);
    return a + (b - a) * u;
}

// ---- cards --------------------------------------------------------------------------------

int cardPointOfId(int id) {
    if (id == kTenOfDiamonds) return 3;
    if (id == kTwoOfClubs) return 2;
    const int rank = rankNumberOf(id);
    return (rank == kJack || rank == 14) ? 1 : 0;
}

std::string pictureNameOf(int id) {
    static const char* suits[4] = {"karo", "kupa", "maca", "sinek"};
    static const char* faces[4] = {"J", "Q", "K", "A"};
    const int r = rankIndexOf(id);
    std::string name = suits[suitIndexOf(id)];
    name += '_';
    // Number cards are named one below their rank number: index 0 is "1" and index 8 is "9", after
    // which the letters start at index 9. valuesWithName adds the one back.
    if (r <= 8)
        name += std::to_string(r + 1);
    else
        name += faces[r - 9];
    return name;
}

// Reads a picture name back into card values. "karo_J" loses its suit word and leaves "_J", which
// splits into "" and "J"; J becomes 10, so the card number is 11 and the point 1. A name without a
// suit word leaves v untouched, and one with an unreadable number sets the suit but keeps v's
// earlier number and point.
void valuesWithName(std::string_view name, CardValues& v) {
    // The position in this list plus one becomes the suit number, so the order must match
    // CardColor. It differs from the order in pictureNameOf.
    static const char* words[4] = {"karo", "sinek", "kupa", "maca"};
    int found = -1;
    for (int i = 0; i < 4; ++i) {
        if (name.find(words[i]) != std::string_view::npos) {
            found = i;
            break;
        }
    }
    if (found < 0) return;
    const std::string_view word = words[found];
    std::string rest;
    for (size_t i = 0; i < name.size();) {
        if (name.compare(i, word.size(), word) == 0) {
            i += word.size();
        } else {
            rest += name[i++];
        }
    }
    v.result = rest;
    v._array.clear();
    size_t start = 0;
    for (;;) {
        const size_t cut = rest.find('_', start);
        v._array.push_back(rest.substr(start, cut == std::string::npos ? cut : cut - start));
        if (cut == std::string::npos) break;
        start = cut + 1;
    }
    v.typeOfItem = static_cast<CardColor>(found + 1);
    v.cardTypeNumber = found + 1;
    if (v._array.size() < 2) return;
    // This is a reference, so the letter is also replaced by its number in _array itself.
    std::string& part = v._array[1];
    if (part == "J")
        part = "10";
    else if (part == "Q")
        part = "11";
    else if (part == "K")
        part = "12";
    else if (part == "A")
        part = "13";
    int n = 0;
    const auto [ptr, ec] = std::from_chars(part.data(), part.data() + part.size(), n);
    // Trailing characters are refused as well, so "9b" is not taken for a 9.
    if (ec != std::errc() || ptr != part.data() + part.size() || part.empty()) return;
    v._cardnumber = n + 1;
    if (v._cardnumber == 2 && v.typeOfItem == CardColor::Clubs)
        v.cardPoint = 2;
    else if (v._cardnumber == 10 && v.typeOfItem == CardColor::Diamonds)
        v.cardPoint = 3;
    else if (n == 10 || n == 13)
        v.cardPoint = 1;
    else
        v.cardPoint = 0;
}

// ---- deck ---------------------------------------------------------------------------------

void shuffleCards(std::vector<int>& deck, RandomSource& rng) {
    const int n = static_cast<int>(deck.size());
    for (int i = 0; i < n; ++i) {
        // Position 51 is never drawn as a partner: that bias is part of the game's feel.
        const int j = rng.intIn(0, n - 2);
        std::swap(deck[i], deck[j]);
    }
}

// Tells whether some block of four neighbours holds three or more cards of one rank, since such a
// block would fill one hand. Each card also counts itself: ranks 5, 9, 5, 5 give a count of 3. An
// incomplete block at the end is not examined.
bool hasCrowdedGroup(const std::vector<int>& deck) {
    for (size_t g = 0; g + 4 <= deck.size(); g += 4) {
        for (size_t a = g; a < g + 4; ++a) {
            int same = 0;
            for (size_t b = g; b < g + 4; ++b)
                if (rankIndexOf(deck[a]) == rankIndexOf(deck[b])) ++same;
            if (same >= 3) return true;
        }
    }
    return false;
}

// The caller owns shuffleCount and must reset it for a new deck. From 0 there are at most ten
// attempts, and the tenth result is kept even if crowded; entering with 10 or more leaves the deck
// unshuffled and returns 0.
int realShuffle(std::vector<int>& deck, RandomSource& rng, int& shuffleCount) {
    int attempts = 0;
    while (shuffleCount <= 9) {
        ++shuffleCount;
        ++attempts;
        for (int pass = 0; pass < 3; ++pass) shuffleCards(deck, rng);
        if (!hasCrowdedGroup(deck)) break;
    }
    return attempts;
}

// Cards are drawn from the back, so 51, 50 and 49 go face down to the centre and 48 is the open
// card. A Jack at 48 is swapped with the first non-Jack among the hidden three, so the hand does
// not open on a Jack. If all four are Jacks nothing changes.
void jackFixUp(std::vector<int>& deck) {
    if (deck.size() < 52 || rankNumberOf(deck[48]) != kJack) return;
    for (int p = 49; p <= 51; ++p) {
        if (rankNumberOf(deck[p]) != kJack) {
            std::swap(deck[48], deck[p]);
            return;
        }
    }
}

std::optional<int> firstDuplicate(const std::vector<int>& deck) {
    std::array<int, kDeckSize> seen{};
    for (int id : deck) {
        // Ids outside the deck are skipped, which also keeps them from indexing past the table.
        if (id < 0 || id >= kDeckSize) continue;
        if (++seen[id] == 2) return id;
    }
    return std::nullopt;
}

// Moves the two high-value cards to the low end of their block of four, which is drawn last within
// that block. Blocks stop at 47, so the centre cards placed by jackFixUp are not disturbed.
void pointCardFixUp(std::vector<int>& deck) {
    auto isPoint = [](int id) { return id == kTenOfDiamonds || id == kTwoOfClubs; };
    for (size_t g = 0; g + 4 <= 48 && g + 4 <= deck.size(); g += 4) {
        for (size_t p = g + 3; p >= g + 1; --p) {
            if (!isPoint(deck[p])) continue;
            size_t target = g;
            // With both cards in one block the second goes to g + 1. If they start at g + 3 and g
            // + 2, the first swap fills g and the next fills g + 1; a card already at g + 1 stays
            // there.
            if (isPoint(deck[g])) {
                target = g + 1;
                if (isPoint(deck[g + 1])) continue;
            }
            std::swap(deck[p], deck[target]);
        }
    }
}

// ---- modes and scores ---------------------------------------------------------------------

Mode modeFromPreference(std::string_view gameMod) {
    if (gameMod == "İKİLİ") return Mode::Ikili;
    if (gameMod == "DÖRTLÜ") return Mode::Dortlu;
    // Any other text, including an empty preference, selects the partner mode.
    return Mode::Esli;
}

PlayCard playCardOfId(int id, bool faceDown) {
    return PlayCard{rankNumberOf(id), cardPointOfId(id), faceDown};
}

// Counts only what lies open, so chooseCard does not react to points hidden in the centre.
// capturePoints counts the hidden cards too.
int pilePoints(const std::vector<PlayCard>& pile) {
    int sum = 0;
    for (const auto& c : pile)
        if (!c.faceDown) sum += c.point;
    return sum;
}

// Looks at the top two cards only, after the played card has been added. A Jack takes any pile
// that is not empty.
bool isCapture(const std::vector<PlayCard>& pile) {
    if (pile.size() < 2) return false;
    const auto& top = pile.back();
    return top.rank == kJack || top.rank == pile[pile.size() - 2].rank;
}

bool isZintuPair(const std::vector<PlayCard>& pile) {
    return pile.size() == 2 && pile[0].rank == pile[1].rank;
}

// Two aces score 10 + 1 + 1 = 12. A pile of three or more gets no pair bonus, even when its top
// two match.
int capturePoints(const std::vector<PlayCard>& pile) {
    int sum = 0;
    for (const auto& c : pile) sum += c.point;
    if (pile.size() == 2 && pile[0].rank == pile[1].rank) {
        // A Jack on a lone Jack is a flat 20; any other pair is a zintu on top of the points.
        return pile[0].rank == kJack ? 20 : 10 + sum;
    }
    return sum;
}

// Adds both the number of cards, which decides the majority bonus later, and the points, which go
// to the game total and the running hand total.
void creditCapture(Scores& s, Mode mode, int seat, int count, int points) {
    switch (mode) {
        case Mode::Ikili:
            if (seat == 1) {
                s.opponentCardPoint += count;
                s.opponentPoint += points;
                s.turnOp += points;
            } else {
                s.usCardPoint += count;
                s.usPoint += points;
                s.turnUs += points;
            }
            break;
        case Mode::Dortlu:
            s.cardPoints[seat] += count;
            s.playerPoints[seat] += points;
            s.turnPoints[seat] += points;
            // Seat 0 is the human, so its result is copied into the us fields as well.
            if (seat == 0) {
                s.usCardPoint += count;
                s.usPoint += points;
            }
            break;
        case Mode::Esli: {
            // Partners sit two apart, so seat 3 gives 1 and credits seats 1 and 3 in full. Their
            // counts and points therefore stay equal.
            const int a = seat % 2;
            for (int k : {a, a + 2}) {
                s.cardPoints[k] += count;
                s.playerPoints[k] += points;
                s.turnPoints[k] += points;
            }
            if (a == 0) {
                s.usCardPoint += count;
                s.usPoint += points;
            }
            break;
        }
    }
}

// Gives 3 points for the most cards and returns the seats that got them. It must run before
// clearCounts, which wipes the numbers compared here.
std::vector<int> majorityBonus(Scores& s, Mode mode) {
    if (mode == Mode::Ikili) {
        // A tie goes to the computer.
        if (s.usCardPoint > s.opponentCardPoint) {
            s.usPoint += 3;
            s.turnUs += 3;
            return {0};
        }
        s.opponentPoint += 3;
        s.turnOp += 3;
        return {1};
    }
    int best = -1;
    for (int c : s.cardPoints) best = std::max(best, c);
    std::vector<int> seats;
    // Every seat at the top count is paid, so partners, whose counts are equal, both receive the
    // 3.
    for (int k = 0; k < 4; ++k) {
        if (s.cardPoints[k] == best) {
            s.turnPoints[k] += 3;
            s.playerPoints[k] += 3;
            seats.push_back(k);
        }
    }
    return seats;
}

void clearCounts(Scores& s, Mode mode) {
    s.usCardPoint = 0;
    if (mode == Mode::Ikili)
        s.opponentCardPoint = 0;
    else
        s.cardPoints.fill(0);
}

// Adds the plain points of the cards left over at the end of a hand, with no pair bonus and no
// change to the card counts.
void creditLastPile(Scores& s, Mode mode, int seat, int points) {
    switch (mode) {
        case Mode::Ikili:
            if (seat == 1) {
                s.opponentPoint += points;
                s.turnOp += points;
            } else {
                s.usPoint += points;
                s.turnUs += points;
            }
            break;
        case Mode::Dortlu:
            s.playerPoints[seat] += points;
            s.turnPoints[seat] += points;
            break;
        case Mode::Esli:
            // The modulo wraps the partner: seat 3 pairs with 1, seat 2 with 0.
            for (int k : {seat, (seat + 2) % 4}) {
                s.playerPoints[k] += points;
                s.turnPoints[k] += points;
            }
            break;
    }
}

bool targetReached(const Scores& s, Mode mode, int endingNumber) {
    if (mode == Mode::Ikili) return s.usPoint >= endingNumber || s.opponentPoint >= endingNumber;
    for (int p : s.playerPoints)
        if (p >= endingNumber) return true;
    return false;
}

// Returns 1 for the human, -1 for the opponent and 0 for a draw.
int ikiliOutcome(const Scores& s) {
    if (s.usPoint > s.opponentPoint) return 1;
    if (s.usPoint < s.opponentPoint) return -1;
    return 0;
}

// A tie at the top counts as a win for the human. In the partner mode seat 2 counts as the human's
// side.
bool fourSeatHumanWins(const Scores& s, Mode mode) {
    const int best = *std::max_element(s.playerPoints.begin(), s.playerPoints.end());
    if (mode == Mode::Esli) return s.playerPoints[0] == best || s.playerPoints[2] == best;
    return s.playerPoints[0] == best;
}

std::pair<TextColour, TextColour> totalColours(int usPoint, int opponentPoint, int endingNumber) {
    // Until one side reaches the target the labels keep their colour; after that the higher total
    // decides, not who reached the target.
    if (usPoint < endingNumber && opponentPoint < endingNumber)
        return {TextColour::Keep, TextColour::Keep};
    if (usPoint > opponentPoint) return {TextColour::Green, TextColour::Red};
    if (usPoint < opponentPoint) return {TextColour::Red, TextColour::Green};
    return {TextColour::White, TextColour::White};
}

// ---- gold draws ---------------------------------------------------------------------------

static int clampInt(int64_t v) {
    return static_cast<int>(std::clamp<int64_t>(v, INT_MIN, INT_MAX));
}

int computerGoldDraw(int64_t usGold, RandomSource& rng) {
    // Without this case a zero balance would make the range below 0 to 0 and the computer would
    // have no gold.
    if (usGold == 0) return rng.intIn(50, 99);
    const double g = static_cast<double>(usGold);
    // A balance of 1000 draws between 500 and 2000. Doubling can pass the int limit, so the result
    // is clamped.
    return clampInt(static_cast<int64_t>(std::trunc(rng.realIn(0.5 * g, 2.0 * g))));
}

int cleanupOpponentGold(int64_t usGold, RandomSource& rng) {
    if (usGold <= 0) return 0;
    const int64_t lo = usGold / 2;
    // A balance of 100 gives 50 to 199. Since intIn includes its upper end, the 1 is taken off
    // here.
    const int64_t hi = 2 * usGold - 1;  // upper end excluded
    const int64_t loC = std::min<int64_t>(lo, INT_MAX);
    const int64_t hiC = std::min<int64_t>(hi, INT_MAX);
    return rng.intIn(static_cast<int>(loC), static_cast<int>(std::max(loC, hiC)));
}

// ---- computer player ----------------------------------------------------------------------

int chooseCard(const std::vector<PlayCard>& hand, const std::vector<PlayCard>& pile,
               const std::array<int, 13>& cardRemain) {
    // Tries its choices in a fixed order and stops at the first that applies: match the top card,
    // take open points with a Jack, throw a rank already partly played, throw the cheapest card.
    // It returns an index into hand, or -1 for an empty hand, which callers must not use as an
    // index.
    const int n = static_cast<int>(hand.size());
    if (n == 0) return -1;
    if (n == 1) return 0;
    if (!pile.empty()) {
        for (int i = 0; i < n; ++i)
            if (hand[i].rank == pile.back().rank) return i;
    }
    int lastJack = -1;
    for (int i = 0; i < n; ++i)
        if (hand[i].rank == kJack) lastJack = i;
    // A Jack is spent only when at least one open point lies in the centre; otherwise the steps
    // below skip Jacks and save them.
    if (lastJack >= 0 && pilePoints(pile) >= 1) return lastJack;

    int seen = -1;
    for (int i = 0; i < n; ++i) {
        if (hand[i].rank == kJack) continue;
        const int left = cardRemain[hand[i].rank - 2];
        // Picks the rank with the fewest cards left, as the opponent is least likely to match it.
        // With 3 left of one rank and 1 of another, the second is thrown; on equal counts the
        // earlier card stays chosen.
        if (left < 4 && (seen < 0 || left < cardRemain[hand[seen].rank - 2])) seen = i;
    }
    if (seen >= 0) return seen;

    int zero = -1, one = -1, other = -1;
    for (int i = 0; i < n; ++i) {
        if (hand[i].rank == kJack) continue;
        other = i;
        if (hand[i].point == 0) zero = i;
        if (hand[i].point == 1) one = i;
    }
    if (zero >= 0) return zero;
    if (one >= 0) return one;
    if (other >= 0) return other;
    // Reached only when the hand holds nothing but Jacks.
    return n - 1;
}

// The window narrows as the deck shrinks, making bluffs rarer. In the two-seat game the deck
// stands at 40, 32, 24, 16, 8 and 0 after the six deals, so the window is 15 twice, 8 once and
// then 3.
int bluffWindow(int deckCount) {
    if (deckCount >= 31) return 15;
    if (deckCount >= 21) return 8;
    return 3;
}

bool faceDownConsidered(const std::vector<PlayCard>& pile, const std::array<int, 13>& cardRemain,
                        bool blofOn, Mode mode) {
    if (pile.size() != 1 || !blofOn || mode == Mode::Dortlu) return false;
    // A claim needs at least one card of the lone rank still unplayed, or nobody could believe it.
    return cardRemain[pile[0].rank - 2] >= 1;
}

// A matching card is always played face down as a true claim. Otherwise it bluffs when the mean of
// three draws lies close to a fourth: 40, 50, 60 average 50, and against 57 the distance 7 passes
// windows of 15 and 8 but not 3.
bool decideFaceDown(int chosenRank, int loneRank, int h, int l, int m, int o, int deckCount) {
    if (chosenRank == loneRank) return true;
    const double r = (h + l + m) / 3.0;
    const double d = std::fabs(r - o);
    return d > 0.0 && d < bluffWindow(deckCount);
}

Answer decideAnswer(const std::vector<PlayCard>& answererHand, int loneRank,
                    const std::array<int, 13>& cardRemain, RandomSource& rng, int& blofCount1,
                    int& blofCount2) {
    int n = 0;
    for (const auto& c : answererHand)
        if (c.rank == loneRank) ++n;
    // Holding every unseen card of that rank: the claim cannot be true.
    if (n == cardRemain[loneRank - 2]) return Answer::Challenge;
    const int a = rng.intIn(0, 99), b = rng.intIn(0, 99), c = rng.intIn(0, 99);
    const double mean = (a + b + c) / 3.0;
    Answer ans;
    // A low mean leans to accepting and a high one to challenging, but the counters limit
    // repetition. After two counted accepts blofCount1 is 2, so the next low mean challenges
    // instead and sets it back to 0.
    if (mean < 50.0)
        ans = blofCount1 <= 1 ? Answer::Accept : Answer::Challenge;
    else
        ans = blofCount2 <= 1 ? Answer::Challenge : Answer::Accept;
    if (ans == Answer::Accept) {
        ++blofCount1;
        blofCount2 = 0;
    } else {
        blofCount1 = 0;
        ++blofCount2;
    }
    return ans;
}

// ---- bluff award --------------------------------------------------------------------------

void awardClaim(Scores& s, Mode mode, int claimerSeat, int loneRank, int c) {
    const int v = c * claimBase(loneRank);
    if (mode == Mode::Dortlu) return;
    if (mode == Mode::Ikili) {
        if (claimerSeat != 0) {
            s.opponentPoint += v;
            s.turnOp += v;
        } else {
            s.usPoint += v;
            s.turnUs += v;
        }
        return;
    }
    for (int k : {claimerSeat, (claimerSeat + 2) % 4}) {
        s.turnPoints[k] += v;
        s.playerPoints[k] += v;
    }
}

// Pays the base value to the side that did not claim. In the partner mode the answerer is the next
// seat: a claim by seat 3 is answered by seat 0, so seats 0 and 2 are paid.
void awardCaughtBluff(Scores& s, Mode mode, int claimerSeat, int loneRank) {
    const int a = claimBase(loneRank);
    if (mode == Mode::Dortlu) return;
    if (mode == Mode::Ikili) {
        if (claimerSeat == 0)
            s.opponentPoint += a;
        else
            s.usPoint += a;
        return;
    }
    const int answerer = (claimerSeat + 1) % 4;
    s.playerPoints[answerer] += a;
    s.playerPoints[(answerer + 2) % 4] += a;
}

// ---- human play ---------------------------------------------------------------------------

bool checkRightMove(const std::vector<PlayCard>& hand, int tapped,
                    const std::vector<PlayCard>& pile) {
    if (pile.empty() || tapped < 0 || tapped >= static_cast<int>(hand.size())) return false;
    const int top = pile.back().rank;
    if (hand[tapped].rank == top) return false;
    for (int i = 0; i < static_cast<int>(hand.size()); ++i)
        if (i != tapped && hand[i].rank == top) return true;
    return false;
}

// ---- whole games --------------------------------------------------------------------------

namespace {

struct SimCard {
    int id;
    PlayCard card;
};

// Returns a copy in the form the rules take, so later changes to the hand or pile do not affect
// it.
std::vector<PlayCard> cardsOf(const std::vector<SimCard>& v) {
    std::vector<PlayCard> out;
    out.reserve(v.size());
    for (const auto& c : v) out.push_back(c.card);
    return out;
}

}  // namespace

SimResult simulateIkiliGame(RandomSource& rng, int endingNumber, bool blof) {
    SimResult res;
    Scores& s = res.scores;
    int blofCount[2][2] = {{0, 0}, {0, 0}};  // per answering seat
    // Dealer draw: the new hand makes the other seat the first mover.
    int dealer = rng.intIn(0, 9) < 5 ? 0 : 1;
    // The cap guarantees an end even if neither side ever reaches the target; the result then
    // keeps its preset outcome.
    for (int guard = 0; guard < 1000; ++guard) {
        ++res.hands;
        // The first mover alternates: a dealer of 0 lets seat 1 begin, and storing that seat as
        // dealer lets seat 0 begin the next hand.
        const int first = dealer == 0 ? 1 : 0;
        dealer = first;
        // If nobody captures during the hand, the leftover pile goes to the first mover.
        int lastTaker = first;
        int current = first;
        std::array<int, 13> cardRemain;
        cardRemain.fill(4);
        std::vector<int> deck(kDeckSize);
        for (int i = 0; i < kDeckSize; ++i) deck[i] = i;
        int shuffleCount = 0;
        realShuffle(deck, rng, shuffleCount);
        jackFixUp(deck);
        pointCardFixUp(deck);

        std::vector<SimCard> pile;
        std::vector<SimCard> hands[2];
        int placed = 0;  // cards that ended in a capture, a settled claim or the last pile
        for (int k = 0; k < 4; ++k) {
            const int id = deck.back();
            deck.pop_back();
            // Three cards lie face down and the fourth is open, the layout jackFixUp relies on.
            pile.push_back({id, playCardOfId(id, k < 3)});
        }
        // Hands out four cards in a row to the receiver and then four to the other seat, matching
        // the blocks of four that the shuffle checks examine.
        auto deal = [&](int receiver) {
            for (int i = 0; i < 8; ++i) {
                const int seat = i < 4 ? receiver : 1 - receiver;
                const int id = deck.back();
                deck.pop_back();
                hands[seat].push_back({id, playCardOfId(id)});
            }
        };
        deal(current);
        for (;;) {
            auto& hand = hands[current];
            const auto handCards = cardsOf(hand);
            const auto pileCards = cardsOf(pile);
            const int pick = chooseCard(handCards, pileCards, cardRemain);
            bool faceDown = false;
            if (faceDownConsidered(pileCards, cardRemain, blof, Mode::Ikili)) {
                const int h = rng.intIn(0, 99), l = rng.intIn(0, 99), m = rng.intIn(0, 99),
                          o = rng.intIn(0, 99);
                faceDown = decideFaceDown(hand[pick].card.rank, pileCards[0].rank, h, l, m, o,
                                          static_cast<int>(deck.size()));
            }
            // Copied before the erase, which would otherwise leave the chosen card out of reach.
            SimCard played = hand[pick];
            hand.erase(hand.begin() + pick);
            played.card.faceDown = faceDown;
            --cardRemain[played.card.rank - 2];
            pile.push_back(played);

            if (faceDown) {
                const int answerer = 1 - current;
                const int loneRank = pile[0].card.rank;
                const Answer ans = decideAnswer(cardsOf(hands[answerer]), loneRank, cardRemain, rng,
                                                blofCount[answerer][0], blofCount[answerer][1]);
                // The claim is paid when it was accepted or when the hidden card really matches,
                // and the pile then leaves play. Only a challenged bluff reaches the other branch.
                if (ans == Answer::Accept || played.card.rank == loneRank) {
                    awardClaim(s, Mode::Ikili, current, loneRank, ans == Answer::Accept ? 1 : 2);
                    placed += static_cast<int>(pile.size());
                    pile.clear();
                } else {
                    awardCaughtBluff(s, Mode::Ikili, current, loneRank);
                    // The caught card is turned open and stays in the centre, so its points now
                    // count in pilePoints for the next player.
                    pile.back().card.faceDown = false;
                }
            } else if (isCapture(cardsOf(pile))) {
                const auto taken = cardsOf(pile);
                lastTaker = current;
                creditCapture(s, Mode::Ikili, current, static_cast<int>(taken.size()),
                              capturePoints(taken));
                placed += static_cast<int>(taken.size());
                pile.clear();
            }
            current = 1 - current;
            // Both hands hold four cards and turns alternate, so they run out together after eight
            // plays. The 48 cards left after the centre make exactly six deals.
            if (!hands[0].empty() || !hands[1].empty()) continue;
            if (deck.size() >= 8) {
                deal(current);
                continue;
            }
            break;
        }
        majorityBonus(s, Mode::Ikili);
        clearCounts(s, Mode::Ikili);
        int lastPoints = 0;
        for (const auto& c : pile) lastPoints += c.card.point;
        creditLastPile(s, Mode::Ikili, lastTaker, lastPoints);
        placed += static_cast<int>(pile.size());
        // Checks that no card was lost or counted twice: captures, settled claims and the leftover
        // pile must add up to the full deck.
        if (placed != kDeckSize || !deck.empty()) res.balanced = false;
        // The target is tested only between hands, so both sides may have passed it; the higher
        // total wins and equal totals end as a draw.
        if (targetReached(s, Mode::Ikili, endingNumber)) {
            res.outcome = ikiliOutcome(s);
            return res;
        }
        // Only the hand totals restart; game totals carry on. The return above skips this, so the
        // result keeps the last hand's totals.
        s.turnUs = s.turnOp = 0;
    }
    return res;
}

}  // namespace zintu::offline
