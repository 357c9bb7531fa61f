// The shipped title data must read the way the game reads it at sign-in: every key present, in
// its form, and values that let the build in and fit each other.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "platform/assets/Assets.h"

namespace {

using nlohmann::json;

// A missing asset is recorded as a failure that does not stop the test, and the empty object
// returned then keeps the optional from being read while empty. Callers fail next at their first
// key lookup.
json seed() {
    auto text = zintu::assets::find("title-data.json");
    EXPECT_TRUE(text.has_value());
    return json::parse(text ? std::string(*text) : std::string("{}"));
}

// Takes an optional '-' and then at least one digit, so "", "-", "+5", " 5" and "5.0" are all
// refused. Size is not looked at: a number too long for long long passes here and makes std::stoll
// throw later.
bool isInteger(const std::string& s) {
    if (s.empty()) return false;
    std::size_t i = s[0] == '-' ? 1 : 0;
    if (i == s.size()) return false;
    for (; i < s.size(); ++i)
        if (s[i] < '0' || s[i] > '9') return false;
    return true;
}

// Splits at commas: "100,250" gives {100, 250}. A part that is not an integer is reported and left
// out, so "100,,5" fails the test yet still returns {100, 5}. An empty text counts as one empty
// part, which fails and returns an empty list.
std::vector<long long> list(const std::string& s) {
    std::vector<long long> out;
    std::size_t start = 0;
    while (true) {
        auto comma = s.find(',', start);
        // With no further comma the count is npos, which makes substr take the rest of the text.
        std::string part = s.substr(start, comma == std::string::npos ? comma : comma - start);
        EXPECT_TRUE(isInteger(part)) << s;
        if (isInteger(part)) out.push_back(std::stoll(part));
        if (comma == std::string::npos) break;
        start = comma + 1;
    }
    return out;
}

// Throws if the key is missing or its value is not a text. std::stoll ignores anything after the
// digits, so the strict check of the form is left to isInteger.
long long num(const json& td, const char* key) {
    return std::stoll(td.at(key).get<std::string>());
}

}  // namespace

TEST(TitleDataSeed, EveryKeyTheGameReadsIsThereInItsForm) {
    json td = seed();
    // The form says how the text must parse: Text accepts any string, even an empty one, while
    // Record means a JSON object written out inside the string.
    enum Form { Integer, List, Decimal, Text, Record };
    struct Case {
        const char* key;
        Form form;
    } keys[] = {
        {"PhotonNetworkVersion_57", Integer},
        {"currentAndroidVersion", Integer},
        {"minAndroidVersion", Integer},
        {"currentIOSVersion", Integer},
        {"minIOSVersion", Integer},
        {"ROOM_CREATION_GOLD_RANGE", List},
        {"HOUSE_GAME_AD", Record},
        {"MARKET_PACKS", Record},
        {"DAILY_PRIZE_RESET_IN_SECONDS", Integer},
        {"FIREBASE_CLOUD_MESSAGING_FOR_INVITE", Integer},
        {"PHOTON_CHAT_MESSAGING_FOR_INVITE", Integer},
        {"SEARCH_ROOM_GOLD_RANGE", List},
        {"BOT_BLOF_RATE", Integer},
        {"maxPushCountBeforeReset", Integer},
        {"pushResetHour", Integer},
        {"isGommeliEnabled", Integer},
        {"canAddOfflineCoins", Integer},
        {"IS_IN_APP_ACTIVE", Integer},
        {"COUPON_CHIP_VALUE", Integer},
        {"MIN_ROOM_GOLD", Integer},
        {"REWARDED_VIDEO_COIN_BONUS", Integer},
        {"MAX_SEARCH_ROOM_COIN", Integer},
        {"ROOM_SEARCH_RATIO", Integer},
        {"NEW_ROOM_GOLD_RATIO", Decimal},
        {"PLAYFAB_UPDATE_IN_HOURS", Integer},
        {"MIN_XP_TO_SHOW_AD", Integer},
        {"APP_SUPPORT_URL_WP", Text},
        {"PREMIUM_ACCOUNT_BONUSES", Record},
        {"SPECIAL_OFFER_DAYS", Record},
        {"WEEKLY_LEADERBOARD_PRIZE", Record},
        {"SPECIAL_OFFER", Record},
        {"ADJUST_PROPERTIES", Record},
        {"CMP_ENABLED", Text},
    };
    for (const auto& c : keys) {
        // Has to come before td[c.key], which on a non-const object would insert a null for a
        // missing key. Being an ASSERT, it ends the whole test at the first missing key.
        ASSERT_TRUE(td.contains(c.key)) << c.key;
        ASSERT_TRUE(td[c.key].is_string()) << c.key << ": title data values are texts";
        std::string v = td[c.key];
        switch (c.form) {
            case Integer:
                EXPECT_TRUE(isInteger(v)) << c.key << " = " << v;
                break;
            case List:
                EXPECT_FALSE(list(v).empty()) << c.key;
                break;
            case Decimal: {
                std::size_t used = 0;
                // std::stod stops quietly at the first character it can't use: in the "C" locale
                // "0,5" would read as 0 without throwing. The search for a comma below catches
                // that case.
                EXPECT_NO_THROW((void)std::stod(v, &used)) << c.key;
                EXPECT_EQ(v.find(','), std::string::npos) << c.key << " is read with '.'";
                break;
            }
            case Text:
                break;
            case Record:
                // The last argument turns exceptions off: text that is not JSON gives a discarded
                // value, for which is_object() is false. A valid array or number fails here too.
                EXPECT_TRUE(json::parse(v, nullptr, false).is_object()) << c.key;
                break;
        }
    }
}

