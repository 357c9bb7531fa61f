// Two clients at one online table over the room fakes: seating and the seat display, the card
// objects of the table, forged calls dropped at the boundary, one answer per claim, and a
// whole match played by scripted moves.
#include <gtest/gtest.h>

// GCC 12 warns falsely on variants inside the braced tables of calls below.
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"

#include "account/UIManagerIhaleliIhalesizEsli.h"
#include "match/MatchFixture.h"
#include "offline/Card.h"
#include "platform/engine/Context.h"
#include "platform/engine/Locale.h"
#include "platform/engine/Widgets.h"

namespace {

using namespace zintu;
using namespace zintu::match;
using namespace zintu::match::testing;
using account::UIManagerIhaleliIhalesizEsli;
using services::rooms::Value;

// Collects the cards in child order, so for the pile the last entry is the top card. Nodes already
// marked for destruction can still be listed as children and are skipped, otherwise a card just
// taken off the table would be counted. The pointers belong to the nodes and hold only while those
// live.
std::vector<const offline::Card*> cardsUnder(engine::Node* holder) {
    std::vector<const offline::Card*> out;
    for (const auto& n : holder->children())
        if (!n->destroyPending())
            if (auto* c = n->get<offline::Card>()) out.push_back(c);
    return out;
}

TEST_F(OnlineTable, SeatsAndTheSeatDisplayOnBothDevices) {
    seatBoth(false);
    // EXPECT does not stop the test, so a missing property is turned into an empty string, which
    // fails the comparison instead of dereferencing null.
    EXPECT_EQ(rooms(a).roomProperty("SEAT0")
                  ? std::get<std::string>(*rooms(a).roomProperty("SEAT0"))
                  : "",
              a.playerId);
    // Seat 1's property reaches the room a little later than the seating, so it is awaited before
    // it is dereferenced below.
    ASSERT_TRUE(net->pumpUntil([&] { return rooms(b).roomProperty("SEAT1") != nullptr; }));
    EXPECT_EQ(std::get<std::string>(*rooms(b).roomProperty("SEAT1")), b.playerId);
    EXPECT_EQ(std::get<std::string>(*rooms(b).roomProperty("SEAT1_BC_COIN")), "1250000");

    // Slots are counted from the viewer: slot 0 is the device's own seat and slot 2 the
    // opponent's. Bora in seat 1 is therefore slot 2 on a and slot 0 on b.
    struct Row {
        OnlineClients::Client* device;
        int slot;
        std::string name;
        int coins;
        std::string level;
    } rows[] = {
        {&a, 0, "Ayşe", 5000, "7"},
        {&a, 2, "Bora", 1250000, "12"},
        {&b, 0, "Bora", 1250000, "12"},
        {&b, 2, "Ayşe", 5000, "7"},
    };
    // Bora's social photo reaches the other device through the seat message; Ayşe has none.
    const std::string photo = "photo:http://pictures.test/1000222.bmp";
    for (const auto& r : rows) {
        net->with(*r.device, [&] {
            SeatSlot& s = m(*r.device).slot(r.slot);
            // A failed ASSERT here leaves only the lambda, so the null labels are not touched and
            // the remaining rows still run.
            ASSERT_TRUE(s.name && s.coin && s.level);
            EXPECT_EQ(s.name->text, r.name) << r.device->name << " slot " << r.slot;
            EXPECT_EQ(s.coin->text, UIManagerIhaleliIhalesizEsli::FormatBCoinText(r.coins))
                << r.device->name << " slot " << r.slot;
            EXPECT_EQ(s.level->text, r.level) << r.device->name << " slot " << r.slot;
            const bool boraOnOther = r.device == &a && r.slot == 2;
            const bool boraOwn = r.device == &b && r.slot == 0;
            if (boraOnOther || boraOwn) {
                EXPECT_EQ(s.picture->sprite, photo) << r.device->name << " slot " << r.slot;
            } else {
                EXPECT_EQ(s.picture->sprite, "defaultPlayerIcon")
                    << r.device->name << " slot " << r.slot;
            }
        });
    }
    // For seat 1 seen from seat 1 the coin label is slot 0's.
    net->with(b, [&] {
        // The second argument of UpdateLabels is a change on top of the published coins: 1250100 -
        // 100 gives the expected 1250000. The property has to be set first because the label
        // starts from it.
        online::Rooms().setRoomProperties({{"SEAT1_BC_COIN", std::string("1250100")}});
        m(b).UpdateLabels(1, -100);
        EXPECT_EQ(m(b).slot(0).coin->text, UIManagerIhaleliIhalesizEsli::FormatBCoinText(1250000));
    });
    // The coin labels follow the seat's published coins.
    net->with(b, [&] {
        online::Rooms().setRoomProperties({{"SEAT0_BC_COIN", std::string("4900")}});
        // With a change of 0 the label shows the published 4900 as it is. Seat 0 seen from seat 1
        // is slot 2.
        m(b).UpdateLabels(0, 0);
        EXPECT_EQ(m(b).slot(2).coin->text, UIManagerIhaleliIhalesizEsli::FormatBCoinText(4900));
    });
}

// The stake is passed as a positive number and shown as a loss. 99999 is the last value written
// out in full; from 100000 the negated number goes through the coin formatter.
TEST(StakeLabel, PlainUpTo99999ThenTheShortCoinForm) {
    EXPECT_EQ(StakeLabelText(500), "-500");
    EXPECT_EQ(StakeLabelText(99999), "-99999");
    EXPECT_EQ(StakeLabelText(100000), UIManagerIhaleliIhalesizEsli::FormatBCoinText(-100000));
    EXPECT_EQ(StakeLabelText(1), "-1");
}

TEST_F(OnlineTable, EachDeviceTakesItsStakeAfterTheOpeningDealAndMarksTheRoom) {
    seatBoth(false);
    startWith(knownDeck(), 0);
    for (auto* c : {&a, &b}) {
        net->with(*c, [&] {
            // Each device shows the stake of 100 at both places, its own and the opponent's, not
            // only for the player it belongs to.
            EXPECT_EQ(m(*c).slot(0).stake->text, "-100") << c->name;
            EXPECT_EQ(m(*c).slot(2).stake->text, "-100") << c->name;
            EXPECT_EQ(engine::ctx().prefs().getString("LastPlayedRoomName"), "table-1");
            // The start time is stored as text, so it is checked by parsing it back; a missing or
            // malformed value fails.
            EXPECT_TRUE(
                engine::parseIso8601(engine::ctx().prefs().getString("LastPlayedRoomStartTime")));
        });
    }
    // The stake label is temporary: once 4.5 seconds have been pumped it must be empty again.
    net->pumpFor(4.5);
    net->with(a, [&] { EXPECT_EQ(m(a).slot(0).stake->text, ""); });
}

TEST_F(OnlineTable, ADeviceShortOfTheStakeLeavesInsteadOfStarting) {
    seatBoth(false);
    int left = 0;
    // Only a return reported as done is counted, and the wait below asks for exactly one.
    m(b).neighbours.onBackToLobby = [&](bool done) { left += done ? 1 : 0; };
    // 99 is one coin below the stake of 100 sent below, the closest amount that must still be
    // refused.
    net->with(b, [] { account::AccountDataScript::record().BC_COIN = 99; });
    net->with(a, [&] {
        const Deck d = knownDeck();
        // The start call goes to all through the server, so a gets its own message back and starts
        // by the same path as b would.
        online::Rooms().rpc(names::kMatchChannel, names::kStartNewGame, Target::AllViaServer,
                            startNewGameArgs({d.begin(), d.end()}, 100, 0));
    });
    // Waiting for a to start as well shows that the call was delivered, so b's unstarted state
    // comes from its refusal and not from a late message.
    ASSERT_TRUE(net->pumpUntil([&] { return left == 1 && m(a).rules.isGameStarted; }));
    EXPECT_FALSE(m(b).rules.isGameStarted);
}

TEST_F(OnlineTable, SeatPhotosByTheSocialIdTheSeatCarries) {
    seatBoth(false);
    // The sprite alone does not tell the cases apart, so each row also says whether a request went
    // out. An id the network does not know and a path in place of an id end with the same icon,
    // but only the first may reach the network. "null" and "?" mean no photo, and get the other
    // default icon with no request.
    struct Case {
        const char* what;
        std::string facebookID;
        std::string sprite;
        bool asked;  // the social network was asked
    } cases[] = {
        {"a photo", "1000222", "photo:http://pictures.test/1000222.bmp", true},
        {"no photo", "null", "defaultPlayerIcon", false},
        {"a hidden photo", "?", "defaultPlayerIcon", false},
        {"an id the network does not know", "1000333", "defaultLeaderBoardIcon", true},
        {"a path in place of an id", "1000222/../../me", "defaultLeaderBoardIcon", false},
    };
    for (const auto& c : cases) {
        const auto asked = aPhotos->graphPaths.size();
        net->with(a, [&] {
            // A marker is set before each call because neighbouring rows expect the same sprite;
            // without it, a call that changed nothing could pass on the previous row's result.
            m(a).slot(2).picture->sprite = "before";
            m(a).onSeatUpdatedPlayerOtherPlayer(1, b.playerId, 10, "Bora", c.facebookID);
        });
        // The photo arrives asynchronously, so the network is pumped briefly before the sprite is
        // read.
        net->pumpFor(0.1);
        EXPECT_EQ(m(a).slot(2).picture->sprite, c.sprite) << c.what;
        EXPECT_EQ(aPhotos->graphPaths.size() > asked, c.asked) << c.what;
    }
}

TEST_F(OnlineTable, TheCardObjectsOnTheTableCarryThePointsOfTheirFaces) {
    seatBoth(false);
    startWith(knownDeck(), 0);
    for (OnlineClients::Client* c : {&a, &b}) {
        net->with(*c, [&] {
            auto pile = cardsUnder(m(*c).pileHolder());
            ASSERT_EQ(pile.size(), 4u);
            // The three hidden table cards lie face down; the 10 of diamonds on top shows 3.
            for (int k = 0; k < 3; ++k) EXPECT_TRUE(pile[k]->faceDown);
            EXPECT_EQ(pile[3]->id, 8);
            EXPECT_FALSE(pile[3]->faceDown);
            EXPECT_EQ(pile[3]->cardPoint, 3);
            // A card object's points must agree with the rules' own table, which is indexed by
            // card id, on both devices.
            for (const auto* card : pile) EXPECT_EQ(card->cardPoint, m(*c).rules.points[card->id]);
        });
    }
    net->with(a, [&] {
        auto hand = cardsUnder(m(a).ownHandHolder());
        ASSERT_EQ(hand.size(), 4u);
        EXPECT_EQ(hand[0]->id, 9);  // the Jack of diamonds: 1 point
        EXPECT_EQ(hand[0]->cardPoint, 1);
        // The opponent's hand is also present as four card objects on this device.
        EXPECT_EQ(cardsUnder(m(a).opponentHandHolder()).size(), 4u);
    });
    // Seat 0 takes the table with its Jack: 10 of diamonds and Jack, 4 points on both devices.
    ASSERT_TRUE(play(0, 9));
    ASSERT_TRUE(settled());
    // The 10 of diamonds gives 3 and the Jack 1; the three hidden cards add nothing with this
    // deck, so the total is 4.
    EXPECT_EQ(m(a).rules.playersTotalPoints[0], 4);
    EXPECT_EQ(m(b).rules.playersTotalPoints[0], 4);
    net->with(b, [&] { EXPECT_TRUE(cardsUnder(m(b).pileHolder()).empty()); });
}

TEST_F(OnlineTable, OneClaimOneAnswer) {
    seatBoth(false);
    startWith(knownDeck(), 0);
    ASSERT_TRUE(play(0, 9));  // seat 0 captures
    // A further move is accepted only once both devices have finished showing the last one, so
    // each step waits for that.
    ASSERT_TRUE(net->pumpUntil([&] { return bothCanAct(); }));
    ASSERT_TRUE(play(1, 3));  // the 5 of diamonds alone on the table
    ASSERT_TRUE(net->pumpUntil([&] { return bothCanAct(); }));
    // A move that fails here is not sent: not face down on a pile of one in the wrong turn.
    EXPECT_FALSE(net->with(b, [&] { return m(b).sendPlayerCard(1, 7, true); }));
    // Ids run in blocks of 13 per suit, so 16 - 13 = 3 makes this card the same rank as card 3 on
    // the table. That match is what makes the claim true.
    ASSERT_TRUE(play(0, 16, true));  // the 5 of hearts face down: a true claim
    EXPECT_TRUE(m(a).rules.claimPending);
    ASSERT_TRUE(net->pumpUntil([&] { return bothCanAct(); }));
    // The choice is offered on the opponent's device, here b, and not on the one that made the
    // claim.
    EXPECT_TRUE(m(b).common.isPlayerInBlofSelection);
    // Seat 0 cannot move while its claim waits, and cannot answer it.
    EXPECT_FALSE(net->with(a, [&] { return m(a).RPC_OnClickOkButton(); }));

    // The argument true means challenge and false means accept.
    ASSERT_TRUE(answer(true));
    ASSERT_TRUE(settled());
    EXPECT_FALSE(m(a).rules.claimPending);
    // Challenging a true claim rewards the claimant: seat 0 had 4 from its Jack capture and gets
    // 20 more, 24 in all.
    EXPECT_EQ(m(a).rules.playersTotalPoints[0], 4 + 20);
    // The answering device sends one answer per claim.
    EXPECT_FALSE(net->with(b, [&] { return m(b).RPC_OnClickOkButton(); }));

    // A second answer arriving anyway (a repeated message) is dropped on both devices.
    const int bActor = rooms(b).localPlayer().actorNumber;
    // The message is handed straight to receive with b's real identity, because b's own button no
    // longer sends. The sender is therefore right and only the missing claim can cause the drop.
    // The state hash and the sent counter must stay, and the list of drops must grow by exactly
    // one.
    for (OnlineClients::Client* c : {&a, &b}) {
        auto& g = m(*c);
        const auto hash = hashOf(g.rules);
        const auto sent = g.sentCalls;
        const auto drops = g.dropped.size();
        net->with(*c, [&] {
            g.receive(names::kMatchChannel, names::kOkButton, {}, {bActor, b.playerId});
        });
        EXPECT_EQ(hashOf(g.rules), hash);
        EXPECT_EQ(g.sentCalls, sent);
        EXPECT_EQ(g.dropped.size(), drops + 1);
    }
}

// ---- forged calls ----------------------------------------------------------------------------

Args resumeArgs(bool withMove, int repeatedId, int finishNum) {
    // The desk list has 52 places with -1 for an empty one. The id is written twice, so 5 gives a
    // repeated card, while -1 leaves the list empty and free of duplicates.
    std::vector<std::int32_t> desk(52, -1);
    desk[0] = repeatedId;
    desk[1] = repeatedId;
    Args out{desk};
    // The form with a move carries seat 0 and card 9 right after the desk. It has 1 + 2 + 17 = 20
    // values, the form without a move 18.
    if (withMove) {
        out.push_back(0);
        out.push_back(9);
    }
    for (Value v : std::vector<Value>{
             false, std::vector<std::int32_t>{9, -1, -1, -1},
             std::vector<std::int32_t>{-1, -1, -1, -1}, true, false, false,
             std::vector<std::int32_t>{0, 0}, std::vector<std::int32_t>{0, 0, 0, 0},
             std::vector<std::int32_t>{0, 0}, std::vector<std::int32_t>{}, 0, 0, 0, finishNum,
             std::vector<std::int32_t>{}, std::vector<std::int32_t>{0, 0, 0, 0}, 52})
        out.push_back(v);
    return out;
}

// Each row hands one message to one device and compares that device before and after. The rows run
// against the same match, so a call that slipped through would also disturb the rows after it.
TEST_F(OnlineTable, ForgedCallsAreDroppedWithTheStateUnchangedAndNothingSent) {
    // The target of 40 is the one the resume rows carry, so they fail for their named reason; the
    // row with another target sends 99.
    seatBoth(false, 40);
    startWith(knownDeck(), 0);
    // Messages still under way would change the counters during the rows, so the table must be at
    // rest first.
    ASSERT_TRUE(settled());
    const int aActor = rooms(a).localPlayer().actorNumber;
    const int bActor = rooms(b).localPlayer().actorNumber;
    // Both senders are the real players with matching actor number and id. What is tested is
    // whether that player may make the call, not whether the player is known.
    const MessageInfo fromA{aActor, a.playerId}, fromB{bActor, b.playerId};
    std::vector<std::int32_t> deck(52);
    for (int i = 0; i < 52; ++i) deck[i] = i;
    auto notPermutation = deck;
    // The deck keeps its length of 52 and every id stays in range, but 4 now appears twice and 5
    // is missing. Only a check for repeats can find this.
    notPermutation[5] = 4;
    const std::string M = names::kMatchChannel;

    struct Row {
        const char* what;
        bool toB;  // the receiving device (else a)
        MessageInfo sender;
        std::string channel, method;
        Args args;
    } rows[] = {
        {"seat update from a device that is not the master", false, fromB, M, names::kSeatUpdated,
         seatUpdatedArgs(1, b.playerId, "null", "Bora", 1, 1)},
        {"seat update naming another than the seat holds", true, fromA, M, names::kSeatUpdated,
         seatUpdatedArgs(0, b.playerId, "null", "Bora", 1, 1)},
        {"seat update of seat 4", true, fromA, M, names::kSeatUpdated,
         seatUpdatedArgs(4, b.playerId, "null", "Bora", 1, 1)},
        {"seat update with six values",
         true,
         fromA,
         M,
         names::kSeatUpdated,
         {1, b.playerId, "null", "Bora", 1, 1}},
        {"start with a deck that is not a permutation",
         true,
         fromA,
         M,
         names::kStartNewGame,
         {notPermutation, 100, 0}},
        {"start from a device that is not the master",
         false,
         fromB,
         M,
         names::kStartNewGame,
         {deck, 100, 0}},
        {"start with mover 2", true, fromA, M, names::kStartNewGame, {deck, 100, 2}},
        {"new pass with one total",
         true,
         fromA,
         M,
         names::kStartNewHand,
         {deck, 1, 1, std::vector<std::int32_t>{3}, 0}},
        {"new pass with totals as a number",
         true,
         fromA,
         M,
         names::kStartNewHand,
         {deck, 1, 1, 3, 0}},
        {"move for the other's seat", false, fromB, M, names::kCardReceived, {0, 9, false}},
        {"move with two values", true, fromA, M, names::kCardReceived, {0, 9}},
        {"move with the face-down flag as a number",
         true,
         fromA,
         M,
         names::kCardReceived,
         {0, 9, 1}},
        {"move of a card not in the hand", true, fromA, M, names::kCardReceived, {0, 3, false}},
        {"move out of turn", false, fromB, M, names::kCardReceived, {1, 7, false}},
        {"face down on a pile of four", true, fromA, M, names::kCardReceived, {0, 9, true}},
        {"move without a card", true, fromA, M, names::kCardReceived, {0, -1, false}},
        {"resume state with nineteen values", true, fromA, M, names::kCardReceivedToResume,
         [] {
             Args x = resumeArgs(true, 5, 40);
             // Dropping the last value turns the 20 of a resume with a move into 19.
             x.pop_back();
             return x;
         }()},
        {"resume state with a repeated card", true, fromA, M, names::kCardReceivedToResume,
         resumeArgs(true, 5, 40)},
        {"resume state with another target", true, fromA, M, names::kCardReceivedToResume,
         resumeArgs(true, -1, 99)},
        {"resume without a card from a device that is not the master", false, fromB, M,
         names::kResumeWithoutCard, resumeArgs(false, -1, 40)},
        {"new deck while the hands hold cards",
         true,
         fromA,
         M,
         names::kArrangeCardsAgain,
         {deck, 1.0f, 1}},
        {"new deck from a device that is not the master",
         false,
         fromB,
         M,
         names::kArrangeCardsAgain,
         {deck, 1.0f, 1}},
        {"new deck that is not a permutation",
         true,
         fromA,
         M,
         names::kArrangeCardsAgain,
         {notPermutation, 1.0f, 1}},
        {"accept without a claim", false, fromB, M, names::kOkButton, {}},
        {"challenge without a claim", true, fromA, M, names::kShowBlofCard, {}},
        {"accept with a value", true, fromB, M, names::kOkButton, {1}},
        {"ready for the other's seat", false, fromB, M, names::kReadyOnGameFinish, {0, true}},
        {"ready during the match", false, fromB, M, names::kReadyOnGameFinish, {1, true}},
        {"kick of a seated player by another device", true, fromA, M, names::kKickPlayer,
         kickArgs(b.playerId)},
        {"kick to another room while seated in a match",
         true,
         fromA,
         M,
         names::kKickToAnotherRoom,
         {}},
        {"gift from another seat",
         false,
         fromB,
         names::kGiftChannel,
         names::kSendGift,
         {0, 1, 0, true}},
        {"quick chat of tab 5", false, fromB, names::kChatChannel, names::kSendChat, {1, 0, 5}},
        {"a move on the gift channel",
         true,
         fromA,
         names::kGiftChannel,
         names::kCardReceived,
         {0, 9, false}},
        {"an unknown call", true, fromA, M, "PhotonRPCIhaleli_giveAllPoints", {0}},
    };
    for (const auto& r : rows) {
        OnlineClients::Client& to = r.toB ? b : a;
        auto& g = m(to);
        const auto hash = hashOf(g.rules);
        const auto applied = g.appliedHashes.size();
        const auto seat = g.common.PlayerSeatNumber;
        // Both devices' counters are taken, so a reply from either one would show.
        const auto sentA = m(a).sentCalls, sentB = m(b).sentCalls;
        const auto drops = g.dropped.size();
        // Calling receive directly skips the room, which lets the test choose the sender freely
        // and see the result at once.
        net->with(to, [&] { g.receive(r.channel, r.method, r.args, r.sender); });
        // Exactly one more entry shows that the call was refused and recorded, not silently
        // ignored.
        EXPECT_EQ(g.dropped.size(), drops + 1) << r.what;
        EXPECT_EQ(hashOf(g.rules), hash) << r.what;
        EXPECT_EQ(g.appliedHashes.size(), applied) << r.what;
        EXPECT_EQ(g.common.PlayerSeatNumber, seat) << r.what;
        // A refused move must not leave the device marked as busy with a card, as that would hold
        // up the real moves that follow.
        EXPECT_FALSE(g.common.isCardProcessing) << r.what;
        EXPECT_EQ(m(a).sentCalls, sentA) << r.what;
        EXPECT_EQ(m(b).sentCalls, sentB) << r.what;
    }
    // Nothing went out: the room stays quiet, and the match goes on.
    const auto heardA = aLog.calls.size(), heardB = bLog.calls.size();
    // Anything sent in spite of the counters would need time to arrive, so a second is pumped
    // before the logs are compared.
    net->pumpFor(1);
    EXPECT_EQ(aLog.calls.size(), heardA);
    EXPECT_EQ(bLog.calls.size(), heardB);
    // Card 9 appears in several refused rows. That seat 0 can still play it shows that none of
    // them used up the card or the turn.
    EXPECT_TRUE(play(0, 9));
}

// ---- a whole match ---------------------------------------------------------------------------

// The card to play: a capture when the hand has one, else the first card.
int chooseCard(const RulesState& s, int seat) {
    // Hand places already played hold -1 and are skipped, and -1 is also the result for a hand
    // with no cards.
    int first = -1;
    for (int id : s.playerCards[seat]) {
        if (id == -1) continue;
        if (first == -1) first = id;
        // The empty check must come first, because back() on an empty pile is undefined. With the
        // 10 of diamonds on top, a hand that starts with a Jack gives the Jack; on an empty pile
        // the first card is returned.
        if (!s.cardsOnDeskID.empty() &&
            (isJack(id) || rankOf(id) == rankOf(s.cardsOnDeskID.back())))
            return id;
    }
    return first;
}

TEST_F(OnlineTable, AWholeMatchByScriptedMovesKeepsBothDevicesEqual) {
    // Bluffing is on and the target is 150 points, which is high enough to need several deals, as
    // the checks after the loop require.
    seatBoth(true, 150);
    int moves = 0, claims = 0, accepted = 0, challenged = 0, redeals = 0, trueClaims = 0;
    // The limit turns a match that makes no progress into a failure after the loop instead of an
    // endless run.
    for (int step = 0; step < 4000; ++step) {
        // This refers to device a's live state and is no copy, so the values read after a wait or
        // a move are current.
        const RulesState& s = m(a).rules;
        if (!s.isGameStarted) break;
        // The last card of a pass can itself be a face-down claim. It has to be answered before
        // new cards are dealt, so a pending claim keeps this branch closed.
        if (s.isRoundFinished && !s.claimPending) {
            ASSERT_TRUE(settled());
            // The countdown between passes ends on both devices; the master deals.
            for (OnlineClients::Client* c : {&b, &a})
                net->with(*c, [&] { m(*c).DeliverPlayerCards(1.0f); });
            ASSERT_TRUE(net->pumpUntil([&] { return bothCanAct(); }, 20));
            ++redeals;
            // A later deck takes no stake.
            for (auto* c : {&a, &b})
                net->with(*c, [&] { EXPECT_EQ(m(*c).slot(0).stake->text, ""); });
            continue;
        }
        // If the wait runs out, the message prints the flags of both devices side by side, which
        // shows which one is still busy and with what.
        ASSERT_TRUE(net->pumpUntil([&] { return bothCanAct(); }, 20))
            << "step " << step << " mover " << s.throwCardPlayerSeatID << " claim "
            << s.claimPending << " round " << s.isRoundFinished << " game " << s.isGameFinished
            << " started " << s.isGameStarted << " proc " << m(a).common.isCardProcessing
            << m(b).common.isCardProcessing << " slide " << m(a).common.isSlidingActive
            << m(b).common.isSlidingActive << " throwing " << m(a).common.isCardThrowingScreen
            << m(b).common.isCardThrowingScreen << " can " << m(a).common.canThrow
            << m(b).common.canThrow << " sel " << m(a).common.isPlayerInBlofSelection
            << m(b).common.isPlayerInBlofSelection << " hands " << checkPlayersCardCount(s, 0)
            << checkPlayersCardCount(s, 1) << " stock " << findRemainingDeskCardCount(s.cardDesk);
        if (s.claimPending) {
            // The answers alternate with the number given so far: the first claim is accepted, the
            // second challenged, the third accepted.
            const bool challenge = (accepted + challenged) % 2 == 1;
            ASSERT_TRUE(answer(challenge));
            // The conditional yields the counter itself, so exactly one of the two is raised.
            ++(challenge ? challenged : accepted);
            continue;
        }
        const int seat = s.throwCardPlayerSeatID;
        int card = chooseCard(s, seat);
        bool faceDown = false;
        // In a bluff room a card played on a pile of one is always laid face down here, whether or
        // not it matches.
        if (s.cardsOnDeskID.size() == 1 && s.bluffRoom) {
            faceDown = true;
            ++claims;
            // Every other claim is true when the hand allows it.
            for (int id : s.playerCards[seat])
                if (id != -1 && claims % 2 == 0 && rankOf(id) == rankOf(s.cardsOnDeskID[0])) {
                    // This replaces chooseCard's pick, which can be a Jack, with a card of the
                    // same rank as the table card. On odd claims that pick is kept and may happen
                    // to match too, so trueClaims is a lower bound.
                    card = id;
                    ++trueClaims;
                    break;
                }
        }
        ASSERT_TRUE(play(seat, card, faceDown)) << "step " << step;
        ++moves;
    }
    ASSERT_TRUE(settled());
    // Reaching the step limit also leaves the loop, so the end of the match is checked on its own.
    ASSERT_FALSE(m(a).rules.isGameStarted) << "the match did not end";
    // These four checks make sure the match went through a new deal, both kinds of answer and a
    // true claim; without them the comparisons below could pass on a match that skipped those
    // rules.
    EXPECT_GT(redeals, 0);
    EXPECT_GT(accepted, 0);
    EXPECT_GT(challenged, 0);
    EXPECT_GT(trueClaims, 0);

    // After every applied call both devices held the same rules state.
    EXPECT_EQ(m(a).appliedHashes, m(b).appliedHashes);
    // No scripted move or answer may have been refused on either side, or the logs would hold
    // calls the rules did not apply.
    EXPECT_TRUE(m(a).dropped.empty());
    EXPECT_TRUE(m(b).dropped.empty());

    // The same calls through the plain rules give the same totals.
    RulesState ref;
    // The plain state knows nothing of the room, so its settings are given by hand and must equal
    // those passed to seatBoth.
    ref.bluffRoom = true;
    ref.finishNum = 150;
    // The log is replayed in the order device a heard it. Order matters, since each move is judged
    // against the state left by the calls before it.
    for (const auto& c : aLog.calls) {
        auto call = decode(c.channel, c.method, c.args);
        ASSERT_TRUE(call) << c.method;
        switch (call->kind) {
            case CallKind::StartNewGame: {
                Deck d{};
                // Deck has a fixed size and the copy does not check it, so this relies on the
                // decoded list being no longer than a deck.
                std::copy(call->cards.begin(), call->cards.end(), d.begin());
                startNewGame(ref, d, call->mover);
                break;
            }
            case CallKind::ArrangeCardsAgain: {
                Deck d{};
                std::copy(call->cards.begin(), call->cards.end(), d.begin());
                applyNewDeck(ref, d, call->mover);
                break;
            }
            case CallKind::CardReceived:
                // The rules must allow the move before it is applied; a refusal here means that
                // the log and the plain rules have drifted apart.
                ASSERT_FALSE(moveRefusal(ref, call->seat, call->card, call->flag));
                applyMove(ref, call->seat, call->card, call->flag);
                break;
            case CallKind::OkButton:
                // Answers carry no card or seat. They act on the claim the last move left in ref,
                // so they work only straight after that move.
                acceptClaim(ref);
                break;
            case CallKind::ShowBlofCard:
                challengeClaim(ref);
                break;
            // The remaining calls do not take part in this replay; the hash comparison below would
            // show a difference if one had changed the rules state.
            default:
                break;
        }
    }
    EXPECT_EQ(ref.playersTotalPoints, m(a).rules.playersTotalPoints);
    EXPECT_EQ(ref.playersTotalPoints, m(b).rules.playersTotalPoints);
    // The hash compares more than the totals, so a difference that did not affect the score is
    // found as well.
    EXPECT_EQ(hashOf(ref), hashOf(m(b).rules));
    // One seat at the target is enough to end the match, and it may be either.
    EXPECT_TRUE(ref.playersTotalPoints[0] >= 150 || ref.playersTotalPoints[1] >= 150);
    EXPECT_TRUE(m(a).common.isGameFinishScreen && m(b).common.isGameFinishScreen);
    // The counts go into the test report as properties and are not checked here.
    RecordProperty("moves", moves);
    RecordProperty("claims", claims);
    RecordProperty("trueClaims", trueClaims);
}

}  // namespace
