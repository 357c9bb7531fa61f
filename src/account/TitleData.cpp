/*
 * Reads title data values strictly and copies them into the account record and the other targets,
 * each function with its own answer to a bad value. ApplyGateGroup uses the throwing helpers, so a
 * bad value stops it midway; ApplySecondGroup skips just that key; ApplyWeeklyPrize checks its
 * whole record before writing. The functions share no state beyond their arguments, and an absent
 * key leaves its destination as it was.
 */
#include "account/TitleData.h"

#include <charconv>
#include <cmath>
#include <functional>
#include <stdexcept>

#include "account/AccountDataScript.h"

namespace zintu::account {

namespace {

// Spaces and tabs alone are cut; a line break stays and makes a number unreadable.
std::string_view trim(std::string_view s) {
    while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
    while (!s.empty() && (s.back() == ' ' || s.back() == '\t')) s.remove_suffix(1);
    return s;
}

// A value of the guarded group that does not read ends the group.
struct Unreadable : std::runtime_error {
    // Thrown by the helpers below and caught inside ApplyGateGroup, so it does not reach that
    // function's caller.
    Unreadable() : std::runtime_error("unreadable title data") {}
};

const std::string* find(const TitleData& td, const std::string& key) {
    auto it = td.find(key);
    return it == td.end() ? nullptr : &it->second;
}

int integerOrThrow(const std::string& text) {
    auto v = ReadTitleInteger(text);
    if (!v) throw Unreadable();
    return *v;
}

nlohmann::json recordOrThrow(const std::string& text) {
    auto v = ReadTitleRecord(text);
    if (!v) throw Unreadable();
    return *std::move(v);
}

// Replaced only when every entry reads: a half-read list would leave the table a stake or two.
void listOrThrow(const std::string& text, std::vector<int>& out) {
    std::vector<int> read;
    std::string_view rest = text;
    while (true) {
        auto comma = rest.find(',');
        // For the last entry substr takes the rest of the text. "500,1000" gives two entries,
        // while "500,,1000" or a trailing comma leaves an empty piece, which throws.
        read.push_back(integerOrThrow(std::string(rest.substr(0, comma))));
        if (comma == std::string_view::npos) break;
        rest.remove_prefix(comma + 1);
    }
    out = std::move(read);
}

}  // namespace

std::optional<int> ReadTitleInteger(std::string_view text) {
    text = trim(text);
    // std::from_chars accepts a minus but no plus sign, so a plus is taken off first.
    if (!text.empty() && text.front() == '+') text.remove_prefix(1);
    int v = 0;
    auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), v);
    // The whole text must be used up: "12" reads, "12a" stops early and is refused, and a number
    // beyond int sets ec.
    if (text.empty() || ec != std::errc() || end != text.data() + text.size()) return std::nullopt;
    return v;
}

std::optional<double> ReadTitleDecimal(std::string_view text) {
    text = trim(text);
    if (!text.empty() && text.front() == '+') text.remove_prefix(1);
    double v = 0;
    auto [end, ec] =
        std::from_chars(text.data(), text.data() + text.size(), v, std::chars_format::fixed);
    // The fixed format stops at an exponent, so "1e3" is refused like "1,5"; std::isfinite turns
    // away "inf" and "nan", which std::from_chars accepts.
    if (text.empty() || ec != std::errc() || end != text.data() + text.size() || !std::isfinite(v))
        return std::nullopt;
    return v;
}

std::optional<nlohmann::json> ReadTitleRecord(std::string_view text) {
    auto j = nlohmann::json::parse(text, nullptr, false);
    if (j.is_discarded() || !j.is_object()) return std::nullopt;
    return j;
}

bool ApplyCompatibilityVersion(const TitleData& td, AccountRecord& r) {
    const auto* v = find(td, "PhotonNetworkVersion_" + std::to_string(r.APP_BUNDLE_NUMBER));
    if (!v) return false;
    auto n = ReadTitleInteger(*v);
    if (!n) return false;
    r.APP_VERSION_NUMBER = *n;
    // Made from the parsed number, not the raw text, so " 07" gives "7".
    r.APP_VERSION = std::to_string(*n);
    return true;
}

