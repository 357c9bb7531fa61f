// The table over the room fakes on a virtual clock: taps refused during a deal and out of
// turn, one card per double tap, the selection of the two-tap setting, and a player who stops
// playing (the ring runs out, the automatic move on that player's own device, the removal
// after three, the master playing the seat).
#include <gtest/gtest.h>

#include "match/TablePlayFixture.h"
#include "offline/Card.h"

namespace {

using namespace zintu;
using namespace zintu::match;
using namespace zintu::match::testing;

class TablePlayOverFakes : public TablePlay {
  protected:
    TablePlayOverFakes() : TablePlay(false) {}

    int cardsIn(engine::Node* hand) {
        int n = 0;
        for (const auto& c : hand->children()) n += !c->destroyPending();
        return n;
    }
    int sent(Client& c) { return m(c).sentCalls; }
    // Moves the room relayed, as the master heard them: (sender, seat).
    std::vector<std::pair<std::string, int>> moves() {
        std::vector<std::pair<std::string, int>> out;
        for (const auto& call : aLog.calls)
            if (call.method == names::kCardReceived)
                out.emplace_back(call.info.senderUserId, std::get<std::int32_t>(call.args.at(0)));
        return out;
    }
};

TEST_F(TablePlayOverFakes, TapsDuringADealOrOutOfTurnDoNothingAndADoubleTapPlaysOneCard) {
    seatBoth(false);
    const Deck deck = knownDeck();
    net->with(a, [&] {
        online::Rooms().rpc(names::kMatchChannel, names::kStartNewGame, Target::AllViaServer,
                            startNewGameArgs({deck.begin(), deck.end()}, 100, 0));
    });
    // During the deal: the hand is drawn, the tap is refused.
    ASSERT_TRUE(net->pumpUntil([&] { return m(a).common.isDeliveringCards && handCard(a); }));
    net->pumpFor(0.5);
    ASSERT_TRUE(m(a).common.isDeliveringCards);
    const int dealSent = sent(a);
    ASSERT_TRUE(tapIn(a, handCard(a)));
    EXPECT_EQ(sent(a), dealSent);
    EXPECT_EQ(cardsIn(m(a).ownHandHolder()), 4);
    ASSERT_TRUE(net->pumpUntil([&] { return bothCanAct(); }));

    // Out of turn: seat 1 taps while seat 0 moves.
    const int bSent = sent(b);
    ASSERT_TRUE(tapIn(b, handCard(b)));
    EXPECT_EQ(sent(b), bSent);
    EXPECT_EQ(cardsIn(m(b).ownHandHolder()), 4);

    // A double tap with the one-tap setting: two cards tapped at once, one leaves the hand.
    const int aSent = sent(a);
    // Slot 1 holds the 5 of hearts, which takes nothing, so it stays on the pile.
    engine::Node* first = m(a).ownHandHolder()->find("Card_1");
    engine::Node* second = m(a).ownHandHolder()->find("Card_2");
    const int played = first->get<offline::Card>()->id;
    const int kept = second->get<offline::Card>()->id;
    ASSERT_TRUE(tapIn(a, first));
    ASSERT_TRUE(tapIn(a, second));
    ASSERT_TRUE(tapIn(a, first));
    EXPECT_EQ(sent(a), aSent + 1);
    EXPECT_EQ(cardsIn(m(a).ownHandHolder()), 3);  // the card moved at once
    ASSERT_TRUE(net->pumpUntil([&] { return bothCanAct(); }));
    EXPECT_EQ(m(a).rules.playerCards[0][1], -1);
    EXPECT_EQ(m(a).rules.playerCards[0][2], kept);
    EXPECT_EQ(m(a).appliedHashes, m(b).appliedHashes);
    // The played card lies on the pile once, on both devices, drawn at full strength (not as
    // a greyed-out button).
    for (Client* c : {&a, &b}) {
        int copies = 0;
        for (const auto& n : m(*c).pileHolder()->children())
            if (auto* card = n->get<offline::Card>(); card && !n->destroyPending()) {
                copies += card->id == played;
                if (auto* button = n->get<engine::Button>(); button && card->id == played) {
                    EXPECT_FLOAT_EQ(button->currentTint().a, 1.f) << c->name;
                }
            }
        EXPECT_EQ(copies, 1) << c->name;
    }
}

TEST_F(TablePlayOverFakes, WithTwoTapsAnotherCardMovesTheSelectionAndTheSecondTapPlays) {
    seatBoth(false);
    net->with(b, [] { account::AccountDataScript::record().isOneClickCardOptionActive = false; });
    startWith(knownDeck(), 1);
    engine::Node* hand = m(b).ownHandHolder();
    engine::Node* cardA = hand->find("Card_0");
    engine::Node* cardB = hand->find("Card_2");
    const auto restA = cardA->localPosition();
    const auto restB = cardB->localPosition();
    const int bSent = sent(b);
    ASSERT_TRUE(tapIn(b, cardA));
    net->pumpFor(0.1);
    EXPECT_GT(cardA->localPosition().y, restA.y);  // raised
    ASSERT_TRUE(tapIn(b, cardB));
    net->pumpFor(0.1);
    EXPECT_FLOAT_EQ(cardA->localPosition().y, restA.y);  // back in its place
    EXPECT_GT(cardB->localPosition().y, restB.y);
    EXPECT_EQ(sent(b), bSent);
    ASSERT_TRUE(tapIn(b, cardB));
    EXPECT_EQ(sent(b), bSent + 1);
    ASSERT_TRUE(net->pumpUntil([&] { return bothCanAct(); }));
    EXPECT_EQ(m(a).rules.playerCards[1][2], -1);  // the 9 of hearts was played
    EXPECT_NE(m(a).rules.playerCards[1][0], -1);
}

TEST_F(TablePlayOverFakes, AStoppedPlayerIsPlayedForThreeTimesThenRemovedAndTheMasterPlays) {
    seatBoth(true);
    auto& idle = m(b);
    const auto& w = idle.widgets();
    int autoMoves = 0;
    while (idle.common.usedBotThrow <= idle.common.remainingRight) {
        ASSERT_TRUE(net->pumpUntil([&] { return moverReady(); }, 60));
        if (m(a).rules.throwCardPlayerSeatID == 0) {
            const auto before = applied(a);
            ASSERT_TRUE(tapIn(a, handCard(a)));
            ASSERT_TRUE(net->pumpUntil([&] { return applied(a) > before && applied(b) > before; }));
            continue;
        }
        // Bora's turn, and Bora does nothing: the ring empties, its colour steps down.
        const double start = b.harness->now();
        auto ringColour = [&] { return w.rings[0]->get<engine::Image>()->color(); };
        EXPECT_EQ(ringColour(), w.timerColors[0]);
        net->pumpFor(12);
        EXPECT_EQ(ringColour(), w.timerColors[1]);
        net->pumpFor(7.2);
        EXPECT_EQ(ringColour(), w.timerColors[2]);
        const int used = idle.common.usedBotThrow;
        ASSERT_TRUE(net->pumpUntil([&] { return idle.common.usedBotThrow > used; }, 5));
        EXPECT_NEAR(b.harness->now() - start, 20.0, 0.2);
        if (idle.common.usedBotThrow > idle.common.remainingRight) break;
        autoMoves += 1;
        EXPECT_TRUE(shown(w.kickedPanel));
        // The move went out from Bora's own device, open.
        ASSERT_TRUE(net->pumpUntil([&] { return !moves().empty() && moves().back().second == 1; }));
        EXPECT_EQ(moves().back().first, b.playerId);
    }
    EXPECT_EQ(autoMoves, 3);
    EXPECT_TRUE(shown(w.kickedNotificationPanel));
    ASSERT_TRUE(net->pumpUntil([&] { return !rooms(b).inRoom(); }));
    // The master now plays seat 1 as ordinary match calls.
    const auto before = moves().size();
    ASSERT_TRUE(net->pumpUntil(
        [&] {
            const auto all = moves();
            return all.size() > before && all.back().second == 1 && all.back().first == a.playerId;
        },
        10));
    EXPECT_TRUE(m(a).common.isBot[1]);
    EXPECT_TRUE(m(a).dropped.empty());
}

}  // namespace

