/*
 * Plays seeded games from the first deal to the game-end panel in all three table modes. WholeGame
 * taps for the human seat, answers bluff claims and checks the cards, the target and the closing
 * texts. WholeGameTotals keeps the bluff off and passes each card seen on the pile to RulesLedger,
 * whose Scores must then match the labels on screen. Both loops move one frame at a time, handle
 * an open hand-end panel before anything else, and press DevamButton to reach the next hand.
 */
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
// gtest finds this by argument-dependent lookup when it prints a failing parameter, so it has to
// stay in the same namespace as ModeCase.
void PrintTo(const ModeCase& c, std::ostream* os) {
    *os << c.gameMod << " bluff " << c.blof << " seed " << c.seed;
}

class WholeGame : public TableTest, public ::testing::WithParamInterface<ModeCase> {};

}  // namespace

// Scripted taps against the real computer players, from the first deal to the game-end panel.
TEST_P(WholeGame, PlaysToTheEnd) {
    const ModeCase mc = GetParam();
    // Seeded before open(), so that random draws made while the table is set up already come from
    // this case's seed.
    fallbackRng = SeededRandom(mc.seed);
    open({{"gameMod", mc.gameMod}, {"Blof", mc.blof}, {"roundEnd", "51"}});
    const Mode mode = modeFromPreference(mc.gameMod);
    int hands = 0, humanClaims = 0, answers = 0, taps = 0;
    bool armedThisTurn = false;
    // Measured on now(), which the frames advance. A stuck game leaves the loop here and fails on
    // the popUpEnding assertion below instead of hanging.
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
            // Partners sit opposite each other, seats 0 and 2 against 1 and 3, and both carry the
            // same team total.
            if (mode == Mode::Esli) {
                EXPECT_EQ(gm->playerPoints[0], gm->playerPoints[2]);
                EXPECT_EQ(gm->playerPoints[1], gm->playerPoints[3]);
            }
            // The hand-end panel means another hand follows, so nobody may have reached the target
            // yet.
            EXPECT_FALSE(targetReached(*gm, mode, gm->endingNumber));
            landed.clear();  // cards of the last capture may still be flying: seen stays
            ASSERT_TRUE(tapNode(gm->turnEndPanel->findDeep("DevamButton")));
            continue;
        }
        // Answer a computer's claim: accept and challenge in turn.
        engine::Button* ok = buttonOf(gm->okButton);
        engine::Button* show = buttonOf(gm->showButton);
        if (ok && show && ok->interactable && show->interactable) {
            // The post-increment makes the first claim (0) accepted, the second (1) challenged,
            // the third accepted again.
            ASSERT_TRUE(tapNode(answers++ % 2 == 0 ? &ok->node() : &show->node()));
            continue;
        }
        if (!humanToPlay()) {
            armedThisTurn = false;
            continue;
        }
        // Claim on every second lone card we are offered.
        engine::Button* blof = buttonOf(gm->blofButton);
        // The claim is armed before the card is tapped, in the same pass through the loop. It
        // needs a single card on the pile, and the even tap count leaves some of these chances
        // unused.
        if (blof && blof->interactable && !armedThisTurn && pile().size() == 1 && (taps % 2 == 0)) {
            gm->BlofClicked();
            armedThisTurn = true;
            ++humanClaims;
        }
        // The index walks through the hand and wraps with its size: tap 6 with four cards left
        // plays index 2, with three left index 0.
        tapCard(hand(0)[taps % hand(0).size()]);
        ++taps;
        armedThisTurn = false;
    }
    ASSERT_TRUE(active(gm->popUpEnding)) << "game did not end";
    advance(1);
    watchGarbage();
    // The final hand goes straight to the game-end panel without a turnEndPanel, so the loop has
    // not counted it.
    ++hands;
    EXPECT_TRUE(everyCardOnce()) << "last hand";
    EXPECT_TRUE(targetReached(*gm, mode, gm->endingNumber));
    EXPECT_FALSE(active(gm->turnEndPanel));
    // Two seats can draw, hence three texts. The four-seat modes are checked for a win or a loss
    // only.
    if (mode == Mode::Ikili) {
        const int outcome = ikiliOutcome(*gm);
        EXPECT_EQ(gm->winLoseText->text, outcome == 1    ? "KAZANDINIZ!"
                                         : outcome == -1 ? "KAYBETTİNİZ!"
                                                         : "BERABERE!");
        // loserPointText holds our own points whatever the outcome, despite its name.
        EXPECT_EQ(gm->loserPointText->text, std::to_string(gm->usPoint));
    } else {
        EXPECT_EQ(gm->winLoseText->text,
                  fourSeatHumanWins(*gm, mode) ? "KAZANDINIZ!" : "KAYBETTİNİZ!");
    }
    EXPECT_GE(hands, 1);
    // Dortlu is left out, so its "ON" case may finish without a single claim or answer.
    if (std::string(mc.blof) == "ON" && mode != Mode::Dortlu) {
        EXPECT_GT(humanClaims + answers, 0) << "the bluff never came up";
    }
}

