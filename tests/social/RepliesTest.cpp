// Replies that arrive late, out of order, for a closed card, or not at all; the pull past the
// top of a board. The backend holds every call until the test answers it.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "account/AccountDataScript.h"
#include "account/LoginManager.h"
#include "account/Services.h"
#include "app/App.h"
#include "platform/engine/Scenes.h"
#include "platform/engine/Widgets.h"
#include "platform/services/backend/BackendClient.h"
#include "shared/SceneBuild.h"
#include "social/BoardsScene.h"
#include "social/LeaderBoardLoader.h"
#include "social/ScrollViewPointerHandler.h"
#include "support/EngineHarness.h"

namespace zintu::test {
namespace {

using nlohmann::json;

// Nothing is answered here by itself: send only stores the call with both of its callbacks, and
// the test runs ok or fail later. Entries stay in the list after an answer, so an index keeps
// naming the same request, and a later request can be answered before an earlier one.
class HeldTransport : public backend::Transport {
  public:
    struct Call {
        std::string call;
        json body;
        backend::Result<json> ok;
        backend::Failure fail;
    };
    std::vector<Call> calls;
    void send(std::string_view call, json body, const std::string&, backend::Result<json> ok,
              backend::Failure fail) override {
        calls.push_back({std::string(call), std::move(body), std::move(ok), std::move(fail)});
    }
};

// Puts the lines where a cloud function's reply carries them, under FunctionResult and
// returnLogValue. Each line is one record with its fields parted by slashes, such as "XP/100".
json records(const std::vector<std::string>& lines) {
    return {{"FunctionName", "f"}, {"FunctionResult", {{"returnLogValue", lines}}}};
}
json stats(int played, int won, int xp, int coins) {
    return records({"NUM_PLAYED/" + std::to_string(played), "NUM_WIN/" + std::to_string(won),
                    "XP/" + std::to_string(xp), "BC/" + std::to_string(coins)});
}

// Runs the Online scene against the held transport, with the player already signed in. A test
// opens something, reads which calls went out, then answers or refuses them by their index in
// held->calls.
class Replies : public EngineTest {
  protected:
    Replies() {
        held = std::make_shared<HeldTransport>();
        client = std::make_unique<backend::BackendClient>(held);
        // The services get a plain pointer while the fixture keeps the client. It is set before
        // the scene is loaded, so whatever the scene asks on loading already goes to the held
        // transport.
        account::OnlineServices::current().backend = client.get();
        ctx().prefs().setString("Language", "en");
        app::installScenes(ctx());
        EXPECT_TRUE(ctx().scenes().loadNow("Online"));
        advanceFrames(2);
        // The player's record is filled by hand because no sign-in reply arrives in these tests.
        // The level target is worked out from the record, so that call follows the fields.
        auto& r = account::AccountDataScript::record();
        r.PLAYFAB_ID = "ME0000000001";
        r.LABEL_DISPLAY_NAME = "Ayşe Yılmaz";
        r.BC_COIN = 5000;
        account::AccountDataScript::CalculateLevelXpTarget();
        account::LoginManager::run().isLogin = true;
        // Drops whatever loading the scene has asked, so that index 0 is the first call the test
        // itself causes.
        held->calls.clear();
    }

    // The cloud function calls asked so far, with their parameters.
    std::vector<std::string> asked() const {
        // Other calls, such as SetFriendTags, are left out, so an index here equals the index in
        // held->calls only while a test has caused nothing but cloud function calls.
        std::vector<std::string> out;
        for (const auto& c : held->calls)
            if (c.call == "ExecuteCloudScript")
                out.push_back(c.body.value("FunctionName", "") + ":" +
                              c.body.value("FunctionParameter", ""));
        return out;
    }
    // The index is into held->calls, and at() throws if no such call was made. The frame
    // afterwards lets the scene act on the reply before the test looks at it.
    void answer(std::size_t i, const json& data) {
        held->calls.at(i).ok(data);
        advanceFrame();
    }
    void refuse(std::size_t i) {
        held->calls.at(i).fail(backend::Error{"ConnectionError", "", 0});
        advanceFrame();
    }
    // An all-time reply with these players (id, coins), best first.
    static json board(const std::vector<std::pair<std::string, int>>& players) {
        // For {"AAA", 900} the lines are "BC_COIN/0", "COUNT/1" and "900/AAA/fbAAA/AAA Name". The
        // tests then expect the row to show just "AAA", the first word of that name.
        std::vector<std::string> lines{"BC_COIN/0", "COUNT/" + std::to_string(players.size())};
        for (const auto& [id, coins] : players)
            lines.push_back(std::to_string(coins) + "/" + id + "/fb" + id + "/" + id + " Name");
        return records(lines);
    }
    // Places count from 1, as the rows under Content are named.
    std::string slotName(int place) {
        return text("LeaderBoardPanel/Body/AllTimeBoard/Players/Content/" + std::to_string(place) +
                    "/Name");
    }
    std::string card(const std::string& child) {
        return text("SpecificFriendPanel/Body/Frame/" + child);
    }
    bool spinner() { return isActive("HandGlassLeaderboard"); }
    // Opens the all-time board with these players.
    void openBoard(const std::vector<std::pair<std::string, int>>& players) {
        // A failed ASSERT leaves only this function, so callers wrap it in ASSERT_NO_FATAL_FAILURE
        // to stop as well. The board's request is the newest call, hence the last index.
        social::OpenLeaderBoards();
        ASSERT_EQ(asked().back(), "loadLeaderboardGlobal:BC_COIN");
        answer(held->calls.size() - 1, board(players));
        advance(3);
    }

