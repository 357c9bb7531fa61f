// A whole match played by taps over a zintu-server in this process: cards, claims and both
// answers, the pass summary, the match-end panel, the stake and the payout on the server, and
// the next match after both players are ready.
#include <gtest/gtest.h>

#include "match/TablePlayFixture.h"
#include "server/ZintuServer.h"
#include "server/core/Db.h"

namespace {

using namespace zintu;
using namespace zintu::match;
using namespace zintu::match::testing;

class TablePlayOverServer : public TablePlay {
  protected:
    TablePlayOverServer() : TablePlay(true) {}

    long long stored(const char* sql, const std::string& id) {
        return net->server()->db().transaction([&](server::Conn& db) -> long long {
            auto s = db.prepare(sql);
            s.bind(1, id);
            return s.step() ? s.i64(0) : -1;
        });
    }
    long long coinsOnServer(Client& c) {
        return stored("SELECT balance FROM currency WHERE account_id = ?1 AND code = 'BC'",
                      c.playerId);
    }
    long long weeklyOnServer(Client& c) {
        return stored("SELECT value FROM stats WHERE account_id = ?1 AND name = 'BC_WEEKLY'",
                      c.playerId);
    }
    int coins(Client& c) {
        return net->with(c, [] { return account::AccountDataScript::record().BC_COIN; });
    }
};

TEST_F(TablePlayOverServer, AWholeMatchByTapsPaysOnceAndTheNextMatchStarts) {
    seatBoth(false, 30);
    // Room for the test's taps: the automatic answer and move are shown elsewhere.
    for (Client* c : {&a, &b}) m(*c).common.PlayTimeLimitInSecond = 100000;
    // Bora plays with two taps per card, Ayşe with the one-tap setting.
    net->with(b, [] { account::AccountDataScript::record().isOneClickCardOptionActive = false; });
    const long long startA = coinsOnServer(a), startB = coinsOnServer(b);
    ASSERT_GE(startA, 100);
    ASSERT_GE(startB, 100);
    // The balances the sign-in would have loaded.
    for (Client* c : {&a, &b}) {
        const long long held = coinsOnServer(*c);
        net->with(*c,
                  [&] { account::AccountDataScript::record().BC_COIN = static_cast<int>(held); });
    }
    net->with(a, [&] {
        m(a).common.isNewGameRequestSent = false;
        m(a).InGameScriptStartNewGame();
    });

    int claims = 0, challenges = 0, accepts = 0, cards = 0;
    bool sawRoundPanel = false;
    long long atRoundPanelA = 0;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(240);
    while (!(endShown(a) && endShown(b))) {
        ASSERT_LT(std::chrono::steady_clock::now(), deadline) << "cards " << cards;
        ASSERT_TRUE(net->pumpUntil(
            [&] {
                if (!sawRoundPanel && shown(m(a).widgets().popUpRound)) {
                    sawRoundPanel = true;
                    atRoundPanelA = coinsOnServer(a);
                }
                return (endShown(a) && endShown(b)) || moverReady();
            },
            60))
            << "stuck after " << cards << " cards";
        if (endShown(a) && endShown(b)) break;
        Client& c = deviceOf(m(a).rules.throwCardPlayerSeatID);
        auto& g = m(c);
        const auto before = applied(a);
        if (g.common.isPlayerInBlofSelection) {
            // Every other claim is challenged.
            const bool challenge = (accepts + challenges) % 2 == 0;
            ASSERT_TRUE(
                tapIn(c, openFace(challenge ? g.widgets().showButton : g.widgets().okButton)));
            (challenge ? challenges : accepts) += 1;
        } else {
            // On a lone pile card the claim button slides in; the first few are used.
            if (g.rules.cardsOnDeskID.size() == 1 && claims < 6) {
                ASSERT_TRUE(net->pumpUntil([&] { return openFace(g.widgets().blofButton); }, 5));
                ASSERT_TRUE(tapIn(c, openFace(g.widgets().blofButton)));
                EXPECT_TRUE(g.common.blofArmed);
                claims += 1;
            }
            engine::Node* card = handCard(c);
            ASSERT_TRUE(tapIn(c, card));
            if (&c == &b) {
                EXPECT_EQ(applied(b), before);  // the first tap only raises it
                ASSERT_TRUE(tapIn(c, card));
            }
            cards += 1;
        }
        ASSERT_TRUE(net->pumpUntil([&] { return applied(a) > before && applied(b) > before; }))
            << "no echo after " << cards << " cards";
    }
    EXPECT_GE(claims, 2);
    EXPECT_GE(challenges, 1);
    EXPECT_GE(accepts, 1);
    EXPECT_EQ(m(a).appliedHashes, m(b).appliedHashes);
    EXPECT_TRUE(m(a).dropped.empty());
    EXPECT_TRUE(m(b).dropped.empty());
    // Over a later pass the stake stayed taken once.
    if (sawRoundPanel) {
        EXPECT_EQ(atRoundPanelA, startA - 100);
    }

    // The payout: twice the stake for a win or a draw, nothing for a loss, once.
    const int pa = m(a).rules.playersTotalPoints[0], pb = m(a).rules.playersTotalPoints[1];
    const long long payA = pa >= pb ? 200 : 0, payB = pb >= pa ? 200 : 0;
    ASSERT_TRUE(net->pumpUntil(
        [&] {
            return coinsOnServer(a) == startA - 100 + payA &&
                   coinsOnServer(b) == startB - 100 + payB;
        },
        20));
    EXPECT_EQ(coins(a), startA - 100 + payA);
    EXPECT_EQ(coins(b), startB - 100 + payB);
    if (payA) {
        EXPECT_TRUE(net->pumpUntil([&] { return weeklyOnServer(a) == payA; }, 20));
    }
    if (payB) {
        EXPECT_TRUE(net->pumpUntil([&] { return weeklyOnServer(b) == payB; }, 20));
    }
    // What the panels say.
    const std::string won = "KAZANDINIZ!", lost = "KAYBETTİNİZ!";
    EXPECT_EQ(textOf(m(a).widgets().endGameInfoText), pa > pb    ? won
                                                      : pa == pb ? "BERABERE!"
                                                                 : lost);
    EXPECT_EQ(textOf(m(a).widgets().endTotal[0]), std::to_string(pa));
    EXPECT_EQ(textOf(m(b).widgets().endTotal[0]), std::to_string(pb));
    EXPECT_EQ(textOf(m(a).widgets().endGold[0]), std::to_string(payA));

    // Both ready: the countdown stops and the next match is dealt, with its own stake.
    for (Client* c : {&a, &b}) ASSERT_TRUE(tapIn(*c, m(*c).widgets().readyButton.get()));
    ASSERT_TRUE(net->pumpUntil([&] { return bothCanAct(); }, 30));
    EXPECT_FALSE(endShown(a));
    EXPECT_FALSE(endShown(b));
    ASSERT_TRUE(net->pumpUntil(
        [&] {
            return coinsOnServer(a) == startA - 200 + payA &&
                   coinsOnServer(b) == startB - 200 + payB;
        },
        20));
    net->pumpFor(0.5);
    EXPECT_EQ(coinsOnServer(a), startA - 200 + payA);
}

// A new deck of the same match takes no second stake: after the pass summary and the next
// deal both balances on the server are one stake down.
TEST_F(TablePlayOverServer, ANewDeckOfTheSameMatchTakesNoSecondStake) {
    seatBoth(false, 151);
    for (Client* c : {&a, &b}) m(*c).common.PlayTimeLimitInSecond = 100000;
    const long long startA = coinsOnServer(a), startB = coinsOnServer(b);
    for (Client* c : {&a, &b}) {
        const long long held = coinsOnServer(*c);
        net->with(*c,
                  [&] { account::AccountDataScript::record().BC_COIN = static_cast<int>(held); });
    }
    net->with(a, [&] {
        m(a).common.isNewGameRequestSent = false;
        m(a).InGameScriptStartNewGame();
    });
    ASSERT_TRUE(playByTapsUntil([&] { return shown(m(a).widgets().popUpRound); }));
    ASSERT_TRUE(
        net->pumpUntil([&] { return bothCanAct() && !shown(m(a).widgets().popUpRound); }, 30));
    ASSERT_TRUE(playByTapsUntil([&] { return m(a).rules.numOfhand > 2; }));
    ASSERT_TRUE(net->pumpUntil(
        [&] { return coinsOnServer(a) == startA - 100 && coinsOnServer(b) == startB - 100; }, 20));
    net->pumpFor(0.5);
    EXPECT_EQ(coinsOnServer(a), startA - 100);
    EXPECT_EQ(coinsOnServer(b), startB - 100);
    EXPECT_EQ(coins(a), startA - 100);
}

}  // namespace
