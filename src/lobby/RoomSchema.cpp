/*
 * Turns a table's settings into room properties and back, and works out stakes from a player's
 * coins. MakeRoomOptions writes the properties under fixed keys, the lobby filter compares some of
 * those keys, and ReadRoom checks the values of a room before they are used. The key names and
 * value types therefore have to agree across all three. Apart from two constant lists nothing is
 * kept between calls.
 */
#include "lobby/RoomSchema.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <limits>

namespace zintu::lobby {

// ReadRoom refuses a target score that is not in this list, so a score offered elsewhere has to be
// added here too.
const std::vector<int>& OfferedTargetScores() {
    static const std::vector<int> scores{31, 51, 71, 101};
    return scores;
}

// Only these keys are published to the lobby. A filter or a result row can use nothing else, so
// C0, FINISH_NUM and BLOF_ENABLED must stay; PRIVATE and TIER are left out and C2 carries the
// privacy there.
const std::vector<std::string>& ListedKeys() {
    static const std::vector<std::string> keys{
        "C0",        "C1",         "C2",           "C3",        "C4",
        "GAME_MODE", "FINISH_NUM", "CHAT_ENABLED", "GAME_COIN", "BLOF_ENABLED"};
    return keys;
}

namespace {

int clampInt(std::int64_t v) {
    return static_cast<int>(std::clamp<std::int64_t>(v, std::numeric_limits<int>::min(),
                                                     std::numeric_limits<int>::max()));
}

// Coins times the ratio in percent, truncated toward zero, in 64 bits.
std::int64_t percentOf(std::int64_t coins, int ratio) {
    // For example, 12345 coins at a ratio of 10 give 1234.5 and so 1234.
    return static_cast<std::int64_t>(static_cast<double>(coins) * ratio / 100.0);
}

}  // namespace

// The share of the coins set by the ratio, held between the minimum and the maximum. With a ratio
// of 20, a minimum of 500 and a maximum of 5000, 10000 coins give 2000, 1000 coins give 500 and
// 50000 coins give 5000.
int StakeCeiling(const StakeRules& r) {
    std::int64_t g = percentOf(r.coins, r.ROOM_SEARCH_RATIO);
    if (g >= r.MAX_SEARCH_ROOM_COIN)
        g = r.MAX_SEARCH_ROOM_COIN;
    else if (g <= r.MIN_START_COIN)
        g = r.MIN_START_COIN;
    return clampInt(g);
}

int FallbackStake(const StakeRules& r) {
    std::int64_t s =
        static_cast<std::int64_t>(static_cast<double>(r.coins) * r.CREATE_ROOM_MULTIPLIER);
    if (s > r.MAX_SEARCH_ROOM_COIN) s = r.MAX_SEARCH_ROOM_COIN;
    // A multiplier above 1 can ask for more than the player has. With 1000 coins and a multiplier
    // of 2 the stake of 2000 is replaced by the ratio's share, 200 at 20 percent; a share that
    // truncates to 0 becomes 1.
    if (s > r.coins) {
        s = percentOf(r.coins, r.ROOM_SEARCH_RATIO);
        if (s == 0) s = 1;
    }
    // The minimum is applied last, so it holds even over the player's own coins.
    if (s <= r.MIN_START_COIN) s = r.MIN_START_COIN;
    return clampInt(s);
}

// Ceiling 2000, mode 1 and version 12 give "C0 <= 2000 AND C1 = 1 AND C2 = 0 AND C3 = 12": public
// rooms of the same mode and version up to that stake.
std::string QuickPlayFilter(int ceiling, int gameMode, int appVersion) {
    return "C0 <= " + std::to_string(ceiling) + " AND C1 = " + std::to_string(gameMode) +
           " AND C2 = 0 AND C3 = " + std::to_string(appVersion);
}

rooms::RoomOptions MakeRoomOptions(const TableSpec& s) {
    using rooms::Value;
    rooms::RoomOptions o;
    o.maxPlayers = 2;
    const std::int32_t priv = s.isPrivate ? 1 : 0;
    const std::int32_t bluff = s.bluff ? 1 : 0;
    // Stake, bluff and privacy are each written twice, under a C key and under a descriptive one.
    // Both come from the same value, and a change to one has to reach the other.
    o.customRoomProperties = {
        {"C0", Value{std::int32_t{s.stake}}},
        {"C1", Value{std::int32_t{s.kind}}},
        {"C2", Value{priv}},
        {"C3", Value{std::int32_t{s.appVersion}}},
        {"C4", Value{bluff}},
        {"GAME_MODE", Value{s.gameModeName}},
        {"FINISH_NUM", Value{std::int32_t{s.finishNum}}},
        {"PRIVATE", Value{priv}},
        {"CHAT_ENABLED", Value{std::int32_t{s.chat ? 1 : 0}}},
        {"TIER", Value{std::int32_t{1}}},
        {"GAME_COIN", Value{std::int32_t{s.stake}}},
        {"BLOF_ENABLED", Value{bluff}},
    };
    o.customRoomPropertiesForLobby = ListedKeys();
    return o;
}

TableSpec QuickPlayTable(int stake, int appVersion, const std::string& gameModeName) {
    TableSpec s;
    s.stake = stake;
    s.appVersion = appVersion;
    s.gameModeName = gameModeName;
    return s;
}

rooms::Properties QuickPlayExpected(const std::string& gameModeName) {
    using rooms::Value;
    // Keys and integer type match what MakeRoomOptions writes, where TIER is always 1 and a public
    // table has PRIVATE 0.
    return {{"GAME_MODE", Value{gameModeName}},
            {"PRIVATE", Value{std::int32_t{0}}},
            {"TIER", Value{std::int32_t{1}}}};
}

const char* toString(RoomRefusal r) {
    switch (r) {
        case RoomRefusal::None:
            return "none";
        case RoomRefusal::NoGameMode:
            return "no game mode";
        case RoomRefusal::BadGameMode:
            return "game mode out of range";
        case RoomRefusal::BadStake:
            return "stake out of range";
        case RoomRefusal::BadFinish:
            return "target score out of range";
        case RoomRefusal::BadFlag:
            return "flag out of range";
    }
    return "?";
}

// Numbers and text both have a text form, so readers accept 71 and "71" alike; other kinds give
// nothing.
std::optional<std::string> ValueText(const rooms::Value& v) {
    if (const auto* i = std::get_if<std::int32_t>(&v)) return std::to_string(*i);
    if (const auto* s = std::get_if<std::string>(&v)) return *s;
    return std::nullopt;
}

namespace {

std::optional<std::int64_t> parseDecimal(const std::string& text) {
    std::int64_t v = 0;
    const char* end = text.data() + text.size();
    auto [p, ec] = std::from_chars(text.data(), end, v);
    if (text.empty() || ec != std::errc() || p != end) return std::nullopt;
    return v;
}

// Absent: nullopt in `value`, true result. Present but unreadable: false.
bool readInt(const rooms::Properties& props, const char* key, std::optional<std::int64_t>& value) {
    value.reset();
    auto it = props.find(key);
    // An empty value counts as absent, just like a missing key.
    if (it == props.end() || std::holds_alternative<std::monostate>(it->second)) return true;
    auto text = ValueText(it->second);
    if (!text) return false;
    value = parseDecimal(*text);
    return value.has_value();
}

bool isFlag(const std::optional<std::int64_t>& v) {
    return !v || *v == 0 || *v == 1;
}

}  // namespace

// Stops at the first refusal. The result then still holds the values read up to that point, so a
// caller has to look at the refusal before using them.
RoomReading ReadRoom(const rooms::Properties& props, int maxSearchRoomCoin) {
    RoomReading out;
    auto refuse = [&](RoomRefusal r) {
        out.refusal = r;
        return out;
    };
    std::optional<std::int64_t> kind, stake, finish, c2, c4, bluff, priv;
    if (!readInt(props, "C1", kind)) return refuse(RoomRefusal::BadGameMode);
    // The mode is the one property a room can't lack; the others may be absent and then keep their
    // defaults.
    if (!kind) return refuse(RoomRefusal::NoGameMode);
    if (*kind != kIkili) return refuse(RoomRefusal::BadGameMode);
    out.values.kind = static_cast<int>(*kind);

    if (!readInt(props, "C0", stake)) return refuse(RoomRefusal::BadStake);
    if (stake) {
        // The range is checked in 64 bits before the cast, so a huge number is refused instead of
        // being cut down to a valid-looking stake.
        if (*stake < 1 || *stake > maxSearchRoomCoin) return refuse(RoomRefusal::BadStake);
        out.values.stake = static_cast<int>(*stake);
    }

    if (!readInt(props, "FINISH_NUM", finish)) return refuse(RoomRefusal::BadFinish);
    if (finish) {
        const auto& offered = OfferedTargetScores();
        if (std::find(offered.begin(), offered.end(), *finish) == offered.end())
            return refuse(RoomRefusal::BadFinish);
        out.values.finishNum = static_cast<int>(*finish);
        // Tells a score the room really gave from the default.
        out.values.finishNumGiven = true;
    }

    if (!readInt(props, "C2", c2) || !readInt(props, "C4", c4) ||
        !readInt(props, "BLOF_ENABLED", bluff) || !readInt(props, "PRIVATE", priv))
        return refuse(RoomRefusal::BadFlag);
    if (!isFlag(c2) || !isFlag(c4) || !isFlag(bluff) || !isFlag(priv))
        return refuse(RoomRefusal::BadFlag);
    // Bluff is taken from BLOF_ENABLED and privacy from C2. C4 and PRIVATE are only checked to be
    // 0 or 1 when present.
    out.values.isBloflu = bluff ? static_cast<int>(*bluff) : 0;
    if (c2) out.values.isPrivateRoom = *c2 == 1;
    return out;
}

}  // namespace zintu::lobby
