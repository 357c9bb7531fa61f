#pragma once
// The account and session record of the Online half. Its state is class-wide per app (a
// context slot, `AccountDataScript::record()`), so it outlives scene changes; the component
// placed in the scene only keeps the first instance. Operations are class-wide too:
//   level table and level (AccountLevels.cpp), coins and backend writes (AccountCoins.cpp).
#include <array>
#include <cstdint>
#include <optional>
#include <string>

#include "platform/engine/Component.h"

namespace zintu::backend {
struct CurrencyResult;
struct Error;
}  // namespace zintu::backend

namespace zintu::account {

struct AccountRecord {
    // ---- build values and settings of the installation ----
    int APP_BUNDLE_NUMBER = 57;
    int APP_VERSION_NUMBER = 2;
    std::string APP_VERSION = "2";
    std::string ANDROID_APP_LINK, IOS_APP_LINK;  // settings "account.*"
    std::string PLAYFAB_TITLE_ID, FACEBOOK_APP_ID;

    // ---- identity ----
    std::optional<std::string> PLAYFAB_ID;
    std::optional<std::string> PLAYFAB_SESSION_TICKET;
    std::optional<std::string> LABEL_DISPLAY_NAME;
    std::optional<std::string> FBOOK_ID;
    std::optional<std::string> FBOOK_NAME;
    std::optional<std::string> FBOOK_ACCESS_TOKEN;  // " " means none
    std::optional<std::string> EMAIL_ADDRESS;
    bool IS_NEWLY_CREATED = false;
    std::string LEGACY_FACEBOOK_PLAYFAB_ID;

    // ---- login types ----
    static constexpr int LOGIN_NOT_EXIST = 0;
    static constexpr int LOGIN_GUEST = 1;
    static constexpr int LOGIN_FACEBOOK = 2;
    static constexpr int LINKING_WITH_FACEBOOK = 3;
    static constexpr int ASK_FOR_LOGIN_TYPE = 4;
    static constexpr int APPLE_ID_LOGIN = 5;
    int LOGIN_TYPE = 0;
    int TRYING_LOGIN_TYPE = 0;

    // ---- social-network switches ----
    bool FB_API_BLOCKED = false;
    bool FB_LINK = false;

    // ---- wallet and load flags ----
    static constexpr int kNotLoaded = -9999;
    int BC_COIN = kNotLoaded;
    int BC_WEEKLY = kNotLoaded;
    bool isStatsLoaded = false;
    bool isCoinLoaded = false;
    int lastAddedCoin = 0;
    int totalAddedCoin = 0;

    // ---- counters and level ----
    int NUM_PLAYED = 0;
    int NUM_WIN = 0;
    int NUM_UNFINISHED = 0;
    int NUM_CARD_BONUS_CREDIT = 0;
    int NUM_GAME_ERROR = 0;
    int XP = 0;
    int LEVEL = -1;
    int MAX_LEVEL = 100;
    std::array<int, 101> LevelXP_Target{};
    bool isLevelXpCreated = false;

    // ---- configuration (title data at sign-in) ----
    int GAME_START_COIN = 1;
    int MIN_START_COIN = 1;
    int MAX_SEARCH_ROOM_COIN = 1000;
    int ROOM_SEARCH_RATIO = 20;
    float CREATE_ROOM_MULTIPLIER = 0.25f;
    int REWARDED_VIDEO_COIN_BONUS = 500;
    int IS_IN_APP_ACTIVE = 1;
    int MIN_XP_TO_SHOW_AD = 10;
    int BOT_BLOF_RATE = 0;
    int DAILY_PRIZE_RESET_IN_SECONDS = 3600;
    int FIREBASE_CLOUD_MESSAGING_FOR_INVITE = 0;
    int PHOTON_CHAT_MESSAGING_FOR_INVITE = 0;
    int maxPushCountBeforeReset = 5;
    int pushResetHour = 3;
    int COUPON_CHIP_VALUE = 1000;
    bool isGommeliEnabled = true;
    bool canAddOfflineCoins = false;
    bool CMP_ENABLED = false;
    std::string APP_SUPPORT_URL_WP;
    std::string rank1_text = "10.000.000";
    std::string rank2_text = "5.000.000";
    std::string rank3_text = "1.000.000";
    std::string rank4_10_text = "500.000";

