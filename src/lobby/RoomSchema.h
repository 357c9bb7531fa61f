#pragma once
// The tables of the Online half are rooms of the one SQL lobby "myLobby", described by a fixed
// set of room properties. This file holds that schema as plain functions: the stakes drawn from
// the coins, the quick-play filter, the options every creator sends, and the reader that takes
// a joined room's values apart. Room properties are written by peers, so the reader checks
// every value against what a creator of this game can write and refuses the room otherwise.
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "platform/services/rooms/RoomService.h"

namespace zintu::lobby {

namespace rooms = services::rooms;

inline constexpr const char* kLobbyName = "myLobby";
inline constexpr const char* kGameVersion = "ZintuHDOnlineServer";
// The two-player table, the only kind the lobby opens.
inline constexpr int kIkili = 0;
inline constexpr int kDefaultFinishNum = 51;
// The target scores the table-creation panel offers (the first is shown on opening).
const std::vector<int>& OfferedTargetScores();

// Keys listed for the lobby, in this order ("PRIVATE", "TIER" and the seat keys are not).
const std::vector<std::string>& ListedKeys();

// The account values the stakes are drawn from.
struct StakeRules {
    std::int64_t coins = 0;  // BC_COIN
    int MIN_START_COIN = 1;
    int MAX_SEARCH_ROOM_COIN = 1000;
    int ROOM_SEARCH_RATIO = 20;  // percent
    float CREATE_ROOM_MULTIPLIER = 0.25f;
};

// Quick play's stake ceiling: coins times the ratio in percent, truncated, then capped at the
// search maximum or raised to the minimum stake. Never wraps for large balances.
int StakeCeiling(const StakeRules& r);
// The fallback table's stake when no room matched.
int FallbackStake(const StakeRules& r);
// The random join's filter, numbers in plain decimal.
std::string QuickPlayFilter(int ceiling, int gameMode, int appVersion);

// What a creator writes into every key of a new table.
struct TableSpec {
    int stake = 1;
    int kind = kIkili;
    bool isPrivate = false;
    int appVersion = 2;
    bool bluff = true;
    std::string gameModeName;  // the kind's name in the creator's language
    int finishNum = kDefaultFinishNum;
    bool chat = true;
};
rooms::RoomOptions MakeRoomOptions(const TableSpec& spec);
// Quick play's fallback: a public two-player table with the bluff rule, to 51.
TableSpec QuickPlayTable(int stake, int appVersion, const std::string& gameModeName);
// The expected properties of quick play's random join.
rooms::Properties QuickPlayExpected(const std::string& gameModeName);

// ---- reading a joined room ----

// The values room entry uses, all checked. Absent keys keep the fall-backs the game uses.
struct RoomValues {
    int kind = kIkili;
    std::optional<int> stake;  // "C0"
    int finishNum = kDefaultFinishNum;
    bool finishNumGiven = false;
    int isBloflu = 0;                   // "BLOF_ENABLED", 0 when absent
    std::optional<bool> isPrivateRoom;  // "C2"
};

enum class RoomRefusal {
    None,
    NoGameMode,   // "C1" absent
    BadGameMode,  // "C1" not a kind this game plays
    BadStake,     // "C0" outside 1..MAX_SEARCH_ROOM_COIN
    BadFinish,    // "FINISH_NUM" not a target score a table can have
    BadFlag,      // "C2", "C4", "BLOF_ENABLED" or "PRIVATE" other than 0 or 1
};
const char* toString(RoomRefusal r);

struct RoomReading {
    RoomRefusal refusal = RoomRefusal::None;
    RoomValues values;
    bool ok() const { return refusal == RoomRefusal::None; }
};

// Every value is read as its text and parsed as a decimal integer (a number or its text both
// do); anything else counts as out of range.
RoomReading ReadRoom(const rooms::Properties& props, int maxSearchRoomCoin);

// The text of a room value as the game reads it (an int as decimal, a text as is); nullopt for
// other kinds.
std::optional<std::string> ValueText(const rooms::Value& v);

}  // namespace zintu::lobby
