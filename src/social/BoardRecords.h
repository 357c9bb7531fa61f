#pragma once
// Reading the board and stats replies and the texts the stats card and the boards show, without
// presentation. The replies are the records of a cloud function ({"returnLogValue": [...]},
// each record split at "/").
#include <chrono>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace zintu::social {

using Records = std::vector<std::vector<std::string>>;

// One entry of a board.
struct LeaderBoardsProperties {
    std::string playerPlayfabID;
    std::string playerFaceBookID;  // "undefined" for a guest
    std::string playerFullName;
    std::string playerGold;  // read as a 32-bit integer when shown
    std::string NUM_PLAYED, NUM_WIN;
    int totalExp = 0;
};

// A decimal 32-bit integer, the whole text; nullopt otherwise.
std::optional<int> ReadInt(std::string_view text);

// The all-time or weekly reply. `place` is 1-based; `weeklyGain` only on the weekly board.
// `readable` is false when a record could not be read: the entries before it are kept.
struct BoardReply {
    std::optional<int> place;
    std::optional<int> weeklyGain;
    std::vector<LeaderBoardsProperties> entries;
    bool readable = true;
};
BoardReply ReadBoardReply(const Records& records, bool weekly);

// The friends reply: record 0 holds the count, then one entry each.
struct FriendBoardReply {
    int count = 0;
    std::vector<LeaderBoardsProperties> entries;
    bool readable = true;
};
FriendBoardReply ReadFriendBoardReply(const Records& records);

// The four values of a stats reply (games played, games won, XP, coins): field 1 of each record.
struct StatsValues {
    std::vector<std::optional<std::string>> values;
    bool complete() const;  // at least four values, none missing
};
StatsValues ReadStatsValues(const Records& records);

// "%57.1" in the culture's decimal mark; no games played reads "%0.0".
std::string WinRateText(int won, int played, std::string_view culture);
// Coins grouped in thousands, no decimals.
std::string GroupedCoins(long long coins, std::string_view culture);

// The time since a friend's last login; L gives the localised unit words.
std::string LastLoginText(std::chrono::seconds span,
                          const std::function<std::string(std::string_view)>& L);

// A name of three words or more shows its first two; fewer show the first word. Names holding
// "Misafir" are shown whole.
std::string FriendRowName(const std::string& name);
// A board entry's name: a guest shows L("Misafir") + "_" + the last five letters of the id.
std::string BoardEntryName(const LeaderBoardsProperties& e, const std::string& guestWord);

}  // namespace zintu::social
