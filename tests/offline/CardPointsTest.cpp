// Card points as the live table reads them: on the card objects, in a scored capture, and in the
// totals the score labels show.
#include <gtest/gtest.h>

#include <algorithm>

#include "offline/TableFixture.h"

using namespace zintu;
using namespace zintu::offline;
using zintu::offline::testing::TableTest;

namespace {

struct FaceCase {
    const char* picture;
    CardColor suit;
    int rank;
    int points;
};

const FaceCase kFaces[] = {
    {"karo_9", CardColor::Diamonds, 10, 3},  // the 10 of diamonds
    {"sinek_1", CardColor::Clubs, 2, 2},     // the 2 of clubs
    {"kupa_J", CardColor::Hearts, 11, 1},
    {"maca_A", CardColor::Spades, 14, 1},
    {"maca_Q", CardColor::Spades, 12, 0},
    {"karo_1", CardColor::Diamonds, 2, 0},  // a 2 of another suit
    {"sinek_9", CardColor::Clubs, 10, 0},   // a 10 of another suit
};

// A card component read the two ways the table reads it: when it starts on its object, and when
// the deal sets a picture and reads it at once.
TEST_F(TableTest, CardReadsSuitRankAndPointsFromItsPicture) {
    for (const FaceCase& c : kFaces) {
        SCOPED_TRACE(c.picture);
        engine::Node* started = root().addChild("Card");
        Card& s = started->add<Card>();
        s.cardSprite = c.picture;
        advanceFrame();  // the component's start reads the name
        engine::Node* dealt = root().addChild("Card");
        Card& d = dealt->add<Card>();
        d.cardSprite = "kupa_A";
        d.TileGetValue();
        d.cardSprite = c.picture;  // the deal reuses a card object for another face
        d.TileGetValue();
        for (const Card* card : {&s, &d}) {
            EXPECT_EQ(card->typeOfItem, c.suit);
            EXPECT_EQ(card->_cardnumber, c.rank);
            EXPECT_EQ(card->cardPoint, c.points);
            EXPECT_EQ(card->playCard().point, c.points) << "what the referee counts";
            EXPECT_EQ(card->playCard().rank, c.rank);
        }
    }
}

// Every card the table deals carries the points of its id.
TEST_F(TableTest, DealtCardsCarryTheirPoints) {
    open({{"gameMod", "DÖRTLÜ"}, {"Blof", "OFF"}});
    advance(6);  // centre and all four hands
    int seen = 0, points = 0;
    for (int seat = 0; seat < 4; ++seat)
        for (engine::Node* n : hand(seat)) {
            EXPECT_EQ(n->get<Card>()->cardPoint, cardPointOfId(idOf(n))) << idOf(n);
            points += n->get<Card>()->cardPoint;
            ++seen;
        }
    for (engine::Node* n : pile()) {
        EXPECT_EQ(n->get<Card>()->cardPoint, cardPointOfId(idOf(n))) << idOf(n);
        ++seen;
    }
    EXPECT_EQ(seen, 20);
    int want = 0;
    for (int seat = 0; seat < 4; ++seat)
        for (engine::Node* n : hand(seat)) want += cardPointOfId(idOf(n));
    EXPECT_EQ(points, want);
}

// A stock laid out by hand: the human opens, captures the centre with a 5, the computer answers
// with its only pointless card, a 2, and the human's 2 of clubs makes a zintu on it.
TEST_F(TableTest, TwoOfClubsOnALoneTwoScoresTwelve) {
    rng.pushInts({0, 7});  // computer identity 0; the computer deals, so the human opens
    open({{"gameMod", "İKİLİ"}, {"roundEnd", "500"}, {"Blof", "OFF"}});
    advanceFrame();
    ASSERT_EQ(gm->deckList.size(), 52u);
    ASSERT_EQ(gm->currentPlayer, gm->us);
    // Stock positions from the top: 51..49 face-down centre, 48 the face-up centre card,
    // 47..44 the human's first hand, 43..40 the computer's.
    const std::vector<int> top = {18, 19, 20, 3,    // 7♥ 8♥ 9♥ face down, 5♦ face up
                                  29, 39, 24, 23,   // human: 5♠ 2♣ K♥ Q♥
                                  0,  25, 38, 12};  // computer: 2♦ A♥ A♠ A♦
    std::vector<int> stock;
    for (int id = 0; id < kDeckSize; ++id)
        if (std::find(top.begin(), top.end(), id) == top.end()) stock.push_back(id);
    for (auto it = top.rbegin(); it != top.rend(); ++it) stock.push_back(*it);
    gm->deckList = stock;

    auto tapId = [&](int id) {
        EXPECT_TRUE(advanceUntil([&] { return humanToPlay(); }, 10));
        for (engine::Node* c : hand(0))
            if (idOf(c) == id) return tapCard(c);
        ADD_FAILURE() << "card " << id << " is not in the hand";
    };
    tapId(29);  // 5♠ takes the pile of 5♦: no points
    EXPECT_TRUE(advanceUntil([&] { return pile().size() == 1; }, 10));
    ASSERT_EQ(idOf(pile()[0]), 0) << "the computer throws its 2♦";
    EXPECT_EQ(gm->usText->text, "0");
    EXPECT_EQ(gm->throwedText->text, "0");
    tapId(39);  // 2♣ on the lone 2♦
    EXPECT_TRUE(advanceUntil([&] { return gm->refereeRuns >= 3; }, 2));
    EXPECT_EQ(gm->throwedText->text, "2") << "the pile shows the 2♣'s points";
    EXPECT_EQ(gm->usText->text, "12");
    EXPECT_EQ(gm->usCardText->text, "7");
    EXPECT_EQ(gm->opponentText->text, "0");
}

}  // namespace
