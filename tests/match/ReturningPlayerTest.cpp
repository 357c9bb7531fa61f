// A player leaves a running match and comes back into the room (over the room fakes): the move
// that carries the state, forged states at the boundary, the kicks, a returner that becomes
// master before its state, and playing on alone from the snapshot.
#include <gtest/gtest.h>

#include "match/ReturnFixture.h"
#include "offline/Card.h"

namespace {

using namespace zintu;
using namespace zintu::match;
using namespace zintu::match::testing;

// Fixture for the tests of a player, b, who leaves a's table and returns. The tests read both
// devices directly through m(a) and m(b), and mostly judge success by equal rule hashes and empty
// lists of dropped calls.
class Returning : public ReturnTable {
  protected:
    Returning() : ReturnTable(false) {}

    void SetUp() override {
        ReturnTable::SetUp();
        // Each client gets a Table node of its own, and the binding runs inside net->with so that
        // current() yields that client's managers, not the other's.
        for (Client* c : {&a, &b}) {
            net->with(*c, [&] {
                engine::Node* t = c->harness->root().addChild("Table");
                t->stretchToParent();
                GameLogicIkiliManager::current().bindTable(t);
                GiftManager::current().bindTable(t);
            });
        }
        // b hears room events through bReturn, which stays passive until a test turns it on.
        // Otherwise the very first seating at the table would already be treated as a return.
        net->with(b, [&] { online::Rooms().addListener(&bReturn); });
        bReturn.enterRoom = false;
        bReturn.active = false;
    }

    // b leaves the room and joins it again by name, taking its seat and waiting for the state.
    void bLeavesAndComesBack() {
        net->with(b, [&] { ASSERT_TRUE(online::Rooms().leaveRoom()); });
        // Both sides must have settled before the join: a has handed seat 1 to the computer and b
        // is out of the room. Only then does the join meet a seat that is being kept for a
        // returner.
        ASSERT_TRUE(net->pumpUntil([&] { return m(a).common.isBot[1] && !rooms(b).inRoom(); }));
        // Switched on between the leave and the join, so that exactly this join goes through the
        // return handling.
        bReturn.active = true;
        net->with(b, [&] { ASSERT_TRUE(online::Rooms().joinRoom("table-1")); });
        // The two flags are the two ends of one handshake: b knows it is a returner, and a knows
        // it owes b a state. From here a's next move or turn change has to bring that state.
        ASSERT_TRUE(net->pumpUntil([&] {
            return m(b).common.isReconnectedPlayer &&
                   m(a).common.isReconnectedPlayerWaitingForGameState;
        }));
    }

