// The three boards against the real server: twelve players who recorded their games through
// the statistics calls the match end makes, read through the leaderboard panel's rows.
#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <nlohmann/json.hpp>

#include "account/AccountDataScript.h"
#include "account/LoginManager.h"
#include "account/UIManagerIhaleliIhalesizEsli.h"
#include "app/App.h"
#include "platform/engine/Scenes.h"
#include "platform/engine/Widgets.h"
#include "social/BoardsScene.h"
#include "support/OnlineHarness.h"

namespace zintu::test {
namespace {

namespace online = services::online;
using account::AccountDataScript;

// The middle of a week, four and a half days before the Monday on which the weekly board starts
// again, so the first test stays inside one week.
constexpr std::int64_t kWednesdayNoon = 1798027200;  // 2026-12-23 12:00 UTC

// Each client has its own context, and with() runs a piece of code as that client, so the global
// calls inside it, such as Backend() and record(), reach that player's session and data. Replies
// arrive only while the harness is pumped, which is why each request is followed by a wait.
class BoardsOnServer : public ::testing::Test {
  protected:
    // The server reads its time through this value, so a test moves the week on by storing a new
    // one. It must be declared before net, whose initialiser copies the pointer; the copy keeps
    // the clock alive for as long as the server may ask for it.
    std::shared_ptr<std::atomic<std::int64_t>> clock =
        std::make_shared<std::atomic<std::int64_t>>(kWednesdayNoon);
    std::unique_ptr<OnlineClients> net =
        OnlineClients::realServer([c = clock] { return c->load(); });

    // Sends what a finished match sends: the coin total and the week's gain as statistics,
    // and the counters the stats card reads.
    void record(OnlineClients::Client& c, int coins, int weeklyGain, int played = 0, int won = 0) {
        // Two calls are sent and each reports once, so the wait ends at two replies of either
        // kind. Counting failures apart lets a refused call end the wait at once and then fail the
        // second check.
        int done = 0, failed = 0;
        net->with(c, [&] {
            auto ok = [&done] { ++done; };
            auto bad = [&failed](const backend::Error&) { ++failed; };
            std::vector<backend::wire::Statistic> stats;
            // A negative total leaves the coin statistic out, and a weekly gain of zero leaves the
            // weekly one out, so a player who gained nothing does not get a weekly entry from this
            // call.
            if (coins >= 0) stats.push_back({"BC_COIN", coins});
            if (weeklyGain != 0) stats.push_back({"BC_WEEKLY", weeklyGain});
            online::Backend().updateStatistics(stats, ok, bad);
            online::Backend().updateUserData(
                {{"NUM_PLAYED", std::to_string(played)}, {"NUM_WIN", std::to_string(won)}}, ok,
                bad);
        });
        // A failed ASSERT here leaves only this helper, so callers wrap it in
        // ASSERT_NO_FATAL_FAILURE to stop the test as well.
        ASSERT_TRUE(net->pumpUntil([&] { return done + failed == 2; }));
        ASSERT_EQ(failed, 0);
    }

    // Both outcomes end the wait. Whether the friendship was really made shows later, in the rows
    // of the friends board.
    void befriend(OnlineClients::Client& a, OnlineClients::Client& b) {
        bool done = false;
        net->with(a, [&] {
            online::Backend().addFriend(
                b.playerId, [&] { done = true; }, [&](const backend::Error&) { done = true; });
        });
        ASSERT_TRUE(net->pumpUntil([&] { return done; }));
    }

    // The Online scene of a signed-in player, in English.
    void openScene(OnlineClients::Client& c, int coins) {
        // The language is stored before the scene loads, since the expected texts, such as the
        // Guest_ names, are the English ones.
        net->with(c, [&] {
            c.ctx().prefs().setString("Language", "en");
            app::installScenes(c.ctx());
            ASSERT_TRUE(c.ctx().scenes().loadNow("Online"));
        });
        net->pumpFor(0.1);
        signIn(c, coins);
    }
    // Fills the client's own record by hand instead of going through the sign-in screen. The
    // server session must already exist through loginAsGuest, because the record takes its player
    // id from there. The level target is worked out once the record is filled, and the login flag
    // is set last.
    void signIn(OnlineClients::Client& c, int coins) {
        net->with(c, [&] {
            auto& r = AccountDataScript::record();
            r.PLAYFAB_ID = c.playerId;
            r.LABEL_DISPLAY_NAME = "Ayşe Yılmaz";
            r.BC_COIN = coins;
            r.isStatsLoaded = true;
            account::AccountDataScript::CalculateLevelXpTarget();
            account::LoginManager::run().isLogin = true;
        });
    }

