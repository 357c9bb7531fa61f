#pragma once
// The offline table's rules without any presentation: cards, the shuffle and its fix-ups,
// capture scoring, credits of the three modes, the computer player's choices and the bluff.
// GameManager and AIScript schedule the animations around these functions.
#include <array>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace zintu::offline {

// ---- random draws -------------------------------------------------------------------------

// Every draw of the table goes through this, so tests can script it.
class RandomSource {
  public:
    virtual ~RandomSource() = default;
    // Uniform integer in [lo, hi], both ends included.
    virtual int intIn(int lo, int hi) = 0;
    // Uniform real in [a, b], both ends possible.
    virtual double realIn(double a, double b) = 0;
};

// A small seedable generator (splitmix64) for simulations and as a fallback.
class SeededRandom : public RandomSource {
  public:
    explicit SeededRandom(uint64_t seed = 1) : state_(seed) {}
    int intIn(int lo, int hi) override;
    double realIn(double a, double b) override;

  private:
    uint64_t next();
    uint64_t state_;
};

// ---- cards --------------------------------------------------------------------------------

constexpr int kDeckSize = 52;
constexpr int kTenOfDiamonds = 8;
constexpr int kTwoOfClubs = 39;
constexpr int kJack = 11;  // rank number of a Jack

// Card id = 13 * suit + rank index; suit 0 karo, 1 kupa, 2 maca, 3 sinek.
inline int rankIndexOf(int id) {
    return id % 13;
}
inline int suitIndexOf(int id) {
    return id / 13;
}
inline int rankNumberOf(int id) {
    return id % 13 + 2;
}  // 2..14, Jack 11
int cardPointOfId(int id);
// The face picture's name of a card id, e.g. "karo_9" for the 10 of diamonds.
std::string pictureNameOf(int id);

// Card suit numbers as the card component keeps them.
enum class CardColor : int { NONE = 0, Diamonds = 1, Clubs = 2, Hearts = 3, Spades = 4 };

struct CardValues {
    CardColor typeOfItem = CardColor::NONE;
    int cardTypeNumber = 0;
    int _cardnumber = 0;
    int cardPoint = 0;
    std::string result;
    std::vector<std::string> _array;
};

// Reads suit, rank number and points from a picture name; a name without a suit word or
// without a rank part leaves the rank number and points as they were.
void valuesWithName(std::string_view name, CardValues& v);

// ---- deck ---------------------------------------------------------------------------------

// One pass: for i = 0..51 swap i with a draw in 0..50.
void shuffleCards(std::vector<int>& deck, RandomSource& rng);
// True when some dealt group of four holds three or four cards of one rank.
bool hasCrowdedGroup(const std::vector<int>& deck);
// Shuffle with rejection; returns the attempts used (at most 10, counting from shuffleCount).
int realShuffle(std::vector<int>& deck, RandomSource& rng, int& shuffleCount);
// A Jack at position 48 (the face-up centre card) trades places with the first non-Jack of 49..51.
void jackFixUp(std::vector<int>& deck);
// The first id met twice, if any.
std::optional<int> firstDuplicate(const std::vector<int>& deck);
// The 10 of diamonds and the 2 of clubs sink to the lowest positions of their group.
void pointCardFixUp(std::vector<int>& deck);

// ---- modes and scores ---------------------------------------------------------------------

enum class Mode { Ikili, Dortlu, Esli };
Mode modeFromPreference(std::string_view gameMod);

struct Scores {
    int usPoint = 0, opponentPoint = 0;
    int turnUs = 0, turnOp = 0;
    int usCardPoint = 0, opponentCardPoint = 0;
    std::array<int, 4> playerPoints{}, turnPoints{}, cardPoints{};
};

// A card as the rules see it on the pile or in a hand.
struct PlayCard {
    int rank = 0;  // _cardnumber
    int point = 0;
    bool faceDown = false;
};
PlayCard playCardOfId(int id, bool faceDown = false);

