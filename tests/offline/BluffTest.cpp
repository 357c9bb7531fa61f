#include <gtest/gtest.h>

#include "offline/TableFixture.h"

using namespace zintu;
using namespace zintu::offline;
using zintu::offline::testing::TableTest;

namespace {

struct ClaimCase {
    const char* what;
    const char* gameMod;
    int lone, played;
    bool challenge;
    // İKİLİ: {usPoint, opponentPoint, turnUs, turnOp}; EŞLİ: playerPoints then turnPoints of
    // seats 0 and 1.
    std::array<int, 4> want;
    bool pileTaken;
};
// Readable case names in test listings.
void PrintTo(const ClaimCase& c, std::ostream* os) {
    *os << c.what;
}

class HumanClaim : public TableTest, public ::testing::WithParamInterface<ClaimCase> {};

// Leaves one card of rank `lone` on the pile at the human's turn.
void loneCardAtHumanTurn(TableTest& t, int lone) {
    ASSERT_TRUE(t.advanceUntil([&] { return t.humanToPlay(); }, 60));
    auto p = t.pile();
    ASSERT_FALSE(p.empty());
    for (size_t i = 1; i < p.size(); ++i) t.gm->destroyNow(p[i]);
    p[0]->get<Card>()->_cardnumber = lone;
    p[0]->get<Card>()->cardPoint = 0;
}

}  // namespace

TEST_P(HumanClaim, SettlesOnce) {
    const ClaimCase c = GetParam();
    open({{"gameMod", c.gameMod}, {"Blof", "ON"}, {"roundEnd", "500"}});
    loneCardAtHumanTurn(*this, c.lone);
    auto h = hand(0);
    h[0]->get<Card>()->_cardnumber = c.played;
    h[0]->get<Card>()->cardPoint = 0;
    // The answering computer holds none of the lone rank, so its answer is its draw.
    for (int s = 1; s < (gm->isDortlu ? 4 : 2); ++s)
        for (auto* card : hand(s)) card->get<Card>()->_cardnumber = 3;
    gm->cardRemain[c.lone - 2] = 3;
    const Scores before = *gm;
    engine::Node* taker = gm->lastTaker;
    gm->BlofClicked();
    ASSERT_TRUE(gm->isBlof);
    // Throw tilt and offset, then the answer's three draws.
    rng.pushInts({0, 0, 0});
    rng.pushInts(c.challenge ? std::vector<int>{90, 90, 90} : std::vector<int>{10, 10, 10});
    tapCard(h[0]);
    advance(0.17 + 0.5 + 0.3 + 0.25 + 0.1);
    EXPECT_FALSE(gm->isBlof);
    const Scores& s = *gm;
    if (!gm->isDortlu) {
        EXPECT_EQ(s.usPoint - before.usPoint, c.want[0]);
        EXPECT_EQ(s.opponentPoint - before.opponentPoint, c.want[1]);
        EXPECT_EQ(s.turnUs - before.turnUs, c.want[2]);
        EXPECT_EQ(s.turnOp - before.turnOp, c.want[3]);
    } else {
        EXPECT_EQ(s.playerPoints[0] - before.playerPoints[0], c.want[0]);
        EXPECT_EQ(s.playerPoints[2] - before.playerPoints[2], c.want[0]);
        EXPECT_EQ(s.playerPoints[1] - before.playerPoints[1], c.want[1]);
        EXPECT_EQ(s.playerPoints[3] - before.playerPoints[3], c.want[1]);
        EXPECT_EQ(s.turnPoints[0] - before.turnPoints[0], c.want[2]);
        EXPECT_EQ(s.turnPoints[1] - before.turnPoints[1], c.want[3]);
    }
    // Claim cards are counted for nobody and the last taker stays.
    EXPECT_EQ(s.usCardPoint, before.usCardPoint);
    EXPECT_EQ(s.opponentCardPoint, before.opponentCardPoint);
    EXPECT_EQ(s.cardPoints, before.cardPoints);
    EXPECT_EQ(gm->lastTaker, taker);
    if (c.pileTaken) {
        EXPECT_TRUE(pile().empty());
    } else {
        ASSERT_EQ(pile().size(), 2u);
        EXPECT_FALSE(pile()[1]->get<Card>()->faceDown);  // the caught card lies face up
    }
    // The turn has passed on to the next seat.
    advance(0.5);
    EXPECT_NE(gm->currentPlayer, gm->us);
}

INSTANTIATE_TEST_SUITE_P(
    Table, HumanClaim,
    ::testing::Values(
        ClaimCase{"lone 5 accepted", "İKİLİ", 5, 5, false, {10, 0, 10, 0}, true},
        ClaimCase{"lone 5 proven", "İKİLİ", 5, 5, true, {20, 0, 20, 0}, true},
        ClaimCase{"lone Jack accepted", "İKİLİ", 11, 11, false, {20, 0, 20, 0}, true},
        ClaimCase{"lone Jack proven", "İKİLİ", 11, 11, true, {40, 0, 40, 0}, true},
        ClaimCase{"bluff on a lone Jack caught", "İKİLİ", 11, 9, true, {0, 20, 0, 0}, false},
        ClaimCase{"bluff accepted", "İKİLİ", 5, 9, false, {10, 0, 10, 0}, true},
        ClaimCase{"partners paid", "EŞLİ", 5, 5, false, {10, 0, 10, 0}, true},
        ClaimCase{"partnership bluff caught", "EŞLİ", 5, 9, true, {0, 10, 0, 0}, false}),
    [](const auto& tc) {
        std::string n = tc.param.what;
        for (char& ch : n)
            if (!isalnum(static_cast<unsigned char>(ch))) ch = '_';
        return n;
    });