    // ---- switches from user data and purchases ----
    bool CAN_SHOW_AD = true;
    bool IS_FBOOK_PHOTO_BAN = false;

    // ---- settings toggles (the sound toggle is the shared SoundSwitch) ----
    bool isOneClickCardOptionActive = true;
    bool isNotificationsEnabledFromSettings = true;

    // ---- special offer ----
    bool isOfferActive = false;
    std::string endTime = "04/20/2018 9:00:00";
    int offerCoins = 1200000;
    std::string discountRate = "60";
    std::string itemPrize = "TRY?";

    // ---- times held as text ----
    std::optional<std::string> LAST_PRIZE_TIME;
    std::optional<std::string> LAST_LOGIN_TIME;

    // ---- local storage keys of the owed-coin pair ----
    std::string pref_playfab_ID_key = "ZIVE";
    std::string pref_coin_key = "VORP";

    bool settingsRead = false;  // the installation's settings were copied in
};

class AccountDataScript : public engine::Component {
  public:
    // The current app's record (the installation's settings read on first use).
    static AccountRecord& record();
    // The first component of the class in this app, or nullptr.
    static AccountDataScript* instance();
    // `isGameSound` of the record: the shared sound switch the sound player reads.
    static bool& isGameSound();

    // A second component removes its own object; the first one stays.
    void Awake() override;
    void OnDestroy() override;

    // ---- level table and level ----
    static void ResetStats();
    static void CalculateLevelXpTarget();
    static int getLevelFromXP(int _xp);
    // Recomputes LEVEL; a level gained with canOpenLevelUpPanel opens the panel and pays the
    // new level's number of coins. False when the level did not change.
    static bool FindUserLevel(bool canOpenLevelUpPanel);
    static float FindLevelBarVale();

    // ---- coins and backend writes ----
    // Positive adds, negative subtracts, 0 asks nothing; BC_COIN follows the backend's answer.
    static void SaveCoinState(int _coin, bool updatePhoton);
    static void VirtualCurrencyUpdated(const backend::CurrencyResult& result);
    // A failed addition of `amount`: owed from now on to `owner` (the player who asked;
    // by default the signed-in one).
    static void OnPlayFabErrorAddCoin(int amount, const backend::Error& error,
                                      std::optional<std::string> owner = std::nullopt);
    static void SavePlayerState(int _coin, bool isWin, bool isUnfinished, int _xp, int addToWeekly);
    static void StoreStatsWeekly(int coin);
    static void StoreStats();
    static void UpdatePhotonCustomProperties();
    static void CheckAllDatasIsLoaded();
    static void increaseNumOfError();
    static void PlayerGameStartedPlayfabEvent();
    static void PlayfabCoinAddedEvent(int coin);
    static void SaveCanShowAd();
    static void SaveLastLoginTime(const std::string& date);
    static void SavePlayerEMail();
    static void UpdateDisplayNameCallback(const std::string& displayName);
    // Refreshes the lobby's coin text (size and "n0" text of BC_COIN).
    static void RefreshCoinText();
};

// Owed coins (AddOfflineCoin of the login): credits the stored pair when it belongs to the
// signed-in player and the title allows it; deletes the pair before asking the backend, so a
// failed credit is stored again by its own failure and a success is never credited twice.
void AddOfflineCoin();

// The owed amount stored for `playerId` (0 when the pair is absent, unreadable or another's).
int OwedCoinsFor(const std::string& playerId);

}  // namespace zintu::account
