#include <gtest/gtest.h>

#include "offline/TableFixture.h"

using namespace zintu;
using namespace zintu::offline;
using zintu::offline::testing::TableTest;

namespace {

struct ModeCase {
    const char* gameMod;
    const char* blof;
    uint32_t seed;
};
void PrintTo(const ModeCase& c, std::ostream* os) {
    *os << c.gameMod << " bluff " << c.blof << " seed " << c.seed;
}

class WholeGame : public TableTest, public ::testing::WithParamInterface<ModeCase> {};

}  // namespace

// Scripted taps against the real computer players, from the first deal to the game-end panel.
TEST_P(WholeGame, PlaysToTheEnd) {
    const ModeCase mc = GetParam();
    fallbackRng = SeededRandom(mc.seed);
    open({{"gameMod", mc.gameMod}, {"Blof", mc.blof}, {"roundEnd", "51"}});
    const Mode mode = modeFromPreference(mc.gameMod);
    int hands = 0, humanClaims = 0, answers = 0, taps = 0;
    bool armedThisTurn = false;
    const double limit = now() + 3000;
    while (!active(gm->popUpEnding) && now() < limit) {
        advanceFrame();
        watchGarbage();
        for (int r : gm->cardRemain) ASSERT_GE(r, 0);
        if (active(gm->turnEndPanel)) {
            ++hands;
            EXPECT_TRUE(everyCardOnce())
                << "hand " << hands << " cards " << landed.size() << " pile " << pile().size()
                << " garbage " << gm->cardsIn(gm->garbage).size();
            if (mode == Mode::Esli) {
                EXPECT_EQ(gm->playerPoints[0], gm->playerPoints[2]);
                EXPECT_EQ(gm->playerPoints[1], gm->playerPoints[3]);
            }
            EXPECT_FALSE(targetReached(*gm, mode, gm->endingNumber));
            landed.clear();  // cards of the last capture may still be flying: seen stays
            ASSERT_TRUE(tapNode(gm->turnEndPanel->findDeep("DevamButton")));
            continue;
        }
        // Answer a computer's claim: accept and challenge in turn.
        engine::Button* ok = buttonOf(gm->okButton);
        engine::Button* show = buttonOf(gm->showButton);
        if (ok && show && ok->interactable && show->interactable) {
            ASSERT_TRUE(tapNode(answers++ % 2 == 0 ? &ok->node() : &show->node()));
            continue;
        }
        if (!humanToPlay()) {
            armedThisTurn = false;
            continue;
        }
        // Claim on every second lone card we are offered.
        engine::Button* blof = buttonOf(gm->blofButton);
        if (blof && blof->interactable && !armedThisTurn && pile().size() == 1 && (taps % 2 == 0)) {
            gm->BlofClicked();
            armedThisTurn = true;
            ++humanClaims;
        }
        tapCard(hand(0)[taps % hand(0).size()]);
        ++taps;
        armedThisTurn = false;
    }
    ASSERT_TRUE(active(gm->popUpEnding)) << "game did not end";
    advance(1);
    watchGarbage();
    ++hands;
    EXPECT_TRUE(everyCardOnce()) << "last hand";
    EXPECT_TRUE(targetReached(*gm, mode, gm->endingNumber));
    EXPECT_FALSE(active(gm->turnEndPanel));
    if (mode == Mode::Ikili) {
        const int outcome = ikiliOutcome(*gm);
        EXPECT_EQ(gm->winLoseText->text, outcome == 1    ? "KAZANDINIZ!"
                                         : outcome == -1 ? "KAYBETTİNİZ!"
                                                         : "BERABERE!");
        EXPECT_EQ(gm->loserPointText->text, std::to_string(gm->usPoint));
    } else {
        EXPECT_EQ(gm->winLoseText->text,
                  fourSeatHumanWins(*gm, mode) ? "KAZANDINIZ!" : "KAYBETTİNİZ!");
    }
    EXPECT_GE(hands, 1);
    if (std::string(mc.blof) == "ON" && mode != Mode::Dortlu) {
        EXPECT_GT(humanClaims + answers, 0) << "the bluff never came up";
    }
}

INSTANTIATE_TEST_SUITE_P(Table, WholeGame,
                         ::testing::Values(ModeCase{"İKİLİ", "ON", 11},
                                           ModeCase{"İKİLİ", "OFF", 12},
                                           ModeCase{"DÖRTLÜ", "ON", 13},
                                           ModeCase{"EŞLİ", "ON", 14}));
