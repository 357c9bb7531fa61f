/*
 * Turns the points of a finished offline game into gold and keeps the human's balance encrypted in
 * the preferences. SettleGame works on plain values and yields gains, new balances, offer text and
 * bonus; the table functions after it show those results, load or store the balance and pay the
 * bonus. The human's balance sits in both usGold and playersGold[0], which have to stay equal.
 * With an empty password the stored balance is neither read nor written.
 */
#include "offline/Gold.h"

#include <algorithm>
#include <charconv>
#include <limits>

#include "offline/ButtonManager.h"
#include "offline/GameManager.h"
#include "platform/engine/Context.h"
#include "platform/engine/Widgets.h"
#include "shared/ValueCodecs.h"
#include "shop/AdManager.h"

namespace zintu::offline {

int ClampGold(std::int64_t value) {
    constexpr std::int64_t lo = std::numeric_limits<int>::min();
    constexpr std::int64_t hi = std::numeric_limits<int>::max();
    return static_cast<int>(std::clamp(value, lo, hi));
}

// Widening before the addition matters: 2147483600 + 100 would overflow an int, while here it
// stops at 2147483647.
int AddGoldClamped(int balance, std::int64_t gain) {
    return ClampGold(static_cast<std::int64_t>(balance) + gain);
}

// Totals of 101 and 80 give gains of 202 and 80; 90 each gives 180 each.
TwoSeatGains TwoSeatGain(int usPoint, int opponentPoint) {
    const std::int64_t u = usPoint;
    const std::int64_t o = opponentPoint;
    if (u > o) return {2 * u, o};
    if (u < o) return {u, 2 * o};
    return {2 * u, 2 * o};
}

// Several seats can share the top: 60, 101, 101, 40 becomes 60, 202, 202, 40.
std::array<std::int64_t, 4> FourSeatGains(const std::array<int, 4>& playerPoints) {
    const int top = *std::max_element(playerPoints.begin(), playerPoints.end());
    std::array<std::int64_t, 4> gains{};
    for (int s = 0; s < 4; ++s) {
        const std::int64_t p = playerPoints[s];
        gains[s] = playerPoints[s] == top ? 2 * p : p;
    }
    return gains;
}

std::array<int, 4> EndRowSeats(bool isEsli) {
    if (isEsli) return {0, 2, 1, 3};
    return {0, 1, 2, 3};
}

std::string RewardedOfferText(std::int64_t gain) {
    if (gain > 10) {
        return "Ödüllü video izle <color=orange> " + std::to_string(gain) + "</color> puan kazan.";
    }
    return "Ödüllü video izle <color=orange>10</color> puan kazan.";
}

// Uses the same threshold of 10 as RewardedOfferText, so the label and the payment must change
// together.
int PendingBonus(std::int64_t gain) {
    return gain > 10 ? ClampGold(gain) : 10;
}

GameEndPayout SettleGame(const GameEndGold& in) {
    GameEndPayout out;
    out.opponentGold = in.opponentGold;
    out.playersGold = in.playersGold;
    if (!in.isDortlu) {
        const TwoSeatGains g = TwoSeatGain(in.usPoint, in.opponentPoint);
        out.humanGain = g.human;
        out.computerGain = g.computer;
        out.usGold = AddGoldClamped(in.usGold, g.human);
        out.opponentGold = AddGoldClamped(in.opponentGold, g.computer);
        // Two-seat games also mirror the new balance into seat 0; the other three seats keep their
        // gold.
        out.playersGold[0] = out.usGold;
    } else {
        const auto gains = FourSeatGains(in.playerPoints);
        // Seat 0 mirrors the human's balance whatever the array held before.
        out.playersGold[0] = in.usGold;
        for (int s = 0; s < 4; ++s)
            out.playersGold[s] = AddGoldClamped(out.playersGold[s], gains[s]);
        const auto rows = EndRowSeats(in.isEsli);
        // Gains are computed by seat but shown by row. In the partner mode row 1 shows seat 2, so
        // rowGains[1] is gains[2].
        for (int r = 0; r < 4; ++r) out.rowGains[r] = gains[rows[r]];
        out.usGold = out.playersGold[0];
        out.humanGain = gains[0];
    }
    out.offerText = RewardedOfferText(out.humanGain);
    out.pendingBonus = PendingBonus(out.humanGain);
    return out;
}

// ---- the table's gold entry points ----

namespace {
void SetLabel(engine::Text* t, const std::string& s) {
    if (t) t->text = s;
}
}  // namespace

std::string GoldPassword() {
    auto& app = engine::ctx();
    std::string password = app.settings().getSecret("offline.gold_password", "", app.log());
    if (password.empty()) app.log().warning("offline.gold_password is not set: gold is not saved");
    return password;
}

// An empty result is not remembered as an answer, so the next call asks the settings again.
std::string TablePassword(GameManager& gm) {
    if (gm.password.empty()) gm.password = GoldPassword();
    return gm.password;
}

// A broken value counts as no gold instead of stopping the table, hence the catch as well as the
// checks.
int LoadStoredGold(const std::string& password) {
    auto& prefs = engine::ctx().prefs();
    if (password.empty() || !prefs.hasKey("UserGold")) return 0;
    try {
        auto plain = Cipher::Decrypt(prefs.getString("UserGold"), password);
        if (!plain || plain->empty()) return 0;
        long long v = 0;
        const char* b = plain->data();
        const char* e = b + plain->size();
        auto r = std::from_chars(b, e, v);
        // The number must fill the whole text: "120x" gives 0, and so does one too long for 64
        // bits. One that fits there but not in an int is clamped.
        if (r.ec != std::errc() || r.ptr != e) return 0;
        return ClampGold(v);
    } catch (const std::exception&) {
        return 0;
    }
}

void StoreGold(int gold, const std::string& password) {
    if (password.empty()) return;  // never written under a guessed key
    auto enc = Cipher::Encrypt(std::to_string(gold), password);
    // When encryption yields nothing, the earlier stored value stays in place.
    if (enc) engine::ctx().prefs().setString("UserGold", *enc);
}

void ShowGold(GameManager& gm, const GoldLabels& labels) {
    const std::string g = std::to_string(gm.usGold);
    SetLabel(gm.usGoldText, g);
    SetLabel(labels.generalGoldText, g);
    SetLabel(gm.playersGoldText[0], g);
}

void ShowGameEndGold(GameManager& gm, const GoldLabels& labels) {
    const GameEndPayout& out = gm.lastPayout;
    if (!gm.isDortlu) {
        SetLabel(labels.loserGoldText, "+" + std::to_string(out.humanGain));
        SetLabel(labels.winnerGoldText, "+" + std::to_string(out.computerGain));
    } else {
        for (int r = 0; r < 4; ++r)
            SetLabel(labels.endPanelDortluGolds[r], "+" + std::to_string(out.rowGains[r]));
    }
    SetLabel(gm.rewardedText, out.offerText);
    ShowGold(gm, labels);
}

int PayPendingBonus(GameManager& gm, const GoldLabels& labels) {
    // Take empties the offer before anything is paid, so a second call finds no bonus and returns
    // 0.
    const auto bonus = gm.pendingGoldBonus.Take();
    if (!bonus) return 0;
    gm.usGold = AddGoldClamped(gm.usGold, *bonus);
    gm.playersGold[0] = gm.usGold;
    ShowGold(gm, labels);
    StoreGold(gm.usGold, TablePassword(gm));
    if (auto* bm = ButtonManager::instance()) bm->ReportScore(gm.usGold);
    return *bonus;
}

void AddRewardedGift(GameManager& gm) {
    auto* ads = shop::AdManager::instance();
    if (!ads || !ads->isRewardedGive) return;
    gm.AddRewarded();
    // The flag is cleared after AddRewarded, so it is still set while that step runs.
    ads->isRewardedGive = false;
}

}  // namespace zintu::offline
