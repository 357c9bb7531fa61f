// The table search's stake ranges, the range selector's steps and the room-list filter.
#include <gtest/gtest.h>

#include "lobby/TableSearch.h"

namespace {

using namespace zintu::lobby;

// With 2000 coins the last bound still gives an entry, {5000, 2000}, whose end lies below its
// start. The list therefore keeps one entry per bound whatever the balance, and stepping has to
// stop at what the coins reach.
TEST(TableSearchRules, RangesRunFromEachBoundToTheNextAndTheLastToTheCoins) {
    const std::vector<StakeRange> want{
        {-1, -1}, {100, 500}, {500, 1000}, {1000, 5000}, {5000, 2000}};
    EXPECT_EQ(FilterPriceRanges({-1, 100, 500, 1000, 5000}, 2000), want);
    // Bounds without the leading "any" entry (as the shipped title data has them) get it.
    EXPECT_EQ(FilterPriceRanges({100, 500, 1000, 5000}, 2000), want);
    // A balance beyond an int does not wrap.
    EXPECT_EQ(FilterPriceRanges({-1, 100}, 5'000'000'000LL).back(), (StakeRange{100, 2147483647}));
}

TEST(TableSearchRules, ForwardStepsStopAtTheTopReachableRangeEndingAtTheCoins) {
    // The list is built once for 5000 coins while each case steps with its own balance, so an end
    // such as 2000 or 300 comes from the coins given to the step. For 99999 coins the end stays
    // 5000, the last entry's own.
    const auto ranges = FilterPriceRanges({-1, 100, 500, 1000, 5000}, 5000);
    struct Case {
        std::int64_t coins;
        int steps;
        int position, selected;
        bool rightOn;
    };
    const Case cases[] = {
        {2000, 1, 1, 500, true},     // 100-500
        {2000, 2, 3, 2000, false},   // 500-1000 passed over: 1000-2000
        {800, 1, 2, 800, false},     // 500-800 at once
        {300, 1, 1, 300, false},     // below the range's top: 100-300
        {99999, 4, 4, 5000, false},  // the last range is the top
    };
    for (const auto& c : cases) {
        RangeSelector s;
        // In these cases a step passes over a range when the following one already ends at the
        // coins: 800 lies within 500-1000, so the first step goes from 0 to position 2.
        for (int i = 0; i < c.steps; ++i) StepRangeForward(ranges, c.coins, s);
        EXPECT_EQ(s.position, c.position) << c.coins << " x" << c.steps;
        EXPECT_EQ(s.selected, c.selected) << c.coins << " x" << c.steps;
        EXPECT_EQ(s.rightOn, c.rightOn) << c.coins << " x" << c.steps;
        EXPECT_TRUE(s.leftOn);
    }
}

TEST(TableSearchRules, BackStepsReturnToTheRangeBelowAndThenToAnyStake) {
    // With 800 coins the one forward step lands on position 2, so the step back reaches position
    // 1, which the way up passed over.
    const auto ranges = FilterPriceRanges({-1, 100, 500, 1000, 5000}, 800);
    RangeSelector s;
    StepRangeForward(ranges, 800, s);  // 500-800
    StepRangeBackward(ranges, s);
    EXPECT_EQ(s.position, 1);
    // The step back takes no balance; 500 is the range's own upper bound.
    EXPECT_EQ(s.selected, 500);
    EXPECT_TRUE(s.rightOn);
    EXPECT_TRUE(s.leftOn);
    StepRangeBackward(ranges, s);
    EXPECT_EQ(s.position, 0);
    EXPECT_EQ(s.selected, -1);
    EXPECT_FALSE(s.leftOn);
    // At position 0 a further step changes nothing, so the index cannot turn negative.
    StepRangeBackward(ranges, s);
    EXPECT_EQ(s.position, 0);
}

// The second and third numbers bound C0; when they are -1 the fourth and fifth take their place.
// The last number gives two conditions on C4: the pair 0 to 1 for -1, otherwise the same equality
// twice.
TEST(TableSearchRules, FilterIsMadeOfThePanelsNumbersInPlainDigits) {
    struct Case {
        SearchQuery q;
        std::string filter;
    };
    const Case cases[] = {
        {{0, -1, -1, 1, 2000, 2, -1},
         "C1 = 0 AND C0 >= 1 AND C0 <= 2000 AND C2 = 0 AND C3 = 2 AND C4 >= 0 AND C4 <= 1"},
        {{0, 1000, 25000, 1, 1234567, 3, 1},
         "C1 = 0 AND C0 >= 1000 AND C0 <= 25000 AND C2 = 0 AND C3 = 3 AND C4 = 1 AND C4 = 1"},
        {{0, 100, 500, 1, 800, 2, 0},
         "C1 = 0 AND C0 >= 100 AND C0 <= 500 AND C2 = 0 AND C3 = 2 AND C4 = 0 AND C4 = 0"},
        // Any stake runs up to the whole balance, written in full digits.
        {{0, -1, -1, 10, 5'000'000'000LL, 2, -1},
         "C1 = 0 AND C0 >= 10 AND C0 <= 5000000000 AND C2 = 0 AND C3 = 2 AND C4 >= 0 AND C4 <= 1"},
    };
    for (const auto& c : cases) EXPECT_EQ(SearchRoomFilter(c.q), c.filter);
}

// The third is an integer division: 3002 / 3 is 1000, so a stake of 1000 asks, while 3003 / 3 is
// 1001 and it does not. With a minStart of 100, the stake of 50 does not ask though it exceeds 60
// / 3 = 20.
TEST(TableSearchRules, AStakeOfAThirdOfTheCoinsOrMoreAsksFirst) {
    struct Case {
        int stake;
        std::int64_t coins;
        int minStart;
        bool asks;
    };
    const Case cases[] = {
        {999, 3000, 1, false},  {1000, 3000, 1, true}, {1000, 3002, 1, true},
        {1000, 3003, 1, false}, {50, 60, 100, false},  {5000, 1000, 1, true},
    };
    for (const auto& c : cases)
        EXPECT_EQ(AsksHighStakeConfirmation(c.stake, c.coins, c.minStart), c.asks)
            << c.stake << " of " << c.coins;
}

}  // namespace
