// The post-login sequence: one combined login result applied step by step. Guarded steps end at
// their own first failure and the sequence goes on; only the version gate stops it.
#include <algorithm>
#include <chrono>
#include <climits>
#include <cmath>
#include <map>
#include <stdexcept>

#include "account/AccountDataScript.h"
#include "account/LoginManager.h"
#include "account/Services.h"
#include "account/UIManagerIhaleliIhalesizEsli.h"
#include "platform/engine/Context.h"
#include "platform/engine/Locale.h"
#include "platform/engine/Widgets.h"
#include "platform/services/backend/Backend.h"
#include "platform/services/push/PushTokenSource.h"
#include "platform/services/rooms/RoomService.h"
#include "shared/FirebaseManager.h"
#include "shared/Localization.h"
#include "shared/ValueCodecs.h"
#include "shop/AdManager.h"

namespace zintu::account {

namespace {

// The counters that keep an encrypted copy in the preferences. A key added here also needs a
// branch in counterField, whose result is dereferenced without a null test. NUM_GAME_ERROR is
// absent: it is read from the server's user data and has no copy here.
const char* const kCounterKeys[] = {"NUM_PLAYED", "NUM_WIN", "NUM_UNFINISHED", "XP",
                                    "CARD_BONUS_CREDIT"};

// Maps a stored key to its record field, so the loops below can read and write counters by name.
// The names differ once: CARD_BONUS_CREDIT lands in NUM_CARD_BONUS_CREDIT. An unknown key gives
// nullptr.
int* counterField(AccountRecord& r, std::string_view key) {
    if (key == "NUM_PLAYED") return &r.NUM_PLAYED;
    if (key == "NUM_WIN") return &r.NUM_WIN;
    if (key == "NUM_UNFINISHED") return &r.NUM_UNFINISHED;
    if (key == "XP") return &r.XP;
    if (key == "NUM_GAME_ERROR") return &r.NUM_GAME_ERROR;
    if (key == "CARD_BONUS_CREDIT") return &r.NUM_CARD_BONUS_CREDIT;
    return nullptr;
}

// Turns an unreadable number into an exception, so a caller's try block handles it together with a
// failed decryption.
int integerOrThrow(const std::string& text) {
    auto v = ReadTitleInteger(text);
    if (!v) throw std::invalid_argument("not an integer");
    return *v;
}

// Letters, not bytes: Turkish letters take two bytes, and a cut inside one is broken text.
std::size_t letterStart(const std::string& s, std::size_t letters) {
    std::size_t seen = 0;
    // A UTF-8 continuation byte has 10 as its top bits, and the && keeps it from advancing `seen`.
    // In "aşk", letter 2 is found at byte 3, because ş fills bytes 1 and 2. A string with too few
    // letters gives its size, so a resize to the result leaves it whole.
    for (std::size_t i = 0; i < s.size(); ++i)
        if ((static_cast<unsigned char>(s[i]) & 0xC0) != 0x80 && seen++ == letters) return i;
    return s.size();
}

std::size_t letterCount(const std::string& s) {
    std::size_t n = 0;
    for (unsigned char c : s)
        if ((c & 0xC0) != 0x80) ++n;
    return n;
}

std::string dayMonthYear(std::chrono::system_clock::time_point t) {
    return engine::formatDateTime(t, "dd/MM/yyyy HH:mm:ss", "en");
}

}  // namespace

bool DailyPrizeDue(std::chrono::system_clock::time_point lastPrize,
                   std::chrono::system_clock::time_point serverTime, int resetSeconds) {
    const double hours = std::chrono::duration<double>(serverTime - lastPrize).count() / 3600.0;
    // The integer division drops the odd minutes: 86520 / 3600 is 24, so a prize is due after 24.0
    // hours, not 24 h 2 min. A last prize later than the server time gives negative hours and is
    // not due.
    return hours >= resetSeconds / 3600;
}

// Both forms occur in LAST_PRIZE_TIME: the login normally writes day/month/year, but its error
// path stores the ISO text.
std::optional<std::chrono::system_clock::time_point> ReadPrizeTime(const std::string& text) {
    if (auto t = engine::parseDateTimeExact(text, "dd/MM/yyyy HH:mm:ss")) return t;
    return engine::parseIso8601(text);
}

// Decides whether the counter sync is due, and keeps the answer in the member as well.
// hourDifferenceFromLocal must be set before the call. An unreadable text returns false and leaves
// the member as it was.
bool LoginManager::CanUpdatePlayfabVariables(const std::string& text,
                                             std::chrono::system_clock::time_point lastLogin) {
    auto t = engine::parseIso8601(text);
    if (!t) return false;
    // The clock difference is cut toward zero to whole hours: 3.5 becomes 3 and -0.4 becomes 0.
    // With 3.5, a stored 10:00 and a login at 12:00, the elapsed time is 12 - (10 - 3) = 5 hours.
    const auto offset = std::chrono::hours(static_cast<long>(std::trunc(hourDifferenceFromLocal)));
    const double elapsed =
        std::chrono::duration<double>(lastLogin - (*t - offset)).count() / 3600.0;
    canUpdatePlayfabVariables = elapsed >= run().targets.PLAYFAB_UPDATE_IN_HOURS;
    return canUpdatePlayfabVariables;
}

// Sends the preference copies of the counters to the backend, not the record's fields, so the
// copies must be up to date before the call.
void LoginManager::OverridePlayfabVariables() {
    auto& prefs = context().prefs();
    std::map<std::string, std::string> data;
    auto decrypted = [&](const char* key) -> std::optional<std::string> {
        if (!prefs.hasKey(key)) return std::nullopt;
        // A copy that does not decrypt is treated like a missing one: its key is left out of the
        // update, and the others still go.
        try {
            return AccountCodec::Decrypt(prefs.getString(key));
        } catch (const std::exception&) {
            return std::nullopt;
        }
    };
    for (const char* key : kCounterKeys)
        if (auto v = decrypted(key)) data[key] = *v;
    // The server keeps the time of the sync before this one.
    if (auto v = decrypted("LAST_PLAYFAB_VARIABLES_UPDATE_TIME"))
        data["LAST_PLAYFAB_VARIABLES_UPDATE_TIME"] = *v;
    data["IS_FBOOK_PHOTO_BAN"] = std::to_string(prefs.getInt("IS_FBOOK_PHOTO_BAN", 0));
    // This must follow the read of the same key above, or the update would carry the new time
    // instead of the previous one. It is stored before the request goes out and does not wait for
    // the reply.
    prefs.setString("LAST_PLAYFAB_VARIABLES_UPDATE_TIME",
                    AccountCodec::Encrypt(LAST_PLAYFAB_VARIABLES_UPDATE_TIME));
    auto* b = OnlineServices::current().backendInUse();
    if (!b) return;
    engine::AppContext* app = &context();
    // The reply can arrive after the scene and this component are gone. The callback tests the
    // token before it touches `this`; the app pointer is captured apart so that the context can be
    // set again.
    std::weak_ptr<void> life = lifeToken();
    b->updateUserData(
        data,
        [app, life, this] {
            if (life.expired()) return;
            engine::ContextScope use(*app);
            canUpdatePlayfabVariables = false;
        },
        [](const backend::Error&) {});
}

bool LoginManager::CompareTimes(const std::string& lastPrize,
                                std::chrono::system_clock::time_point serverTime) {
    // An unreadable time throws before isDailyWheelPrize is assigned, so the flag keeps its
    // earlier value; onLoginResult catches the exception.
    auto t = ReadPrizeTime(lastPrize);
    if (!t) throw std::invalid_argument("unreadable prize time");
    isDailyWheelPrize =
        DailyPrizeDue(*t, serverTime, AccountDataScript::record().DAILY_PRIZE_RESET_IN_SECONDS);
    return isDailyWheelPrize;
}

// Merges the two stored photo states, where 0 is shown, 1 hidden by the operator and 2 hidden by
// the player. User data "2" with preference 0 gives shown; user data "1" with preference 0 stays
// hidden and takes the switch away. User data that is unreadable or outside 0..2 counts as absent,
// and a preference of 1 changes nothing by itself.
PhotoPlan PlanPhotoState(const std::optional<std::string>& userData, std::optional<int> pref) {
    PhotoPlan p;
    int remembered = 0;
    if (userData) {
        if (auto u = ReadTitleInteger(*userData); u && *u >= 0 && *u <= 2) {
            p.hidden = *u != 0;
            p.switchHidden = *u == 1;
            remembered = *u;
        }
    }
    // The operator's 1 stays; the device only chooses between shown and hidden by the player.
    if (pref && !p.switchHidden) {
        if (*pref == 0) p.hidden = false;
        if (*pref == 2) p.hidden = true;
    }
    // Written only when the device has no value yet, so a choice the player made here is not
    // overwritten. User data "2" without a preference stores 2.
    if (!pref) p.writePref = remembered;
    return p;
}

// Loads the device's copies over the record's counters, then the time of the last sync into the
// member. Each counter has its own try, so one damaged copy does not stop the rest.
void LoginManager::CheckForPrefs() {
    auto& r = AccountDataScript::record();
    auto& prefs = context().prefs();
    for (const char* key : kCounterKeys) {
        if (!prefs.hasKey(key)) continue;
        try {
            *counterField(r, key) = integerOrThrow(AccountCodec::Decrypt(prefs.getString(key)));
        } catch (const std::exception&) {
            // An unreadable copy leaves the field as it is.
        }
    }
    // A device without a sync time starts counting from now, which also gives the decryption below
    // something to read.
    if (!prefs.hasKey("LAST_PLAYFAB_VARIABLES_UPDATE_TIME"))
        prefs.setString("LAST_PLAYFAB_VARIABLES_UPDATE_TIME",
                        AccountCodec::Encrypt(engine::toIso8601(context().wallClock().nowUtc())));
    try {
        LAST_PLAYFAB_VARIABLES_UPDATE_TIME =
            AccountCodec::Decrypt(prefs.getString("LAST_PLAYFAB_VARIABLES_UPDATE_TIME"));
    } catch (const std::exception&) {
    }
}

// Builds a name from the social label: its last letter dropped, an underscore and two seven-digit
// random numbers. "Ayşe" becomes "Ayş_" and 14 digits, 18 letters in all. The new name reaches the
// record through the backend's reply, not here.
void LoginManager::SetPlayerDisplayName() {
    auto& r = AccountDataScript::record();
    std::string label = r.LABEL_DISPLAY_NAME.value_or("");
    // The count is unsigned, so an empty label must skip this step: 0 - 1 would wrap around.
    if (!label.empty()) label.resize(letterStart(label, letterCount(label) - 1));
    auto& rnd = context().random();
    std::string name = label + "_" + std::to_string(rnd.range(1000000, 9999999)) +
                       std::to_string(rnd.range(1000000, 9999999));
    // The limit of 25 counts letters, not bytes. Labels up to 11 letters keep all the digits (10 +
    // 1 + 14 = 25); longer ones lose digits from the end.
    name.resize(letterStart(name, 25));
    auto* b = OnlineServices::current().backendInUse();
    if (!b) return;
    engine::AppContext* app = &context();
    b->updateDisplayName(
        name,
        [app](const std::string& set) {
            engine::ContextScope use(*app);
            AccountDataScript::UpdateDisplayNameCallback(set);
        },
        [](const backend::Error&) {});
}

// Applies one login result in a fixed order, since later steps read what earlier ones stored:
// gate, identity, photo, coins, counters, server time, sync, prize, offer, connections.
void LoginManager::onLoginResult(const backend::wire::LoginResult& result) {
    auto& r = AccountDataScript::record();
    auto& prefs = context().prefs();
    auto& t = run().targets;
    const bool iPhone = RunningOnIPhone();
    auto* ui = UIManagerIhaleliIhalesizEsli::instance();
    const auto& td = result.titleData;
    // Hooks into other parts of the game. A hook may be unset, so it is tested before it is
    // called.
    auto& n = AccountNeighbours::current();

    // Compatibility version, the blocked panel closed, then the gate group.
    ApplyCompatibilityVersion(td, r);
    if (n.sendItDownFacebookBlockedInfoPanel) n.sendItDownFacebookBlockedInfoPanel();
    const GateGroupResult gate = ApplyGateGroup(td, iPhone, r, t);
    // Stopping here leaves isLogin, the login type and the player id as they were, though the
    // compatibility version and the gate group have already been applied. CanResume below shows
    // its panel and goes on.
    if (gate.gate == VersionGate::CannotResume) {
        if (auto* p = updateGameVersionPanel_cannotResume.get()) p->setActive(true);
        showSpinner(false);
        return;
    }
    if (gate.gate == VersionGate::CanResume)
        if (auto* p = updateGameVersionPanel_canResume.get()) p->setActive(true);
    if (gate.houseAdApplied && t.otherGameAdProperties && n.initializeOtherGameAd)
        n.initializeOtherGameAd(*t.otherGameAdProperties);
    if (gate.inAppApplied && ui)
        for (auto* btn : {ui->shopBtn.get(), ui->shopBtn_2.get()})
            if (btn) btn->interactable = r.IS_IN_APP_ACTIVE == 1;

    if (n.clearLeaderBoardLists) n.clearLeaderBoardLists();

    // Identity.
    run().isLogin = true;
    r.LOGIN_TYPE = r.TRYING_LOGIN_TYPE;
    prefs.setInt("LOGIN_TYPE", r.LOGIN_TYPE);
    // Another account in the same run: the previous player's name must not stay on screen.
    if (r.PLAYFAB_ID && *r.PLAYFAB_ID != result.playerId) r.LABEL_DISPLAY_NAME.reset();
    r.IS_NEWLY_CREATED = result.newlyCreated;
    r.PLAYFAB_SESSION_TICKET = result.sessionTicket;
    // Assigned after the test above, which needs the previous id to notice a change of account.
    r.PLAYFAB_ID = result.playerId;
    if (playfabIDTextDEBUG) playfabIDTextDEBUG->text = result.playerId;
    // The id is remembered for a later guest or Apple login, which reads it at the end of this
    // method. A failed write is reported and the login goes on.
    if (r.LOGIN_TYPE == AccountRecord::LOGIN_FACEBOOK) {
        try {
            prefs.setString("FBOOK_PLAYFAB_ID", result.playerId);
        } catch (const std::exception&) {
            FirebaseManager::setFirebaseCustomEvent("error_SetPrefFacebookPlayfabID");
        }
    }
    // The counter copies belong to one player. When another signs in on this device they are
    // deleted, so the new account's values fill them further down; otherwise CheckForPrefs would
    // give this player the previous one's counters.
    if (prefs.hasKey("PLAYER_PLAYFAB_ID")) {
        if (prefs.getString("PLAYER_PLAYFAB_ID") != result.playerId) {
            for (const char* key : kCounterKeys) prefs.deleteKey(key);
            prefs.setString("PLAYER_PLAYFAB_ID", result.playerId);
        }
    } else {
        prefs.setString("PLAYER_PLAYFAB_ID", result.playerId);
    }

    if (r.PHOTON_CHAT_MESSAGING_FOR_INVITE == 1 && n.connectToChatServer) n.connectToChatServer();

    // The photo switch, then the profile.
    {
        std::optional<std::string> ud;
        if (result.userData)
            if (auto it = result.userData->find("IS_FBOOK_PHOTO_BAN"); it != result.userData->end())
                ud = it->second;
        // The optional keeps "no preference" apart from a stored 0: PlanPhotoState writes a value
        // for the first and obeys the second.
        std::optional<int> pref;
        if (prefs.hasKey("IS_FBOOK_PHOTO_BAN")) pref = prefs.getInt("IS_FBOOK_PHOTO_BAN");
        const PhotoPlan photo = PlanPhotoState(ud, pref);
        r.IS_FBOOK_PHOTO_BAN = photo.hidden;
        run().photoSwitchHidden = photo.switchHidden;
        if (photo.writePref) prefs.setInt("IS_FBOOK_PHOTO_BAN", *photo.writePref);
    }
    if (r.LOGIN_TYPE == AccountRecord::LOGIN_FACEBOOK) {
        if (n.loadFacebookImgInLobby) n.loadFacebookImgInLobby();
    } else if (n.showLinkWithFbButton) {
        n.showLinkWithFbButton();
    }

    // The second group and the weekly prizes.
    if (ApplySecondGroup(td, r, t) && ui && ui->bonusText)
        ui->bonusText->text = std::to_string(r.REWARDED_VIDEO_COIN_BONUS);
    try {
        if (ApplyWeeklyPrize(td, r))
            if (auto* loc = LocalizationManager::instance()) loc->LocalizeWeeklyQuestionTab();
    } catch (const std::exception& e) {
        // Guarded: the weekly texts keep their values.
        context().log().warning(std::string("weekly prize texts: ") + e.what());
    }

    // Coins.
    AccountDataScript::ResetStats();
    AccountDataScript::CalculateLevelXpTarget();
    // Balances are 64-bit and the record holds an int, so the value is clamped: 3000000000 becomes
    // 2147483647 instead of wrapping. A result without this currency leaves BC_COIN alone.
    if (auto it = result.virtualCurrency.find(std::string(backend::wire::kCurrency));
        it != result.virtualCurrency.end())
        r.BC_COIN = static_cast<int>(std::clamp<std::int64_t>(it->second, INT32_MIN, INT32_MAX));
    AccountDataScript::RefreshCoinText();
    // Zeroed first, so a login without the weekly statistic does not keep the score of an earlier
    // one.
    r.BC_WEEKLY = 0;
    if (result.statistics)
        for (const auto& s : *result.statistics)
            if (s.name == backend::wire::kStatWeekly)
                r.BC_WEEKLY =
                    static_cast<int>(std::clamp<std::int64_t>(s.value, INT32_MIN, INT32_MAX));

    // The server's counters, then the device's, which win.
    if (result.userData) {
        // One try covers the whole loop: the first unreadable value ends it, and the keys before
        // it stay applied. A bad NUM_WIN keeps the new NUM_PLAYED but leaves XP unread.
        try {
            for (const char* key :
                 {"NUM_PLAYED", "NUM_WIN", "NUM_UNFINISHED", "XP", "NUM_GAME_ERROR"})
                if (auto it = result.userData->find(key); it != result.userData->end())
                    *counterField(r, key) = integerOrThrow(it->second);
        } catch (const std::exception&) {
        }
    }
    // Fills only missing copies, before CheckForPrefs reads them all back. With 12 wins on the
    // server and 15 on the device the record ends at 15; with no device copy, 12 is stored and
    // read back.
    for (const char* key : kCounterKeys)
        if (!prefs.hasKey(key))
            prefs.setString(key, AccountCodec::Encrypt(std::to_string(*counterField(r, key))));
    CheckForPrefs();

    // The server's time of this login.
    const auto lastLogin =
        result.lastLogin ? engine::parseIso8601(*result.lastLogin) : std::nullopt;
    // The difference is device minus server, positive when the device runs ahead. It is set here
    // because CanUpdatePlayfabVariables uses it just below.
    if (lastLogin) {
        hourDifferenceFromLocal =
            std::chrono::duration<double>(context().wallClock().nowUtc() - *lastLogin).count() /
            3600.0;
        formattedServerTimeStr = dayMonthYear(*lastLogin);
    }

    // The counter sync, when one is due.
    if (lastLogin) {
        const std::string lastLoginIso = engine::toIso8601(*lastLogin);
        // Without user data there is no earlier sync time to compare, so this login's time is
        // taken and nothing is sent.
        if (!result.userData) {
            LAST_PLAYFAB_VARIABLES_UPDATE_TIME = lastLoginIso;
        } else {
            if (auto it = result.userData->find("LAST_PLAYFAB_VARIABLES_UPDATE_TIME");
                it != result.userData->end())
                LAST_PLAYFAB_VARIABLES_UPDATE_TIME = it->second;
            if (CanUpdatePlayfabVariables(LAST_PLAYFAB_VARIABLES_UPDATE_TIME, *lastLogin)) {
                // The member takes the new time first because OverridePlayfabVariables writes it
                // to the preferences. The update itself still carries the older time, read from
                // there.
                LAST_PLAYFAB_VARIABLES_UPDATE_TIME = lastLoginIso;
                canUpdatePlayfabVariables = true;
                AccountDataScript::StoreStats();
                OverridePlayfabVariables();
            }
        }
    }

    // User data switches and the display name.
    if (result.userData) {
        const auto& ud = *result.userData;
        // This works one way: 0 switches ads off and is remembered on the device, while any other
        // value changes nothing. It runs before RequestAds so that the flag is already set.
        if (auto it = ud.find("CAN_SHOW_AD"); it != ud.end())
            if (auto v = ReadTitleInteger(it->second); v && *v == 0) {
                prefs.setInt("CAN_SHOW_AD", 0);
                r.CAN_SHOW_AD = false;
            }
    }
    if (auto* ads = shop::AdManager::instance()) ads->RequestAds();
    if (ui) ui->canUseSettings = true;
    if (result.userData) {
        const auto& ud = *result.userData;
        // Here the server wins over the device: CheckForPrefs has already loaded the local copy,
        // and a readable value replaces it.
        if (auto it = ud.find("CARD_BONUS_CREDIT"); it != ud.end())
            if (auto v = ReadTitleInteger(it->second)) r.NUM_CARD_BONUS_CREDIT = *v;
        // The server's name replaces the local one. Without it, a Facebook login that already has
        // a label gets a generated name; other login types are left as they are.
        if (auto it = ud.find("DISPLAY_NAME"); it != ud.end())
            r.LABEL_DISPLAY_NAME = it->second;
        else if (r.LOGIN_TYPE == AccountRecord::LOGIN_FACEBOOK && r.LABEL_DISPLAY_NAME &&
                 !r.LABEL_DISPLAY_NAME->empty())
            SetPlayerDisplayName();
    }

    // The server time of this login (local now without one), then the daily prize.
    auto serverTime = context().wallClock().nowUtc();
    if (lastLogin) serverTime = *lastLogin;
    const std::string lastLoginText = lastLogin ? engine::toIso8601(*lastLogin) : std::string();
    try {
        if (result.userData && !result.userData->count("LAST_PRIZE_TIME")) {
            // A new account: its prize time starts now, no prize at this login.
            AccountDataScript::SaveLastLoginTime(formattedServerTimeStr);
        } else if (result.userData) {
            // Either stored form is accepted, but the record gets the day/month/year one, which
            // CompareTimes then reads back.
            auto prize = ReadPrizeTime(result.userData->at("LAST_PRIZE_TIME"));
            if (!prize) throw std::invalid_argument("unreadable prize time");
            r.LAST_PRIZE_TIME = dayMonthYear(*prize);
            CompareTimes(*r.LAST_PRIZE_TIME, serverTime);
        } else {
            // With no user data the prize time becomes this login's own, so less than one second
            // has passed and no prize is due unless the reset period is under an hour.
            if (lastLogin) r.LAST_PRIZE_TIME = formattedServerTimeStr;
            CompareTimes(r.LAST_PRIZE_TIME.value_or(""), serverTime);
        }
    } catch (const std::exception&) {
        // The ISO text is a form ReadPrizeTime accepts, so an unreadable prize time is replaced by
        // this login's time. isDailyWheelPrize is not changed here.
        if (!lastLoginText.empty()) r.LAST_PRIZE_TIME = lastLoginText;
    }

    // The previous login, then the special offer guarded as one.
    r.LAST_LOGIN_TIME = result.previousLogin.value_or("");
    // An unreadable previous login ends the offer just as a throw from the hook does. An empty one
    // passes, so a result without a previous login can still have an offer.
    try {
        if (!r.LAST_LOGIN_TIME->empty() && !engine::parseIso8601(*r.LAST_LOGIN_TIME))
            throw std::invalid_argument("unreadable last login");
        if (n.readSpecialOfferTitleData) n.readSpecialOfferTitleData(td);
    } catch (const std::exception&) {
        r.isOfferActive = false;
        if (n.closeDiscountWarningPanel) n.closeDiscountWarningPanel();
        FirebaseManager::setFirebaseCustomEvent("error_discountPrice");
    }
    if (n.addFilterPrices) n.addFilterPrices();
    if (auto* loc = LocalizationManager::instance(); loc && loc->shell.soloBiddingText)
        loc->shell.soloBiddingText->text = LocalizationManager::Text("EL SEÇİMİ");

    // Level, load flags, the room-service name.
    AccountDataScript::FindUserLevel(false);
    r.isStatsLoaded = true;
    r.isCoinLoaded = true;
    auto* rooms = OnlineServices::current().roomsInUse();
    if (rooms) rooms->setNickName(result.playerId);

    // The offer: its countdown stopped, started or its badge closed, then the daily check.
    if (n.cancelDecreaseTimeAndWriteOnText) n.cancelDecreaseTimeAndWriteOnText();
    // isOfferActive is settled by the guarded step above, so this choice must stay below it.
    if (r.isOfferActive) {
        if (n.initializeSpecialOffer) n.initializeSpecialOffer();
    } else if (n.closeDiscountWarningPanel) {
        n.closeDiscountWarningPanel();
    }
    if (n.checkDailyOffer) n.checkDailyOffer();

    // The social profile lands in the lobby through its reply; other logins land now.
    if (r.LOGIN_TYPE == AccountRecord::LOGIN_FACEBOOK) {
        requestProfile();
    } else {
        AccountDataScript::CheckAllDatasIsLoaded();
    }

    // The room service, owed coins, the scratch notice, pushed invitations.
    // Without a room client yet the service is not connected either.
    const bool roomsUp = rooms && (rooms->connected() || rooms->connecting());
    // A connection still being made counts as up, so no second attempt is started on top of it.
    if (!roomsUp && n.connectToPhotonNetwork) n.connectToPhotonNetwork();
    AddOfflineCoin();
    if (ui) ui->canOpenScrathNotification = true;
    if (n.checkPendingGameInvitation) n.checkPendingGameInvitation();
    // The hooks are looked up again when the two seconds are over, so the token goes to whatever
    // hook is set by then.
    invoke("PushKey", 2.0, [] {
        auto& hooks = AccountNeighbours::current();
        if (hooks.pushKey) hooks.pushKey(services::push::PushTokens().Token());
    });

    // A guest or Apple login on a device that held a blocked social account moves its progress.
    if (r.FB_API_BLOCKED && r.FB_LINK && r.TRYING_LOGIN_TYPE != AccountRecord::LOGIN_FACEBOOK &&
        prefs.hasKey("FBOOK_PLAYFAB_ID")) {
        // This id was stored by an earlier Facebook login on the device. It names the account
        // whose progress the cloud function is asked for.
        r.LEGACY_FACEBOOK_PLAYFAB_ID = prefs.getString("FBOOK_PLAYFAB_ID");
        if (auto* b = OnlineServices::current().backendInUse();
            b && !r.LEGACY_FACEBOOK_PLAYFAB_ID.empty()) {
            // The replies capture the app and not this component, so they still reach the hooks
            // after the scene has been left.
            engine::AppContext* app = &context();
            b->executeCloudFunction(
                "loadFBBlockInfo", r.LEGACY_FACEBOOK_PLAYFAB_ID,
                [app](const nlohmann::json& reply) {
                    engine::ContextScope use(*app);
                    auto& hooks = AccountNeighbours::current();
                    if (hooks.loadInGamePlayerResultFacebookBlocked)
                        hooks.loadInGamePlayerResultFacebookBlocked(reply);
                },
                [app](const backend::Error&) {
                    engine::ContextScope use(*app);
                    auto& hooks = AccountNeighbours::current();
                    if (hooks.loadPlayerInfoOnErrorFacebookBlocked)
                        hooks.loadPlayerInfoOnErrorFacebookBlocked();
                });
        }
    }

    // Consent, whenever the title data names it.
    if (td.count("CMP_ENABLED")) {
        // The key's presence is enough; its value is not read here. If InitCMP throws, the two ad
        // setups are started directly, so a failed consent step does not leave the session without
        // them.
        if (auto* ads = shop::AdManager::instance()) {
            try {
                ads->InitCMP();
            } catch (const std::exception&) {
                ads->InitAdmobAdProperties();
                ads->InitApplovin();
                FirebaseManager::setFirebaseCustomEvent("error_InitCMP");
            }
        }
    }
}

}  // namespace zintu::account
