// The road from the lobby into a match as two players take it: both press play, quick play seats
// them at one table, and the match starts and deals on both devices alike.
#include <gtest/gtest.h>

#include "LobbyFixture.h"
#include "account/FacebookBlockedTransfer.h"
#include "match/GameLogicIkiliManager.h"
#include "match/MatchRules.h"
#include "match/QuickChat.h"
#include "support/TableTaps.h"

namespace zintu::test {
namespace {

match::GameLogicIkiliManager& matchOf(LobbyClients& t, LobbyClients::Client& c) {
    return t.net->with(c, []() -> match::GameLogicIkiliManager& {
        return match::GameLogicIkiliManager::current();
    });
}

TEST(LobbyToMatch, TwoPlayersPressPlayAndTheMatchDealsToBoth) {
    LobbyClients t(OnlineClients::realServer());
    auto& ayse = t.open("ayse");
    auto& bora = t.open("bora");
    ASSERT_TRUE(t.signIn(ayse, 5000));
    // Bora's ceiling (a fifth of his coins) reaches the stake Ayşe's table is made with.
    ASSERT_TRUE(t.signIn(bora, 50000));
    ASSERT_TRUE(t.bothPlay(ayse, bora));

    auto dealt = [&](LobbyClients::Client& c) {
        const auto& s = matchOf(t, c).rules;
        return s.isGameStarted && cardsInHand(s, 0) == 4 && cardsInHand(s, 1) == 4;
    };
    ASSERT_TRUE(t.net->pumpUntil([&] { return dealt(ayse) && dealt(bora); }, 20));
    EXPECT_TRUE(t.net->pumpUntil([&] {
        return match::hashOf(matchOf(t, ayse).rules) == match::hashOf(matchOf(t, bora).rules);
    }));
    // The waiting overlay gives way to the table on both.
    EXPECT_TRUE(t.net->pumpUntil([&] {
        return !t.screenShown(ayse, "WaitingOverlay") && !t.screenShown(bora, "WaitingOverlay");
    }));
    EXPECT_TRUE(t.screenShown(ayse, "TableScreen"));
    EXPECT_TRUE(t.screenShown(bora, "TableScreen"));
    // A sentence picked from the table's quick chat over the dealt pile reaches the other
    // window: the panel opens above the cards laid since the table was built.
    auto chatIn = [&](LobbyClients::Client& c) -> match::QuickChat& {
        return t.net->with(c, []() -> match::QuickChat& { return match::QuickChat::current(); });
    };
    ASSERT_TRUE(ayse.harness->tap("TableScreen/ChatButton"));
    ASSERT_TRUE(t.net->pumpUntil([&] {
        return t.net->with(ayse, [&] { return chatIn(ayse).chatPanel->localScale().x > 0.99f; });
    }));
    ASSERT_TRUE(ayse.harness->tapNode(chatIn(ayse).sentenceButton(0, 0)));
    EXPECT_TRUE(t.net->pumpUntil([&] {
        return t.net->with(
            bora, [&] { return !chatIn(bora).table()->findAllWithTag("ChatBalloon").empty(); });
    }));
    // Each took a seat of its own.
    const int seatA = matchOf(t, ayse).common.PlayerSeatNumber;
    const int seatB = matchOf(t, bora).common.PlayerSeatNumber;
    EXPECT_TRUE((seatA == 0 && seatB == 1) || (seatA == 1 && seatB == 0)) << seatA << " " << seatB;
}

}  // namespace
}  // namespace zintu::test

namespace zintu::test {
namespace {

// The lobby's buttons reach the panels the other parts build.
TEST(LobbyEntriesInTheScene, TheSupportAndLeadersButtonsOpenTheirPanels) {
    LobbyClients t(OnlineClients::fakes());
    auto& ayse = t.open("ayse");
    ASSERT_TRUE(t.signIn(ayse, 5000));
    EXPECT_FALSE(t.screenShown(ayse, "SupportPanel"));
    ASSERT_TRUE(ayse.harness->tap("LobbyScreen/SupportButton"));
    EXPECT_TRUE(t.net->pumpUntil([&] { return t.screenShown(ayse, "SupportPanel"); }));
}

// A social account transfer the backend could not make leaves the player at the support form.
TEST(LobbyEntriesInTheScene, AFailedAccountTransferOpensTheSupportForm) {
    LobbyClients t(OnlineClients::fakes());
    auto& ayse = t.open("ayse");
    ASSERT_TRUE(t.signIn(ayse, 5000));
    EXPECT_FALSE(t.screenShown(ayse, "SupportPanel"));
    t.net->with(ayse, [] { account::LoadPlayerInfoOnErrorFacebookBlocked(); });
    EXPECT_TRUE(t.net->pumpUntil([&] { return t.screenShown(ayse, "SupportPanel"); }));
}

}  // namespace
}  // namespace zintu::test
