#pragma once
// The table search's plain rules: the stake ranges drawn from the title-data bounds, the range
// selector's forward and back steps, and the room-list filter. The filter is built from the
// panel's own integers only, each written in plain decimal digits whatever the language.
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace zintu::lobby {

// One stake range of the selector: lower bound and upper bound; position 0 is (-1, -1), any
// stake.
using StakeRange = std::pair<int, int>;

// Each bound up to the next, the last one up to the coins of this moment. Bounds that do not
// start with the "any" entry -1 get it in front.
std::vector<StakeRange> FilterPriceRanges(std::vector<int> bounds, std::int64_t coins);

// The selector: position, the chosen upper bound (-1 any) and which step buttons are on.
struct RangeSelector {
    int position = 0;
    int selected = -1;
    bool leftOn = false;
    bool rightOn = true;
};
// One step towards higher stakes; the top reachable range ends at the coins.
void StepRangeForward(const std::vector<StakeRange>& ranges, std::int64_t coins, RangeSelector& s);
void StepRangeBackward(const std::vector<StakeRange>& ranges, RangeSelector& s);

struct SearchQuery {
    int kind = 0;    // "C1"
    int lower = -1;  // -1: any stake (then minStart..coins)
    int upper = -1;
    int minStart = 1;
    std::int64_t coins = 0;
    int appVersion = 2;
    int bluff = -1;  // -1 any, 0 without, 1 with
};
std::string SearchRoomFilter(const SearchQuery& q);

// The stake is high for these coins: a confirmation comes before the join.
bool AsksHighStakeConfirmation(int stake, std::int64_t coins, int minStart);

// At most this many rows are shown of a room list.
inline constexpr int kMaxSearchRows = 51;
// A room list that has not come after this long is taken as a failed search.
inline constexpr double kSearchTimeoutSeconds = 10;

}  // namespace zintu::lobby