// Pile points shown in the centre: face-up cards only.
int pilePoints(const std::vector<PlayCard>& pile);
// The pile's top card (last) captures: two or more cards and a Jack or a rank match below.
bool isCapture(const std::vector<PlayCard>& pile);
// Exactly two cards of one rank: the zintu sound and pulse.
bool isZintuPair(const std::vector<PlayCard>& pile);
// Points of capturing the whole pile.
int capturePoints(const std::vector<PlayCard>& pile);

// The seat index that a capture, claim or last pile is credited to: Ikili 0 human, 1 computer.
void creditCapture(Scores& s, Mode mode, int seat, int count, int points);
// The 3 points for the higher count; returns the seats credited (Ikili: 0 or 1).
std::vector<int> majorityBonus(Scores& s, Mode mode);
void clearCounts(Scores& s, Mode mode);
// The last pile's card points to the last taker; no count, nothing to usPoint at four seats.
void creditLastPile(Scores& s, Mode mode, int seat, int points);

bool targetReached(const Scores& s, Mode mode, int endingNumber);
// Ikili outcome: 1 won, -1 lost, 0 draw.
int ikiliOutcome(const Scores& s);
// Four seats: the human wins when his (or his side's) total equals the highest.
bool fourSeatHumanWins(const Scores& s, Mode mode);

enum class TextColour { Keep, Green, Red, White };
// Colours of the Ikili totals once a total has reached the target.
std::pair<TextColour, TextColour> totalColours(int usPoint, int opponentPoint, int endingNumber);

// Seat that moves after seat at this table.
inline int nextSeat(Mode mode, int seat) {
    return mode == Mode::Ikili ? 1 - seat : (seat + 1) % 4;
}

// ---- gold draws ---------------------------------------------------------------------------

int computerGoldDraw(int64_t usGold, RandomSource& rng);
int cleanupOpponentGold(int64_t usGold, RandomSource& rng);

// ---- computer player ----------------------------------------------------------------------

// Index in hand of the card the computer plays.
int chooseCard(const std::vector<PlayCard>& hand, const std::vector<PlayCard>& pile,
               const std::array<int, 13>& cardRemain);
// Bluff window by cards left in the stock.
int bluffWindow(int deckCount);
// Whether a face-down play is considered at all.
bool faceDownConsidered(const std::vector<PlayCard>& pile, const std::array<int, 13>& cardRemain,
                        bool blofOn, Mode mode);
// The face-down decision with the four draws h, l, m, o.
bool decideFaceDown(int chosenRank, int loneRank, int h, int l, int m, int o, int deckCount);

enum class Answer { Accept, Challenge };
// Answer to a claim on a lone card of loneRank; the streak counters move as the answer goes.
Answer decideAnswer(const std::vector<PlayCard>& answererHand, int loneRank,
                    const std::array<int, 13>& cardRemain, RandomSource& rng, int& blofCount1,
                    int& blofCount2);

// ---- bluff award --------------------------------------------------------------------------

inline int claimBase(int loneRank) {
    return loneRank == kJack ? 20 : 10;
}
// Accepted (c = 1) or proven (c = 2) claim: the claimer's side, total and hand points.
void awardClaim(Scores& s, Mode mode, int claimerSeat, int loneRank, int c);
// A caught bluff: the answering side's totals only.
void awardCaughtBluff(Scores& s, Mode mode, int claimerSeat, int loneRank);

// ---- human play ---------------------------------------------------------------------------

// True when playing hand[tapped] misses a capture by rank that another card of the hand makes.
bool checkRightMove(const std::vector<PlayCard>& hand, int tapped,
                    const std::vector<PlayCard>& pile);

// ---- whole games without presentation ------------------------------------------------------

struct SimResult {
    Scores scores;
    int hands = 0;
    int outcome = 0;       // Ikili: 1, -1, 0
    bool balanced = true;  // every card of every hand ended in exactly one place
};
// Plays a whole Ikili game between two computer players through the plain rules.
SimResult simulateIkiliGame(RandomSource& rng, int endingNumber = 51, bool blof = true);

}  // namespace zintu::offline