    // Puts a switch in front of ReturnEntry. Only the handling of a join is held back; its other
    // callbacks run whatever active says.
    struct Rejoin : ReturnEntry {
        bool active = false;
        void OnJoinedRoom() override {
            // While active is false the join is swallowed. The tests that create a resume room
            // rely on this, because they call onPlayerReconnected and sendAloneResumeGame
            // themselves.
            if (active) ReturnEntry::OnJoinedRoom();
        }
    } bReturn;
};

TEST_F(Returning, TheComputersMoveForTheAbsentSeatReachesTheReturnerFromItsOwnHand) {
    // The second argument is the finish number, the same value the rooms carry as FINISH_NUM, and
    // the third switches the face-down claims on or off.
    seatBoth(false, 20, false);
    startRecorded(knownDeck(), 0);
    ASSERT_TRUE(play(0, 5));  // seat 1 to move
    ASSERT_TRUE(net->pumpUntil([&] { return bothCanAct(); }));
    // Counted before b leaves. The list of applied hashes lives on through the return, so the move
    // that carries the state must add exactly one entry to it.
    const auto beforeB = m(b).appliedHashes.size();
    bLeavesAndComesBack();
    // The master's computer plays seat 1 a second after the turn opened: its 5 of diamonds.
    ASSERT_TRUE(net->pumpUntil([&] {
        return m(b).appliedHashes.size() == beforeB + 1 &&
               !m(a).common.isReconnectedPlayerWaitingForGameState;
    }));
    EXPECT_FALSE(m(b).common.isReconnectedPlayer);
    EXPECT_FALSE(m(a).common.isReconnectedPlayerWaitingForGameState);
    // Equal hashes show that the state was taken first and the move applied on top of it. Applying
    // the move twice, or not at all, would make them differ.
    EXPECT_EQ(hashOf(m(b).rules), hashOf(m(a).rules));
    EXPECT_EQ(m(b).appliedHashes.back(), m(a).appliedHashes.back());
    // Card id 3 is the 5 of diamonds that the computer played for seat 1, so it has to be the last
    // one on the table.
    EXPECT_EQ(m(b).rules.cardsOnDeskID.back(), 3);
    EXPECT_TRUE(m(b).moveCardResumeGame);
    // Of 52 cards the two hands take eight and the table four, which leaves 40. One card played
    // from a hand does not change the stock.
    EXPECT_EQ(textOf(m(b).widgets().deckCount), "40");  // the stock after the opening deal
    // The card left the returner's hand for the pile: the card object itself, not a new one.
    engine::Node* pile = m(b).pileHolder();
    ASSERT_TRUE(pile);
    EXPECT_TRUE(pile->find("Pile_3"));
    for (const auto& c : m(b).ownHandHolder()->children()) {
        // A card on its way out can still be listed as a child until it is really destroyed, so it
        // is passed over and not counted as part of the hand.
        if (c->destroyPending()) continue;
        auto* card = c->get<offline::Card>();
        ASSERT_TRUE(card);
        EXPECT_NE(card->id, 3);
    }
    // Neither device may go on treating a seat as the computer's: a gives seat 1 back to b, and b
    // must see a person at seat 0.
    EXPECT_FALSE(m(a).common.isBot[1]);
    EXPECT_FALSE(m(b).common.isBot[0]);
    // Both play on as before; the returner by a tap on its rebuilt hand.
    ASSERT_TRUE(net->pumpUntil([&] { return bothCanAct(); }));
    // The card is chosen from a's own rules, so it is one that seat 0 really holds at this point.
    ASSERT_TRUE(play(0, botCardChoice(m(a).rules, 0)));
    // The next step is a real tap and not a direct call, so b must also be allowed to throw and
    // have finished dealing cards out on the screen.
    ASSERT_TRUE(net->pumpUntil(
        [&] { return bothCanAct() && m(b).common.canThrow && !m(b).common.isDeliveringCards; }));
    engine::Node* tapped = nullptr;
    // One of the four names can be missing or about to be destroyed, because seat 1 has already
    // played a card. The first node that is still live is taken.
    for (int k = 0; k < 4 && !tapped; ++k)
        if (engine::Node* n = m(b).ownHandHolder()->find("Card_" + std::to_string(k)))
            if (!n->destroyPending()) tapped = n;
    ASSERT_TRUE(tapped);
    const auto beforeTap = m(a).appliedHashes.size();
    ASSERT_TRUE(net->with(b, [&] { return b.harness->tapNode(tapped); }));
    // The count is watched on a, since the tap has to travel there; comparing the last hashes then
    // shows that both applied the same move.
    ASSERT_TRUE(net->pumpUntil([&] {
        return m(a).appliedHashes.size() == beforeTap + 1 &&
               m(b).appliedHashes.back() == m(a).appliedHashes.back();
    }));
    ASSERT_TRUE(net->pumpUntil([&] { return bothCanAct(); }));
    seats[0] = &a;
    seats[1] = &b;
    const auto since = m(b).appliedHashes.size();
    ASSERT_TRUE(playToTheEnd(a, b));
    // The extra 1 takes in the tapped move, which both are already known to share. If since is 5
    // and b ends with 45 entries, the last 41 are compared.
    EXPECT_TRUE(
        sameTail(m(a).appliedHashes, m(b).appliedHashes, m(b).appliedHashes.size() - since + 1));
    // A call that a device refuses lands in dropped, so an empty list means the return caused no
    // stray or repeated calls.
    EXPECT_TRUE(m(a).dropped.empty());
    EXPECT_TRUE(m(b).dropped.empty());
}

TEST_F(Returning, ACarriedFaceDownMoveLeavesTheSameWaitingClaimOnBoth) {
    // Claims are switched on here, which the face-down move further down needs.
    seatBoth(false, 40, true);
    startRecorded(knownDeck(), 0);
    ASSERT_TRUE(play(0, 9));  // the Jack takes the table
    ASSERT_TRUE(net->pumpUntil([&] { return bothCanAct(); }));
    // The table must hold exactly one card before the claim, so that the claim is made on card 3
    // alone.
    ASSERT_TRUE(play(1, 3));  // a lone 5 of diamonds
    ASSERT_TRUE(net->pumpUntil([&] { return bothCanAct(); }));
    // It is seat 0's turn, so a can hold its move back and b surely waits until the test lets a
    // play.
    bLeavesAndComesBack();
    const auto beforeB = m(b).appliedHashes.size();
    // Ayşe lays the 5 of hearts face down on it.
    net->with(a, [&] { ASSERT_TRUE(m(a).sendPlayerCard(0, 16, true)); });
    ASSERT_TRUE(net->pumpUntil([&] {
        return m(b).appliedHashes.size() == beforeB + 1 &&
               !m(a).common.isReconnectedPlayerWaitingForGameState;
    }));
    // The claim must still be open on b. A returner that got the state but lost the face-down mark
    // would see an ordinary card and never be asked for an answer.
    EXPECT_TRUE(m(b).rules.claimPending);
    EXPECT_EQ(hashOf(m(b).rules), hashOf(m(a).rules));
    // Order matters: the lone card lies first and the claimed one on top of it.
    EXPECT_EQ(m(b).rules.cardsOnDeskID, (std::vector<int>{3, 16}));
    engine::Node* pile = m(b).pileHolder();
    // Checked before the next line, which reaches for the last child and would ask for index -1 on
    // an empty pile.
    ASSERT_TRUE(pile && pile->childCount() > 0);
    auto* top = pile->child(pile->childCount() - 1)->get<offline::Card>();
    ASSERT_TRUE(top);
    EXPECT_TRUE(top->faceDown);
    // The returner answers it.
    ASSERT_TRUE(net->pumpUntil([&] { return m(b).common.isPlayerInBlofSelection; }));
    // Answering from b proves that the rebuilt table can be played on and does not merely look
    // right. The hashes are compared once more because the answer changes the rules on both
    // devices.
    ASSERT_TRUE(answer(false));
    ASSERT_TRUE(net->pumpUntil([&] { return bothCanAct(); }));
    EXPECT_EQ(hashOf(m(b).rules), hashOf(m(a).rules));
    EXPECT_TRUE(m(b).dropped.empty());
}

// Back during the pass summary: the master's next deck is dealt while the returner waits, the
// returner's seat is a person's again, and when it is to move the master sends the state
// without a move.
TEST_F(Returning, BackDuringThePassSummaryTheStateComesWithTheNextDeck) {
    // With a target of 151 the first pass ends without ending the match, so there is a summary to
    // come back to and another deck to deal.
    seatBoth(false, 151, false);
    startRecorded(knownDeck(), 0);
    seats[0] = &a;
    seats[1] = &b;
    ASSERT_TRUE(playUntil(a, b, [&] { return m(a).common.isHandFinishScreen; }));
    // Marks where a's log stands now, so that the search below sees only calls made after this
    // point.
    const auto heard = aLog.calls.size();
    const auto beforeB = m(b).appliedHashes.size();
    bLeavesAndComesBack();
    // The flags alone are not enough here, because a new deck is being dealt; quiet makes sure
    // that neither device is still busy before the tables are compared.
    ASSERT_TRUE(net->pumpUntil(
        [&] {
            return !m(b).common.isReconnectedPlayer &&
                   !m(a).common.isReconnectedPlayerWaitingForGameState && quiet({&a, &b});
        },
        30));
    EXPECT_EQ(hashOf(m(b).rules), hashOf(m(a).rules));
    EXPECT_TRUE(m(b).rules.isGameStarted);
    EXPECT_EQ(m(b).rules.numOfPlayedGame, m(a).rules.numOfPlayedGame);
    bool withoutMove = false;
    for (auto i = heard; i < aLog.calls.size(); ++i)
        withoutMove |= aLog.calls[i].method == names::kResumeWithoutCard;
    // This deck opens with the returner's seat: the state came without a move, nothing applied.
    EXPECT_TRUE(withoutMove);
    // The count is the one taken before b left. A state without a move must not add an entry, or
    // the two lists would no longer line up.
    EXPECT_EQ(m(b).appliedHashes.size(), beforeB);
    EXPECT_EQ(m(a).rules.throwCardPlayerSeatID, 1);
    EXPECT_TRUE(m(b).common.canThrow);
    const auto since = m(b).appliedHashes.size();
    ASSERT_TRUE(playUntil(a, b, [&] { return m(b).appliedHashes.size() >= since + 6; }));
    // Only the moves made after the return are compared, at least six of them.
    EXPECT_TRUE(
        sameTail(m(a).appliedHashes, m(b).appliedHashes, m(b).appliedHashes.size() - since));
    EXPECT_TRUE(m(a).dropped.empty());
    EXPECT_TRUE(m(b).dropped.empty());
}

// Taken away during the pass summary and playing on alone: the player's device, master now,
// deals the next deck, and the reconnecting panel is gone.
TEST_F(Returning, PlayingOnAloneFromThePassSummaryDealsTheNextDeck) {
    seatBoth(false, 151, false);
    startRecorded(knownDeck(), 0);
    seats[0] = &a;
    seats[1] = &b;
    ASSERT_TRUE(playUntil(a, b, [&] { return m(b).common.isHandFinishScreen; }));
    net->with(b, [&] { m(b).saveGameStateForPlayingAlone(); });
    // A copy, because sendAloneResumeGame uses up the snapshot and the totals are still needed for
    // comparison after it.
    const RulesState kept = m(b).alone->rules;
    ASSERT_TRUE(kept.isRoundFinished);
    net->with(b, [&] { ASSERT_TRUE(online::Rooms().leaveRoom()); });
    // Being out of the room is not enough: the connection must be ready again before createRoom
    // can be accepted.
    ASSERT_TRUE(net->pumpUntil([&] { return !rooms(b).inRoom() && rooms(b).connectedAndReady(); }));
    std::vector<bool> panel;
    m(b).neighbours.isCreateNewRoomForResumeAlone = [] { return true; };
    // Records each showing and hiding of the panel, so the test can check its last state and not
    // just that it was called.
    m(b).neighbours.showReconnectingPanel = [&](bool shown) { panel.push_back(shown); };
    net->with(b, [&] {
        services::rooms::RoomOptions o;
        o.maxPlayers = 2;
        // The room describes the old table: the same finish number, claims off, the player in its
        // old seat 1 and "-1" for the empty seat 0.
        o.customRoomProperties = {{"C0", 100},
                                  {"C2", 1},
                                  {"BLOF_ENABLED", 0},
                                  {"FINISH_NUM", 151},
                                  {"SEAT0", "-1"},
                                  {"SEAT1", b.playerId},
                                  {"FIRST_ID_SEAT0", "-1"},
                                  {"FIRST_ID_SEAT1", b.playerId}};
        ASSERT_TRUE(online::Rooms().createRoom("resume-2", o, {}));
    });
    // b has to be master before it resumes, because the master deals the cards and plays the
    // computer's seat.
    ASSERT_TRUE(net->pumpUntil([&] { return rooms(b).inRoom() && rooms(b).isMasterClient(); }));
    m(b).rulesRandom = &draws;
    net->with(b, [&] {
        // The seat is given back first and the snapshot resumed after it, in the same client's
        // context.
        m(b).onPlayerReconnected(1);
        m(b).sendAloneResumeGame();
    });
    // Guards the next line, since back() on an empty vector is undefined.
    ASSERT_FALSE(panel.empty());
    EXPECT_FALSE(panel.back());
    // Passes when there is no summary pop-up at all as well as when there is a hidden one.
    EXPECT_FALSE(m(b).widgets().popUpRound && m(b).widgets().popUpRound->activeInHierarchy());
    // The finished pass has been scored already, so dealing on must neither lose its points nor
    // add them again.
    EXPECT_EQ(m(b).rules.playersTotalPoints, kept.playersTotalPoints);
    // The next deck is dealt; the pass is played on against the computer.
    ASSERT_TRUE(net->pumpUntil([&] { return !m(b).rules.isRoundFinished && quiet({&b}); }));
    EXPECT_EQ(checkPlayersCardCount(m(b).rules, 0), 4);
    EXPECT_EQ(checkPlayersCardCount(m(b).rules, 1), 4);
    const auto before = m(b).appliedHashes.size();
    // The condition also does the playing: each time b may throw and all is quiet, it plays a card
    // for seat 1. Seat 0 is left to the computer, so four more entries need moves from both.
    ASSERT_TRUE(net->pumpUntil([&] {
        if (m(b).common.canThrow && quiet({&b}))
            net->with(b, [&] { m(b).sendPlayerCard(1, botCardChoice(m(b).rules, 1), false); });
        return m(b).appliedHashes.size() >= before + 4;
    }));
    EXPECT_TRUE(m(b).dropped.empty());
}

TEST(ReturnerStockCount, FallsBackToTheLastCompletedDeal) {
    // A deal takes eight cards, so the count shown is rounded down to a multiple of eight: 39
    // gives 32, 17 gives 16 and 3 gives 0. In shared play 44 stays 44, the stock with the hands
    // dealt but not yet the table. Alone, 44 and 52 both give 40, the stock after the opening
    // deal.
    const struct {
        int shown;
        bool alone;
        int expected;
    } rows[] = {
        {3, false, 0},  {12, false, 8}, {40, false, 40}, {44, false, 44},
        {44, true, 40}, {8, false, 8},  {0, false, 0},   {39, false, 32},
        {52, true, 40}, {40, true, 40}, {33, true, 32},  {17, false, 16},
    };
    for (const auto& r : rows)
        EXPECT_EQ(snappedStockCount(r.shown, r.alone), r.expected)
            << r.shown << (r.alone ? " alone" : "");
}

// The state the staying device would send, as the test builds it from its rules.
ResumeState stateOf(const GameLogicIkiliManager& g) {
    ResumeState st;
    const RulesState& s = g.rules;
    st.deskCards.assign(s.cardDesk.begin(), s.cardDesk.end());
    st.playerCards0.assign(s.playerCards[0].begin(), s.playerCards[0].end());
    st.playerCards1.assign(s.playerCards[1].begin(), s.playerCards[1].end());
    st.isCardThrowingScreen = true;
    st.playersTempPoints.assign(s.playersTempPoints.begin(), s.playersTempPoints.end());
    st.playersTotalPoints.assign(s.playersTotalPoints.begin(), s.playersTotalPoints.end());
    // The position gives each value its meaning. After the two collected counts come the carried
    // values, which the tests below address through the carried constants, so the order here must
    // match theirs.
    st.playersCollectedCardCount = {s.playersCollectedCardCount[0],
                                    s.playersCollectedCardCount[1],
                                    s.lastSliderPlayerID,
                                    s.slidePlayer,
                                    s.numOfhand,
                                    s.turnCount,
                                    s.numOfPlayedGame,
                                    s.canDeliverCards ? 1 : 0,
                                    0,
                                    0};
    st.emergingCards = s.emergingCards;
    st.ihaleOrderPlayer = s.throwCardPlayerSeatID;
    st.tempMaxPlayer = 1;
    st.firstThrowPlayer = s.firstThrowPlayer;
    st.finishNum = s.finishNum;
    st.cardsOnDeskID = s.cardsOnDeskID;
    // Four marks are needed even with two players; -1 stands for no gift.
    st.playerGiftIndex = {-1, -1, -1, -1};
    st.totalCardCountOnDesk = g.common.totalCardCountOnDesk;
    return st;
}

TEST_F(Returning, ForgedResumeStatesAreDroppedAndTheWaitingTableStaysAsItWas) {
    seatBoth(false, 40, false);
    startRecorded(knownDeck(), 0);
    // Ayşe's turn: she holds her move while Bora comes back and waits.
    bLeavesAndComesBack();
    const MessageInfo fromA{rooms(a).localPlayer().actorNumber, a.playerId};
    const MessageInfo fromB{rooms(b).localPlayer().actorNumber, b.playerId};
    // An actor number and an id that belong to neither seat.
    const MessageInfo stranger{4242, "someone-else"};
    const ResumeState good = stateOf(m(a));
    // Copies the good state and changes one thing in the copy, so each row can be refused only for
    // the fault it names.
    auto with = [&](auto change) {
        ResumeState st = good;
        change(st);
        return st;
    };
    // A card that seat 0 really holds. The rows with a wrong sender or seat therefore cannot be
    // refused because of the card.
    const int ownCard = m(a).rules.playerCards[0][0];
    // Without a move the row is sent as the call without a card, with one as the call that carries
    // a card. The text in why needs only to occur in the recorded reason.
    const struct Row {
        const char* what;
        MessageInfo sender;
        ResumeState st;
        std::optional<std::pair<int, int>> move;
        const char* why;
    } rows[] = {
        {"a deck of 51", fromA, with([](ResumeState& s) { s.deskCards.pop_back(); }), std::nullopt,
         "resume state lengths"},
        {"a hand of three", fromA, with([](ResumeState& s) { s.playerCards1.pop_back(); }),
         std::nullopt, "resume state lengths"},
        {"two gift marks", fromA, with([](ResumeState& s) { s.playerGiftIndex.resize(2); }),
         std::nullopt, "resume state lengths"},
        {"a card held twice", fromA,
         with([](ResumeState& s) { s.playerCards1[0] = s.playerCards0[0]; }), std::nullopt,
         "resume card id repeated"},
        {"a card id of 52", fromA, with([](ResumeState& s) { s.cardsOnDeskID.push_back(52); }),
         std::nullopt, "resume card id out of range"},
        {"another finish number", fromA, with([](ResumeState& s) { s.finishNum = 41; }),
         std::nullopt, "resume target differs from the room's"},
        {"seat 2 to move", fromA, with([](ResumeState& s) { s.ihaleOrderPlayer = 2; }),
         std::nullopt, "resume seat out of range"},
        {"carried values cut short", fromA,
         with([](ResumeState& s) { s.playersCollectedCardCount.resize(5); }), std::nullopt,
         "resume carried values cut short"},
        {"last capturer 2", fromA,
         with([](ResumeState& s) { s.playersCollectedCardCount[carried::kLastSlider] = 2; }),
         std::nullopt, "resume carried value out of range"},
        {"a flag of 3", fromA,
         with([](ResumeState& s) { s.playersCollectedCardCount[carried::kCanDeliverCards] = 3; }),
         std::nullopt, "resume carried value out of range"},
        {"a negative pass count", fromA,
         with([](ResumeState& s) { s.playersCollectedCardCount[carried::kNumOfPlayedGame] = -1; }),
         std::nullopt, "resume carried value out of range"},
        {"53 cards collected", fromA,
         with([](ResumeState& s) { s.playersCollectedCardCount[0] = 53; }), std::nullopt,
         "resume collected count out of range"},
        {"without a move from a device that is not the master", fromB, good, std::nullopt,
         "resume state not from the master"},
        {"with a move from a stranger", stranger, good, std::make_pair(0, ownCard),
         "resume state not from a seated player or the master"},
        {"with a move from the returner itself", fromB, good, std::make_pair(1, 3),
         "resume state from the returner itself"},
        {"with a move of seat 2", fromA, good, std::make_pair(2, ownCard), "seat out of range"},
        {"with card 52", fromA, good, std::make_pair(0, 52), "card out of range"},
    };
    // Taken while b waits, so it stands for the table that no forged state may touch.
    const auto hashB = hashOf(m(b).rules);
    const int sentB = m(b).sentCalls;
    for (const Row& row : rows) {
        const auto droppedBefore = m(b).dropped.size();
        const char* method = row.move ? names::kCardReceivedToResume : names::kResumeWithoutCard;
        net->with(b, [&] {
            m(b).receive(names::kMatchChannel, method, resumeArgs(row.st, row.move), row.sender);
        });
        // Exactly one new entry: a forged call must be neither taken silently nor reported twice.
        ASSERT_EQ(m(b).dropped.size(), droppedBefore + 1) << row.what;
        EXPECT_NE(m(b).dropped.back().find(row.why), std::string::npos)
            << row.what << ": " << m(b).dropped.back();
        // b must still be waiting after each row. If one state got through, the later rows would
        // meet a device that no longer expects any.
        EXPECT_TRUE(m(b).common.isReconnectedPlayer) << row.what;
        EXPECT_EQ(hashOf(m(b).rules), hashB) << row.what;
    }
    // Refusing must also be silent on the wire: no row may make b send a call of its own.
    EXPECT_EQ(m(b).sentCalls, sentB);
    // Wrong arity goes the same way.
    net->with(b, [&] {
        Args shortArgs = resumeArgs(good, std::nullopt);
        shortArgs.pop_back();
        m(b).receive(names::kMatchChannel, names::kResumeWithoutCard, shortArgs, fromA);
    });
    EXPECT_TRUE(m(b).common.isReconnectedPlayer);

    // The same state from the master is taken: the table is the master's.
    net->with(b, [&] {
        // The unchanged state is accepted from the same sender, which shows that the rows above
        // failed for their changes and not because b refused everything.
        m(b).receive(names::kMatchChannel, names::kResumeWithoutCard,
                     resumeArgs(good, std::nullopt), fromA);
    });
    EXPECT_FALSE(m(b).common.isReconnectedPlayer);
    EXPECT_EQ(hashOf(m(b).rules), hashOf(m(a).rules));
    // An older sender's two counts keep the receiver's own carried values.
    ResumeState old = good;
    // A list of exactly two counts is allowed, while the row above with five is refused as cut
    // short. The check is asked directly, with a call and a view built by hand, and no reason for
    // refusal may come back.
    old.playersCollectedCardCount.resize(2);
    EXPECT_FALSE(senderRefusal(
        [&] {
            MatchCall c;
            c.kind = CallKind::ResumeWithoutCard;
            c.resume = old;
            return c;
        }(),
        [&] {
            ArrivalView v;
            v.senderIsMaster = true;
            v.roomFinishNum = good.finishNum;
            return v;
        }()));
}

TEST_F(Returning, KicksAreTakenOnlyFromTheSendersTheRulesAllow) {
    seatBoth(false, 40, false);
    startRecorded(knownDeck(), 0);
    // Leaving is reported with true or false, and the two are counted apart because only one of
    // them goes with a changed room mark.
    int leftTrue = 0, leftFalse = 0;
    m(b).neighbours.onBackToLobby = [&](bool done) { (done ? leftTrue : leftFalse) += 1; };
    const MessageInfo fromA{rooms(a).localPlayer().actorNumber, a.playerId};
    const MessageInfo fromB{rooms(b).localPlayer().actorNumber, b.playerId};
    // The rule the rows spell out: a kick from the other device counts only while b waits as a
    // returner, and b's own kick always counts. Holding a snapshot changes how b leaves, but does
    // not open the door to a kick by the other device.
    const struct Row {
        const char* what;
        bool waiting;  // b waits for its state as a returner
        bool snapshot;
        MessageInfo sender;
        int left, leftKeepingMark;
    } rows[] = {
        {"seated, from the other device", false, false, fromA, 0, 0},
        {"seated, from the other device, holding a snapshot", false, true, fromA, 0, 0},
        {"waiting as a returner, from the other device", true, false, fromA, 1, 0},
        {"its own kick", false, false, fromB, 1, 0},
        {"its own kick, holding a snapshot", false, true, fromB, 0, 1},
    };
    for (const Row& row : rows) {
        leftTrue = leftFalse = 0;
        // Set by hand, so that b seems to wait without a real leave and return.
        m(b).common.isReconnectedPlayer = row.waiting;
        // The snapshot is taken or cleared for each row, since one left from an earlier row would
        // change the outcome.
        if (row.snapshot)
            net->with(b, [&] { m(b).saveGameStateForPlayingAlone(); });
        else
            m(b).alone.reset();
        net->with(b, [&] {
            // Written anew for each row, because a kick with a snapshot held replaces it.
            engine::ctx().prefs().setString("LastPlayedRoomName", "table-1");
            // The kick names b itself as the one to go, so only the sender differs between rows.
            m(b).receive(names::kMatchChannel, names::kKickPlayer, kickArgs(b.playerId),
                         row.sender);
        });
        EXPECT_EQ(leftTrue, row.left) << row.what;
        EXPECT_EQ(leftFalse, row.leftKeepingMark) << row.what;
        const std::string mark =
            net->with(b, [] { return engine::ctx().prefs().getString("LastPlayedRoomName"); });
        if (row.leftKeepingMark) {
            // A name no room carries: the own id and six digits.
            ASSERT_EQ(mark.size(), b.playerId.size() + 6) << row.what;
            // Searching with rfind from position 0 tests whether the mark begins with the id.
            EXPECT_EQ(mark.rfind(b.playerId, 0), 0u) << row.what;
            // The size was checked before, so what follows the id is six characters long. The
            // number lies from 100000 to 999998, which keeps it at six digits.
            const int n = std::stoi(mark.substr(b.playerId.size()));
            EXPECT_GE(n, 100000);
            EXPECT_LT(n, 999999);
        } else {
            EXPECT_EQ(mark, "table-1") << row.what;
        }
    }
    // The flag is put back by hand, and the hashes show that no kick touched the cards on either
    // device.
    m(b).common.isReconnectedPlayer = false;
    EXPECT_EQ(hashOf(m(a).rules), hashOf(m(b).rules));
}

TEST_F(Returning, AReturnerThatBecomesMasterBeforeItsStateTakesItselfOutAndPlaysOnAlone) {
    seatBoth(false, 40, false);
    startRecorded(knownDeck(), 0);
    int leftKeepingMark = 0;
    m(b).neighbours.onBackToLobby = [&](bool done) {
        if (!done) ++leftKeepingMark;
    };
    // Taken away on Ayşe's turn, with the snapshot its leave takes.
    net->with(b, [&] {
        engine::ctx().prefs().setString("LastPlayedRoomName", "table-1");
        // Taken before b leaves, since this snapshot is all that b can play on from once a is gone
        // too.
        m(b).saveGameStateForPlayingAlone();
    });
    const RulesState kept = m(b).alone->rules;
    bLeavesAndComesBack();
    // It is a's turn and a has not moved, so no state has been sent. With a gone, b becomes master
    // of a table it does not know.
    net->with(a, [&] { ASSERT_TRUE(online::Rooms().leaveRoom()); });
    ASSERT_TRUE(net->pumpUntil([&] { return leftKeepingMark == 1; }));
    // Leaving must not use up the snapshot, because the resume below needs it.
    ASSERT_TRUE(m(b).alone_is_game_state_loaded());
    const std::string mark =
        net->with(b, [] { return engine::ctx().prefs().getString("LastPlayedRoomName"); });
    EXPECT_EQ(mark.rfind(b.playerId, 0), 0u);
    EXPECT_EQ(mark.size(), b.playerId.size() + 6);

    // The lobby's resume room: private, the player in its old seat, the other seat empty.
    net->with(b, [&] { ASSERT_TRUE(online::Rooms().leaveRoom()); });
    ASSERT_TRUE(net->pumpUntil([&] { return !rooms(b).inRoom() && rooms(b).connectedAndReady(); }));
    m(b).neighbours.isCreateNewRoomForResumeAlone = [] { return true; };
    // Joining the resume room must not be taken for a return to a running match, as there is no
    // master who could send a state.
    bReturn.active = false;
    const std::string resumeRoom = b.playerId + "_12345";
    net->with(b, [&] {
        services::rooms::RoomOptions o;
        o.maxPlayers = 2;
        o.customRoomProperties = {{"C0", 100},
                                  {"C2", 1},
                                  {"PRIVATE", 1},
                                  {"BLOF_ENABLED", 0},
                                  {"FINISH_NUM", 40},
                                  {"SEAT0", "-1"},
                                  {"SEAT1", b.playerId},
                                  {"FIRST_ID_SEAT0", "-1"},
                                  {"FIRST_ID_SEAT1", b.playerId}};
        ASSERT_TRUE(online::Rooms().createRoom(resumeRoom, o, {}));
    });
    ASSERT_TRUE(net->pumpUntil([&] { return rooms(b).inRoom() && rooms(b).isMasterClient(); }));
    m(b).rulesRandom = &draws;
    net->with(b, [&] {
        m(b).onPlayerReconnected(1);
        m(b).sendAloneResumeGame();
    });
    // The snapshot is used up by the resume, so it cannot be played a second time.
    EXPECT_FALSE(m(b).alone_is_game_state_loaded());
    EXPECT_FALSE(m(b).common.isReconnectedPlayer);
    EXPECT_FALSE(m(b).common.reconnectAloneBoolean);
    // Nothing was dealt and no claim was open, so the table is exactly the one saved.
    EXPECT_EQ(hashOf(m(b).rules), hashOf(kept));
    EXPECT_TRUE(m(b).common.isBot[0]);
    EXPECT_FALSE(m(b).common.isBot[1]);
    // The mark now names a real room again in place of the made-up name, so it points to the match
    // that is being played.
    EXPECT_EQ(net->with(b, [] { return engine::ctx().prefs().getString("LastPlayedRoomName"); }),
              resumeRoom);
    // The computer plays Ayşe's seat.
    const auto before = m(b).appliedHashes.size();
    ASSERT_TRUE(net->pumpUntil([&] { return m(b).appliedHashes.size() > before; }));
    // One move by the computer on seat 0 passes the turn to seat 1, where b may throw.
    EXPECT_EQ(m(b).rules.throwCardPlayerSeatID, 1);
    ASSERT_TRUE(net->pumpUntil([&] { return m(b).common.canThrow; }));
    EXPECT_TRUE(m(b).dropped.empty());
}

TEST_F(Returning, PlayingOnAloneCountsAWaitingClaimAsAcceptedAndShowsTheGiftsFree) {
    seatBoth(false, 40, true);
    startRecorded(knownDeck(), 0);
    ASSERT_TRUE(play(0, 9));
    ASSERT_TRUE(net->pumpUntil([&] { return bothCanAct(); }));
    ASSERT_TRUE(play(1, 3));
    ASSERT_TRUE(net->pumpUntil([&] { return bothCanAct(); }));
    // Ayşe claims; Bora, who has to answer, is taken away before he does.
    ASSERT_TRUE(play(0, 16, true));
    ASSERT_TRUE(m(b).rules.claimPending);
    // Put in by hand before the snapshot is taken: gift 2 at seat 0 and gift 1 at seat 1.
    m(b).common.playerGiftIndex = {2, 1, -1, -1};
    // Read before the resume, so that a charge for showing the gifts again would be seen.
    const int coinsBefore =
        net->with(b, [] { return account::AccountDataScript::record().BC_COIN; });
    net->with(b, [&] { m(b).saveGameStateForPlayingAlone(); });
    ASSERT_TRUE(m(b).alone->alone_is_blof_on_reconnect);
    // The number kept is the seat that has to answer, not the one that made the claim.
    EXPECT_EQ(m(b).alone->alone_is_blof_on_reconnect_id, 1);
    const RulesState kept = m(b).alone->rules;
    net->with(b, [&] { ASSERT_TRUE(online::Rooms().leaveRoom()); });
    ASSERT_TRUE(net->pumpUntil([&] { return !rooms(b).inRoom() && rooms(b).connectedAndReady(); }));
    m(b).neighbours.isCreateNewRoomForResumeAlone = [] { return true; };
    net->with(b, [&] {
        services::rooms::RoomOptions o;
        o.maxPlayers = 2;
        o.customRoomProperties = {{"C0", 100},
                                  {"C2", 1},
                                  {"BLOF_ENABLED", 1},
                                  {"FINISH_NUM", 40},
                                  {"SEAT0", "-1"},
                                  {"SEAT1", b.playerId},
                                  {"FIRST_ID_SEAT0", "-1"},
                                  {"FIRST_ID_SEAT1", b.playerId}};
        ASSERT_TRUE(online::Rooms().createRoom("resume-1", o, {}));
    });
    ASSERT_TRUE(net->pumpUntil([&] { return rooms(b).inRoom(); }));
    m(b).rulesRandom = &draws;
    net->with(b, [&] {
        m(b).onPlayerReconnected(1);
        m(b).sendAloneResumeGame();
    });
    const RulesState& s = m(b).rules;
    // The claimant is the seat that did not have to answer: Ayşe's.
    EXPECT_FALSE(s.claimPending);
    // The accepted claim brings seat 0 ten points, in the pass and in the match alike, and the two
    // cards 3 and 16 go to its collected cards. Seat 1 gets nothing.
    EXPECT_EQ(s.playersTempPoints[0], kept.playersTempPoints[0] + 10);
    EXPECT_EQ(s.playersTotalPoints[0], kept.playersTotalPoints[0] + 10);
    EXPECT_EQ(s.playersCollectedCardCount[0], kept.playersCollectedCardCount[0] + 2);
    EXPECT_EQ(s.playersTotalPoints[1], kept.playersTotalPoints[1]);
    EXPECT_TRUE(s.cardsOnDeskID.empty());
    int pileCards = 0;
    // Cards being cleared away may still be children of the pile, so only those not marked for
    // destruction are counted.
    for (const auto& c : m(b).pileHolder()->children()) pileCards += !c->destroyPending();
    EXPECT_EQ(pileCards, 0);
    EXPECT_FALSE(m(b).common.isPlayerInBlofSelection);
    // Bora, who had to answer, moves next.
    EXPECT_EQ(s.throwCardPlayerSeatID, 1);
    EXPECT_TRUE(m(b).common.canThrow);
    // The gifts at both seats are shown again, and nobody paid for them.
    net->with(b, [&] {
        // The arguments are 0 and 2 although the marks were set for seats 0 and 1, so they are not
        // the seat numbers.
        EXPECT_TRUE(GiftManager::current().shownGift(0));
        EXPECT_TRUE(GiftManager::current().shownGift(2));
        EXPECT_EQ(account::AccountDataScript::record().BC_COIN, coinsBefore);
    });
}

}  // namespace