TEST(TitleDataSeed, RecordsHoldTheFieldsTheirReadersUse) {
    json td = seed();
    // Parses a second time, because each record is a string inside the title data. Broken JSON
    // throws here and fails the test.
    auto record = [&](const char* key) { return json::parse(td.at(key).get<std::string>()); };

    auto packs = record("MARKET_PACKS").at("marketpacks");
    ASSERT_EQ(packs.size(), 8u);  // one per product before the discount pack
    for (const auto& p : packs) {
        // True for signed and unsigned integers alike, but not for 5.0, which is stored as a
        // floating-point value.
        EXPECT_TRUE(p.at("COIN_FROM_PURCHASE").is_number_integer());
        EXPECT_GT(p.at("COIN_FROM_PURCHASE").get<long long>(), 0);
        EXPECT_TRUE(p.at("COIN_BEFORE_DISCOUNT").is_number_integer());
        EXPECT_TRUE(p.at("COIN_FROM_PURCHASE_STRING").is_string());
        EXPECT_TRUE(p.at("COIN_BEFORE_DISCOUNT_STRING").is_string());
    }

    struct Fields {
        const char* key;
        std::vector<const char*> fields;
        // Compared exactly with the type the parser chose. It stores whole numbers without a minus
        // sign as number_unsigned, so a bonus of 10 passes while -10, 10.0 and "10" fail.
        json::value_t type;
    } records[] = {
        {"HOUSE_GAME_AD",
         {"APP_NAME", "DESCRIPTION", "DESCRIPTION_EN", "DESCRIPTION_DE", "DESCRIPTION_FR",
          "APP_LINK", "APP_LINK_IOS", "OUR_OTHER_GAMES_LINK_ANDROID", "OUR_OTHER_GAMES_LINK_IOS"},
         json::value_t::string},
        {"SPECIAL_OFFER_DAYS",
         {"Sunday", "Monday", "Tuesday", "Wednesday", "Thursday", "Friday", "Saturday"},
         json::value_t::boolean},
        {"WEEKLY_LEADERBOARD_PRIZE",
         {"rank1", "rank2", "rank3", "rank4_10"},
         json::value_t::string},
        {"PREMIUM_ACCOUNT_BONUSES",
         {"COIN_BONUS_PERCENT", "EXP_BONUS_PERCENT"},
         json::value_t::number_unsigned},
        {"ADJUST_PROPERTIES", {"IS_ADJUST_ACTIVE", "IS_ADJUST_TEST_MODE"}, json::value_t::boolean},
    };
    for (const auto& r : records) {
        auto j = record(r.key);
        for (const char* f : r.fields) {
            // Stops before j[f] could add the missing field as a null.
            ASSERT_TRUE(j.contains(f)) << r.key << "." << f;
            EXPECT_EQ(j[f].type(), r.type) << r.key << "." << f;
        }
    }

    // The offer activates: coins, a rate in 0..99 and a price of a code and a "."-decimal.
    auto offer = record("SPECIAL_OFFER");
    EXPECT_TRUE(offer.at("isOfferActive").is_boolean());
    EXPECT_FALSE(offer.at("endTime").get<std::string>().empty());
    EXPECT_GT(offer.at("coins").get<long long>(), 0);
    // The rate must be a text of digits; a plain JSON number would throw in this conversion. The
    // ASSERT below keeps std::stoi from being given something it cannot read.
    std::string rate = offer.at("discountRate");
    ASSERT_TRUE(isInteger(rate));
    EXPECT_GE(std::stoi(rate), 0);
    EXPECT_LE(std::stoi(rate), 99);
    std::string price = offer.at("itemPrize");
    // Three characters of code plus at least four of price, as in "USD9.99", which is exactly 7
    // long. The check also keeps substr(3) within the text.
    ASSERT_GE(price.size(), 7u);
    std::size_t used = 0;
    EXPECT_GT(std::stod(price.substr(3), &used), 0.0);
    // The whole rest must have been read as a number. For "USD9.99" that is 4 of 7 - 3 characters;
    // for "USD9,99" reading would stop at the comma after 1.
    EXPECT_EQ(used, price.size() - 3);
}

