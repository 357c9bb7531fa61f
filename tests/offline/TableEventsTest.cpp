// The table's analytics events as the analytics stand-in receives them, each at the moment the
// player meets it: the end of a game, a new game, the consent buttons, a tap without a card.
#include <gtest/gtest.h>

#include "offline/TableFixture.h"

using namespace zintu;
using namespace zintu::offline;
using zintu::offline::testing::TableTest;

namespace {

struct EndCase {
    const char* name;
    const char* gameMod;
    const char* blof;
    std::array<int, 4> totals;  // at two seats: the human, the computer
    std::vector<std::string> events;
};
void PrintTo(const EndCase& c, std::ostream* os) {
    *os << c.name;
}

class GameEndEvents : public TableTest, public ::testing::WithParamInterface<EndCase> {
  protected:
    // Answers a computer's claim by believing it, and plays the human's first card.
    void playUntilGameOver() {
        const double limit = now() + 120;
        while (!active(gm->popUpEnding) && now() < limit) {
            advanceFrame();
            engine::Button* ok = buttonOf(gm->okButton);
            if (ok && ok->interactable) {
                ASSERT_TRUE(tapNode(&ok->node()));
                continue;
            }
            if (humanToPlay()) tapCard(hand(0)[0]);
        }
        ASSERT_TRUE(active(gm->popUpEnding));
    }
};

// The totals are far past the target before the hand's last deal, so the hand decides nothing
// but the moment the game ends.
TEST_P(GameEndEvents, GameEndThenNewGame) {
    const EndCase& c = GetParam();
    open({{"gameMod", c.gameMod}, {"Blof", c.blof}, {"roundEnd", "51"}});
    ASSERT_TRUE(advanceUntil([&] { return gm->mayPlay; }, 10));  // the first deal is out
    gm->deckList.clear();  // no further deal: this deal ends the hand
    if (gm->isDortlu) {
        for (int s = 0; s < 4; ++s) gm->playerPoints[s] = c.totals[s];
        gm->usPoint = c.totals[0];
    } else {
        gm->usPoint = c.totals[0];
        gm->opponentPoint = c.totals[1];
    }
    playUntilGameOver();
    EXPECT_EQ(deliveredEvents(), c.events);

    ASSERT_TRUE(tapNode(gm->popUpEnding->findDeep("NewGameButton")));
    auto events = c.events;
    events.push_back("start_new_game");
    EXPECT_EQ(deliveredEvents(), events);
}

INSTANTIATE_TEST_SUITE_P(
    Table, GameEndEvents,
    ::testing::Values(
        EndCase{
            "IkiliWon", "İKİLİ", "OFF", {500, 0}, {"game_finished_blof_off", "game_finished_win"}},
        EndCase{"IkiliLostBluffOn",
                "İKİLİ",
                "ON",
                {0, 500},
                {"game_finished_blof_on", "game_finished_lose"}},
        EndCase{"DortluWon", "DÖRTLÜ", "ON", {500, 0, 0, 0}, {"game_finished_dortlu_win"}},
        EndCase{"DortluLost", "DÖRTLÜ", "OFF", {0, 500, 0, 0}, {"game_finished_dortlu_lose"}},
        EndCase{"EsliWon",
                "EŞLİ",
                "OFF",
                {500, 0, 500, 0},
                {"game_finished_esli_win", "game_finished_blof_off"}},
        EndCase{"EsliLostBluffOn",
                "EŞLİ",
                "ON",
                {0, 500, 0, 500},
                {"game_finished_esli_lose", "game_finished_blof_on"}}),
    [](const ::testing::TestParamInfo<EndCase>& tp) { return std::string(tp.param.name); });

// A two-seat draw: a hand in which nothing is captured. The majority's 3 points go to the
// computer on the tie of no cards, which evens the totals.
TEST_F(TableTest, DrawnTwoSeatGameSendsTheDrawEvent) {
    rng.pushInts({0, 7});  // computer identity 0; the human opens
    open({{"gameMod", "İKİLİ"}, {"Blof", "OFF"}, {"roundEnd", "51"}});
    advanceFrame();
    ASSERT_EQ(gm->deckList.size(), 52u);
    // Twelve cards of twelve ranks and no Jack, none worth a point: the centre's face-up 2, the
    // human's 3 4 5 6, the computer's 7 8 9 10.
    const std::vector<int> top = {16, 17, 18, 0, 1, 2, 3, 4, 5, 6, 7, 21};
    std::vector<int> stock;
    for (int id = 0; id < kDeckSize; ++id)
        if (std::find(top.begin(), top.end(), id) == top.end()) stock.push_back(id);
    for (auto it = top.rbegin(); it != top.rend(); ++it) stock.push_back(*it);
    gm->deckList = stock;
    ASSERT_TRUE(advanceUntil([&] { return humanToPlay(); }, 10));
    gm->deckList.clear();
    gm->usPoint = 60;
    gm->opponentPoint = 57;
    const double limit = now() + 60;
    while (!active(gm->popUpEnding) && now() < limit) {
        advanceFrame();
        // No rank of the human's is one of the computer's: nothing is ever captured.
        if (humanToPlay()) tapCard(hand(0).back());
    }
    ASSERT_TRUE(active(gm->popUpEnding));
    EXPECT_EQ(gm->winLoseText->text, "BERABERE!");
    EXPECT_EQ(deliveredEvents(),
              (std::vector<std::string>{"game_finished_blof_off", "game_finished_draw"}));
}

TEST_F(TableTest, ConsentButtonsSendTheChoice) {
    open({{"gameMod", "İKİLİ"}});
    advanceFrame();
    struct Case {
        const char* button;
        int stored;
        const char* event;
    } cases[] = {{"AcceptButton", 1, "consent_1"}, {"DeclineButton", 0, "consent_0"}};
    std::vector<std::string> want;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.button);
        gm->ConsentPanel->setActive(true);
        ASSERT_TRUE(tapNode(gm->ConsentPanel->findDeep(c.button)));
        EXPECT_EQ(ctx().prefs().getInt("UserConsent", -1), c.stored);
        want.push_back(c.event);
        EXPECT_EQ(deliveredEvents(), want);
        EXPECT_FALSE(active(gm->ConsentPanel));
    }
}

TEST_F(TableTest, CardTapWithoutACardIsReported) {
    rng.pushInts({0, 7});  // the human opens
    open({{"gameMod", "İKİLİ"}, {"Blof", "OFF"}});
    ASSERT_TRUE(advanceUntil([&] { return humanToPlay(); }, 10));
    engine::Node* card = hand(0)[0];
    ctx().input().setSelected(nullptr);  // the tap's selection was lost
    card->get<engine::Button>()->Invoke();
    advanceFrame();
    EXPECT_EQ(deliveredEvents(), std::vector<std::string>{"error_onclicked_null"});
    EXPECT_TRUE(card->isChildOf(gm->us)) << "nothing is played";
}

}  // namespace
