// Coins, statistics and the other backend writes of the account record. Every request carries
// its own app and its own amount, so overlapping requests never read each other's state.
#include <charconv>
#include <limits>
#include <nlohmann/json.hpp>

#include "account/AccountDataScript.h"
#include "account/Services.h"
#include "account/UIManagerIhaleliIhalesizEsli.h"
#include "platform/engine/Context.h"
#include "platform/engine/Locale.h"
#include "platform/engine/Widgets.h"
#include "platform/services/backend/Backend.h"
#include "platform/services/rooms/RoomService.h"
#include "shared/DebugLog.h"
#include "shared/Localization.h"
#include "shared/PanelAnimator.h"
#include "shared/ValueCodecs.h"

namespace zintu::account {

namespace rooms = services::rooms;
using backend::CurrencyResult;
using backend::Error;

namespace {

// Carries changes of the account record to the backend and to the room service, and brings the
// backend's answers back into the record and the lobby widgets. A coin request leaves through
// SaveCoinState; its answer comes back through VirtualCurrencyUpdated, while a failed addition is
// stored encrypted in the local preferences until AddOfflineCoin asks for it again. Replies that
// touch app state are wrapped by inApp, which restores the app they belong to. Backend, room and
// widgets can each be absent, so the functions test for them before use. Coin and XP sums are
// formed in 64 bits and clamped here, so they saturate instead of wrapping.
int clampInt32(std::int64_t v) {
    if (v > std::numeric_limits<std::int32_t>::max()) return std::numeric_limits<int>::max();
    if (v < std::numeric_limits<std::int32_t>::min()) return std::numeric_limits<int>::min();
    return static_cast<int>(v);
}

// Expires with its app's slots, so a late reply never touches a finished app.
struct AppAlive {
    // Only the lifetime of the token matters, not the character in it: callbacks hold it weakly,
    // so it expires when the slot is destroyed.
    std::shared_ptr<char> token = std::make_shared<char>(0);
};

// A callback that runs later with its own app current, and not at all once the app is gone.
template <class... A, class F>
std::function<void(A...)> inApp(F fn) {
    // The raw app pointer is captured while the app is current and may be used only after the
    // token check, since nothing else in the callback shows that the app still exists.
    engine::AppContext* app = &engine::ctx();
    std::weak_ptr<char> alive = app->get<AppAlive>().token;
    return [app, alive, fn = std::move(fn)](A... args) {
        if (alive.expired()) return;
        engine::ContextScope use(*app);
        // An exception from the callback ends here as a log entry, so it never unwinds into the
        // service that delivered the reply.
        try {
            fn(args...);
        } catch (const std::exception& e) {
            app->log().error(std::string("account callback failed: ") + e.what());
        }
    };
}

// Looked up again for each operation and null when no backend is in use, so every caller tests the
// result.
backend::IBackend* backendOf() {
    return OnlineServices::current().backendInUse();
}

rooms::RoomService* roomsOf() {
    return OnlineServices::current().roomsInUse();
}

void log(const std::string& line) {
    Venkor::Debug::Log(line, 4);
}

// For writes whose loss is acceptable: the failure is logged, and nothing is retried or stored. It
// reads the current app, so it has to be wrapped in inApp when handed to the backend.
void ignored(const Error& e) {
    engine::ctx().log().info("backend write failed: " + e.name);
}

Error noBackend() {
    return Error{"ConnectionError", "no backend", 0};
}

// Accepts the text only when all of it is one number: "500" gives 500, while "500x", an empty text
// or a value beyond 64 bits gives nothing. Negative numbers do parse, so callers check the sign
// themselves.
std::optional<std::int64_t> parseAmount(const std::string& text) {
    std::int64_t v = 0;
    const char* end = text.data() + text.size();
    auto [p, ec] = std::from_chars(text.data(), end, v);
    if (ec != std::errc() || p != end) return std::nullopt;
    return v;
}

void PlayerDataSaved() {
    AccountDataScript::RefreshCoinText();
}

}  // namespace

// ---- coins ----

void AccountDataScript::SaveCoinState(int _coin, bool updatePhoton) {
    // BC_COIN is not changed here. SavePlayerState adds its amount to the record before calling,
    // while other callers leave the balance to VirtualCurrencyUpdated.
    auto& r = record();
    log("SaveCoinState:" + std::to_string(_coin));
    auto* b = backendOf();
    // The answer belongs to the account that asked: after a sign-out or an account switch it
    // must not become the next account's balance, and a failure is owed to the one who asked.
    const std::optional<std::string> owner = r.PLAYFAB_ID;
    auto updated = inApp<const CurrencyResult&>([owner](const CurrencyResult& result) {
        if (record().PLAYFAB_ID != owner) {
            engine::ctx().log().info("coin answer for an earlier sign-in dropped");
            return;
        }
        VirtualCurrencyUpdated(result);
    });
    if (_coin > 0) {
        r.lastAddedCoin = _coin;
        const int amount = _coin;
        // Amount and owner are captured by value, so the failure is booked with this request's own
        // figures even if another request has changed lastAddedCoin by then.
        auto fail = inApp<const Error&>(
            [amount, owner](const Error& e) { OnPlayFabErrorAddCoin(amount, e, owner); });
        if (b) {
            b->addVirtualCurrency(amount, updated, fail);
        } else {
            // Never sent: owed like any other failed addition.
            OnPlayFabErrorAddCoin(amount, noBackend(), owner);
        }
    } else if (_coin < 0) {
        // A failed subtraction is dropped: the player keeps the coins.
        if (b)
            b->subtractVirtualCurrency(-static_cast<std::int64_t>(_coin), updated,
                                       inApp<const Error&>(ignored));
    }
    if (updatePhoton) UpdatePhotonCustomProperties();
}

void AccountDataScript::VirtualCurrencyUpdated(const CurrencyResult& result) {
    auto& r = record();
    log("Virtual Currency updated");
    // The balance arrives wider than the record's int; a larger one is held at the int limit.
    const int balance = clampInt32(result.balance);
    // An answer that merely confirms the record publishes and stores nothing. After
    // SavePlayerState has raised 1000 to 1250, an answer of 1250 skips this block, while 1300
    // replaces the record and is sent on.
    if (balance != r.BC_COIN) {
        r.BC_COIN = balance;
        UpdatePhotonCustomProperties();
        StoreStats();
    }
    RefreshCoinText();
    auto& n = AccountNeighbours::current();
    if (n.setTotalGoldText) n.setTotalGoldText();
    auto* ui = UIManagerIhaleliIhalesizEsli::instance();
    if (ui && !ui->GoldLabels.empty() && ui->GoldLabels[0])
        UIManagerIhaleliIhalesizEsli::FormatBCoin(r.BC_COIN, ui->GoldLabels[0].get());
    auto* room = roomsOf();
    // What follows concerns only the seat in a running room; the texts above are refreshed either
    // way.
    if (!room || !room->inRoom()) return;
    // When the match supplies playerSeatNumber its answer is final, even a negative one. The
    // search through the seat properties runs only when that hook is unset.
    int seat = n.playerSeatNumber ? n.playerSeatNumber() : -1;
    if (!n.playerSeatNumber && r.PLAYFAB_ID) {
        // Without the match: the seat that names this player.
        for (int i = 0; i < 4 && seat < 0; ++i) {
            const auto* v = room->roomProperty("SEAT" + std::to_string(i));
            const auto* s = v ? std::get_if<std::string>(v) : nullptr;
            if (s && *s == *r.PLAYFAB_ID) seat = i;
        }
    }
    // Without a known seat there is no property to write. With seat 2 and 1250 coins the call
    // below sets SEAT2_BC_COIN to the text "1250"; the player property BC_COIN, by contrast, is an
    // integer.
    if (seat < 0) return;
    room->setRoomProperties(
        {{"SEAT" + std::to_string(seat) + "_BC_COIN", rooms::Value{std::to_string(r.BC_COIN)}}});
    if (n.updateLabels) {
        n.updateLabels(0, 0);
        n.updateLabels(1, 0);
    }
}

void AccountDataScript::OnPlayFabErrorAddCoin(int amount, const Error& error,
                                              std::optional<std::string> owner) {
    auto& r = record();
    // Only additions can be owed; a zero or negative amount would damage the stored sum.
    if (amount <= 0) return;
    auto& app = engine::ctx();
    if (!owner) owner = r.PLAYFAB_ID;
    if (!owner || owner->empty()) {
        app.log().warning("coin addition failed before sign-in; nobody to owe it to");
        return;
    }
    app.log().info("coin addition failed (" + error.name + "); owed");
    try {
        // Adds to what the same player is already owed, so repeated failures accumulate: 300
        // stored plus a failed 200 becomes 500. The stored amount counts as 0 when there is no
        // readable pair for this owner.
        const std::int64_t owed = OwedCoinsFor(*owner) + static_cast<std::int64_t>(amount);
        const int stored = clampInt32(owed);
        app.prefs().setString(r.pref_playfab_ID_key, AccountCodec::Encrypt(*owner));
        app.prefs().setString(r.pref_coin_key, AccountCodec::Encrypt(std::to_string(stored)));
        // Reached only after both preferences were written; if encryption throws, the record keeps
        // its former total.
        r.totalAddedCoin = stored;
    } catch (const std::exception& e) {
        app.log().error(std::string("owed coins not stored: ") + e.what());
    }
}

int OwedCoinsFor(const std::string& playerId) {
    auto& r = AccountDataScript::record();
    auto& prefs = engine::ctx().prefs();
    if (!prefs.hasKey(r.pref_playfab_ID_key) || !prefs.hasKey(r.pref_coin_key)) return 0;
    try {
        // The id is compared before the amount is read, so one player's debt is never reported for
        // another on a shared device.
        if (AccountCodec::Decrypt(prefs.getString(r.pref_playfab_ID_key)) != playerId) return 0;
        auto amount = parseAmount(AccountCodec::Decrypt(prefs.getString(r.pref_coin_key)));
        if (!amount || *amount <= 0) return 0;
        return clampInt32(*amount);
    } catch (...) {
        // A text that cannot be decrypted counts as nothing owed, which lets OnPlayFabErrorAddCoin
        // start a new sum over it.
        return 0;
    }
}

// The pair is left in place when it names another player, cannot be read or holds no positive
// amount, and also while canAddOfflineCoins is off, so a later call can still credit it.
void AddOfflineCoin() {
    auto& r = AccountDataScript::record();
    auto& app = engine::ctx();
    auto& prefs = app.prefs();
    if (!prefs.hasKey(r.pref_playfab_ID_key) || !prefs.hasKey(r.pref_coin_key)) return;
    std::int64_t amount = 0;
    try {
        const std::string id = AccountCodec::Decrypt(prefs.getString(r.pref_playfab_ID_key));
        if (!r.PLAYFAB_ID || id != *r.PLAYFAB_ID) return;
        auto parsed = parseAmount(AccountCodec::Decrypt(prefs.getString(r.pref_coin_key)));
        // Only a positive amount is owed; anything else would ask for a subtraction.
        if (!parsed || *parsed <= 0) return;
        amount = *parsed;
    } catch (...) {
        return;
    }
    const int coins = clampInt32(amount);
    if (r.canAddOfflineCoins) {
        // Deleted before asking: a failure stores its own amount again through the error path.
        prefs.deleteKey(r.pref_playfab_ID_key);
        prefs.deleteKey(r.pref_coin_key);
        r.totalAddedCoin = 0;
        // With no backend this call runs the error path before it returns and stores the pair
        // again. The deletion and the reset of totalAddedCoin must therefore stay ahead of it;
        // placed after it, they would wipe the debt just written.
        AccountDataScript::SaveCoinState(coins, false);
        auto& n = AccountNeighbours::current();
        if (n.showCoinAnimation) n.showCoinAnimation(coins);
    }
    AccountDataScript::PlayfabCoinAddedEvent(coins);
}

void AccountDataScript::SavePlayerState(int _coin, bool isWin, bool isUnfinished, int _xp,
                                        int addToWeekly) {
    auto& r = record();
    // Until the statistics have loaded, the record holds starting values, and counting from those
    // would overwrite the stored counters with wrong ones.
    if (!r.isStatsLoaded) return;
    // Raised at once so the result is visible before the backend answers; the answer to
    // SaveCoinState then confirms or replaces it.
    r.BC_COIN = clampInt32(static_cast<std::int64_t>(r.BC_COIN) + _coin);
    r.BC_WEEKLY = clampInt32(static_cast<std::int64_t>(r.BC_WEEKLY) + addToWeekly);
    log("addToWeekly -> " + std::to_string(addToWeekly));
    if (addToWeekly != 0) StoreStatsWeekly(addToWeekly);
    // A win takes precedence: a game flagged both won and unfinished counts only as won. Either
    // way it counts once as played and uses up one card bonus credit, which stops at 0.
    if (isWin) {
        ++r.NUM_WIN;
    } else if (isUnfinished) {
        ++r.NUM_UNFINISHED;
    }
    ++r.NUM_PLAYED;
    if (r.NUM_CARD_BONUS_CREDIT > 0) --r.NUM_CARD_BONUS_CREDIT;
    r.XP = clampInt32(static_cast<std::int64_t>(r.XP) + _xp);
    auto& app = engine::ctx();
    // A failure to encrypt or store is only logged, so the level and coin steps below still run
    // for this game.
    try {
        const std::pair<const char*, int> counters[] = {
            {"NUM_PLAYED", r.NUM_PLAYED},
            {"NUM_WIN", r.NUM_WIN},
            {"NUM_UNFINISHED", r.NUM_UNFINISHED},
            {"XP", r.XP},
            {"CARD_BONUS_CREDIT", r.NUM_CARD_BONUS_CREDIT}};
        for (const auto& [key, value] : counters)
            app.prefs().setString(key, AccountCodec::Encrypt(std::to_string(value)));
    } catch (const std::exception& e) {
        app.log().error(std::string("counters not stored: ") + e.what());
    }
    // Needs the new XP, so it follows the addition above. A level gained here pays its reward
    // through a SaveCoinState request of its own, separate from the game's coins.
    FindUserLevel(true);
    if (_coin != 0) SaveCoinState(_coin, true);
    // Published again at the end because FindUserLevel may have changed LEVEL, and because a game
    // with _coin 0 has not passed through SaveCoinState.
    UpdatePhotonCustomProperties();
}

// ---- statistics and player properties ----

void AccountDataScript::StoreStatsWeekly(int coin) {
    auto* b = backendOf();
    if (!b) return;
    // Sends the change of this one game, not the BC_WEEKLY total of the record; StoreStats, by
    // contrast, sends totals.
    b->updateStatistics({{"BC_WEEKLY", coin}}, inApp<>([] { log("Stats updated"); }),
                        inApp<const Error&>(ignored));
}

void AccountDataScript::StoreStats() {
    auto& n = AccountNeighbours::current();
    // An unset hook counts as a refusal, so nothing is written until the surrounding game has
    // supplied one that agrees.
    if (!n.canUpdatePlayfabVariables || !n.canUpdatePlayfabVariables()) return;
    auto* b = backendOf();
    if (!b) return;
    const auto& r = record();
    b->updateStatistics({{"BC_COIN", r.BC_COIN}, {"XP", r.XP}},
                        inApp<>([] { log("Stats updated"); }), inApp<const Error&>(ignored));
}

void AccountDataScript::UpdatePhotonCustomProperties() {
    auto* room = roomsOf();
    if (!room) return;
    const auto& r = record();
    // The service names a player by its verified id; before sign-in there is none to publish.
    if (!r.PLAYFAB_ID || r.PLAYFAB_ID->empty()) return;
    // The Facebook id is published only for a Facebook login with a non-empty id and no photo ban.
    // Otherwise other players receive "?", so the property is always present as text.
    const bool showPhoto = r.LOGIN_TYPE == AccountRecord::LOGIN_FACEBOOK && !r.IS_FBOOK_PHOTO_BAN &&
                           r.FBOOK_ID && !r.FBOOK_ID->empty();
    rooms::Properties props{
        {"BC_COIN", rooms::Value{static_cast<std::int32_t>(r.BC_COIN)}},
        {"LEVEL", rooms::Value{static_cast<std::int32_t>(r.LEVEL)}},
        {"PLAYFAB_ID", rooms::Value{*r.PLAYFAB_ID}},
        {"LABEL_DISPLAY_NAME",
         r.LABEL_DISPLAY_NAME ? rooms::Value{*r.LABEL_DISPLAY_NAME} : rooms::Value{}},
        {"LOGIN_TYPE", rooms::Value{std::to_string(r.LOGIN_TYPE)}},
        {"FACEBOOK_ID", rooms::Value{showPhoto ? *r.FBOOK_ID : std::string("?")}},
    };
    room->setLocalPlayerProperties(props);
}

void AccountDataScript::CheckAllDatasIsLoaded() {
    const auto& r = record();
    // Both flags are required because the coin balance and the statistics load separately;
    // publishing too early could show the -9999 placeholder as a balance. The lobby hook below is
    // called regardless and has to decide for itself.
    if (r.isStatsLoaded && r.isCoinLoaded) UpdatePhotonCustomProperties();
    auto& n = AccountNeighbours::current();
    if (n.landLobbyIfWaiting) n.landLobbyIfWaiting();
}

void AccountDataScript::increaseNumOfError() {
    auto& r = record();
    r.NUM_GAME_ERROR = clampInt32(static_cast<std::int64_t>(r.NUM_GAME_ERROR) + 1);
    auto* b = backendOf();
    if (!b) return;
    // The same count goes to user data and to the statistics in two independent requests, so one
    // can succeed while the other fails.
    b->updateUserData({{"NUM_GAME_ERROR", std::to_string(r.NUM_GAME_ERROR)}},
                      inApp<>(PlayerDataSaved), inApp<const Error&>(ignored));
    b->updateStatistics({{"NUM_GAME_ERROR", r.NUM_GAME_ERROR}},
                        inApp<>([] { log("Stats updated"); }), inApp<const Error&>(ignored));
}

// ---- player events ----

void AccountDataScript::PlayerGameStartedPlayfabEvent() {
    auto* b = backendOf();
    if (!b) return;
    const auto& r = record();
    auto& n = AccountNeighbours::current();
    nlohmann::json body = nlohmann::json::object();
    // Game mode 0 reads seats 0 to 2, any other mode seats 0 to 3. An unset hook counts as mode 0.
    const int last = (n.gameMode ? n.gameMode() : 0) == 0 ? 2 : 3;
    if (auto* room = roomsOf()) {
        for (int i = 0; i <= last; ++i) {
            const std::string seat = "SEAT" + std::to_string(i);
            const auto* v = room->roomProperty(seat);
            const auto* id = v ? std::get_if<std::string>(v) : nullptr;
            // Absent seats and those marked "-1" are left out, but the others keep their seat
            // number: with seat 1 empty the body holds player_0 and player_2. A seat without a
            // display name is sent as its id followed by a bare slash.
            if (!id || *id == "-1") continue;
            const auto* nv = room->roomProperty(seat + "_DISPLAY_NAME");
            const auto* name = nv ? std::get_if<std::string>(nv) : nullptr;
            body["player_" + std::to_string(i)] = *id + "/" + (name ? *name : std::string());
        }
    }
    body["GAME_START_COIN"] = r.GAME_START_COIN;
    b->writePlayerEvent(
        "player_game_started", body, [] {}, inApp<const Error&>(ignored));
}

void AccountDataScript::PlayfabCoinAddedEvent(int coin) {
    auto* b = backendOf();
    if (!b) return;
    b->writePlayerEvent(
        "player_offline_coin_added", {{"amount", coin}}, [] {}, inApp<const Error&>(ignored));
}

// ---- user data ----

void AccountDataScript::SaveCanShowAd() {
    auto& r = record();
    // Once the flag is off, further calls write nothing.
    if (!r.CAN_SHOW_AD) return;
    r.CAN_SHOW_AD = false;
    // AccountDataScript::record() tests only whether this key exists, not its value, so writing it
    // under any number keeps ads off in the next run.
    engine::ctx().prefs().setInt("CAN_SHOW_AD", 0);
    if (auto* b = backendOf())
        b->updateUserData(
            {{"CAN_SHOW_AD", "0"}}, [] {}, inApp<const Error&>(ignored));
}

void AccountDataScript::SaveLastLoginTime(const std::string& date) {
    record().LAST_PRIZE_TIME = date;
    auto accepted = inApp<>([] {
        RefreshCoinText();
        auto& n = AccountNeighbours::current();
        if (n.wheelTimeAccepted) n.wheelTimeAccepted();
    });
    // Shared by a failed request and a missing backend. Each widget is tested on its own, as the
    // reply may arrive when the panel or the notice is no longer there.
    auto refused = inApp<const Error&>([](const Error&) {
        auto& n = AccountNeighbours::current();
        if (n.resetWheelOfFortune) n.resetWheelOfFortune();
        if (auto* ui = UIManagerIhaleliIhalesizEsli::instance()) {
            if (auto* wheel = ui->wheelOfFortunePanel.get())
                if (auto* p = wheel->get<PanelAnimator>()) p->SendItDown();
            if (auto* notice = ui->checkYourInternetConnectionNotification.get())
                notice->setActive(true);
        }
    });
    if (auto* b = backendOf()) {
        b->updateUserData({{"LAST_PRIZE_TIME", date}}, accepted, refused);
    } else {
        // Not stored: the wheel must not pay on it.
        refused(noBackend());
    }
}

void AccountDataScript::SavePlayerEMail() {
    const auto& r = record();
    auto* b = backendOf();
    // Nothing is sent without an address. Both callbacks are empty and touch no app state, so they
    // need no inApp, and a failure leaves no trace.
    if (!b || !r.EMAIL_ADDRESS) return;
    b->addOrUpdateContactEmail(
        *r.EMAIL_ADDRESS, [] {}, [](const Error&) {});
}

void AccountDataScript::UpdateDisplayNameCallback(const std::string& displayName) {
    // Only the backend's copy is written; LABEL_DISPLAY_NAME in the record stays as it is.
    if (auto* b = backendOf())
        b->updateUserData({{"DISPLAY_NAME", displayName}}, inApp<>(PlayerDataSaved),
                          inApp<const Error&>(ignored));
}

void AccountDataScript::RefreshCoinText() {
    auto* ui = UIManagerIhaleliIhalesizEsli::instance();
    if (!ui || !ui->playerGoldText) return;
    const int coins = record().BC_COIN;
    // Seven digits and their separators need more room: 999,999 is drawn at size 32, 1,000,000 at
    // 28.
    ui->playerGoldText->fontSize = coins < 1000000 ? 32 : 28;
    ui->playerGoldText->text = engine::formatNumber(coins, "n0", Venkor::Localization::Language());
}

}  // namespace zintu::account
