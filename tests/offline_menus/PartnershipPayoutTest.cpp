// The partnership payout as the game-over panel shows it, after a real last hand.
#include <gtest/gtest.h>

#include <algorithm>

#include "app/OfflineScene.h"
#include "offline/ButtonManager.h"
#include "offline/ButtonManagerLayout.h"
#include "offline/GameManager.h"
#include "offline_menus/MenuTestSupport.h"
#include "platform/engine/Widgets.h"
#include "platform/render/SceneRenderer.h"
#include "shared/ValueCodecs.h"
#include "support/EngineHarness.h"

using namespace zintu;
using namespace zintu::offline;
using engine::Node;

namespace {

class PartnershipPayout : public test::EngineTest {
  protected:
    void SetUp() override {
        test::UseQuietOfflineServices(ctx());
        InstallOfflineMenus(ctx());
        app::registerOfflineScene(ctx());
        render::registerSprites(ctx().sprites());
    }
    GameManager* gm() { return GameManager::instance(); }
    int StoredGold() {
        auto plain = Cipher::Decrypt(ctx().prefs().getString("UserGold"), "kerb47");
        return plain ? std::stoi(*plain) : -1;
    }
};

// Totals 61, 30, 61, 30: only the seats at the top double, so the rows (the human's side first)
// read 122, 122, 30, 30.
TEST_F(PartnershipPayout, OnlyTheTopSideDoubles) {
    ctx().prefs().setString("gameMod", "EŞLİ");
    ctx().prefs().setString("Blof", "OFF");
    ASSERT_TRUE(ctx().scenes().loadNow("Offline"));
    advanceFrame();
    GameManager* g = gm();
    ASSERT_EQ(g->deckList.size(), 52u);
    // One deal in which nothing can be taken: no Jack, no point card, and seats that follow each
    // other hold no common rank (the even seats 2..5, the odd ones 6..9; the centre a King).
    const std::array<std::vector<int>, 4> seatCards = {{
        {0, 1, 2, 3},      // 2♦ 3♦ 4♦ 5♦
        {4, 5, 6, 7},      // 6♦ 7♦ 8♦ 9♦
        {13, 14, 15, 16},  // 2♥ 3♥ 4♥ 5♥
        {17, 18, 19, 20},  // 6♥ 7♥ 8♥ 9♥
    }};
    std::vector<int> top = {10, 11, 23, 24};  // Q♦ K♦ Q♥ face down, K♥ face up
    const int first = g->currentPlayerNumber;
    for (int j = 0; j < 4; ++j) {
        const auto& cards = seatCards[(first + j) % 4];
        top.insert(top.end(), cards.begin(), cards.end());
    }
    std::vector<int> stock;
    for (int id = 0; id < kDeckSize; ++id)
        if (std::find(top.begin(), top.end(), id) == top.end()) stock.push_back(id);
    for (auto it = top.rbegin(); it != top.rend(); ++it) stock.push_back(*it);
    g->deckList = stock;

    ASSERT_TRUE(advanceUntil([&] { return g->mayPlay; }, 10));
    g->deckList.clear();  // the last deal of the hand
    // The hand adds the 3 points of equal counts to every seat.
    g->playerPoints = {58, 27, 58, 27};
    g->usPoint = 58;
    const int usBefore = g->usGold;
    const auto goldBefore = g->playersGold;

    const double limit = now() + 60;
    while (!g->popUpEnding->activeInHierarchy() && now() < limit) {
        advanceFrame();
        if (g->currentPlayer == g->us && g->mayPlay && !g->cardsIn(g->us).empty())
            tapNode(g->cardsIn(g->us).back());
    }
    ASSERT_TRUE(g->popUpEnding->activeInHierarchy());
    advance(1);
    EXPECT_EQ(g->winLoseText->text, "KAZANDINIZ!");
    const auto& labels = ButtonManager::instance()->goldLabels;
    const char* points[] = {"61", "61", "30", "30"};
    const char* gains[] = {"+122", "+122", "+30", "+30"};
    for (int r = 0; r < 4; ++r) {
        SCOPED_TRACE("row " + std::to_string(r));
        EXPECT_EQ(g->endPanelDortluPoints[r]->text, points[r]);
        ASSERT_NE(labels.endPanelDortluGolds[r], nullptr);
        EXPECT_EQ(labels.endPanelDortluGolds[r]->text, gains[r]);
    }
    EXPECT_EQ(g->usGold, usBefore + 122);
    EXPECT_EQ(g->usGoldText->text, std::to_string(usBefore + 122));
    EXPECT_EQ(StoredGold(), usBefore + 122);
    EXPECT_EQ(g->playersGold[1], goldBefore[1] + 30);
    EXPECT_EQ(g->playersGold[2], goldBefore[2] + 122);
    EXPECT_EQ(g->playersGold[3], goldBefore[3] + 30);
}

}  // namespace
