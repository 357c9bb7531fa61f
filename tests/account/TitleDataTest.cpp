// Title data as the sign-in applies it: the version gate, the first group that ends at its
// first unreadable value, the second group that drops a bad key on its own.
#include <gtest/gtest.h>

#include "account/AccountDataScript.h"
#include "account/LoginManager.h"
#include "account/TitleData.h"

using namespace zintu::account;

namespace {

// One row of the version gate table: the title data, which platform's pair of keys to read, and
// the expected answer. The build number is not in the row; it is the same for all of them.
struct GateCase {
    const char* name;
    TitleData td;
    bool iPhone;
    VersionGate gate;
};

// The rows are written around build 57. A minimum of 58 stops the player, a minimum of 50 with a
// current of 60 only offers the update, and a current of 57 equals the build and asks nothing. The
// minimum is judged first: with 58 and 60 both above the build, the answer is CannotResume. One
// key without the other decides nothing.
TEST(VersionGate, ComparesTheBuildWithTheRunningPlatformsPair) {
    const GateCase cases[] = {
        {"minimum above the build",
         {{"minAndroidVersion", "58"}, {"currentAndroidVersion", "60"}},
         false,
         VersionGate::CannotResume},
        {"current above the build",
         {{"minAndroidVersion", "50"}, {"currentAndroidVersion", "60"}},
         false,
         VersionGate::CanResume},
        {"build is current",
         {{"minAndroidVersion", "50"}, {"currentAndroidVersion", "57"}},
         false,
         VersionGate::None},
        {"only the minimum", {{"minAndroidVersion", "58"}}, false, VersionGate::None},
        {"only the current", {{"currentAndroidVersion", "60"}}, false, VersionGate::None},
        {"the other platform's pair",
         {{"minIOSVersion", "58"}, {"currentIOSVersion", "60"}},
         false,
         VersionGate::None},
        {"iPhone reads its own pair",
         {{"minIOSVersion", "58"},
          {"currentIOSVersion", "60"},
          {"minAndroidVersion", "1"},
          {"currentAndroidVersion", "1"}},
         true,
         VersionGate::CannotResume},
        {"iPhone ignores the Android pair",
         {{"minAndroidVersion", "58"}, {"currentAndroidVersion", "60"}},
         true,
         VersionGate::None},
    };
    for (const auto& c : cases) {
        // A fresh record and fresh targets per row, so nothing applied by one row can influence
        // the next.
        AccountRecord r;
        TitleDataTargets t;
        EXPECT_EQ(ApplyGateGroup(c.td, c.iPhone, r, t).gate, c.gate) << c.name;
    }
}

// A player who must update gets none of the other values: BOT_BLOF_RATE is readable here and still
// keeps its 0.
TEST(VersionGate, AStoppedGateLeavesTheGroupUnapplied) {
    AccountRecord r;
    TitleDataTargets t;
    auto res = ApplyGateGroup(
        {{"minAndroidVersion", "58"}, {"currentAndroidVersion", "60"}, {"BOT_BLOF_RATE", "30"}},
        false, r, t);
    EXPECT_EQ(res.gate, VersionGate::CannotResume);
    EXPECT_EQ(r.BOT_BLOF_RATE, 0);
}

TEST(VersionGate, AnUnreadableGateKeyEndsTheGroupButNotTheLogin) {
    AccountRecord r;
    TitleDataTargets t;
    auto res = ApplyGateGroup(
        {{"minAndroidVersion", "fifty"}, {"currentAndroidVersion", "60"}, {"BOT_BLOF_RATE", "30"}},
        false, r, t);
    // The current version of 60 alone would offer an update, but the unreadable minimum ends the
    // work before a gate is chosen. The caller tells the two kinds of None apart by completed.
    EXPECT_EQ(res.gate, VersionGate::None);
    EXPECT_FALSE(res.completed);
    EXPECT_EQ(r.BOT_BLOF_RATE, 0);
}

// One key for each form of value: comma lists, JSON objects, whole numbers and switches. Part goes
// into the account record, the rest into the targets.
TEST(TitleData, TheFirstGroupAppliesEveryFormToItsDestination) {
    AccountRecord r;
    TitleDataTargets t;
    // Filled beforehand to show that a new list replaces the old one and is not appended to it.
    t.selectablePricesList = {7, 8};
    auto res = ApplyGateGroup({{"ROOM_CREATION_GOLD_RANGE", "100,500,1000"},
                               {"SEARCH_ROOM_GOLD_RANGE", "5"},
                               {"HOUSE_GAME_AD", R"({"APP_NAME":"Batak"})"},
                               {"MARKET_PACKS", R"({"packs":[]})"},
                               {"DAILY_PRIZE_RESET_IN_SECONDS", "86400"},
                               {"isGommeliEnabled", "2"},
                               {"canAddOfflineCoins", "1"},
                               {"IS_IN_APP_ACTIVE", "0"},
                               {"COUPON_CHIP_VALUE", "250"}},
                              false, r, t);
    EXPECT_TRUE(res.completed);
    EXPECT_EQ(t.selectablePricesList, (std::vector<int>{100, 500, 1000}));
    EXPECT_EQ(t.selectablePricesList_SearchRoom, (std::vector<int>{5}));
    EXPECT_EQ(t.otherGameAdProperties->at("APP_NAME"), "Batak");
    EXPECT_TRUE(t.marketpacks_json.has_value());
    EXPECT_EQ(r.DAILY_PRIZE_RESET_IN_SECONDS, 86400);
    // A switch is on only for 1, so the 2 sent here reads as off.
    EXPECT_FALSE(r.isGommeliEnabled);
    EXPECT_TRUE(r.canAddOfflineCoins);
    EXPECT_EQ(r.IS_IN_APP_ACTIVE, 0);
    // Set because the key was present and readable, even though its value is 0; the flag says that
    // the value was applied, not that purchases are on.
    EXPECT_TRUE(res.inAppApplied);
    EXPECT_EQ(r.COUPON_CHIP_VALUE, 250);
}

// A bad value ends the first group there: what came before it stays applied, what comes after
// keeps its previous value.
struct BadFirstCase {
    const char* key;
    const char* value;
    bool pricesApplied;  // ROOM_CREATION_GOLD_RANGE comes first
    bool couponApplied;  // COUPON_CHIP_VALUE comes last
};

TEST(TitleData, AnUnreadableValueEndsTheFirstGroupAtThatKey) {
    // The ways a value can fail its form: broken JSON, an array where an object is needed, a
    // fraction, an empty text, a word, a number too large and trailing letters. Numbers have to be
    // whole and use up the entire text.
    const BadFirstCase cases[] = {
        {"HOUSE_GAME_AD", "{not json", true, false},
        {"MARKET_PACKS", "[1,2]", true, false},  // a record is an object
        {"DAILY_PRIZE_RESET_IN_SECONDS", "1.5", true, false},
        {"BOT_BLOF_RATE", "", true, false},
        {"isGommeliEnabled", "yes", true, false},
        {"IS_IN_APP_ACTIVE", "99999999999", true, false},  // beyond int
        {"pushResetHour", "3h", true, false},
    };
    for (const auto& c : cases) {
        AccountRecord r;
        TitleDataTargets t;
        // The order written here does not matter. COUPON_CHIP_VALUE stands before the bad key, yet
        // it is not applied, because the group follows its own fixed order.
        auto res = ApplyGateGroup({{"ROOM_CREATION_GOLD_RANGE", "100,200"},
                                   {"SEARCH_ROOM_GOLD_RANGE", "300"},
                                   {"COUPON_CHIP_VALUE", "5"},
                                   {c.key, c.value}},
                                  false, r, t);
        EXPECT_FALSE(res.completed) << c.key;
        EXPECT_EQ(!t.selectablePricesList.empty(), c.pricesApplied) << c.key;
        // Compares with the 5 sent above; when the group ends early the record keeps its default.
        EXPECT_EQ(r.COUPON_CHIP_VALUE == 5, c.couponApplied) << c.key;
    }
}

// A half-read list would leave the table a stake or two; the whole list stays as it was.
TEST(TitleData, ABadListEntryKeepsTheWholePreviousList) {
    struct Case {
        const char* key;
        const char* value;
    };
    // One bad entry in the middle, an empty one after a trailing comma, one with a letter behind
    // the number, and an empty one at the front. In each, other entries are readable and must
    // still not be used.
    const Case cases[] = {
        {"ROOM_CREATION_GOLD_RANGE", "100,x,300"},
        {"ROOM_CREATION_GOLD_RANGE", "100,200,"},
        {"SEARCH_ROOM_GOLD_RANGE", "100,500,1000x"},
        {"SEARCH_ROOM_GOLD_RANGE", ",100"},
    };
    for (const auto& c : cases) {
        AccountRecord r;
        TitleDataTargets t;
        // Both lists start filled, so clearing a list before reading it would be noticed, and so
        // would touching the other one.
        t.selectablePricesList = {1, 2, 3, 4};
        t.selectablePricesList_SearchRoom = {5, 6};
        auto res = ApplyGateGroup({{c.key, c.value}, {"COUPON_CHIP_VALUE", "60"}}, false, r, t);
        EXPECT_FALSE(res.completed) << c.value;
        EXPECT_EQ(t.selectablePricesList, (std::vector<int>{1, 2, 3, 4})) << c.value;
        EXPECT_EQ(t.selectablePricesList_SearchRoom, (std::vector<int>{5, 6})) << c.value;
        // 1000 is the record's default. The 60 sent was not applied, so a bad list ends the group
        // like any other bad value.
        EXPECT_EQ(r.COUPON_CHIP_VALUE, 1000) << c.value;
    }
}

// Good and bad keys are mixed, so each bad one has a readable key somewhere after it. Unlike in
// the first group, those are still applied.
TEST(TitleData, TheSecondGroupDropsABadKeyOnItsOwn) {
    AccountRecord r;
    TitleDataTargets t;
    t.PLAYFAB_UPDATE_IN_HOURS = 12;
    ApplySecondGroup({{"MIN_ROOM_GOLD", "250"},
                      {"REWARDED_VIDEO_COIN_BONUS", "lots"},
                      {"MAX_SEARCH_ROOM_COIN", "5000"},
                      {"ROOM_SEARCH_RATIO", "2.5"},
                      {"NEW_ROOM_GOLD_RATIO", "0,5"},
                      {"PLAYFAB_UPDATE_IN_HOURS", "x"},
                      {"MIN_XP_TO_SHOW_AD", "3"},
                      {"PREMIUM_ACCOUNT_BONUSES", "{"},
                      {"SPECIAL_OFFER_DAYS", R"({"MONDAY":1})"}},
                     r, t);
    // MIN_ROOM_GOLD feeds two fields, GAME_START_COIN and MIN_START_COIN, which have to stay
    // equal.
    EXPECT_EQ(r.GAME_START_COIN, 250);
    EXPECT_EQ(r.MIN_START_COIN, 250);
    // The defaults survive the unreadable values: 500 here, and 20 for ROOM_SEARCH_RATIO, which
    // takes whole numbers only and so drops 2.5.
    EXPECT_EQ(r.REWARDED_VIDEO_COIN_BONUS, 500);
    EXPECT_EQ(r.MAX_SEARCH_ROOM_COIN, 5000);
    EXPECT_EQ(r.ROOM_SEARCH_RATIO, 20);
    EXPECT_FLOAT_EQ(r.CREATE_ROOM_MULTIPLIER, 0.25f);  // "," is not the decimal mark here
    // Keeps the 12 set before the call, not some default of its own.
    EXPECT_EQ(t.PLAYFAB_UPDATE_IN_HOURS, 12);
    EXPECT_EQ(r.MIN_XP_TO_SHOW_AD, 3);
    // Broken JSON leaves the optional empty, while the readable object in the key after it is
    // still stored.
    EXPECT_FALSE(t.premiumAccountProperties.has_value());
    EXPECT_TRUE(t.jsSpecialOfferDays.has_value());
}

TEST(TitleData, TheRatioIsReadWithAPointWhateverTheLanguage) {
    AccountRecord r;
    TitleDataTargets t;
    // 0.5 differs from the default of 0.25, so the check below cannot pass on a value that was
    // dropped.
    ApplySecondGroup({{"NEW_ROOM_GOLD_RATIO", "0.5"}}, r, t);
    EXPECT_FLOAT_EQ(r.CREATE_ROOM_MULTIPLIER, 0.5f);
}

// The same record goes through all the steps, so each refused value is checked against what the
// step before it left behind.
TEST(TitleData, CompatibilityVersionAndWeeklyPrizes) {
    AccountRecord r;
    // The key carries the build number. An entry for 56 is ignored by build 57, and the version
    // stays at its default of 2.
    EXPECT_FALSE(ApplyCompatibilityVersion({{"PhotonNetworkVersion_56", "9"}}, r));
    EXPECT_EQ(r.APP_VERSION_NUMBER, 2);
    EXPECT_FALSE(ApplyCompatibilityVersion({{"PhotonNetworkVersion_57", "v3"}}, r));
    // The number and its text form change together or not at all; a refused v3 leaves both at 2.
    EXPECT_EQ(r.APP_VERSION, "2");
    EXPECT_TRUE(ApplyCompatibilityVersion({{"PhotonNetworkVersion_57", "3"}}, r));
    EXPECT_EQ(r.APP_VERSION_NUMBER, 3);
    EXPECT_EQ(r.APP_VERSION, "3");

    EXPECT_TRUE(ApplyWeeklyPrize(
        {{"WEEKLY_LEADERBOARD_PRIZE", R"({"rank1":"1","rank2":"","rank3":"3"})"}}, r));
    EXPECT_EQ(r.rank1_text, "1");
    // An empty prize text keeps the default, and so does a rank that is missing, such as rank4_10
    // below.
    EXPECT_EQ(r.rank2_text, "5.000.000");
    EXPECT_EQ(r.rank3_text, "3");
    EXPECT_EQ(r.rank4_10_text, "500.000");
    // The prize has to be a text. A bare number makes the call return false, and rank1 keeps the 1
    // from the call before.
    EXPECT_FALSE(ApplyWeeklyPrize({{"WEEKLY_LEADERBOARD_PRIZE", R"({"rank1":7})"}}, r));
    EXPECT_EQ(r.rank1_text, "1");
}

// An empty pref means that this device has stored no choice yet. An empty written means the plan
// leaves the preference alone, which is not the same as writing 0.
struct PhotoCase {
    const char* name;
    std::optional<std::string> userData;
    std::optional<int> pref;
    bool hidden, switchHidden;
    std::optional<int> written;
};

// User data 1 is the ban: it hides the photo and the switch as well. Without a ban a stored
// preference decides, so 0 here beats a 2 in the user data. Only a device with no preference takes
// its value from the user data and writes it down: 1, 2, or 0 when nothing readable is there.
TEST(PhotoSwitch, TheOperatorsBanWinsAndThePreferenceChoosesOtherwise) {
    const PhotoCase cases[] = {
        {"nothing stored", std::nullopt, std::nullopt, false, false, 0},
        {"player hid it here", "0", 2, true, false, std::nullopt},
        {"player showed it here", "2", 0, false, false, std::nullopt},
        {"operator ban over a shown preference", "1", 0, true, true, std::nullopt},
        {"operator ban on a new device", "1", std::nullopt, true, true, 1},
        {"hidden elsewhere, new device", "2", std::nullopt, true, false, 2},
        {"unreadable user data", "x", std::nullopt, false, false, 0},
    };
    for (const auto& c : cases) {
        auto p = PlanPhotoState(c.userData, c.pref);
        EXPECT_EQ(p.hidden, c.hidden) << c.name;
        EXPECT_EQ(p.switchHidden, c.switchHidden) << c.name;
        EXPECT_EQ(p.writePref, c.written) << c.name;
    }
}

}  // namespace