namespace {

// A claim left waiting counts as accepted when the match goes on alone, and the pass then goes on
// as after any answer: the next cards when both hands are empty, the end of the pass or of the
// match when the stock is used up too.
TEST(ClaimSettledOnItsOwn, TheClaimantScoresAndThePassGoesOn) {
    const struct {
        const char* what;
        bool stockLeft;
        int claimantTotal;  // before the award; the target is 40
        Next next;
    } rows[] = {
        {"hands empty, stock left: the next cards", true, 0, Next::HandsDealt},
        {"hands and stock empty: the pass ends", false, 0, Next::PassOver},
        {"hands and stock empty, target reached: the match ends", false, 35, Next::MatchOver},
    };
    for (const auto& row : rows) {
        RulesState s;
        // Gives a complete and valid state first; the lines below then overwrite just what the
        // case needs.
        startNewGame(s, match::testing::knownDeck(), 0);
        s.finishNum = 40;
        // An empty place in a hand is -1, so both hands are empty and the next step depends on the
        // stock alone.
        s.playerCards = {{{-1, -1, -1, -1}, {-1, -1, -1, -1}}};
        if (!row.stockLeft)
            for (int pos = 0; pos <= kStockTop; ++pos) s.cardDesk[pos] = -1;
        s.cardsOnDeskID = {3, 16};
        s.claimPending = true;
        // Seat 1 is the one that has to answer, which makes seat 0 the claimant.
        s.throwCardPlayerSeatID = 1;
        s.playersTotalPoints = {row.claimantTotal, 4, 0, 0};
        s.playersTempPoints = {2, 4, 0, 0};
        s.playersCollectedCardCount = {6, 5};
        // What the step that saw the last hand empty had decided already.
        s.isRoundFinished = !row.stockLeft && row.claimantTotal + 10 < 40;
        s.isGameFinished = !row.stockLeft && row.claimantTotal + 10 >= 40;
        const AnswerResult r = settleClaimAsAccepted(s, 0);
        EXPECT_EQ(r.next, row.next) << row.what;
        EXPECT_FALSE(s.claimPending) << row.what;
        EXPECT_TRUE(s.cardsOnDeskID.empty()) << row.what;
        // From 2 points and 6 cards the claimant goes to 12 points and 8 cards, the same in all
        // three cases, because the award does not depend on what follows.
        EXPECT_EQ(s.playersTempPoints[0], 12) << row.what;
        EXPECT_EQ(s.playersTotalPoints[0], row.claimantTotal + 10) << row.what;
        EXPECT_EQ(s.playersCollectedCardCount[0], 8) << row.what;
        EXPECT_EQ(s.playersTotalPoints[1], 4) << row.what;
        // New hands of four are dealt only if there is stock; otherwise the hands stay empty.
        EXPECT_EQ(checkPlayersCardCount(s, 0), row.stockLeft ? 4 : 0) << row.what;
        EXPECT_EQ(s.isGameStarted, row.next != Next::MatchOver) << row.what;
    }
}

}  // namespace