    std::string text(OnlineClients::Client& c, const std::string& path) {
        return net->with(c, [&] { return c.harness->text("LeaderBoardPanel/Body/" + path); });
    }
    bool shown(OnlineClients::Client& c, const std::string& path) {
        return net->with(c, [&] { return c.harness->isActive("LeaderBoardPanel/Body/" + path); });
    }
    // The path is relative to the panel's body, as in text() and shown(). The ASSERT leaves only
    // the lambda, so a missed tap is reported but the test goes on.
    void tap(OnlineClients::Client& c, const std::string& path) {
        net->with(c, [&] { ASSERT_TRUE(c.harness->tap("LeaderBoardPanel/Body/" + path)); });
    }
    // The names and coins a board's ten rows show.
    std::vector<std::pair<std::string, std::string>> rows(OnlineClients::Client& c,
                                                          const std::string& board) {
        std::vector<std::pair<std::string, std::string>> out;
        for (int place = 1; place <= 10; ++place) {
            std::string row = board + "/Players/Content/" + std::to_string(place);
            out.emplace_back(text(c, row + "/Name"), text(c, row + "/Coins"));
        }
        return out;
    }
    // The hourglass is looked up by its own name because the other helpers put the panel's body in
    // front of each path.
    bool spinnerShown(OnlineClients::Client& c) {
        return net->with(c, [&] { return c.harness->isActive("HandGlassLeaderboard"); });
    }
    // A coin amount in short form, as the client's language writes it.
    std::string coins(OnlineClients::Client& c, int amount) {
        return net->with(
            c, [&] { return account::UIManagerIhaleliIhalesizEsli::FormatBCoinText(amount); });
    }
    // The same name the board builds for a guest: the last five characters of the player id. The
    // id needs at least five, since for a shorter one the subtraction wraps round and substr
    // throws.
    static std::string guest(const OnlineClients::Client& c) {
        return "Guest_" + c.playerId.substr(c.playerId.size() - 5);
    }
};

// Walks one player through the three boards, then opens a friend's card from a board row and
// another from a friend record. Twelve players are needed because a board has ten rows: the player
// in 12th place can then be seen only in his own row.
TEST_F(BoardsOnServer, AllTimeWeeklyAndFriendsBoardsWithTheOwnRow) {
    for (int i = 0; i < 12; ++i) {
        auto& c = net->add("p" + std::to_string(i));
        ASSERT_TRUE(net->loginAsGuest(c));
    }
    auto& me = net->client(0);
    // Coins: 1500, 2000, ... 6500 for the others, 900 for me (12th). Weekly gains 100 ... 1100
    // for the others, 650 for me (6th).
    ASSERT_NO_FATAL_FAILURE(record(me, 900, 650, 7, 4));
    for (int i = 1; i < 12; ++i)
        ASSERT_NO_FATAL_FAILURE(record(net->client(i), 1000 + 500 * i, 100 * i));
    for (int i : {3, 7, 11}) ASSERT_NO_FATAL_FAILURE(befriend(me, net->client(i)));
    ASSERT_NO_FATAL_FAILURE(openScene(me, 900));

    net->with(me, [] { social::OpenLeaderBoards(); });
    ASSERT_TRUE(
        net->pumpUntil([&] { return shown(me, "AllTimeBoard/Players") && !spinnerShown(me); }));
    std::vector<std::pair<std::string, std::string>> expected;
    for (int i = 11; i >= 2; --i)
        expected.emplace_back(guest(net->client(static_cast<std::size_t>(i))),
                              coins(me, 1000 + 500 * i));
    EXPECT_EQ(rows(me, "AllTimeBoard"), expected);
    // The expected amounts come from the same formatter the board uses, so one of them is pinned
    // here as plain text.
    EXPECT_EQ(expected[0].second, "6,5K");
    EXPECT_EQ(text(me, "AllTimeBoard/Player/OwnRow/Place"), "12.");
    EXPECT_EQ(text(me, "AllTimeBoard/Player/OwnRow/Name"), "Ayşe Yılmaz");
    EXPECT_EQ(text(me, "AllTimeBoard/Player/OwnRow/Coins"), "900");

    tap(me, "WeeklyTab");
    ASSERT_TRUE(
        net->pumpUntil([&] { return shown(me, "WeeklyBoard/Players") && !spinnerShown(me); }));
    EXPECT_FALSE(shown(me, "AllTimeBoard"));
    expected.clear();
    for (int i = 11; i >= 7; --i)
        expected.emplace_back(guest(net->client(static_cast<std::size_t>(i))), coins(me, 100 * i));
    expected.emplace_back(guest(me), "650");
    for (int i = 6; i >= 3; --i)
        expected.emplace_back(guest(net->client(static_cast<std::size_t>(i))),
                              std::to_string(100 * i));
    EXPECT_EQ(rows(me, "WeeklyBoard"), expected);
    EXPECT_EQ(text(me, "WeeklyBoard/Player/OwnRow/Place"), "6.");
    EXPECT_EQ(text(me, "WeeklyBoard/Player/OwnRow/Coins"), "650");
    // signIn does not set this field, so the value shows that the week's gain also reached the
    // player's record.
    EXPECT_EQ(net->with(me, [] { return AccountDataScript::record().BC_WEEKLY; }), 650);

    tap(me, "FriendsTab");
    ASSERT_TRUE(net->pumpUntil([&] { return shown(me, "FriendsBoard"); }));
    auto friends = rows(me, "FriendsBoard");
    EXPECT_EQ(friends[0].first, guest(net->client(11)));
    EXPECT_EQ(friends[1].first, guest(net->client(7)));
    EXPECT_EQ(friends[2].first, guest(net->client(3)));
    // The friends board lists the player too, sorted in by coins: 6500, 4500, 2500 and then my
    // 900.
    EXPECT_EQ(friends[3], std::make_pair(guest(me), std::string("900")));
    // Four friends: the rows from the fifth on are hidden.
    EXPECT_TRUE(shown(me, "FriendsBoard/Players/Content/4"));
    EXPECT_FALSE(shown(me, "FriendsBoard/Players/Content/5"));
    EXPECT_FALSE(shown(me, "FriendsBoard/Players/Content/10"));
    // The player's own name is drawn in gold, the others in white.
    auto colour = [&](int place) {
        return net->with(me, [&] {
            return me.harness
                ->find("LeaderBoardPanel/Body/FriendsBoard/Players/Content/" +
                       std::to_string(place) + "/Name")
                ->get<engine::Text>()
                ->color();
        });
    };
    EXPECT_EQ(colour(4), engine::Color::rgba8(255, 189, 35));
    EXPECT_EQ(colour(1), engine::Color::white());

    // A tap on my friend's name opens his card with his counters from the server.
    ASSERT_NO_FATAL_FAILURE(record(net->client(7), 4500, 0, 10, 3));
    tap(me, "FriendsBoard/Players/Content/2/Name");
    // Waits for the counter itself, not for the card to open: 10 games were recorded only just
    // now, so this text proves that fresh values have arrived. Three wins in 10 give the 30.0
    // below.
    ASSERT_TRUE(net->pumpUntil([&] {
        return net->with(me, [&] {
            return me.harness->text("SpecificFriendPanel/Body/Frame/TotalGames");
        }) == "10";
    }));
    net->with(me, [&] {
        EXPECT_EQ(me.harness->text("SpecificFriendPanel/Body/Frame/NameOfFriend"),
                  guest(net->client(7)));
        EXPECT_EQ(me.harness->text("SpecificFriendPanel/Body/Frame/WinRate"), "%30.0");
        // This is not the 4500 recorded as BC_COIN, so the card's total has another source than
        // the boards. It is also grouped in thousands, where the boards use the short form.
        EXPECT_EQ(me.harness->text("SpecificFriendPanel/Body/Frame/TotalGold"), "1,000");
        // A card opened from a board row offers no blocking. The card opened from a friend record
        // further down does, so the block is tested there.
        EXPECT_FALSE(me.harness->isActive("SpecificFriendPanel/Body/Frame/BlockFriendBtn"));
    });

    // The friend row's card blocks the friend on the server.
    auto& friend3 = net->client(3);
    // The first card is closed and given a second to go before the next one opens, as both use the
    // same panel.
    net->with(me, [&] {
        me.harness->tap("SpecificFriendPanel/Body/CloseButton");
        me.harness->advance(1);
        social::OpenFriendCard({friend3.playerId, "undefined", "", "NoTag", "Can"});
    });
    net->pumpFor(1);
    net->with(me, [&] { me.harness->tap("SpecificFriendPanel/Body/Frame/BlockFriendBtn"); });
    ASSERT_TRUE(net->pumpUntil([&] {
        return net->with(me, [&] {
            return me.harness->text("SpecificFriendPanel/Body/Frame/BlockFriendBtn/Text");
        }) == "REMOVE BLOCK";
    }));
    // Collects the tag of each record with this friend's id, so the comparison at the end fails
    // both when the friend is missing and when he is listed twice.
    std::vector<std::string> tags;
    bool listed = false;
    net->with(me, [&] {
        // Asks the server for the list again, since the button's text shows only what the client
        // believes.
        online::Backend().executeCloudFunction(
            "loadFriendList", nullptr,
            [&](const nlohmann::json& result) {
                // An unreadable reply counts as an empty list. The size is checked first because
                // the tag is the fourth field.
                for (auto& r : backend::wire::parseRecords(result).value_or(social::Records{}))
                    if (r.size() > 3 && r[0] == friend3.playerId) tags.push_back(r[3]);
                listed = true;
            },
            [&](const backend::Error&) { listed = true; });
    });
    ASSERT_TRUE(net->pumpUntil([&] { return listed; }));
    EXPECT_EQ(tags, std::vector<std::string>{"Block"});
}

// Gains run from 100 for me to 111 for player 11, which puts me 12th. The clock then moves by four
// days and twelve hours, from Wednesday noon to Monday 00:00, and only player 5 records a gain in
// the new week.
TEST_F(BoardsOnServer, TheWeekRollingOverEmptiesTheWeeklyBoard) {
    for (int i = 0; i < 12; ++i) ASSERT_TRUE(net->loginAsGuest(net->add("p" + std::to_string(i))));
    auto& me = net->client(0);
    for (int i = 0; i < 12; ++i)
        ASSERT_NO_FATAL_FAILURE(record(net->client(static_cast<std::size_t>(i)), 1000, 100 + i));
    ASSERT_NO_FATAL_FAILURE(openScene(me, 1000));
    net->with(me, [] { social::OpenLeaderBoards(); });
    net->pumpFor(1);  // the panel slides in
    tap(me, "WeeklyTab");
    ASSERT_TRUE(
        net->pumpUntil([&] { return shown(me, "WeeklyBoard/Players") && !spinnerShown(me); }));
    EXPECT_EQ(text(me, "WeeklyBoard/Players/Content/1/Coins"), "111");
    EXPECT_EQ(text(me, "WeeklyBoard/Player/OwnRow/Place"), "12.");

    // Monday 00:00: a new week. Sessions of last week have run out; the players sign in again.
    clock->store(kWednesdayNoon + 4 * 86400 + 12 * 3600);
    // Only the two players who act after the change sign in again; the others stay on the all-time
    // board without a session.
    ASSERT_TRUE(net->loginAsGuest(me));
    ASSERT_TRUE(net->loginAsGuest(net->client(5)));
    ASSERT_NO_FATAL_FAILURE(record(net->client(5), 1000, 250));
    signIn(me, 1000);
    // The weekly board is already open, so this tap has to fetch it again and replace last week's
    // rows.
    tap(me, "WeeklyTab");
    ASSERT_TRUE(
        net->pumpUntil([&] { return shown(me, "WeeklyBoard/Players") && !spinnerShown(me); }));
    auto weekly = rows(me, "WeeklyBoard");
    EXPECT_EQ(weekly[0], std::make_pair(guest(net->client(5)), std::string("250")));
    // The nine rows without an entry must be blank, or last week's names and gains would still be
    // standing there.
    for (std::size_t i = 1; i < weekly.size(); ++i)
        EXPECT_EQ(weekly[i], std::make_pair(std::string(), std::string())) << i + 1;
    // Without a gain this week there is no rank, so the place is empty, not a number, while the
    // coins fall back to 0.
    EXPECT_EQ(text(me, "WeeklyBoard/Player/OwnRow/Place"), "");
    EXPECT_EQ(text(me, "WeeklyBoard/Player/OwnRow/Coins"), "0");
    // The all-time board keeps everybody.
    tap(me, "AllTab");
    ASSERT_TRUE(
        net->pumpUntil([&] { return shown(me, "AllTimeBoard/Players") && !spinnerShown(me); }));
    // All twelve have 1000 coins, so who stands tenth is not fixed and only the amount is checked.
    // It also shows that exactly 1000 is written out, while 6500 is shortened.
    EXPECT_EQ(text(me, "AllTimeBoard/Players/Content/10/Coins"), "1000");
}

}  // namespace
}  // namespace zintu::test