// The computer claims on a lone card and the human answers with the buttons.
TEST_F(TableTest, HumanAnswersTheComputersClaim) {
    struct Case {
        const char* what;
        bool accept;
        bool answerAgain;  // a second, late answer (a computer's or a double tap)
        bool switchOff;    // the bluff switched off in the settings while the buttons are up
        int wantOpponent;
    } cases[] = {
        {"accept", true, false, false, 10},
        {"challenge", false, false, false, 20},
        {"accept answered twice", true, true, false, 10},
        {"challenge answered twice", false, true, false, 20},
        {"accept after the switch went off", true, false, true, 10},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        open({{"gameMod", "İKİLİ"}, {"Blof", "ON"}, {"roundEnd", "500"}});
        ASSERT_TRUE(advanceUntil(
            [&] {
                if (humanToPlay()) tapCard(hand(0)[0]);
                return gm->currentPlayer == gm->opponent && gm->isInvoking("LetAIThrow") &&
                       !pile().empty();
            },
            60));
        auto p = pile();
        for (size_t i = 1; i < p.size(); ++i) gm->destroyNow(p[i]);
        p[0]->get<Card>()->_cardnumber = 5;
        p[0]->get<Card>()->faceDown = false;
        hand(1)[0]->get<Card>()->_cardnumber = 5;  // a sure claim: same rank
        gm->cardRemain[3] = 3;
        const int before = gm->opponentPoint;
        const int turnBefore = gm->turnOp;
        ASSERT_TRUE(advanceUntil([&] { return buttonOf(gm->okButton)->interactable; }, 3));
        EXPECT_TRUE(gm->isBlof);
        EXPECT_TRUE(pile()[1]->get<Card>()->faceDown);
        const size_t held = hand(0).size();
        tapCard(hand(0)[0]);  // the hand waits while the claim is answered
        EXPECT_EQ(hand(0).size(), held);
        if (c.switchOff) {
            ctx().prefs().setString("Blof", "OFF");
            gm->DisarmBlof();
        }
        ASSERT_TRUE(tapNode(c.accept ? gm->okButton->child(0) : gm->showButton->child(0)));
        if (c.answerAgain) {
            gm->ShowClicked();
            gm->ContinueClicked();
        }
        advance(0.6);
        EXPECT_EQ(gm->opponentPoint - before, c.wantOpponent);
        EXPECT_EQ(gm->turnOp - turnBefore, c.wantOpponent);
        EXPECT_FALSE(buttonOf(gm->okButton)->interactable);
        EXPECT_FALSE(buttonOf(gm->showButton)->interactable);
        advance(0.5);
        EXPECT_EQ(gm->currentPlayer, gm->us);
        EXPECT_TRUE(gm->mayPlay);
    }
}

TEST_F(TableTest, BluffButtonOnlyWithTheBluffOn) {
    for (const char* blof : {"OFF", "ON"}) {
        SCOPED_TRACE(blof);
        open({{"gameMod", "İKİLİ"}, {"Blof", blof}, {"roundEnd", "500"}});
        // Wait for a move of the computer that leaves one card on the pile.
        bool offered = false, lone = false;
        for (int i = 0; i < 60 * 200 && !lone; ++i) {
            const int runs = gm->refereeRuns;
            engine::Node* mover = gm->currentPlayer;
            if (humanToPlay()) tapCard(hand(0)[0]);
            advanceFrame();
            if (gm->refereeRuns != runs && mover == gm->opponent && pile().size() == 1 &&
                !hand(0).empty())
                lone = true;
        }
        ASSERT_TRUE(lone);
        advance(0.45);
        offered = buttonOf(gm->blofButton)->interactable;
        EXPECT_EQ(offered, std::string(blof) == "ON");
    }
}

// The answer to the human's claim comes 0.5 s after the card lands: at once at two seats, a
// quarter second later from the next seat in the partnership mode.
TEST_F(TableTest, ClaimAnswerTiming) {
    struct Case {
        const char* gameMod;
        double answerAfterTap;
    } cases[] = {{"İKİLİ", 0.17 + 0.5}, {"EŞLİ", 0.17 + 0.5 + 0.25}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.gameMod);
        open({{"gameMod", c.gameMod}, {"Blof", "ON"}, {"roundEnd", "500"}});
        loneCardAtHumanTurn(*this, 5);
        auto h = hand(0);
        h[0]->get<Card>()->_cardnumber = 5;
        for (int s = 1; s < (gm->isDortlu ? 4 : 2); ++s)
            for (auto* card : hand(s)) card->get<Card>()->_cardnumber = 3;
        gm->cardRemain[3] = 3;
        gm->BlofClicked();
        rng.pushInts({0, 0, 0, 10, 10, 10});  // throw, then an accepting answer
        const int before = gm->usPoint + gm->playerPoints[0];
        tapCard(h[0]);
        const double tapped = now();
        ASSERT_TRUE(advanceUntil([&] { return gm->usPoint + gm->playerPoints[0] != before; }, 3));
        EXPECT_NEAR(now() - tapped, c.answerAfterTap, 2.5 / 60);
    }
}