namespace {

using namespace zintu;
using namespace zintu::match;
using namespace zintu::match::testing;

class TableAnswersOverFakes : public TablePlay {
  protected:
    TableAnswersOverFakes() : TablePlay(false) {}
};

// A claim left unanswered is accepted on the answerer's own device ten seconds into its turn;
// the claimer's device sends nothing for it.
TEST_F(TableAnswersOverFakes, AnOpenClaimIsAcceptedTenSecondsIntoTheTurn) {
    seatBoth(false);
    startWith(knownDeck(), 0);
    // Ayşe's Jack takes the table, then Bora's card lies alone on the pile.
    ASSERT_TRUE(play(0, 9));
    ASSERT_TRUE(net->pumpUntil([&] { return bothCanAct(); }));
    const auto w = m(b).widgets();
    engine::Node* card = handCard(b);
    ASSERT_TRUE(tapIn(b, card));
    ASSERT_TRUE(net->pumpUntil([&] { return bothCanAct(); }));
    ASSERT_EQ(m(a).rules.cardsOnDeskID.size(), 1u);
    // Ayşe claims on the lone card by taps.
    ASSERT_TRUE(net->pumpUntil([&] { return openFace(m(a).widgets().blofButton); }, 5));
    ASSERT_TRUE(tapIn(a, openFace(m(a).widgets().blofButton)));
    ASSERT_TRUE(tapIn(a, handCard(a)));
    ASSERT_TRUE(net->pumpUntil([&] { return m(a).rules.claimPending && m(b).rules.claimPending; }));
    ASSERT_TRUE(net->pumpUntil([&] { return openFace(w.okButton) && openFace(w.showButton); }, 5));
    // A tap on the hand while the answer is open does nothing.
    const int bSent = m(b).sentCalls;
    ASSERT_TRUE(tapIn(b, handCard(b)));
    EXPECT_EQ(m(b).sentCalls, bSent);
    const double start = b.harness->now();
    ASSERT_TRUE(net->pumpUntil([&] { return !m(a).rules.claimPending; }, 15));
    EXPECT_NEAR(b.harness->now() - start, 9.6, 0.6);
    const auto& last = bLog.calls;
    int oks = 0;
    for (const auto& c : last) oks += c.method == names::kOkButton;
    EXPECT_EQ(oks, 1);
    EXPECT_EQ(m(a).appliedHashes, m(b).appliedHashes);
}

// A tap on the opponent's seat opens the stats card of that player while a match runs.
TEST_F(TableAnswersOverFakes, TheOpponentsSeatOpensTheirStatsCard) {
    seatBoth(false);
    std::vector<std::pair<std::string, std::string>> opened;
    m(a).neighbours.openStatsCard = [&](const std::string& id, const std::string& name) {
        opened.emplace_back(id, name);
    };
    ASSERT_TRUE(tapIn(a, m(a).widgets().opponentSeatButton.get()));
    EXPECT_TRUE(opened.empty());  // no match yet
    startWith(knownDeck(), 0);
    ASSERT_TRUE(tapIn(a, m(a).widgets().opponentSeatButton.get()));
    ASSERT_EQ(opened.size(), 1u);
    EXPECT_EQ(opened[0].first, b.playerId);
    EXPECT_EQ(opened[0].second, "Bora");
}

}  // namespace

