#pragma once
// The daily special offer's title-data records and the rules that read them, without widgets:
// the activation at sign-in, the day flags, the prices and the countdown texts.
#include <chrono>
#include <functional>
#include <nlohmann/json_fwd.hpp>
#include <optional>
#include <string>
#include <string_view>

namespace zintu::account {

struct AccountRecord;

// "SPECIAL_OFFER".
struct JsonSpecialOffer {
    bool isOfferActive = false;
    std::string endTime;
    int coins = 0;
    std::string discountRate;
    std::string itemPrize;
    // Missing keys stay at their defaults; a key of the wrong kind throws.
    static JsonSpecialOffer Parse(const nlohmann::json& j);
};

// "SPECIAL_OFFER_DAYS".
struct JsonSpecialOfferDays {
    bool Sunday = false, Monday = false, Tuesday = false, Wednesday = false, Thursday = false,
         Friday = false, Saturday = false;
    static JsonSpecialOfferDays Parse(const nlohmann::json& j);
    // 0 Sunday .. 6 Saturday; any other number gives Thursday's flag.
    bool IsSpecialOfferActiveToday(int day) const;
};

// The offer's date texts: dd/MM/yyyy HH:mm:ss in local time.
constexpr std::string_view kOfferDateForm = "dd/MM/yyyy HH:mm:ss";
using LocalTime = std::chrono::system_clock::time_point;  // civil fields read as local time

// The discount rate: an integer percent 0..99; nothing otherwise.
std::optional<int> ReadDiscountRate(std::string_view rate);
// The amount after the three-letter currency code, read with "."; nothing when it does not read.
std::optional<double> ReadItemPrice(std::string_view itemPrize);

// What an activation leaves in the record, decided from the login's title data at local time
// `now`. Throws std::invalid_argument when the offer must go off (days missing, a rate outside
// 0..99, a price that does not read); untouched without "SPECIAL_OFFER".
struct OfferActivation {
    bool present = false;  // "SPECIAL_OFFER" was there
    bool on = false;
    std::string endTime;         // today at 21:59:00
    int offerCoins = 0;          // when on
    std::string discountRate;    // when on
    std::string itemPrize;       // when on
    std::string discountedText;  // "TRY" and the price before the discount, when on
};
OfferActivation ActivateSpecialOffer(const std::optional<std::string>& offerText,
                                     const std::optional<std::string>& daysText, LocalTime now,
                                     std::string_view culture);
// Copies an activation into the record (nothing when the key was absent).
void ApplyOfferActivation(const OfferActivation& a, AccountRecord& r);

// Seconds from now (cut to whole seconds) to the end text; nothing when it does not parse.
std::optional<double> SecondsUntil(const std::string& endTime, LocalTime now);

// The short countdown: total hours (may pass 23), minutes and seconds, two digits at least.
std::string ShortTimerText(double seconds);
// The long countdown with the unit words of `word` ("gün", "saat", "dakika", "saniye").
std::string GetFormattedTimerResult(double seconds,
                                    const std::function<std::string(std::string_view)>& word);
// The same with the running Online scene's words.
std::string GetFormattedTimerResult(double seconds);

// "n0" in the culture, then every "," made a ".".
std::string DottedCoins(long long coins, std::string_view culture);
// Coins the pack gave before the offer: coins * 100 / (100 + rate), cut toward zero.
long long CoinsBeforeOffer(int offerCoins, int rate);

}  // namespace zintu::account
