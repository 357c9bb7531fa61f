// The match's part of a leave over the room fakes: what it keeps of the running match (the
// play-alone snapshot, the table for the play-alone room), the unfinished game counted once per
// match, and the interstitial check that follows a leave.
#include <gtest/gtest.h>

#include "match/MatchFixture.h"
#include "platform/engine/Context.h"

namespace {

using namespace zintu;
using namespace zintu::match;
using namespace zintu::match::testing;
using account::AccountDataScript;

struct LeaveCase {
    const char* what;
    bool deleteMark;
    bool running;       // the match was dealt (else the table still waits for players)
    bool mark;          // the rejoin mark is there
    bool heldSnapshot;  // a snapshot of an earlier interruption is held
    bool resumeRoom;    // the lobby is making the play-alone room
    bool claimWaiting;  // a face-down card waits for seat 1's answer
    enum Snapshot { None, Taken, KeptFirst } snapshot;
    bool unfinished;     // one more unfinished game
    bool keptForResume;  // reconnectAloneBoolean
    bool claimRecorded;  // the snapshot says a claim waited, for seat 1
};

void PrintTo(const LeaveCase& c, std::ostream* os) {
    *os << c.what;
}

class LeaveDecision : public OnlineTable, public ::testing::WithParamInterface<LeaveCase> {};

TEST_P(LeaveDecision, KeepsOrCountsTheRunningMatch) {
    const LeaveCase& c = GetParam();
    seatBoth(c.running);
    auto& g = m(a);
    const int unfinishedBefore = net->with(a, [&] {
        auto& r = AccountDataScript::record();
        r.isStatsLoaded = true;
        if (!c.mark) engine::ctx().prefs().deleteKey("LastPlayedRoomName");
        if (c.heldSnapshot) {
            g.alone = AloneSnapshot{};
            g.alone->alone_game_start_coin = 777;
        }
        if (c.resumeRoom) g.neighbours.isCreateNewRoomForResumeAlone = [] { return true; };
        if (c.claimWaiting) {
            g.rules.claimPending = true;
            g.rules.throwCardPlayerSeatID = 1;
        }
        return r.NUM_UNFINISHED;
    });
    ASSERT_EQ(g.rules.isGameStarted, c.running);
    const std::string markBefore =
        net->with(a, [] { return engine::ctx().prefs().getString("LastPlayedRoomName"); });

    net->with(a, [&] { g.onBackToLobby(c.deleteMark); });

    net->with(a, [&] {
        const auto& r = AccountDataScript::record();
        EXPECT_EQ(r.NUM_UNFINISHED - unfinishedBefore, c.unfinished ? 1 : 0);
        // The mark is the lobby's to delete; the match's part never touches it.
        EXPECT_EQ(engine::ctx().prefs().getString("LastPlayedRoomName"), markBefore);
        EXPECT_EQ(r.GAME_START_COIN, r.MIN_START_COIN);
    });
    EXPECT_EQ(g.common.reconnectAloneBoolean, c.keptForResume);
    EXPECT_EQ(g.common.PlayerSeatNumber, -1);
    switch (c.snapshot) {
        case LeaveCase::None:
            EXPECT_FALSE(g.alone);
            break;
        case LeaveCase::Taken:
            ASSERT_TRUE(g.alone);
            EXPECT_EQ(g.alone->alone_game_start_coin, 100);  // the stake before the reset
            EXPECT_EQ(g.alone->roomName, "table-1");
            EXPECT_TRUE(g.alone->stakeTaken);
            break;
        case LeaveCase::KeptFirst:
            ASSERT_TRUE(g.alone);
            EXPECT_EQ(g.alone->alone_game_start_coin, 777);
            break;
    }
    if (g.alone) {
        EXPECT_EQ(g.alone->alone_is_blof_on_reconnect, c.claimRecorded);
        EXPECT_EQ(g.alone->alone_is_blof_on_reconnect_id, c.claimRecorded ? 1 : -1);
    }
    // A recorded claim no longer waits at the left table.
    if (c.claimRecorded && c.snapshot == LeaveCase::Taken) {
        EXPECT_FALSE(g.rules.claimPending);
    }
}

// clang-format off
INSTANTIATE_TEST_SUITE_P(
    Leave, LeaveDecision,
    ::testing::Values(
        //                                              delete running mark  held   resume claim  snapshot              unfin. kept   claim
        LeaveCase{"done, no match",                      true,  false,  true,  false, false, false, LeaveCase::None,      false, false, false},
        LeaveCase{"taken away, no match",                false, false,  true,  false, false, false, LeaveCase::None,      false, false, false},
        LeaveCase{"done during a match",                 true,  true,   true,  false, false, false, LeaveCase::None,      true,  false, false},
        LeaveCase{"taken away during a match",           false, true,   true,  false, false, false, LeaveCase::Taken,     false, false, false},
        LeaveCase{"taken away, no rejoin mark",          false, true,   false, false, false, false, LeaveCase::None,      false, false, false},
        LeaveCase{"taken away again keeps the first",    false, true,   true,  true,  false, false, LeaveCase::KeptFirst, false, false, false},
        LeaveCase{"done while the alone room is made",   true,  true,   true,  true,  true,  false, LeaveCase::KeptFirst, false, true,  false},
        LeaveCase{"taken away while it is made",         false, true,   true,  true,  true,  false, LeaveCase::KeptFirst, false, true,  false},
        LeaveCase{"taken away with a claim waiting",     false, true,   true,  false, false, true,  LeaveCase::Taken,     false, false, true},
        LeaveCase{"a claim waits in the alone room",     true,  true,   true,  true,  true,  true,  LeaveCase::KeptFirst, false, true,  true}),
    [](const ::testing::TestParamInfo<LeaveCase>& p) { return "case" + std::to_string(p.index); });
// clang-format on

// A second leave of the same match (a kick after the leave button) counts it once.
TEST_F(OnlineTable, AnUnfinishedMatchCountsOnce) {
    seatBoth(true);
    net->with(a, [&] {
        auto& r = AccountDataScript::record();
        r.isStatsLoaded = true;
        const int played = r.NUM_PLAYED, unfinished = r.NUM_UNFINISHED, coins = r.BC_COIN;
        m(a).onBackToLobby(true);
        m(a).common.PlayerSeatNumber = 0;  // still seated as far as a late call knows
        m(a).onBackToLobby(true);
        EXPECT_EQ(r.NUM_PLAYED, played + 1);
        EXPECT_EQ(r.NUM_UNFINISHED, unfinished + 1);
        EXPECT_EQ(r.BC_COIN, coins);
        EXPECT_TRUE(m(a).unfinishedRecorded());
    });
}

// While the play-alone room is being made the table's match state stays for its restore; once
// that is over a clean empties it.
TEST_F(OnlineTable, TheTableStaysForThePlayAloneRoom) {
    seatBoth(true);
    auto& g = m(a);
    ASSERT_FALSE(g.rules.cardsOnDeskID.empty());
    const auto pile = g.rules.cardsOnDeskID;
    net->with(a, [&] {
        g.common.reconnectAloneBoolean = true;
        g.CleanGame();
        g.OnBackToLobbyCallBack();
        EXPECT_EQ(g.rules.cardsOnDeskID, pile);
        g.common.reconnectAloneBoolean = false;
        g.OnBackToLobbyCallBack();
        EXPECT_TRUE(g.rules.cardsOnDeskID.empty());
    });
}

// The interstitial check 0.4 s after a leave carries the table's permission and the kind of
// leave, clears the permission whatever it found, and never runs when the table's timers are
// cleaned meanwhile.
TEST_F(OnlineTable, TheInterstitialCheckAfterALeave) {
    seatBoth(false);
    struct Seen {
        bool permitted, deleteMark, resumeAlone;
    };
    std::vector<Seen> seen;
    auto& g = m(a);
    g.neighbours.interstitialAfterLeave = [&](bool p, bool d, bool r) {
        seen.push_back({p, d, r});
    };
    struct Case {
        const char* what;
        bool permitted, deleteMark, cleanedMeanwhile;
        bool checked;
    } cases[] = {
        {"a permitted leave the player asked for", true, true, false, true},
        {"taken away without asking", true, false, false, true},
        {"no permission", false, true, false, true},
        {"the table cleaned within the wait", true, true, true, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        seen.clear();
        net->with(a, [&] {
            if (c.permitted) g.CanShowInterstitialOnlineTrue();
            g.onBackToLobby(c.deleteMark);
        });
        net->pumpFor(0.2);
        EXPECT_TRUE(seen.empty()) << "before 0.4 s";
        if (c.cleanedMeanwhile) net->with(a, [&] { g.cleanTimers(); });
        net->pumpFor(0.4);
        ASSERT_EQ(seen.size(), c.checked ? 1u : 0u);
        if (c.checked) {
            EXPECT_EQ(seen[0].permitted, c.permitted);
            EXPECT_EQ(seen[0].deleteMark, c.deleteMark);
            EXPECT_FALSE(seen[0].resumeAlone);
            EXPECT_FALSE(g.canShowInterstitialOnline);
        }
        g.canShowInterstitialOnline = false;
    }
    // Leaving from a finished match's panel is what permits one.
    seen.clear();
    net->with(a, [&] {
        ASSERT_TRUE(g.widgets().popUpEnding);
        g.widgets().popUpEnding->setActive(true);
        g.onBackToLobbyButtonClick();
    });
    net->pumpFor(0.5);
    ASSERT_EQ(seen.size(), 1u);
    EXPECT_TRUE(seen[0].permitted);
    EXPECT_TRUE(seen[0].deleteMark);
    EXPECT_FALSE(g.canShowInterstitialOnline);
}

}  // namespace