namespace {

using namespace zintu;
using namespace zintu::match;
using namespace zintu::match::testing;

class TablePassesOverFakes : public TablePlay {
  protected:
    TablePassesOverFakes() : TablePlay(false) {}
};

// The pass summary opens between two decks, counts down and deals the next deck.
TEST_F(TablePassesOverFakes, ThePassSummaryCountsDownToTheNextDeck) {
    seatBoth(true, 151);
    const auto& w = m(a).widgets();
    ASSERT_TRUE(playByTapsUntil([&] { return shown(w.popUpRound); }));
    const int own = m(a).rules.playersTotalPoints[0];
    EXPECT_EQ(textOf(w.roundTotal[0]), std::to_string(own));
    EXPECT_EQ(textOf(w.roundReceived[0]).substr(0, 1), "+");
    EXPECT_EQ(textOf(w.nextTurnCounterText), "6");
    net->pumpFor(1.5);  // ticks at 0.01 s and 1.01 s
    EXPECT_EQ(textOf(w.nextTurnCounterText), "4");
    EXPECT_EQ(textOf(w.newHandStartingText), "YENİ EL BAŞLIYOR..");
    net->pumpFor(1);
    EXPECT_EQ(textOf(w.newHandStartingText), "YENİ EL BAŞLIYOR...");
    // The next deck: dealt on both, the panel closed, the stake untouched.
    ASSERT_TRUE(net->pumpUntil([&] { return bothCanAct(); }, 20));
    EXPECT_FALSE(shown(w.popUpRound));
    EXPECT_FALSE(shown(m(b).widgets().popUpRound));
    EXPECT_EQ(m(a).rules.playersTotalPoints[0], own);
    EXPECT_EQ(m(a).appliedHashes, m(b).appliedHashes);
}

// A balance below the lowest stake cannot confirm another match: nothing is sent and the
// not-enough-coins panel opens.
TEST_F(TablePassesOverFakes, ReadyNeedsTheStakeAndTheLowestStake) {
    seatBoth(true, 1);
    ASSERT_TRUE(playByTapsUntil(
        [&] { return shown(m(a).widgets().popUpEnding) && shown(m(b).widgets().popUpEnding); }));
    net->with(a, [] { account::AccountDataScript::record().MIN_START_COIN = 1000000000; });
    const int sent = m(a).sentCalls;
    ASSERT_TRUE(tapIn(a, m(a).widgets().readyButton.get()));
    EXPECT_EQ(m(a).sentCalls, sent);
    EXPECT_TRUE(shown(m(a).widgets().needMoreCoinPanel));
    EXPECT_FALSE(shown(m(a).widgets().popUpEnding));
    // The other player's ready alone starts nothing.
    ASSERT_TRUE(tapIn(b, m(b).widgets().readyButton.get()));
    net->pumpFor(2);
    EXPECT_FALSE(m(a).rules.isGameStarted);
    EXPECT_TRUE(m(a).readyPlayers[1]);
    EXPECT_FALSE(m(a).readyPlayers[0]);
}

}  // namespace

