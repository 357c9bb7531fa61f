/*
 * Checks sign-in and score storage of the local games service in a temporary folder, then the
 * engine-wide service that is built from the settings. Services made by one fixture share a folder
 * and a queue, so a second one stands for a new run or another player over the same board files.
 * Replies arrive when the queue is drained or, in the platform test, when frames advance. Tests
 * that store scores sign in first, because a signed-out service refuses them.
 */
#include <gtest/gtest.h>

#include <deque>
#include <filesystem>
#include <fstream>
#include <random>

#include "offline_menus/MenuTestSupport.h"
#include "platform/services/games/GamesService.h"

using namespace zintu::services::games;
namespace fs = std::filesystem;

namespace {

using Queue = zintu::test::PostQueue;

class GamesServiceTest : public ::testing::Test {
  protected:
    void SetUp() override {
        // The random number gives each test its own folder, so tests running side by side do not
        // read each other's boards.
        dir = fs::temp_directory_path() / ("zintu_games_" + std::to_string(std::random_device{}()));
        fs::create_directories(dir);
    }
    void TearDown() override { fs::remove_all(dir); }
    LocalGamesService Make(bool fails = false, std::string player = "p1") {
        LocalGamesConfig c;
        c.folder = dir;
        c.playerId = player;
        c.playerName = player;
        c.signInFails = fails;
        return LocalGamesService(c, q.post());
    }
    // Turns the asynchronous read into a plain return value. The flag tells "no row" apart from
    // "no reply", as both leave got empty. The callback holds references to locals, so it has to
    // run in the drain before this returns.
    std::optional<std::int64_t> Own(LocalGamesService& s, const std::string& id) {
        std::optional<std::int64_t> got;
        bool called = false;
        s.LoadOwnScore(id, [&](std::optional<std::int64_t> v) {
            got = v;
            called = true;
        });
        EXPECT_FALSE(called) << "replies must come later than the call";
        q.drain();
        EXPECT_TRUE(called);
        return got;
    }
    fs::path dir;
    Queue q;
};

TEST_F(GamesServiceTest, SignInSucceedsOrFailsBySetting) {
    for (bool fails : {false, true}) {
        auto s = Make(fails);
        std::optional<bool> result;
        s.Authenticate([&](bool ok) { result = ok; });
        EXPECT_FALSE(result.has_value());
        q.drain();
        ASSERT_TRUE(result.has_value());
        EXPECT_EQ(*result, !fails);
        EXPECT_EQ(s.IsAuthenticated(), !fails);
    }
}

TEST_F(GamesServiceTest, ScoresPersistPerBoardAndKeepTheBest) {
    {
        auto s = Make();
        s.Authenticate({});
        q.drain();
        EXPECT_EQ(Own(s, "gold"), std::nullopt) << "no row before the first report";
        s.ReportScore(3000, "gold");
        s.ReportScore(1200, "gold");  // lower: the best stands
        s.ReportScore(77, "other");
        q.drain();
        EXPECT_EQ(Own(s, "gold"), 3000);
        EXPECT_EQ(Own(s, "other"), 77);
    }
    // A new run reads the same files.
    auto again = Make();
    again.Authenticate({});
    q.drain();
    EXPECT_EQ(Own(again, "gold"), 3000);
    auto other = Make(false, "p2");
    other.Authenticate({});
    q.drain();
    EXPECT_EQ(Own(other, "gold"), std::nullopt) << "another player's row is not the own score";
    other.ReportScore(9000, "gold");
    q.drain();
    // Both players' rows are in the one board, highest first with ranks from 1: p2's 9000 leads
    // p1's 3000.
    const auto rows = other.Rows("gold");
    ASSERT_EQ(rows.size(), 2u);
    EXPECT_EQ(rows[0].playerId, "p2");
    EXPECT_EQ(rows[0].rank, 1);
    EXPECT_EQ(rows[1].score, 3000);
}

TEST_F(GamesServiceTest, NothingIsReadOrWrittenWhileSignedOut) {
    auto s = Make();
    std::optional<bool> reported;
    s.ReportScore(500, "gold", [&](bool ok) { reported = ok; });
    bool shown = false;
    s.SetShowHandler([&](const std::string&) { shown = true; });
    s.ShowLeaderboardUI("gold");
    q.drain();
    // An empty optional does not equal false, so this also proves that the refusal was reported to
    // the caller.
    EXPECT_EQ(reported, false);
    EXPECT_FALSE(shown);
    EXPECT_FALSE(fs::exists(dir / "leaderboard_gold.json"));
}

TEST_F(GamesServiceTest, BoardIdsCannotLeaveTheFolder) {
    auto s = Make();
    s.Authenticate({});
    q.drain();
    // The empty id and "x y" could not climb out of the folder, yet they are refused too: the rule
    // is stricter than a search for slashes and dots.
    for (std::string id : {"../escape", "a/b", "", "..", "x y"}) {
        std::optional<bool> ok;
        s.ReportScore(1, id, [&](bool r) { ok = r; });
        q.drain();
        EXPECT_EQ(ok, false) << id;
    }
    EXPECT_FALSE(fs::exists(dir.parent_path() / "leaderboard_.json"));
    // A refused id must not leave even an empty file behind.
    EXPECT_EQ(std::distance(fs::directory_iterator(dir), fs::directory_iterator{}), 0);
}

TEST_F(GamesServiceTest, ACorruptBoardReadsAsEmptyAndIsRewritten) {
    // The temporary stream closes at the end of this statement, so the text is on disk before the
    // service reads it.
    std::ofstream(dir / "leaderboard_gold.json") << "{ not json";
    auto s = Make();
    s.Authenticate({});
    q.drain();
    EXPECT_EQ(Own(s, "gold"), std::nullopt);
    s.ReportScore(42, "gold");
    q.drain();
    EXPECT_EQ(Own(s, "gold"), 42);
}

}  // namespace

#include "platform/services/games/GamesPlatform.h"
#include "support/EngineHarness.h"

namespace {

class GamesPlatformTest : public zintu::test::EngineTest {};

TEST_F(GamesPlatformTest, TheFailureSettingMakesSignInFail) {
    for (bool fails : {true, false}) {
        // Written before the install, since the service takes this setting when it is made. The
        // loop ends with false, which leaves a signed-in service for the score report after it.
        ctx().settings().set("games.sign_in_fails", fails);
        InstallGames(nullptr);  // made again from the settings
        std::optional<bool> ok;
        Games().Authenticate([&](bool r) { ok = r; });
        advanceFrames(2);
        ASSERT_TRUE(ok.has_value());
        EXPECT_EQ(*ok, !fails);
    }
    // The board file lives in the profile's data folder.
    Games().ReportScore(12, "gold");
    advanceFrames(2);
    EXPECT_TRUE(fs::exists(ctx().profileDir() / "games" / "leaderboard_gold.json"));
}

}  // namespace