namespace {

using std::chrono::hours;
using std::chrono::minutes;

// Both the elapsed time and the period are cut to whole hours before they are compared. A day less
// a minute counts as 23 and misses 24. 5400 seconds count as 1, so 61 minutes are enough. 1800
// seconds count as 0, so the prize is due straight away.
TEST(DailyPrize, DueOnceTheResetPeriodInWholeHoursHasPassed) {
    // A fixed server time, so the result does not depend on the clock of the machine running the
    // test.
    const auto server = *ReadPrizeTime("10/03/2026 12:00:00");
    struct Case {
        const char* what;
        // Subtracted from the server time to get the last prize; a negative value puts that prize
        // in the future, which is never due here.
        std::chrono::system_clock::duration sinceLast;
        int resetSeconds;
        bool due;
    };
    const Case cases[] = {
        {"a day less a minute", hours(24) - minutes(1), 86400, false},
        {"a day", hours(24), 86400, true},
        {"an hour and a half of a 90-minute period counts as one", minutes(61), 5400, true},
        {"below an hour: due at every test", minutes(0), 1800, true},
        {"a prize in the future", -hours(2), 3600, false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(DailyPrizeDue(server - c.sinceLast, server, c.resetSeconds), c.due) << c.what;
}

TEST(DailyPrize, StoredTimesReadInBothForms) {
    // The slash form puts the day first: 10/03 is the tenth of March, the same moment as the ISO
    // text in UTC.
    EXPECT_EQ(ReadPrizeTime("10/03/2026 12:00:00"), ReadPrizeTime("2026-03-10T12:00:00Z"));
    // Would be a valid day and time, but the seconds are missing, and the slash form needs them.
    EXPECT_FALSE(ReadPrizeTime("03/10/2026 12:00").has_value());
    // A day that does not exist is refused and not rolled over into March.
    EXPECT_FALSE(ReadPrizeTime("31/02/2026 12:00:00").has_value());
    EXPECT_FALSE(ReadPrizeTime("").has_value());
}

}  // namespace