    std::shared_ptr<HeldTransport> held;
    std::unique_ptr<backend::BackendClient> client;
};

TEST_F(Replies, AnOlderBoardReplyArrivingLastIsDropped) {
    social::OpenLeaderBoards();
    // Asks a second time while the first request is still open, so two replies are due for the
    // same board.
    social::FriendsAndLeaderBoard::instance()->ReloadLeaderBoard();
    ASSERT_EQ(asked().size(), 2u);
    answer(1, board({{"FAST1", 900}, {"FAST2", 800}}));  // the second request, answered first
    answer(0, board({{"SLOW1", 700}}));
    advance(3);
    EXPECT_EQ(slotName(1), "FAST1");
    EXPECT_EQ(slotName(2), "FAST2");
    // Two entries mean that the older reply neither replaced the list, which would leave one, nor
    // was added to it, which would make three.
    EXPECT_EQ(social::LeaderBoardLoader::instance()->leaderBoardsPlayers.size(), 2u);
    EXPECT_FALSE(spinner());
}

TEST_F(Replies, AnOlderCardReplyArrivingLastIsDropped) {
    ASSERT_NO_FATAL_FAILURE(openBoard({{"AAA", 900}, {"BBB", 800}}));
    ASSERT_TRUE(tap("LeaderBoardPanel/Body/AllTimeBoard/Players/Content/1"));
    // A second opening while the first one's reply is still under way.
    social::LeaderBoardLoader::instance()->LoadLeaderBoardsPlayer(2);
    // Entry 0 is the board's own request, so the two card requests are 1 and 2, and the answers
    // below use the same numbers.
    auto a = asked();
    ASSERT_EQ(a.size(), 3u);
    EXPECT_EQ(a[1], "loadFriendStats:AAA");
    EXPECT_EQ(a[2], "loadFriendStats:BBB");
    answer(2, stats(10, 5, 0, 800));
    answer(1, stats(99, 1, 0, 900));
    // The values belong to the second card: 5 wins of 10 games make %50.0. Had the older reply
    // been taken, the card would show 99 games and 900 gold.
    EXPECT_EQ(card("NameOfFriend"), "BBB");
    EXPECT_EQ(card("TotalGames"), "10");
    EXPECT_EQ(card("WinRate"), "%50.0");
    EXPECT_EQ(card("TotalGold"), "800");
}

TEST_F(Replies, AReplyForAClosedCardDoesNotOpenIt) {
    social::OpenFriendCard(
        {"FRIEND00001", "undefined", "2026-12-27T10:00:00Z", "NoTag", "Bora Can"});
    EXPECT_TRUE(isActive("SpecificFriendPanel"));
    EXPECT_TRUE(spinner());
    advance(1);  // the card has slid in
    ASSERT_TRUE(tap("SpecificFriendPanel/Body/CloseButton"));
    advance(1);
    ASSERT_FALSE(isActive("SpecificFriendPanel"));
    // The request went out before the card was closed, and its callback can still be run. The
    // reply must neither bring the panel back nor write into it, which is why the hidden
    // TotalGames is read as well.
    answer(0, stats(3, 1, 100, 1200));
    advance(1);
    EXPECT_FALSE(isActive("SpecificFriendPanel"));
    EXPECT_FALSE(spinner());
    EXPECT_EQ(card("TotalGames"), "");
}

TEST_F(Replies, ErrorsHideTheSpinner) {
    social::OpenFriendCard(
        {"FRIEND00001", "undefined", "2026-12-27T10:00:00Z", "NoTag", "Bora Can"});
    EXPECT_TRUE(spinner());
    refuse(0);
    EXPECT_FALSE(spinner());
    // A refused request leaves a question mark for the level, so the card stays open without
    // making up a value.
    EXPECT_EQ(card("Level"), "?");

    advance(1);
    ASSERT_TRUE(tap("SpecificFriendPanel/Body/CloseButton"));
    advance(1);
    social::OpenLeaderBoards();
    EXPECT_TRUE(spinner());
    advance(1);
    // Index 0 was the card's request, refused above, so the board's request is index 1.
    refuse(1);
    EXPECT_FALSE(spinner());
    EXPECT_TRUE(isActive("LeaderBoardPanel/Body/AllTab"));
    // The tab asks again: the list is still empty.
    ASSERT_TRUE(tap("LeaderBoardPanel/Body/AllTab"));
    // The three requests are the card, the board and the board again. A refused load leaves no
    // list to show, so tapping the tab can't be served from memory.
    EXPECT_EQ(asked().size(), 3u);
}

TEST_F(Replies, WhatEachCardShowsOfAReply) {
    // Each row opens a card, answers its single request and names the texts to find. In the first,
    // 4 wins of 7 games are 57.14 percent and show as %57.1, while the friend's name "Bora Can
    // Demir" is cut to two words. The opponent's three-word name is kept whole. An empty
    // FunctionResult gives %0, whereas a full reply with no games played gives %0.0.
    struct Case {
        const char* what;
        std::function<void()> open;
        json reply;
        std::vector<std::pair<std::string, std::string>> shown;
    } cases[] = {
        {"friend, complete",
         [] {
             social::OpenFriendCard({"F1", "undefined", "", "NoTag", "Bora Can Demir"});
         },
         stats(7, 4, 100, 1234567),
         {{"WinRate", "%57.1"},
          {"WinGames", "4"},
          {"TotalGames", "7"},
          {"TotalGold", "1,234,567"},
          {"Level", "4"},
          {"NameOfFriend", "Bora Can"}}},
        {"friend, incomplete",
         [] {
             social::OpenFriendCard({"F1", "undefined", "", "NoTag", "Bora"});
         },
         records({"NUM_PLAYED/7"}),
         {{"WinRate", "%0.0"},
          {"WinGames", ""},
          {"TotalGames", ""},
          {"TotalGold", "100"},
          {"Level", "4"}}},
        {"opponent, no reply object",
         [] { social::OpenPlayerCard("OPP", "Deniz Ay Kara", "profile_3"); },
         json{{"FunctionName", "f"}, {"FunctionResult", json::object()}},
         {{"WinRate", "%0"},
          {"WinGames", "0"},
          {"TotalGames", "0"},
          {"Level", "1"},
          {"TotalGold", "1,000"},
          {"NameOfFriend", "Deniz Ay Kara"}}},
        {"opponent, complete",
         [] { social::OpenPlayerCard("OPP", "Deniz", "profile_3"); },
         stats(0, 0, 0, 50),
         {{"WinRate", "%0.0"}, {"TotalGames", "0"}, {"TotalGold", "50"}, {"Level", "1"}}},
    };
    // The cases share one scene and the card isn't closed between them, so their order is part of
    // the test.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // Clearing makes this case's request index 0, and the check below then proves that one
        // opening asks exactly once.
        held->calls.clear();
        c.open();
        ASSERT_EQ(held->calls.size(), 1u);
        answer(0, c.reply);
        for (const auto& [child, value] : c.shown) EXPECT_EQ(card(child), value) << child;
        EXPECT_FALSE(spinner());
    }
}

TEST_F(Replies, TheOwnCardAsksNothingAndHidesTheFriendParts) {
    // Leaves a friend's request open on purpose, so that its reply can come in after the card has
    // changed to the player's own.
    social::OpenFriendCard({"F1", "undefined", "2026-12-27T10:00:00Z", "NoTag", "Bora"});
    auto& r = account::AccountDataScript::record();
    // No games played is the edge case for the win rate: it must come out as %0.0 and not as the
    // result of dividing by zero.
    r.NUM_PLAYED = 0;
    r.NUM_WIN = 0;
    r.LEVEL = 3;
    r.BC_COIN = 25000;
    social::OpenOwnProfile();
    advance(1);
    answer(0, stats(9, 9, 0, 1));  // the friend's late reply
    // All values come from the record. The friend's late reply, with 9 wins of 9 games and 1 gold,
    // must not show anywhere.
    EXPECT_EQ(card("WinRate"), "%0.0");
    EXPECT_EQ(card("TotalGold"), "25,000");
    EXPECT_EQ(card("Level"), "3");
    EXPECT_EQ(card("NameOfFriend"), "Ayşe Yılmaz");
    EXPECT_FALSE(isActive("SpecificFriendPanel/Body/Frame/BlockFriendBtn"));
    EXPECT_FALSE(isActive("SpecificFriendPanel/Body/Frame/LastLoginText"));
    EXPECT_FALSE(isActive("SpecificFriendPanel/Body/AddFriendBtn"));
    EXPECT_FALSE(isActive("SpecificFriendPanel/Body/PhotoSwitch"));  // a guest
}

TEST_F(Replies, PullingTheBoardPastItsTopReloadsIt) {
    ASSERT_NO_FATAL_FAILURE(openBoard({{"AAA", 900}}));
    const std::size_t before = asked().size();
    // The list is 800 high: a pull of 300 stays below the threshold, 400 passes it.
    drag({375, 960}, {375, 660}, 6);
    advance(0.5);
    EXPECT_EQ(asked().size(), before);
    // 400 of 800 is half the list's height, the same share that reloads the friend list with 300
    // of 600. The first pull was 300 of 800, a share of 0.375, and asked nothing.
    drag({375, 960}, {375, 560}, 6);
    advance(0.1);
    ASSERT_EQ(asked().size(), before + 1);
    EXPECT_EQ(asked().back(), "loadLeaderboardGlobal:BC_COIN");
    EXPECT_FALSE(isActive("LeaderBoardPanel/Body/AllTab"));  // hidden while it reloads
    answer(held->calls.size() - 1, board({{"NEW", 1000}}));
    advance(3);
    EXPECT_EQ(slotName(1), "NEW");
    EXPECT_TRUE(isActive("LeaderBoardPanel/Body/AllTab"));
}

TEST_F(Replies, TheWeeklyRulesShowThisWeeksPrizes) {
    auto& r = account::AccountDataScript::record();
    // Just the first prize is set here, with a value of its own, so finding it in the rules shows
    // that they are built from the record. It is set before the panel opens.
    r.rank1_text = "20.000.000";
    ASSERT_NO_FATAL_FAILURE(openBoard({{"AAA", 900}}));
    ASSERT_TRUE(tap("LeaderBoardPanel/Body/QuestionMark"));
    advance(1);
    EXPECT_TRUE(isActive("QuestionMarkPanel"));
    const std::string rules = text("QuestionMarkPanel/Body/RulesText");
    EXPECT_NE(rules.find("1.Player 20.000.000 COIN"), std::string::npos) << rules;
    EXPECT_NE(rules.find("4-10.Player 500.000 COIN"), std::string::npos) << rules;
}

TEST_F(Replies, WhichOpeningsAskTheBackendAgain) {
    ASSERT_NO_FATAL_FAILURE(openBoard({{"AAA", 900}}));
    // Counts are compared with this one, taken after the board has loaded, so the checks below
    // concern just the later taps.
    const std::size_t first = asked().size();
    // The all-time tab again: its list is shown without asking.
    ASSERT_TRUE(tap("LeaderBoardPanel/Body/AllTab"));
    EXPECT_EQ(asked().size(), first);
    EXPECT_EQ(slotName(1), "AAA");
    // The weekly tab asks at every opening.
    ASSERT_TRUE(tap("LeaderBoardPanel/Body/WeeklyTab"));
    // An empty board is a complete reply too: COUNT/0 ends the load and brings the tabs back,
    // without which the next tap would have nothing to hit.
    answer(held->calls.size() - 1, records({"WEEKLY-5/0", "COUNT/0"}));
    advance(3);
    ASSERT_TRUE(tap("LeaderBoardPanel/Body/WeeklyTab"));
    EXPECT_EQ(asked().size(), first + 2);
    EXPECT_EQ(asked().back(), "loadLeaderboardGlobal:BC_WEEKLY");
    // The tabs are hidden while the board reloads, and back with its reply.
    EXPECT_FALSE(isActive("LeaderBoardPanel/Body/AllTab"));
    answer(held->calls.size() - 1, records({"WEEKLY-5/0", "COUNT/0"}));
    advance(3);
    // A sign-in empties the lists: the all-time tab asks again.
    account::AccountNeighbours::current().clearLeaderBoardLists();
    advance(3);
    ASSERT_TRUE(tap("LeaderBoardPanel/Body/AllTab"));
    EXPECT_EQ(asked().size(), first + 3);
    EXPECT_EQ(asked().back(), "loadLeaderboardGlobal:BC_COIN");
}

TEST_F(Replies, TheBackKeyClosesTheCardBeforeTheBoard) {
    ASSERT_NO_FATAL_FAILURE(openBoard({{"AAA", 900}}));
    ASSERT_TRUE(tap("LeaderBoardPanel/Body/AllTimeBoard/Players/Content/1"));
    advance(1);
    ASSERT_TRUE(isActive("SpecificFriendPanel"));
    // Both panels are open at this point. One press must close the card alone, and the second
    // press further down closes the board.
    pressBack();
    advance(1);
    EXPECT_FALSE(isActive("SpecificFriendPanel"));
    EXPECT_TRUE(isActive("LeaderBoardPanel"));
    answer(held->calls.size() - 1, stats(1, 1, 0, 5));  // too late: the card stays closed
    EXPECT_FALSE(isActive("SpecificFriendPanel"));
    pressBack();
    advance(1);
    EXPECT_FALSE(isActive("LeaderBoardPanel"));
}

TEST_F(Replies, ARefusedBlockPutsTheTagBack) {
    std::vector<std::string> moved;
    // Notes each tag change that is passed on to the friends side, so the test can tell an
    // accepted block from one that was merely tried.
    social::BoardsHooks::current().friendTagChanged =
        [&](const std::string& id, const std::string& tag) { moved.push_back(id + ":" + tag); };
    social::OpenFriendCard({"F1", "undefined", "", "NoTag", "Bora"});
    advance(1);
    EXPECT_EQ(card("BlockFriendBtn/Text"), "BLOCK");
    auto tagsSent = [&] {
        std::vector<std::string> out;
        for (const auto& c : held->calls)
            if (c.call == "SetFriendTags") out.push_back(c.body["Tags"].dump());
        return out;
    };
    ASSERT_TRUE(tap("SpecificFriendPanel/Body/Frame/BlockFriendBtn"));
    // The refusal has to undo the button's label, and nothing may be passed on, since the friend's
    // tag hasn't changed on the backend.
    refuse(held->calls.size() - 1);
    EXPECT_EQ(card("BlockFriendBtn/Text"), "BLOCK");
    EXPECT_TRUE(moved.empty());
    // The next tap asks for the block again, not for its removal.
    ASSERT_TRUE(tap("SpecificFriendPanel/Body/Frame/BlockFriendBtn"));
    EXPECT_EQ(tagsSent(), (std::vector<std::string>{R"(["Block"])", R"(["Block"])"}));
    answer(held->calls.size() - 1, json::object());
    EXPECT_EQ(card("BlockFriendBtn/Text"), "REMOVE BLOCK");
    EXPECT_EQ(moved, std::vector<std::string>{"F1:Block"});
    ASSERT_TRUE(tap("SpecificFriendPanel/Body/Frame/BlockFriendBtn"));
    // Once a block is accepted, the same button takes it away by sending NoTag. The request is
    // left open, as what it asks is all that matters here.
    EXPECT_EQ(tagsSent().back(), R"(["NoTag"])");
    social::BoardsHooks::current().friendTagChanged = nullptr;
}

TEST_F(Replies, PullingTheFriendListPastItsTopReloadsIt) {
    int reloads = 0;
    social::BoardsHooks::current().reloadFriendList = [&] { ++reloads; };
    // A friend list as the friends screen builds one: a list that watches its own pull.
    engine::Node* list = build::place(&root(), "FriendList", {375, 600}, {600, 600});
    auto& scroll = list->add<engine::ScrollRect>();
    scroll.horizontal = false;
    engine::Node* content = list->addChild("Content");
    // Pins the content to the top edge over the whole width, with its pivot there too, so its
    // offset from the top is the pull being measured. At 400 high it is shorter than the list, and
    // the pull works all the same.
    content->setAnchors({0, 1}, {1, 1});
    content->setPivot({0.5f, 1});
    content->setSizeDelta({0, 400});
    scroll.content = content;
    build::image(content, "Row", "panel", {375, 850}, {580, 80});
    // Naming the list as scrollRectFriendList is what makes a long pull call reloadFriendList
    // instead of asking for a board.
    list->add<social::ScrollViewPointerHandler>().scrollRectFriendList = &scroll;
    advanceFrames(2);
    // Taken as one plus the share of the height, in the way the next pull's 1.5 comes about, this
    // one reaches about 1.33.
    drag({375, 850}, {375, 650}, 6);  // 200 of 600: not far enough
    advance(0.2);
    EXPECT_EQ(reloads, 0);
    drag({375, 850}, {375, 550}, 6);  // 300 of 600: p = 1.5
    advance(0.2);
    EXPECT_EQ(reloads, 1);
    social::BoardsHooks::current().reloadFriendList = nullptr;
}

}  // namespace
}  // namespace zintu::test