TEST(TitleDataSeed, ValuesLetThisBuildInAndFitEachOther) {
    json td = seed();
    // The minimum versions must not lie above this number, or the build would be told it is too
    // old. The minimum must not exceed the current version either, or even the newest one would
    // fall short.
    const long long build = 57;
    EXPECT_LE(num(td, "minAndroidVersion"), build);
    EXPECT_LE(num(td, "minIOSVersion"), build);
    EXPECT_LE(num(td, "minAndroidVersion"), num(td, "currentAndroidVersion"));
    EXPECT_LE(num(td, "minIOSVersion"), num(td, "currentIOSVersion"));
    EXPECT_GT(num(td, "DAILY_PRIZE_RESET_IN_SECONDS"), 0);
    EXPECT_GT(num(td, "maxPushCountBeforeReset"), 0);
    EXPECT_GT(num(td, "pushResetHour"), 0);
    EXPECT_GE(num(td, "BOT_BLOF_RATE"), 0);
    EXPECT_LE(num(td, "BOT_BLOF_RATE"), 100);
    long long minGold = num(td, "MIN_ROOM_GOLD"), maxSearch = num(td, "MAX_SEARCH_ROOM_COIN");
    EXPECT_GT(minGold, 0);
    for (const char* key : {"ROOM_CREATION_GOLD_RANGE", "SEARCH_ROOM_GOLD_RANGE"}) {
        // Every price has to lie between MIN_ROOM_GOLD and MAX_SEARCH_ROOM_COIN, both ends
        // included. With limits of 100 and 5000, for example, "100,250,5000" fits and "50,250"
        // does not.
        auto prices = list(td.at(key).get<std::string>());
        for (std::size_t i = 0; i < prices.size(); ++i) {
            EXPECT_GE(prices[i], minGold) << key;
            EXPECT_LE(prices[i], maxSearch) << key;
            // The first price has none before it to compare with. The order is strict, so a
            // repeated price fails as well.
            if (i) {
                EXPECT_GT(prices[i], prices[i - 1]) << key << " ascending";
            }
        }
    }
    double ratio = std::stod(td.at("NEW_ROOM_GOLD_RATIO").get<std::string>());
    // Zero is refused and 1 is allowed: a ratio of 0.5 or 1.0 passes, 0 or 1.5 does not.
    EXPECT_GT(ratio, 0.0);
    EXPECT_LE(ratio, 1.0);
}