GateGroupResult ApplyGateGroup(const TitleData& td, bool iPhone, AccountRecord& r,
                               TitleDataTargets& t) {
    // Lives outside the try block, so a gate or flag set before a bad value is still returned,
    // with completed left false.
    GateGroupResult out;
    try {
        const auto* current = find(td, iPhone ? "currentIOSVersion" : "currentAndroidVersion");
        const auto* minimum = find(td, iPhone ? "minIOSVersion" : "minAndroidVersion");
        // One version key alone sets no gate. With a minimum of 10 and a current version of 12,
        // build 9 returns at once with CannotResume, build 11 gets CanResume and goes on to the
        // keys, and build 12 stays at None.
        if (current && minimum) {
            const int cur = integerOrThrow(*current);
            const int min = integerOrThrow(*minimum);
            if (r.APP_BUNDLE_NUMBER < min) {
                out.gate = VersionGate::CannotResume;
                return out;
            }
            if (r.APP_BUNDLE_NUMBER < cur) out.gate = VersionGate::CanResume;
        }
        auto integer = [&](const char* key, int& field) {
            if (const auto* v = find(td, key)) field = integerOrThrow(*v);
        };
        auto flag = [&](const char* key, bool& field) {
            // Any readable number other than 1 switches the flag off.
            if (const auto* v = find(td, key)) field = integerOrThrow(*v) == 1;
        };
        // Nothing is rolled back: if BOT_BLOF_RATE does not read, the lists and settings above it
        // stay applied, and those from maxPushCountBeforeReset on keep their old values. Moving a
        // key therefore changes what a bad value costs.
        if (const auto* v = find(td, "ROOM_CREATION_GOLD_RANGE"))
            listOrThrow(*v, t.selectablePricesList);
        if (const auto* v = find(td, "HOUSE_GAME_AD")) {
            t.otherGameAdProperties = recordOrThrow(*v);
            out.houseAdApplied = true;
        }
        if (const auto* v = find(td, "MARKET_PACKS")) t.marketpacks_json = recordOrThrow(*v);
        integer("DAILY_PRIZE_RESET_IN_SECONDS", r.DAILY_PRIZE_RESET_IN_SECONDS);
        integer("FIREBASE_CLOUD_MESSAGING_FOR_INVITE", r.FIREBASE_CLOUD_MESSAGING_FOR_INVITE);
        integer("PHOTON_CHAT_MESSAGING_FOR_INVITE", r.PHOTON_CHAT_MESSAGING_FOR_INVITE);
        if (const auto* v = find(td, "SEARCH_ROOM_GOLD_RANGE"))
            listOrThrow(*v, t.selectablePricesList_SearchRoom);
        integer("BOT_BLOF_RATE", r.BOT_BLOF_RATE);
        integer("maxPushCountBeforeReset", r.maxPushCountBeforeReset);
        integer("pushResetHour", r.pushResetHour);
        flag("isGommeliEnabled", r.isGommeliEnabled);
        flag("canAddOfflineCoins", r.canAddOfflineCoins);
        if (const auto* v = find(td, "IS_IN_APP_ACTIVE")) {
            r.IS_IN_APP_ACTIVE = integerOrThrow(*v) == 1 ? 1 : 0;
            out.inAppApplied = true;
        }
        integer("COUPON_CHIP_VALUE", r.COUPON_CHIP_VALUE);
        out.completed = true;
    } catch (const Unreadable&) {
    }
    return out;
}

bool ApplySecondGroup(const TitleData& td, AccountRecord& r, TitleDataTargets& t) {
    auto integer = [&](const char* key) -> std::optional<int> {
        const auto* v = find(td, key);
        return v ? ReadTitleInteger(*v) : std::nullopt;
    };
    if (auto v = integer("MIN_ROOM_GOLD")) r.GAME_START_COIN = r.MIN_START_COIN = *v;
    bool bonus = false;
    if (auto v = integer("REWARDED_VIDEO_COIN_BONUS")) {
        r.REWARDED_VIDEO_COIN_BONUS = *v;
        bonus = true;
    }
    if (auto v = integer("MAX_SEARCH_ROOM_COIN")) r.MAX_SEARCH_ROOM_COIN = *v;
    if (auto v = integer("ROOM_SEARCH_RATIO")) r.ROOM_SEARCH_RATIO = *v;
    if (const auto* v = find(td, "NEW_ROOM_GOLD_RATIO"))
        if (auto d = ReadTitleDecimal(*v)) r.CREATE_ROOM_MULTIPLIER = static_cast<float>(*d);
    if (auto v = integer("PLAYFAB_UPDATE_IN_HOURS")) t.PLAYFAB_UPDATE_IN_HOURS = *v;
    if (auto v = integer("MIN_XP_TO_SHOW_AD")) r.MIN_XP_TO_SHOW_AD = *v;
    // Taken as it stands, so an empty text replaces the old value too.
    if (const auto* v = find(td, "APP_SUPPORT_URL_WP")) r.APP_SUPPORT_URL_WP = *v;
    if (const auto* v = find(td, "PREMIUM_ACCOUNT_BONUSES"))
        if (auto j = ReadTitleRecord(*v)) t.premiumAccountProperties = std::move(j);
    if (const auto* v = find(td, "SPECIAL_OFFER_DAYS"))
        if (auto j = ReadTitleRecord(*v)) t.jsSpecialOfferDays = std::move(j);
    return bonus;
}

bool ApplyWeeklyPrize(const TitleData& td, AccountRecord& r) {
    const auto* v = find(td, "WEEKLY_LEADERBOARD_PRIZE");
    if (!v) return false;
    auto j = ReadTitleRecord(*v);
    if (!j) return false;
    // A field that is not a text makes the record unreadable as a whole.
    std::string texts[4];
    const char* keys[4] = {"rank1", "rank2", "rank3", "rank4_10"};
    for (int i = 0; i < 4; ++i) {
        if (!j->contains(keys[i]) || (*j)[keys[i]].is_null()) continue;
        // Texts are gathered first and written after the loop: a number at rank3 returns here with
        // rank1_text and rank2_text untouched, even though both were read.
        if (!(*j)[keys[i]].is_string()) return false;
        texts[i] = (*j)[keys[i]].get<std::string>();
    }
    std::string* fields[4] = {&r.rank1_text, &r.rank2_text, &r.rank3_text, &r.rank4_10_text};
    for (int i = 0; i < 4; ++i)
        if (!texts[i].empty()) *fields[i] = texts[i];
    // Also true when no text was given and nothing changed.
    return true;
}

}  // namespace zintu::account
