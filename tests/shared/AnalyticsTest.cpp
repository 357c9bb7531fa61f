/*
 * Checks that game events fired through static functions reach three places: the in-memory
 * recorder, the log and a file of JSON lines in the profile folder. It also checks that a caller
 * is never disturbed when the service behind them throws or no app is running. Most tests use the
 * engine fixture, which supplies the context, log and scene root; one leaves it out on purpose.
 * The last test covers the debug log's colour tags.
 */
#include <gtest/gtest.h>

#include <fstream>
#include <nlohmann/json.hpp>

#include "platform/services/analytics/Analytics.h"
#include "shared/DebugLog.h"
#include "shared/FirebaseManager.h"
#include "support/EngineHarness.h"

using namespace zintu;
using engine::LogLevel;

namespace {

// Stands in for a service that is not ready: each event ends in an AnalyticsError, which the
// calling side has to absorb.
class FailingAnalytics : public services::AnalyticsService {
  public:
    void logEvent(const std::string&) override { throw services::AnalyticsError("not init"); }
};

class AnalyticsTest : public test::EngineTest {
  protected:
    // Returns a reference to the recorder's own list and not a snapshot, so it shows the events
    // present at the moment it is read.
    const std::vector<std::string>& recorded() { return services::Analytics::current().recorded(); }
    // Needs the exact text and level. It searches everything logged since the log was last
    // cleared, so a line from an earlier step matches too.
    bool logged(const std::string& line, LogLevel level) {
        for (const auto& r : ctx().log().records()) {
            if (r.text == line && r.level == level) return true;
        }
        return false;
    }
};

TEST_F(AnalyticsTest, FixedEventsReachTheRecorderWithoutAComponent) {
    // Makes sure the events below work without a registered component, through the static
    // functions alone.
    ASSERT_EQ(FirebaseManager::instance(), nullptr);
    struct Case {
        void (*fire)();
        const char* line;
        const char* event;
    };
    // Log line and event name are listed apart because they differ for consent: "Consent Agreed"
    // is logged while "consent_1" is recorded. Those two entries are lambdas without captures,
    // which convert to the plain function pointer and supply the argument.
    const std::vector<Case> cases = {
        {FirebaseManager::SendEventWhenSingleGameStarts, "start_new_game", "start_new_game"},
        {FirebaseManager::SendEventWhenSingleGameFinished, "game_finished_draw",
         "game_finished_draw"},
        {FirebaseManager::SendEventWhenDortluGameEndsWithLose, "game_finished_dortlu_lose",
         "game_finished_dortlu_lose"},
        {FirebaseManager::SendEventWhenEsliGameEndsWithWin, "game_finished_esli_win",
         "game_finished_esli_win"},
        {FirebaseManager::SendEventWhenBlofOff, "game_finished_blof_off", "game_finished_blof_off"},
        {FirebaseManager::SendEventWhenWrongMoveRewardedCompleted, "wrong_move_rewarded_completed",
         "wrong_move_rewarded_completed"},
        {FirebaseManager::SendEventWhenMultipleCard, "multiple_card_error", "multiple_card_error"},
        {FirebaseManager::SendEventWhenSelectedObjectNull, "error_selected_object_null",
         "error_selected_object_null"},
        {FirebaseManager::SendEventWhenSingleGameFinishedWithWin, "game_finished_win",
         "game_finished_win"},
        {FirebaseManager::SendEventWhenSingleGameFinishedWithLose, "game_finished_lose",
         "game_finished_lose"},
        {FirebaseManager::SendEventWhenDortluGameEndsWithWin, "game_finished_dortlu_win",
         "game_finished_dortlu_win"},
        {FirebaseManager::SendEventWhenEsliGameEndsWithLose, "game_finished_esli_lose",
         "game_finished_esli_lose"},
        {FirebaseManager::SendEventWhenBlofOn, "game_finished_blof_on", "game_finished_blof_on"},
        {FirebaseManager::SendEventWhenWrongMoveClick, "wrong_move_clicked", "wrong_move_clicked"},
        {FirebaseManager::SendEventWhenWrongMoveRewardedClick, "wrong_move_rewarded_clicked",
         "wrong_move_rewarded_clicked"},
        {FirebaseManager::SendEventWhenOnClickedNull, "error_onclicked_null",
         "error_onclicked_null"},
        {[] { FirebaseManager::SendEventWhenConsentDesided(true); }, "Consent Agreed", "consent_1"},
        {[] { FirebaseManager::SendEventWhenConsentDesided(false); }, "Consent Disagreed",
         "consent_0"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.event);
        // Emptied for each case, so the comparison below proves that one call records exactly one
        // event.
        services::Analytics::current().clearRecorded();
        c.fire();
        EXPECT_EQ(recorded(), std::vector<std::string>{c.event});
        EXPECT_TRUE(logged(c.line, LogLevel::Warning));
    }
}

TEST_F(AnalyticsTest, EventsAreAppendedAsJsonLinesInTheProfileFolder) {
    FirebaseManager::setFirebaseCustomEvent("error_language_de");
    FirebaseManager::SendEventWhenWrongMoveClick();
    std::ifstream in(ctx().profileDir() / "analytics.jsonl");
    std::vector<std::string> names;
    // Each line must be a complete JSON object by itself, and the order of the lines has to be the
    // order of the calls.
    for (std::string line; std::getline(in, line);) {
        const auto j = nlohmann::json::parse(line);
        names.push_back(j.at("event").get<std::string>());
        EXPECT_TRUE(j.at("time").is_string());
    }
    EXPECT_EQ(names, (std::vector<std::string>{"error_language_de", "wrong_move_clicked"}));
    // Custom events are logged as Info with a prefix, whereas the fixed ones log their bare line
    // as a Warning.
    EXPECT_TRUE(logged("Firebase error event -> error_language_de", LogLevel::Info));
}

TEST_F(AnalyticsTest, AFailingServiceNeverStopsTheCaller) {
    services::Analytics::current().setService(std::make_shared<FailingAnalytics>());
    EXPECT_NO_THROW(FirebaseManager::setFirebaseCustomEvent("support_modified"));
    EXPECT_TRUE(logged("Firebase error event -> support_modified", LogLevel::Info));
    EXPECT_TRUE(logged("Firebase not init.", LogLevel::Info));
    // Without this, the "Firebase not init." line from the first call would satisfy the check
    // after the second.
    ctx().log().clear();
    EXPECT_NO_THROW(FirebaseManager::SendEventWhenSingleGameFinishedWithWin());
    EXPECT_TRUE(logged("game_finished_win", LogLevel::Warning));
    EXPECT_TRUE(logged("Firebase not init.", LogLevel::Info));
    // Recorded all the same: the recorder shows what the game asked for.
    EXPECT_EQ(recorded(), (std::vector<std::string>{"support_modified", "game_finished_win"}));
}

TEST_F(AnalyticsTest, ComponentRegistersItself) {
    auto& fm = root().addChild("Firebase")->add<FirebaseManager>();
    EXPECT_EQ(FirebaseManager::instance(), &fm);
    engine::Destroy(fm.nodePtr());
    // The frame is advanced before the check so that the destruction has been carried out and the
    // component has taken itself out of instance().
    advanceFrame();
    EXPECT_EQ(FirebaseManager::instance(), nullptr);
}

// Uses plain TEST, without the engine fixture, so there is no current context. The assertion
// guards that condition; with a context left over, the checks would prove nothing.
TEST(AnalyticsNoAppTest, EventsWithoutAnAppAreSwallowed) {
    ASSERT_EQ(engine::currentContext(), nullptr);
    EXPECT_NO_THROW(FirebaseManager::setFirebaseCustomEvent("error_GameStartTimer"));
    EXPECT_NO_THROW(FirebaseManager::SendEventWhenSingleGameStarts());
}

TEST_F(AnalyticsTest, DebugLogTagsByColourNumber) {
    // Numbers 0 to 5 have colours of their own; 7 and the negative -1 both come out as white
    // instead of failing.
    const std::vector<std::pair<int, std::string>> cases = {
        {0, "red"},   {1, "blue"},  {2, "orange"}, {3, "yellow"},
        {4, "green"}, {5, "black"}, {7, "white"},  {-1, "white"}};
    for (const auto& [id, word] : cases) {
        Venkor::Debug::Log("x", id);
        EXPECT_TRUE(logged("<color=" + word + ">x</color>", LogLevel::Info)) << id;
    }
}

}  // namespace