INSTANTIATE_TEST_SUITE_P(Table, WholeGame,
                         ::testing::Values(ModeCase{"İKİLİ", "ON", 11},
                                           ModeCase{"İKİLİ", "OFF", 12},
                                           ModeCase{"DÖRTLÜ", "ON", 13},
                                           ModeCase{"EŞLİ", "ON", 14}));

namespace {

// The same game kept by the plain rules: every card as it reaches the pile, by the seat that
// threw it; the first four of each hand are the centre (three face down).
class RulesLedger {
  public:
    explicit RulesLedger(Mode mode) : mode_(mode) {}

    // The position within the hand comes from the arrival count alone: arrival kDeckSize gives k =
    // 0 again and opens the next hand. One missed or repeated card would therefore shift every
    // later hand.
    void arrive(int id, int seat) {
        const int k = arrivals_++ % kDeckSize;
        // Only the per-hand figures restart here; the running totals in s carry over from hand to
        // hand.
        if (k == 0) {
            pile_.clear();
            lastTaker_ = -1;
            s.turnUs = s.turnOp = 0;
            s.turnPoints.fill(0);
        }
        if (k < 4) {
            pile_.push_back(playCardOfId(id, k < 3));
            return;
        }
        // Naming the first mover as taker gives the leftover pile an owner even in a hand without
        // any capture.
        if (lastTaker_ < 0) lastTaker_ = seat;  // the hand's first mover
        pile_.push_back(playCardOfId(id));
        // The new card is already on the pile, so both the size and the points credited include
        // it. The pile is cleared last because both are read from it.
        if (isCapture(pile_)) {
            creditCapture(s, mode_, seat, static_cast<int>(pile_.size()), capturePoints(pile_));
            lastTaker_ = seat;
            pile_.clear();
        }
        // The bonus is settled before clearCounts resets the counts. If the last card captured,
        // pile_ is empty here and the final credit is 0 points.
        if (k == kDeckSize - 1) {
            majorityBonus(s, mode_);
            clearCounts(s, mode_);
            int points = 0;
            for (const auto& c : pile_) points += c.point;
            creditLastPile(s, mode_, lastTaker_, points);
            ++hands;
        }
    }

    Scores s;
    int hands = 0;

  private:
    Mode mode_;
    std::vector<PlayCard> pile_;
    int lastTaker_ = -1;
    int arrivals_ = 0;
};

class WholeGameTotals : public TableTest, public ::testing::WithParamInterface<ModeCase> {};

}  // namespace

