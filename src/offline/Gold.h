#pragma once
// Gold of the offline table: the payout of a finished game, the doubled-reward offer and the
// pending video bonus. Plain rules with no presentation; the table component applies them.
#include <array>
#include <cstdint>
#include <optional>
#include <string>

namespace zintu::engine {
class Text;
}

namespace zintu::offline {

// Balances are int32 where they are stored or shown; every sum is taken in 64 bits first.
int ClampGold(std::int64_t value);
int AddGoldClamped(int balance, std::int64_t gain);

struct TwoSeatGains {
    std::int64_t human = 0;
    std::int64_t computer = 0;
};
// Final totals of the human and the computer: the winner takes twice its total, a draw doubles
// both.
TwoSeatGains TwoSeatGain(int usPoint, int opponentPoint);

// Four-seat modes: every seat at the highest total gains twice its total, the others their total.
std::array<std::int64_t, 4> FourSeatGains(const std::array<int, 4>& playerPoints);

// Seat shown in each row of the four-seat game-over panel: partners stand in adjacent rows.
std::array<int, 4> EndRowSeats(bool isEsli);

// The offer label of the game-over panel for the human's gain.
std::string RewardedOfferText(std::int64_t gain);

// The video bonus offered for a gain: the gain itself, at least 10.
int PendingBonus(std::int64_t gain);

struct GameEndGold {
    bool isDortlu = false;
    bool isEsli = false;
    int usPoint = 0;
    int opponentPoint = 0;
    std::array<int, 4> playerPoints{};
    int usGold = 0;
    int opponentGold = 0;
    std::array<int, 4> playersGold{};
};

struct GameEndPayout {
    int usGold = 0;
    int opponentGold = 0;
    std::array<int, 4> playersGold{};
    std::int64_t humanGain = 0;
    std::int64_t computerGain = 0;           // two seats only
    std::array<std::int64_t, 4> rowGains{};  // four seats, in the rows' order
    std::string offerText;
    int pendingBonus = 10;
};

// Everything one finished game changes in the gold.
GameEndPayout SettleGame(const GameEndGold& in);

// The video bonus of the last finished game. It is paid at most once, and only between the end
// of that game and the start of the next.
class PendingGoldBonus {
  public:
    void Offer(int bonus) { bonus_ = bonus; }
    void Clear() { bonus_.reset(); }
    bool IsPending() const { return bonus_.has_value(); }
    // The bonus to pay now, or nothing when no bonus is pending; a payment ends the offer.
    std::optional<int> Take() {
        auto b = bonus_;
        bonus_.reset();
        return b;
    }

  private:
    std::optional<int> bonus_;
};

// ---- the table's gold entry points ----

class GameManager;

// Labels of the game-over panels that show the gains (absent ones are skipped).
struct GoldLabels {
    engine::Text* loserGoldText = nullptr;   // the human's slot of the two-seat panel
    engine::Text* winnerGoldText = nullptr;  // the computer's slot
    std::array<engine::Text*, 4> endPanelDortluGolds{};
    engine::Text* generalGoldText = nullptr;  // the menu's balance
};

// The gold cipher's password: a setting ("offline.gold_password"); empty (and logged, without
// a value) when it is missing.
std::string GoldPassword();
// The table's password, read from the settings the first time it is needed.
std::string TablePassword(GameManager& gm);
// "UserGold" decrypted; 0 when missing, undecryptable, not a whole number or without password.
int LoadStoredGold(const std::string& password);
// Writes "UserGold"; refuses without a password.
void StoreGold(int gold, const std::string& password);

// Shows a settled game's gains on the game-over panel and its offer text.
void ShowGameEndGold(GameManager& gm, const GoldLabels& labels);
// Pays the pending video bonus, if any; returns the amount paid (0 when none was pending).
int PayPendingBonus(GameManager& gm, const GoldLabels& labels);
// The gift control's entry: runs the table's end-of-video step only while the ad manager has a
// reward to hand over, then clears it.
void AddRewardedGift(GameManager& gm);
// Shows the balance on every label that carries it.
void ShowGold(GameManager& gm, const GoldLabels& labels);

}  // namespace zintu::offline
