#pragma once
// Title data as the sign-in applies it: the compatibility version, the version gate and the
// two groups of configuration keys, as plain functions over the account record and the other
// destinations (no presentation). The login component runs them in the login's order and does
// the presentation around them (update panels, store buttons, bonus text).
#include <map>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace zintu::account {

struct AccountRecord;

using TitleData = std::map<std::string, std::string>;

// Destinations of title data outside the account record; the lobby, store and offer read them.
struct TitleDataTargets {
    std::vector<int> selectablePricesList;             // table creation (set by the scene)
    std::vector<int> selectablePricesList_SearchRoom;  // table search (set by the scene)
    std::optional<nlohmann::json> otherGameAdProperties;
    std::optional<nlohmann::json> marketpacks_json;
    std::optional<nlohmann::json> premiumAccountProperties;
    std::optional<nlohmann::json> jsSpecialOfferDays;
    int PLAYFAB_UPDATE_IN_HOURS = 24;  // the scene's value until title data gives one
};

// Readers of the value forms; nullopt when the text does not read.
std::optional<int> ReadTitleInteger(std::string_view text);
// Decimal with "." whatever the language.
std::optional<double> ReadTitleDecimal(std::string_view text);
std::optional<nlohmann::json> ReadTitleRecord(std::string_view text);

// "PhotonNetworkVersion_<build>": APP_VERSION_NUMBER and APP_VERSION. False when the key is
// absent or unreadable (both keep their values).
bool ApplyCompatibilityVersion(const TitleData& td, AccountRecord& r);

enum class VersionGate { None, CanResume, CannotResume };

struct GateGroupResult {
    VersionGate gate = VersionGate::None;
    bool completed = false;       // every key of the group was readable
    bool inAppApplied = false;    // "IS_IN_APP_ACTIVE" was applied (the store buttons follow it)
    bool houseAdApplied = false;  // "HOUSE_GAME_AD" was applied (the tile is filled again)
};

// The version gate of the running platform, then the first group in its order. The first
// unreadable value ends the group; a build below the minimum ends it before any key.
GateGroupResult ApplyGateGroup(const TitleData& td, bool iPhone, AccountRecord& r,
                               TitleDataTargets& t);

// The second group: every key on its own, an unreadable value counting as an absent key.
// True when "REWARDED_VIDEO_COIN_BONUS" was applied (its text follows it).
bool ApplySecondGroup(const TitleData& td, AccountRecord& r, TitleDataTargets& t);

// "WEEKLY_LEADERBOARD_PRIZE": every non-empty rank text replaces its own. False when absent or
// unreadable (the texts keep their values).
bool ApplyWeeklyPrize(const TitleData& td, AccountRecord& r);

}  // namespace zintu::account