// A whole game on the table, bluff off: what the score labels, the hand-end panel and the
// game-end panel show equals what the rules make of the same cards played in the same order.
TEST_P(WholeGameTotals, LabelsShowTheRulesTotalsOfTheSameDeal) {
    const ModeCase mc = GetParam();
    fallbackRng = SeededRandom(mc.seed);
    open({{"gameMod", mc.gameMod}, {"Blof", mc.blof}, {"roundEnd", "51"}});
    const Mode mode = modeFromPreference(mc.gameMod);
    const int seats = mode == Mode::Ikili ? 2 : 4;
    RulesLedger ledger(mode);
    // Refreshed each frame, so a card that has left a hand still maps to the seat that threw it.
    // Centre cards were never in a hand and get -1, which arrive() ignores for the first four.
    std::map<std::uint64_t, int> holder;  // card object -> seat whose hand it was last seen in
    std::set<std::uint64_t> arrived;
    int taps = 0, panels = 0;
    auto shown = [](engine::Text* t) { return t ? t->text : std::string("?"); };
    auto watch = [&] {
        for (int seat = 0; seat < seats; ++seat)
            for (engine::Node* c : hand(seat)) holder[c->id()] = seat;
        for (engine::Node* from : {gm->movingCardParent, gm->throwedCards})
            for (engine::Node* c : gm->cardsIn(from)) {
                // A card stays under these parents for many frames but must reach the ledger once.
                // The set is not cleared between hands, so each deal has to bring card objects
                // with new ids.
                if (!arrived.insert(c->id()).second) continue;
                auto h = holder.find(c->id());
                ledger.arrive(idOf(c), h == holder.end() ? -1 : h->second);
            }
    };
    auto expectTotals = [&](const std::string& where) {
        SCOPED_TRACE(where);
        if (mode == Mode::Ikili) {
            EXPECT_EQ(gm->usText->text, std::to_string(ledger.s.usPoint));
            EXPECT_EQ(gm->opponentText->text, std::to_string(ledger.s.opponentPoint));
        } else {
            for (int seat = 0; seat < 4; ++seat)
                EXPECT_EQ(shown(gm->pointsText[seat]), std::to_string(ledger.s.playerPoints[seat]))
                    << "seat " << seat;
        }
    };
    const double limit = now() + 3000;
    while (!active(gm->popUpEnding) && now() < limit) {
        advanceFrame();
        watch();
        if (active(gm->turnEndPanel)) {
            ++panels;
            // The ledger closes a hand on its last card, so equality here shows that every card
            // was seen before the panel opened.
            ASSERT_EQ(ledger.hands, panels);
            expectTotals("hand " + std::to_string(panels));
            if (mode == Mode::Ikili) {
                EXPECT_EQ(gm->turnEndUsPoint->text, std::to_string(ledger.s.usPoint));
                EXPECT_EQ(gm->turnEndUsPlusPoint->text, "+" + std::to_string(ledger.s.turnUs));
                EXPECT_EQ(gm->turnEndOpPlusPoint->text, "+" + std::to_string(ledger.s.turnOp));
            } else {
                for (int seat = 0; seat < 4; ++seat)
                    EXPECT_EQ(shown(gm->turnendPanelDortluPlusPoints[seat]),
                              "+" + std::to_string(ledger.s.turnPoints[seat]));
            }
            ASSERT_TRUE(tapNode(gm->turnEndPanel->findDeep("DevamButton")));
            continue;
        }
        if (humanToPlay()) tapCard(hand(0)[taps++ % hand(0).size()]);
    }
    ASSERT_TRUE(active(gm->popUpEnding)) << "game did not end";
    // The last hand shows no hand-end panel, so the ledger is one ahead: three panels mean four
    // hands.
    ASSERT_EQ(ledger.hands, panels + 1);
    EXPECT_TRUE(targetReached(ledger.s, mode, 51));
    expectTotals("game end");
    if (mode == Mode::Ikili) {
        // These two labels are tied to sides, not to the result: ours in loserPointText, the
        // opponent's in winnerPointText.
        EXPECT_EQ(gm->loserPointText->text, std::to_string(ledger.s.usPoint));
        EXPECT_EQ(gm->winnerPointText->text, std::to_string(ledger.s.opponentPoint));
    } else {
        // rows maps a panel row to a seat, and the order depends on whether the mode is played in
        // pairs.
        const auto rows = EndRowSeats(mode == Mode::Esli);
        for (int r = 0; r < 4; ++r)
            EXPECT_EQ(shown(gm->endPanelDortluPoints[r]),
                      std::to_string(ledger.s.playerPoints[rows[r]]))
                << "row " << r;
    }
}

// All cases keep the bluff off because RulesLedger knows nothing of claims and would score them
// differently.
INSTANTIATE_TEST_SUITE_P(Table, WholeGameTotals,
                         ::testing::Values(ModeCase{"İKİLİ", "OFF", 21},
                                           ModeCase{"DÖRTLÜ", "OFF", 22},
                                           ModeCase{"EŞLİ", "OFF", 23}));
