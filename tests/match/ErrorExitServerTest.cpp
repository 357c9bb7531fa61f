// The exit after an unrecoverable match error over a zintu-server in this process: the refund on
// the server, the error panel's text, the event and the error count, once however often it is
// entered, and never an unfinished game.
#include <gtest/gtest.h>

#include "match/MatchFixture.h"
#include "match/TableLeave.h"
#include "platform/engine/Widgets.h"
#include "platform/services/analytics/Analytics.h"
#include "server/ZintuServer.h"
#include "server/core/Db.h"
#include "shared/Localization.h"
#include "shared/SceneBuild.h"

namespace {

using namespace zintu;
using namespace zintu::match;
using namespace zintu::match::testing;
using account::AccountDataScript;

struct ErrorCase {
    const char* what;
    int code;
    int stake;
    int errorsBefore;
    int entries;  // entered that often in one frame
    long long refund;
    const char* text;   // what the panel says (English)
    const char* event;  // nullptr: none, and the count stays
};

void PrintTo(const ErrorCase& c, std::ostream* os) {
    *os << c.what;
}

class ErrorExit : public OnlineTable, public ::testing::WithParamInterface<ErrorCase> {
  protected:
    ErrorExit() : OnlineTable(true) {}

    long long coinsOnServer(Client& c) { return net->coinsOnServer(c.playerId); }
    // The scene's error panel, made with plain nodes under the client's root.
    void buildErrorPanel(Client& c) {
        net->with(c, [&] {
            engine::Node& root = c.harness->root();
            c.ctx().prefs().setString("Language", "en");
            root.addChild("Texts")->add<LocalizationManager>();
            BuildLeavePanels(
                nullptr,
                [&root](const std::string& name, engine::Vec2) {
                    engine::Node* p = root.addChild(name);
                    p->addChild("Body");
                    p->setActive(false);
                    return p;
                },
                [](engine::Node* parent, const std::string& name, int, engine::Vec2 at,
                   engine::Vec2 size,
                   int font) { return build::text(parent, name, "", at, size, font); });
        });
    }
};

TEST_P(ErrorExit, RefundsOnceAndLeaves) {
    const ErrorCase& c = GetParam();
    const long long start = coinsOnServer(a);
    seatBoth(true);
    buildErrorPanel(a);
    // The deal's stake has reached the server.
    ASSERT_TRUE(net->pumpUntil([&] { return coinsOnServer(a) == start - 100; }));
    const long long before = coinsOnServer(a);
    auto& g = m(a);
    const int unfinishedBefore = net->with(a, [&] {
        auto& r = AccountDataScript::record();
        r.isStatsLoaded = true;
        r.NUM_GAME_ERROR = c.errorsBefore;
        r.GAME_START_COIN = c.stake;
        services::Analytics::current().clearRecorded();
        for (int i = 0; i < c.entries; ++i) g.onRoomErrorWhenNoMove(c.code);
        return r.NUM_UNFINISHED;
    });
    if (c.refund > 0) {
        ASSERT_TRUE(net->pumpUntil([&] { return coinsOnServer(a) == before + c.refund; }));
    }
    net->pumpFor(1.0);
    EXPECT_EQ(coinsOnServer(a), before + c.refund) << "one refund of twice the stake";

    net->with(a, [&] {
        const auto& r = AccountDataScript::record();
        EXPECT_EQ(textOf(g.GameServerErrorPanelText), c.text);
        EXPECT_TRUE(g.GameServerErrorPanel->activeSelf());
        const auto& events = services::Analytics::current().recorded();
        if (c.event) {
            EXPECT_EQ(std::count(events.begin(), events.end(), c.event), 1);
            EXPECT_EQ(r.NUM_GAME_ERROR, c.errorsBefore + 1);
        } else {
            EXPECT_TRUE(std::none_of(events.begin(), events.end(), [](const std::string& e) {
                return e.rfind("error_", 0) == 0;
            }));
            EXPECT_EQ(r.NUM_GAME_ERROR, c.errorsBefore);
        }
        EXPECT_EQ(r.NUM_UNFINISHED, unfinishedBefore) << "an error is not an unfinished game";
        EXPECT_FALSE(g.alone) << "nor a match to play on alone";
        EXPECT_EQ(r.GAME_START_COIN, r.MIN_START_COIN);
    });
    EXPECT_FALSE(g.rules.isGameStarted);
    EXPECT_FALSE(g.common.isCardProcessing);
}

// clang-format off
INSTANTIATE_TEST_SUITE_P(
    Errors, ErrorExit,
    ::testing::Values(
        ErrorCase{"49 errors refund twice the stake", 5, 100, 49, 1, 200,
                  "WE RAN INTO AN UNEXPECTED ERROR:(\n200 COINS HAVE BEEN ADDED TO YOUR ACCOUNT.", "error_NextPlayerMove"},
        ErrorCase{"from 50 errors nothing", 4, 100, 50, 1, 0,
                  "WE RAN INTO AN UNEXPECTED ERROR:(", "error_slide_cards"},
        ErrorCase{"a stake of 0 refunds 0 and says so", 6, 0, 0, 1, 0,
                  "WE RAN INTO AN UNEXPECTED ERROR:(\n0 COINS HAVE BEEN ADDED TO YOUR ACCOUNT.", "error_movePlayerCardImgToDesk"},
        ErrorCase{"code 0 sends no event", 0, 100, 3, 1, 200,
                  "WE RAN INTO AN UNEXPECTED ERROR:(\n200 COINS HAVE BEEN ADDED TO YOUR ACCOUNT.", nullptr},
        ErrorCase{"code 12 sends no event", 12, 100, 3, 1, 200,
                  "WE RAN INTO AN UNEXPECTED ERROR:(\n200 COINS HAVE BEEN ADDED TO YOUR ACCOUNT.", nullptr},
        ErrorCase{"entered twice in one frame", 11, 100, 0, 2, 200,
                  "WE RAN INTO AN UNEXPECTED ERROR:(\n200 COINS HAVE BEEN ADDED TO YOUR ACCOUNT.", "error_resumeTheGame"}),
    [](const ::testing::TestParamInfo<ErrorCase>& p) { return "case" + std::to_string(p.index); });
// clang-format on

// A failure inside a step of the match leaves through the error exit with that step's code: a
// face-down card whose object is gone from the hand cannot be shown on the pile.
TEST_F(OnlineTable, AFaceDownCardWithoutItsObjectEndsInTheErrorExit) {
    seatBoth(true);
    auto& g = m(a);
    net->with(a, [&] {
        services::Analytics::current().clearRecorded();
        destroyChildren(g.ownHandHolder());
    });
    net->pumpFor(0.1);
    net->with(a, [&] {
        EXPECT_FALSE(g.movePlayerCardImgToDesk(g.rules.playerCards[0][0], 0, false));
        EXPECT_TRUE(services::Analytics::current().recorded().empty())
            << "an open card is laid by its echo";
        EXPECT_TRUE(g.rules.isGameStarted);
        EXPECT_FALSE(g.movePlayerCardImgToDesk(g.rules.playerCards[0][0], 1, true));
        const auto& events = services::Analytics::current().recorded();
        EXPECT_EQ(std::count(events.begin(), events.end(), "error_movePlayerCardImgToDesk"), 1);
    });
    EXPECT_FALSE(g.rules.isGameStarted);
}

}  // namespace
