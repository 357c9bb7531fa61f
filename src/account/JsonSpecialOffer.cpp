/*
 * Turns the title data's offer and weekday records into today's offer state, and formats the
 * times, prices and coin amounts shown with it. ActivateSpecialOffer parses and checks both texts
 * without touching the account; ApplyOfferActivation then copies the result into the record.
 * SecondsUntil reads back the end time stored there, and its seconds suit the two timer
 * formatters. Unreadable records surface as std::invalid_argument, so a caller has one exception
 * type to handle for bad data.
 */
#include "account/JsonSpecialOffer.h"

#include <cmath>
#include <nlohmann/json.hpp>
#include <stdexcept>

#include "account/AccountDataScript.h"
#include "account/TitleData.h"
#include "platform/engine/Locale.h"
#include "shared/Localization.h"

namespace zintu::account {

namespace {

// An absent or null key leaves the field's default. A value of the wrong type throws a JSON
// exception, which both Parse functions convert to invalid_argument.
template <class T>
void read(const nlohmann::json& j, const char* key, T& field) {
    if (auto it = j.find(key); it != j.end() && !it->is_null()) field = it->get<T>();
}

nlohmann::json record(const std::string& text) {
    auto j = ReadTitleRecord(text);
    if (!j || !j->is_object()) throw std::invalid_argument("unreadable offer record");
    return *j;
}

// Day of the week of a local time: 0 Sunday .. 6 Saturday (1970-01-01 was a Thursday).
int dayOfWeek(LocalTime t) {
    const auto days = std::chrono::floor<std::chrono::days>(t).time_since_epoch().count();
    // Day 0 gives 11 % 7 = 4, Thursday. Adding 11 rather than 4 keeps the sum positive before
    // 1970, where the remainder can be as low as -6: day -1 gives 10 % 7 = 3, Wednesday.
    return static_cast<int>(((days % 7) + 11) % 7);
}

// SecondsUntil parses this text with kOfferDateForm, so the two forms must stay in step. 5 March
// 2024 gives "05/03/2024 21:59:00".
std::string todayAt2159(LocalTime now) {
    return engine::formatDateTime(now, "dd/MM/yyyy", "en") + " 21:59:00";
}

}  // namespace

JsonSpecialOffer JsonSpecialOffer::Parse(const nlohmann::json& j) {
    JsonSpecialOffer o;
    try {
        read(j, "isOfferActive", o.isOfferActive);
        read(j, "endTime", o.endTime);
        read(j, "coins", o.coins);
        read(j, "discountRate", o.discountRate);
        read(j, "itemPrize", o.itemPrize);
    } catch (const nlohmann::json::exception& e) {
        throw std::invalid_argument(e.what());
    }
    return o;
}

JsonSpecialOfferDays JsonSpecialOfferDays::Parse(const nlohmann::json& j) {
    JsonSpecialOfferDays d;
    try {
        read(j, "Sunday", d.Sunday);
        read(j, "Monday", d.Monday);
        read(j, "Tuesday", d.Tuesday);
        read(j, "Wednesday", d.Wednesday);
        read(j, "Thursday", d.Thursday);
        read(j, "Friday", d.Friday);
        read(j, "Saturday", d.Saturday);
    } catch (const nlohmann::json::exception& e) {
        throw std::invalid_argument(e.what());
    }
    return d;
}

// Uses the numbering of dayOfWeek. Thursday (4) is reached through the default, which also catches
// any number outside 0..6.
bool JsonSpecialOfferDays::IsSpecialOfferActiveToday(int day) const {
    switch (day) {
        case 0:
            return Sunday;
        case 1:
            return Monday;
        case 2:
            return Tuesday;
        case 3:
            return Wednesday;
        case 5:
            return Friday;
        case 6:
            return Saturday;
        default:
            return Thursday;
    }
}

// The limit of 99 keeps 100 - rate at 1 or more, the divisor in ActivateSpecialOffer.
std::optional<int> ReadDiscountRate(std::string_view rate) {
    auto v = ReadTitleInteger(rate);
    if (!v || *v < 0 || *v > 99) return std::nullopt;
    return v;
}

// Expects three ASCII letters followed directly by the number: "TRY49.99" gives 49.99. Fewer than
// four characters cannot hold both. Infinite, NaN and negative prices are refused.
std::optional<double> ReadItemPrice(std::string_view itemPrize) {
    if (itemPrize.size() < 4) return std::nullopt;
    for (int i = 0; i < 3; ++i) {
        const char c = itemPrize[static_cast<std::size_t>(i)];
        if (!((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'))) return std::nullopt;
    }
    auto v = ReadTitleDecimal(itemPrize.substr(3));
    if (!v || !std::isfinite(*v) || *v < 0) return std::nullopt;
    return v;
}

// Has three outcomes besides an exception: no offer text leaves `present` false, an offer not
// running today sets `present` and the end time, and a running one also sets `on` and its values.
OfferActivation ActivateSpecialOffer(const std::optional<std::string>& offerText,
                                     const std::optional<std::string>& daysText, LocalTime now,
                                     std::string_view culture) {
    OfferActivation a;
    if (!offerText) return a;
    a.present = true;
    const JsonSpecialOffer offer = JsonSpecialOffer::Parse(record(*offerText));
    if (!daysText) throw std::invalid_argument("no offer days");
    const JsonSpecialOfferDays days = JsonSpecialOfferDays::Parse(record(*daysText));
    // The end is always today at 21:59:00; the record's own endTime only has to be non-empty for
    // the offer to run.
    a.endTime = todayAt2159(now);
    const bool today = days.IsSpecialOfferActiveToday(dayOfWeek(now));
    // This test comes before the rate and price are read, so a bad value in an offer that is off
    // today does not throw.
    if (!(today && !offer.endTime.empty() && !offer.discountRate.empty() && offer.isOfferActive &&
          offer.coins != 0 && !offer.itemPrize.empty()))
        return a;
    const auto rate = ReadDiscountRate(offer.discountRate);
    if (!rate) throw std::invalid_argument("discount rate outside 0..99");
    const auto price = ReadItemPrice(offer.itemPrize);
    if (!price) throw std::invalid_argument("unreadable price");
    a.on = true;
    a.offerCoins = offer.coins;
    a.discountRate = offer.discountRate;
    a.itemPrize = offer.itemPrize;
    // itemPrize is the price after the discount, so the earlier price is worked back from it: 75
    // at a rate of 25 gives 75 * 100 / 75 = 100.
    const float before = static_cast<float>(*price) * 100.f / static_cast<float>(100 - *rate);
    a.discountedText = "TRY" + engine::formatNumber(static_cast<double>(before), "f2", culture);
    return a;
}

// Without an offer text the record stays as it was. An offer that is off updates the end time and
// the flag but keeps the earlier coins, rate and price. discountedText is not copied, so the
// caller takes it from `a`.
void ApplyOfferActivation(const OfferActivation& a, AccountRecord& r) {
    if (!a.present) return;
    r.endTime = a.endTime;
    r.isOfferActive = a.on;
    if (!a.on) return;
    r.offerCoins = a.offerCoins;
    r.discountRate = a.discountRate;
    r.itemPrize = a.itemPrize;
}

// The current time is cut to whole seconds, so at 21:58:30.7 the result is 30 against an end of
// 21:59:00. It turns negative once the end has passed; an unreadable end gives nullopt.
std::optional<double> SecondsUntil(const std::string& endTime, LocalTime now) {
    auto end = engine::parseDateTimeExact(endTime, kOfferDateForm);
    if (!end) return std::nullopt;
    const auto whole = std::chrono::floor<std::chrono::seconds>(now);
    return std::chrono::duration<double>(*end - whole).count();
}

std::string ShortTimerText(double seconds) {
    // Rounding to milliseconds first absorbs floating-point error: 59.9999 becomes 60000 ms and
    // shows as "00:01:00", not "00:00:59". Hours are not wrapped into days, so 90000 seconds give
    // "25:00:00".
    const long long ms = std::llround(seconds * 1000.0);
    const long long total = ms / 1000;  // toward zero, as the span's parts are
    const long long h = total / 3600, m = (total / 60) % 60, s = total % 60;
    auto two = [](long long v) {
        std::string t = std::to_string(v < 0 ? -v : v);
        if (t.size() < 2) t = "0" + t;
        return (v < 0 ? "-" : "") + t;
    };
    return two(h) + ":" + two(m) + ":" + two(s);
}

// The largest non-zero unit picks the form. 90061 seconds give 1 day, 1 hour, 1 minute, with the
// seconds dropped; 3725 give 1 hour, 02 minutes, 5 seconds. Minutes are padded to two digits
// except in the day form. `word` supplies the unit names by key.
std::string GetFormattedTimerResult(double seconds,
                                    const std::function<std::string(std::string_view)>& word) {
    const long long total = std::llround(seconds * 1000.0) / 1000;
    const long long d = total / 86400, h = (total / 3600) % 24, m = (total / 60) % 60,
                    s = total % 60;
    auto two = [](long long v) {
        std::string t = std::to_string(v);
        return t.size() < 2 ? "0" + t : t;
    };
    const std::string sp = " ";
    if (d != 0)
        return std::to_string(d) + sp + word("gün") + sp + std::to_string(h) + sp + word("saat") +
               sp + std::to_string(m) + sp + word("dakika");
    if (h != 0)
        return std::to_string(h) + sp + word("saat") + sp + two(m) + sp + word("dakika") + sp +
               std::to_string(s) + sp + word("saniye");
    if (m != 0) return two(m) + sp + word("dakika") + sp + std::to_string(s) + sp + word("saniye");
    return std::to_string(s) + sp + word("saniye");
}

std::string GetFormattedTimerResult(double seconds) {
    return GetFormattedTimerResult(
        seconds, [](std::string_view key) { return LocalizationManager::Text(key); });
}

// Replaces commas alone, so "1,234,567" becomes "1.234.567"; another separator chosen by the
// culture stays.
std::string DottedCoins(long long coins, std::string_view culture) {
    std::string t = engine::formatNumber(static_cast<std::int64_t>(coins), "n0", culture);
    for (auto& c : t)
        if (c == ',') c = '.';
    return t;
}

// Here the rate is a bonus on top of the coins, not a cut in price: 1200 coins at 20 give 120000 /
// 120 = 1000. Widening before the multiplication avoids int overflow, and the division drops the
// fraction.
long long CoinsBeforeOffer(int offerCoins, int rate) {
    return static_cast<long long>(offerCoins) * 100 / (100 + rate);
}

}  // namespace zintu::account