namespace {

using namespace zintu;
using namespace zintu::match;
using namespace zintu::match::testing;

class TableEndOverFakes : public TablePlay {
  protected:
    TableEndOverFakes() : TablePlay(false) {}
};

// Ready while the other player has left: back to the lobby with the others-left notice.
TEST_F(TableEndOverFakes, ReadyAloneAfterTheOtherLeftReturnsWithTheNotice) {
    seatBoth(true, 1);
    std::vector<bool> warnings;
    m(a).neighbours.onRoomClosedWarning = [&](bool othersLeft) { warnings.push_back(othersLeft); };
    ASSERT_TRUE(playByTapsUntil(
        [&] { return shown(m(a).widgets().popUpEnding) && shown(m(b).widgets().popUpEnding); }));
    net->with(b, [] { online::Rooms().leaveRoom(); });
    ASSERT_TRUE(net->pumpUntil([&] { return m(a).common.isBot[1]; }));
    ASSERT_TRUE(tapIn(a, m(a).widgets().readyButton.get()));
    ASSERT_TRUE(net->pumpUntil([&] { return !warnings.empty(); }, 5));
    EXPECT_EQ(warnings, std::vector<bool>{true});
    EXPECT_FALSE(shown(m(a).widgets().popUpEnding));
    EXPECT_FALSE(m(a).rules.isGameStarted);
}

// Cleaning the table removes every card object and empties the pile lists.
TEST_F(TableEndOverFakes, CleaningTheTableRemovesTheCards) {
    seatBoth(true);
    ASSERT_FALSE(m(a).rules.cardsOnDeskID.empty());
    net->with(a, [&] { m(a).CleanGameLogic(); });
    net->pumpFor(0.1);
    EXPECT_EQ(m(a).pileHolder()->childCount(), 0u);
    EXPECT_EQ(m(a).opponentHandHolder()->childCount(), 0u);
    EXPECT_TRUE(m(a).rules.cardsOnDeskID.empty());
    EXPECT_TRUE(m(a).rules.emergingCards.empty());
    EXPECT_EQ(m(a).common.usedBotThrow, 0);
}

}  // namespace
