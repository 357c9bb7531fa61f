/*
 * Computes the stake ranges a player can step through, the room-list filter and the check for a
 * high stake. The functions keep no state: the range list goes back into each step together with
 * the selector, which the step changes in place. Coins stay 64-bit until they become a range bound
 * or a selection.
 */
#include "lobby/TableSearch.h"

#include <algorithm>
#include <limits>

namespace zintu::lobby {

namespace {

int clampToInt(std::int64_t v) {
    return static_cast<int>(std::clamp<std::int64_t>(v, std::numeric_limits<int>::min(),
                                                     std::numeric_limits<int>::max()));
}

std::string dec(std::int64_t v) {
    return std::to_string(v);
}

}  // namespace

// With bounds 10, 50, 100 and 70 coins the result is (-1,-1), (10,50), (50,100), (100,70).
std::vector<StakeRange> FilterPriceRanges(std::vector<int> bounds, std::int64_t coins) {
    if (bounds.empty() || bounds.front() != -1) bounds.insert(bounds.begin(), -1);
    std::vector<StakeRange> out;
    out.emplace_back(-1, -1);
    for (std::size_t i = 1; i < bounds.size(); ++i) {
        const int upper = i + 1 < bounds.size() ? bounds[i + 1] : clampToInt(coins);
        out.emplace_back(bounds[i], upper);
    }
    return out;
}

void StepRangeForward(const std::vector<StakeRange>& ranges, std::int64_t coins, RangeSelector& s) {
    const int last = static_cast<int>(ranges.size()) - 1;
    // An empty list gives last = -1, so this return also guards the indexing below.
    if (s.position >= last) {
        s.rightOn = false;
        s.leftOn = last > 0;
        return;
    }
    int p = s.position + 1;
    s.leftOn = true;
    s.selected = ranges[static_cast<std::size_t>(p)].second;
    int q = p + 1;
    if (q > last) {
        q = last;
        s.rightOn = false;
    }
    // In that example a step from position 0 finds 70 below 100, moves on to position 2 and
    // selects 70.
    if (coins < ranges[static_cast<std::size_t>(q)].second) {
        s.rightOn = false;
        if (coins > ranges[static_cast<std::size_t>(p)].second) p = std::min(p + 1, last);
        s.selected = clampToInt(coins);
    }
    s.position = p;
}

void StepRangeBackward(const std::vector<StakeRange>& ranges, RangeSelector& s) {
    // Clamping to the last index first pulls a stale position back into a shortened list.
    s.position = std::max(0, std::min(s.position, static_cast<int>(ranges.size()) - 1) - 1);
    s.rightOn = true;
    s.leftOn = s.position > 0;
    s.selected = ranges.empty() ? -1 : ranges[static_cast<std::size_t>(s.position)].second;
}

std::string SearchRoomFilter(const SearchQuery& q) {
    std::string lower, upper;
    if (q.upper == -1) {
        lower = "C0 >= " + dec(q.minStart);
        upper = "C0 <= " + dec(q.coins);
    } else {
        lower = "C0 >= " + dec(q.lower);
        upper = "C0 <= " + dec(q.upper);
    }
    std::string b1 = "C4 >= 0", b2 = "C4 <= 1";
    // Both clauses become the same equality, so the filter keeps its shape.
    if (q.bluff != -1) b1 = b2 = "C4 = " + dec(q.bluff);
    return "C1 = " + dec(q.kind) + " AND " + lower + " AND " + upper +
           " AND C2 = 0 AND C3 = " + dec(q.appVersion) + " AND " + b1 + " AND " + b2;
}

bool AsksHighStakeConfirmation(int stake, std::int64_t coins, int minStart) {
    // Integer division: with 100 coins, 33 asks and 32 does not, if minStart is no higher.
    return !(stake < coins / 3 || stake < minStart);
}

}  // namespace zintu::lobby
