/*
 * Runs the offline table on the virtual clock and checks when each step happens and what state it
 * leaves. Tests that need a fixed opener queue their draws in `rng` before opening the scene,
 * since the table takes them as it starts. They then advance frames, tap cards and read the game
 * manager's counters, texts and nodes. Tests of a single panel or rule call the game manager's
 * methods directly on a freshly opened table.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <map>
#include <set>

#include "offline/TableFixture.h"
#include "platform/engine/Tween.h"
#include "shared/ValueCodecs.h"

using namespace zintu;
using namespace zintu::offline;
using zintu::offline::testing::FakeAds;
using zintu::offline::testing::TableTest;

namespace {
// About 0.042 s, well under the 0.17 s and 0.25 s steps it has to tell apart.
constexpr double kTol = 2.5 / 60.0;  // two frames and a half
}

// From the centre deal to the hand-end panel: every step at its time.
TEST_F(TableTest, IkiliHandOnTheVirtualClock) {
    rng.pushInts({0, 2});  // computer identity 0; the human deals, so the computer opens
    open({{"gameMod", "İKİLİ"}, {"roundEnd", "500"}, {"Blof", "OFF"}});
    advanceFrame();
    const double t0 = now();
    ASSERT_EQ(gm->deckList.size(), 52u);
    // A copy, because deckList shrinks as cards leave it. Cards are taken from the back, so
    // position 51 is the first one out, and all later checks name cards by their place in this
    // copy.
    const std::vector<int> stock = gm->deckList;
    EXPECT_EQ(gm->currentPlayer, gm->opponent);
    EXPECT_EQ(gm->lastTaker, gm->opponent);

    // Centre: four cards at 0.25 s steps, only the last one face up.
    std::vector<double> centreTimes;
    // Notes the time of each frame in which the pile grew. Two cards landing in one frame would
    // give one entry, and the count below would then fall short of four.
    while (centreTimes.size() < 4 && now() < t0 + 2) {
        const size_t before = pile().size();
        advanceFrame();
        if (pile().size() > before) centreTimes.push_back(now() - t0);
    }
    ASSERT_EQ(centreTimes.size(), 4u);
    for (int k = 0; k < 4; ++k) EXPECT_NEAR(centreTimes[k], 0.25 * (k + 1), kTol) << k;
    advance(0.15);
    auto centre = pile();
    ASSERT_EQ(centre.size(), 4u);
    for (int k = 0; k < 4; ++k) {
        // The pile keeps landing order: centre[0] is position 51 and centre[3], the face-up one,
        // is position 48.
        EXPECT_EQ(idOf(centre[k]), stock[51 - k]);
        EXPECT_EQ(centre[k]->get<Card>()->faceDown, k < 3) << k;
    }
    // The pile is worth just its face-up card at this stage; the three face-down ones are not in
    // the figure.
    EXPECT_EQ(gm->throwedPoint, cardPointOfId(stock[48]));

    // The hands: the first mover's cards are 47..44, the other's 43..40, 0.25 s apart.
    std::vector<double> dealTimes;
    // A card counts as dealt when it leaves the stock, which is before it has settled in a hand.
    while (dealTimes.size() < 8 && now() < t0 + 5) {
        const size_t before = gm->deckList.size();
        advanceFrame();
        if (gm->deckList.size() < before) dealTimes.push_back(now() - t0);
    }
    ASSERT_EQ(dealTimes.size(), 8u);
    // The first card leaves one 0.25 s step after the deal begins. Four centre steps and the 0.2 s
    // move give 1.2, so the eight cards leave at about 1.45, 1.70 and so on up to 3.20.
    const double dealStart = dealTimes[0] - 0.25;
    EXPECT_NEAR(dealStart, 1.2, kTol);  // the face-up card's 0.2 s move ends the centre deal
    for (int i = 0; i < 8; ++i) EXPECT_NEAR(dealTimes[i], dealStart + 0.25 * (i + 1), kTol);
    advance(0.5);  // the last card fans in; the fanned cards are back in the hands
    // The ranges are half open: 44 to 47 for the computer, which opens, and 40 to 43 for the
    // human. Multisets are compared because the order within a hand is not what is tested.
    std::multiset<int> opIds, usIds, wantOp(stock.begin() + 44, stock.begin() + 48),
        wantUs(stock.begin() + 40, stock.begin() + 44);
    for (auto* c : hand(1)) opIds.insert(idOf(c));
    for (auto* c : hand(0)) usIds.insert(idOf(c));
    EXPECT_EQ(opIds, wantOp);
    EXPECT_EQ(usIds, wantUs);
    EXPECT_EQ(gm->deckList.size(), 40u);
    for (auto* c : hand(0)) EXPECT_FALSE(c->get<Card>()->faceDown);
    for (auto* c : hand(1)) EXPECT_TRUE(c->get<Card>()->faceDown);
    EXPECT_NEAR(gm->opponentGlowImage->alpha(), 1, 1e-3);
    EXPECT_NEAR(gm->usGlowImage->alpha(), 0, 1e-3);

    // The computer opens 0.5 s after the last card settles, and its card lands 0.17 s later.
    const double lastDealt = dealTimes[7];
    while (hand(1).size() == 4 && now() < t0 + 10) advanceFrame();
    // The 0.25 s is the last card's settling time. With that card out at 3.20 the throw is due at
    // about 3.95.
    EXPECT_NEAR(now() - t0, lastDealt + 0.25 + 0.5, kTol);
    // The referee runs when a thrown card lands, so a change in its run count marks the landing.
    const int runs = gm->refereeRuns;
    const double thrown = now();
    while (gm->refereeRuns == runs && now() < t0 + 10) advanceFrame();
    EXPECT_NEAR(now() - thrown, 0.17, kTol);

    // Play the hand out: the human taps its first card whenever it may.
    double lastRun = now();
    bool lastCaptured = false;
    int seenRuns = gm->refereeRuns;
    size_t opBefore = hand(1).size();
    // A negative time means that no throw is in flight; captureAt uses the same mark for no pause
    // running.
    double opThrowStart = -1;
    double captureAt = -1;
    engine::Node* capturer = nullptr;
    // Stock position -> seat that received it, and the seat to move when each deal began.
    std::map<int, int> receivedBy;
    std::map<int, engine::Node*> moverAtDeal;
    // Node ids already recorded, so that a card is noted on first sight and not again while it
    // stays in a hand. The opening hands are recorded as well, but the check after the loop starts
    // at position 39.
    std::set<std::uint64_t> dealtNodes;
    auto posOf = [&](int id) {
        return static_cast<int>(std::find(stock.begin(), stock.end(), id) - stock.begin());
    };
    while (!active(gm->turnEndPanel) && now() < t0 + 120) {
        if (humanToPlay()) tapCard(hand(0)[0]);
        // Read before the frame, because the referee can pass the turn within it. Comparing the
        // two afterwards tells a capture from a plain throw.
        engine::Node* mover = gm->currentPlayer;
        advanceFrame();
        // Sampled each frame so that a card is counted when it enters the holding area, whatever
        // happens to it later.
        watchGarbage();
        for (int seat = 0; seat < 2; ++seat) {
            auto cards = hand(seat);
            // A card being fanned hangs under the rotation parent and not in the hand. Leaving
            // these out would note a dealt card late, perhaps after the turn had moved on.
            for (auto* c : gm->cardsIn(seat == 0 ? gm->rotationParent : gm->rotationOpponentParent))
                cards.push_back(c);
            for (auto* c : cards) {
                if (!dealtNodes.insert(c->id()).second) continue;
                const int pos = posOf(idOf(c));
                receivedBy[pos] = seat;
                // Four centre cards leave positions 47 down to 0, dealt eight at a time, so each
                // deal starts at 47, 39, 31, 23, 15 or 7, which all leave 7 when divided by 8.
                if (pos % 8 == 7) moverAtDeal[pos] = gm->currentPlayer;
            }
        }
        if (hand(1).size() < opBefore) opThrowStart = now();
        opBefore = hand(1).size();
        // A capture leaves the turn with the capturer for a pause. The turn moving to the other
        // seat ends the pause, which is measured from the referee's run.
        if (captureAt >= 0 && gm->currentPlayer != capturer) {
            EXPECT_NEAR(now() - captureAt, 0.5, kTol) << "turn passes after the pause";
            captureAt = -1;
        }
        if (gm->refereeRuns != seenRuns) {
            // The run may belong to the human's card, in which case no computer throw is pending
            // and there is nothing to time.
            if (opThrowStart >= 0) {
                EXPECT_NEAR(now() - opThrowStart, 0.17, kTol) << "computer throw";
                opThrowStart = -1;
            }
            seenRuns = gm->refereeRuns;
            lastRun = now();
            // Without a capture the turn passes in the referee's own run.
            lastCaptured = gm->currentPlayer == mover;
            if (lastCaptured) {
                captureAt = now();
                capturer = mover;
            }
        }
    }
    ASSERT_TRUE(active(gm->turnEndPanel));
    EXPECT_FALSE(active(gm->popUpEnding));
    // Every later deal continues down the stock in groups of four, the seat to move first.
    for (int top = 39; top >= 7; top -= 8) {
        SCOPED_TRACE("deal from position " + std::to_string(top));
        // Asserted first, because operator[] below would insert a null node for a deal that was
        // missed.
        ASSERT_TRUE(moverAtDeal.count(top));
        const int first = gm->seatOf(moverAtDeal[top]);
        // For the deal from 39 the first mover gets 39 to 36 and the other seat 35 to 32. With
        // seats 0 and 1, `1 - first` is the other one.
        for (int k = 0; k < 4; ++k) {
            EXPECT_EQ(receivedBy[top - k], first);
            EXPECT_EQ(receivedBy[top - 4 - k], 1 - first);
        }
    }
    // A capturing last card opens the panel when the pause ends, a plain one when the last pile
    // has reached its taker.
    EXPECT_NEAR(now() - lastRun, lastCaptured ? 0.5 : 0.25, kTol);
    // The fixture's tally is not cleared between hands, so this has to be checked before the next
    // hand begins.
    EXPECT_TRUE(everyCardOnce());
    EXPECT_TRUE(gm->deckList.empty());
    EXPECT_EQ(gm->usCardPoint + gm->opponentCardPoint, 0);  // counts are cleared at hand end
    EXPECT_EQ(gm->turnEndUsPoint->text, std::to_string(gm->usPoint));
    EXPECT_EQ(gm->turnEndOpPlusPoint->text, "+" + std::to_string(gm->turnOp));
    EXPECT_GE(gm->turnUs + gm->turnOp, 3);  // at least the majority bonus

    // Continue: a new hand, opened by the human this time.
    ASSERT_TRUE(tapNode(gm->turnEndPanel->findDeep("DevamButton")));
    EXPECT_FALSE(active(gm->turnEndPanel));
    EXPECT_EQ(gm->turnUs + gm->turnOp, 0);
    EXPECT_EQ(gm->currentPlayer, gm->us);
    EXPECT_EQ(gm->deckList.size(), 52u);
}

// Cleaning up in mid-deal has to cancel the pending steps as well as remove the cards, so the test
// waits afterwards for anything that was left running.
TEST_F(TableTest, CleanGameStopsADealInProgress) {
    open({{"gameMod", "İKİLİ"}, {"Blof", "OFF"}});
    advanceFrame();
    // Dealing starts at about 1.2 s, so cards have left the stock at about 1.45 and 1.70 s and the
    // rest are still to come.
    advance(1.9);  // the centre is out, the hands are being dealt
    ASSERT_EQ(pile().size(), 4u);
    const size_t dealt = hand(0).size() + hand(1).size();
    ASSERT_GT(dealt, 0u);
    ASSERT_LT(dealt, 8u);
    gm->CleanGame();
    // Taken after the clean-up, so any difference later comes from a step that survived it.
    const auto stockLeft = gm->deckList.size();
    const int runs = gm->refereeRuns;
    // Longer than the rest of the deal and the opening throw would have taken, which end about 4 s
    // after the start.
    advance(6);
    EXPECT_TRUE(pile().empty());
    EXPECT_TRUE(hand(0).empty());
    EXPECT_TRUE(hand(1).empty());
    EXPECT_EQ(gm->deckList.size(), stockLeft);
    EXPECT_EQ(gm->refereeRuns, runs);
    EXPECT_FALSE(gm->mayPlay);
    EXPECT_FALSE(engine::tween::isTweening(gm->rotationParent));
}

TEST_F(TableTest, FourSeatDealGoesRoundFromTheFirstMover) {
    rng.pushInts({0, 1, 2, 30});  // identities 0, 1, 2; seat 1 deals, so seat 2 opens
    open({{"gameMod", "DÖRTLÜ"}, {"Blof", "OFF"}});
    advanceFrame();
    const std::vector<int> stock = gm->deckList;
    EXPECT_EQ(gm->currentPlayerNumber, 2);
    // The centre deal, then sixteen cards at 0.25 s, then a small margin for the last one.
    advance(1.25 + 4.0 + 0.1);
    const int order[4] = {2, 3, 0, 1};
    for (int g = 0; g < 4; ++g) {
        // Each seat takes four cards in a row from the back: positions 44 to 47 for seat 2, then
        // 40 to 43 for seat 3, down to 32 to 35 for seat 1.
        std::multiset<int> got, want(stock.begin() + 44 - 4 * g, stock.begin() + 48 - 4 * g);
        for (auto* c : hand(order[g])) got.insert(idOf(c));
        EXPECT_EQ(got, want) << "seat " << order[g];
    }
    // Gives the glows time to reach their end values.
    advance(0.3);
    EXPECT_NEAR(gm->Glows[2]->alpha(), 1, 1e-3);
    EXPECT_NEAR(gm->Glows[1]->alpha(), 0, 1e-3);
    // 52 less four in the centre and sixteen in the hands.
    EXPECT_EQ(gm->deckList.size(), 32u);
}

TEST_F(TableTest, FirstRunWritesTheDefaults) {
    open({});
    advanceFrame();
    auto& p = ctx().prefs();
    EXPECT_EQ(p.getString("gameMod"), "İKİLİ");
    EXPECT_EQ(p.getString("roundEnd"), "51");
    EXPECT_EQ(p.getString("Blof"), "OFF");
    EXPECT_EQ(p.getString("Audio"), "ON");
    // The gold is stored encrypted. A value that does not decrypt becomes an empty text here and
    // fails the comparison.
    EXPECT_EQ(zintu::Cipher::Decrypt(p.getString("UserGold"), gm->password).value_or(""), "0");
    EXPECT_EQ(gm->usNameText->text, "Siz");
    // The draw comes from the fallback generator, so the test holds it to its range and not to one
    // value.
    EXPECT_GE(gm->opponentGold, 50);
    EXPECT_LE(gm->opponentGold, 99);
    EXPECT_EQ(gm->endingNumber, 51);
}

// Without the password setting the gold is neither read nor written under some other key.
TEST_F(TableTest, MissingGoldPasswordLeavesTheStoredGoldAlone) {
    const struct {
        const char* name;
        std::map<std::string, std::string> prefs;
    } cases[] = {
        {"first run", {}},
        {"stored gold", {{"UserGold", *zintu::Cipher::Encrypt(std::string("1500"), "kerb47")}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Both cases use the same preferences, so what the first one wrote must go before the
        // second opens.
        ctx().prefs().deleteAll();
        ctx().settings().set("offline.gold_password", nullptr);
        open(c.prefs);
        advanceFrame();
        EXPECT_EQ(gm->usGold, 0);
        // A clear lead for the human, so that AddGold is called as it would be after a win.
        gm->usPoint = 60;
        gm->opponentPoint = 20;
        gm->AddGold();
        // The key must exist exactly when the case brought it: the first run must not create one.
        EXPECT_EQ(ctx().prefs().hasKey("UserGold"), c.prefs.count("UserGold") == 1);
        if (c.prefs.count("UserGold")) {
            // Compares the encrypted text itself, so even the same amount encrypted again under
            // another key would show.
            EXPECT_EQ(ctx().prefs().getString("UserGold"), c.prefs.at("UserGold"));
        }
        EXPECT_TRUE(logContains("offline.gold_password is not set"));
    }
}

TEST_F(TableTest, StoredTargetAndUnreadableGold) {
    // Three stored values at once: a target other than the default, gold that cannot be decrypted
    // and a mode name the table does not know. The last two must fall back without stopping the
    // scene.
    open({{"roundEnd", "101"}, {"UserGold", "not base64 at all"}, {"gameMod", "something"}});
    advanceFrame();
    EXPECT_EQ(gm->endingNumber, 101);
    EXPECT_EQ(gm->endCount->text, "Bitiş\n101");
    EXPECT_EQ(gm->usGold, 0);
    EXPECT_TRUE(gm->isDortlu);  // any other text is the partnership mode
    EXPECT_TRUE(gm->isEsli);
}

// Plays until the human may play with a card on the pile, then gives the hand and the pile the
// ranks of a missed capture: top 7, hand 9 and 7.
static void rigMissedCapture(TableTest& t) {
    ASSERT_TRUE(t.advanceUntil([&] { return t.humanToPlay() && !t.pile().empty(); }, 60));
    auto h = t.hand(0);
    ASSERT_GE(h.size(), 2u);
    // Changes the rank alone; the card's id stays, so it still counts as the same card of the
    // deck.
    t.pile().back()->get<Card>()->_cardnumber = 7;
    h[0]->get<Card>()->_cardnumber = 9;
    h[1]->get<Card>()->_cardnumber = 7;
    // The rest get a rank that does not match the 7, leaving h[1] as the one card that captures.
    for (size_t i = 2; i < h.size(); ++i) h[i]->get<Card>()->_cardnumber = 3;
}

// The parameter picks how the panel is answered. In 0 to 2 the refusal comes first and the held
// card is thrown; in 3 the video comes first, so the held card returns and the capturing one is
// played.
class MissedCaptureAnswers : public TableTest, public ::testing::WithParamInterface<int> {};

TEST_P(MissedCaptureAnswers, HeldCardIsThrownOnce) {
    FakeAds ads;
    open({{"gameMod", "İKİLİ"}, {"Blof", "OFF"}, {"roundEnd", "500"}}, &ads);
    rigMissedCapture(*this);
    auto cards = hand(0);
    engine::Node* held = cards[0];
    engine::Node* capturing = cards[1];
    const size_t before = cards.size();
    tapCard(held);
    advanceFrame();
    // The tap only holds the card back: the panel is up and the throw waits for an answer.
    ASSERT_TRUE(gm->wrongMove);
    EXPECT_EQ(deliveredEvents(), std::vector<std::string>{"wrong_move_clicked"});
    const int runs = gm->refereeRuns;
    switch (GetParam()) {
        case 0:  // the refuse button tapped twice
            gm->CloseMoveButton();
            gm->CloseMoveButton();
            break;
        case 1:  // a refusal, then the back key
            gm->CloseMoveButton();
            gm->backButtonRewardedFailed = false;
            gm->RewardedFailed();
            break;
        case 2:  // a refusal, then a video that ends anyway
            gm->CloseMoveButton();
            gm->AddRewarded();
            break;
        case 3:  // the video watched, then a late refusal
            gm->AddRewarded();
            gm->CloseMoveButton();
            break;
    }
    advance(0.4);
    // The throw starts between 0.4 and 0.7 s after the answer, so the hand is still whole here and
    // one card shorter at the next check. A second answer that also threw would make it two
    // shorter.
    EXPECT_EQ(hand(0).size(), before);
    advance(0.3);
    EXPECT_EQ(hand(0).size(), before - 1);
    EXPECT_EQ(gm->refereeRuns, runs + 1);  // one card landed, once
    const bool tookBack = GetParam() == 3;
    // Exactly one of the two cards is still in the hand, and which one depends on the first
    // answer.
    EXPECT_EQ(held->isChildOf(gm->us), tookBack);
    EXPECT_EQ(capturing->isChildOf(gm->us), !tookBack);
    EXPECT_FALSE(gm->wrongMove);
    EXPECT_FALSE(active(gm->wrongMovePanel));
    std::vector<std::string> events{"wrong_move_clicked"};
    // In case 2 AddRewarded runs too, but after the refusal it must not send this event.
    if (tookBack) events.push_back("wrong_move_rewarded_completed");
    EXPECT_EQ(deliveredEvents(), events);
}
INSTANTIATE_TEST_SUITE_P(Table, MissedCaptureAnswers, ::testing::Values(0, 1, 2, 3));

// The panel needs both a ready video and the help setting. With either one missing, the same
// missed capture is played as an ordinary throw.
TEST_F(TableTest, NoPanelWithoutAReadyVideoOrWithTheHelpOff) {
    struct Case {
        const char* what;
        bool ready, help;
    } cases[] = {{"no video", false, true}, {"help off", true, false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        FakeAds ads;
        ads.ready = c.ready;
        open({{"gameMod", "İKİLİ"}, {"Blof", "OFF"}, {"roundEnd", "500"}}, &ads);
        // Set after open, since opening the scene builds a new game manager.
        gm->gameHelp = c.help;
        rigMissedCapture(*this);
        const size_t before = hand(0).size();
        tapCard(hand(0)[0]);
        // Much shorter than the wait after an answered panel, so this also shows that the card
        // left the hand straight away.
        advance(0.1);
        EXPECT_FALSE(gm->wrongMove);
        EXPECT_FALSE(active(gm->wrongMovePanel));
        EXPECT_EQ(hand(0).size(), before - 1);
    }
}

TEST_F(TableTest, ArmedBluffDoesNotReachTheNextGame) {
    open({{"gameMod", "İKİLİ"}, {"Blof", "ON"}, {"roundEnd", "500"}});
    advanceFrame();
    gm->BlofClicked();
    ASSERT_TRUE(gm->isBlof);
    gm->NewGame();
    EXPECT_FALSE(gm->isBlof);
    ASSERT_TRUE(advanceUntil([&] { return humanToPlay(); }, 20));
    // Beyond the cleared flag, the next card played must really go down face up.
    engine::Node* card = hand(0)[0];
    tapCard(card);
    advance(0.1);
    EXPECT_FALSE(card->get<Card>()->faceDown);
    EXPECT_FALSE(gm->isBlof);
}

// A card played while the bluff button is still sliding in: the button goes back and stays dead.
TEST_F(TableTest, BluffOfferClosedBeforeItLandsStaysClosed) {
    open({{"gameMod", "İKİLİ"}, {"Blof", "ON"}, {"roundEnd", "500"}});
    advanceFrame();
    // The cases share one table, so each offer also starts from what the previous closing left
    // behind.
    for (double closeAfter : {0.1, 0.39, 0.5}) {
        SCOPED_TRACE(closeAfter);
        gm->OfferBlofButton();
        advance(closeAfter);
        gm->CloseBlofButtons();
        // Long enough for a leftover slide to finish; one that switched the button on at its end
        // would be caught here.
        advance(1.0);
        EXPECT_FALSE(buttonOf(gm->blofButton)->interactable);
        EXPECT_NEAR(gm->blofButton->position().x, gm->blofPos.x, 1e-3);
    }
}

TEST_F(TableTest, TwoQuickTapsPlayOneCard) {
    open({{"gameMod", "İKİLİ"}, {"Blof", "OFF"}, {"roundEnd", "500"}});
    ASSERT_TRUE(advanceUntil([&] { return humanToPlay(); }, 20));
    advance(0.3);  // let the fan settle
    auto cards = hand(0);
    // A real tap on the top card of the fan, then a quick second one on another card.
    ASSERT_TRUE(tapNode(cards.back()));
    // tapCard sets the selection and invokes the button itself, so this tap reaches the card's
    // handler whatever lies over the card. The turn must already be closed to it.
    tapCard(cards[0]);
    advance(0.1);
    EXPECT_EQ(hand(0).size(), cards.size() - 1);
    EXPECT_FALSE(cards.back()->isChildOf(gm->us));
    EXPECT_TRUE(cards[0]->isChildOf(gm->us));
}

TEST_F(TableTest, TakenStripShowsTheFaceDownCardsTheHumanTakes) {
    rng.pushInts({0, 7});  // the computer deals, so the human opens on the four centre cards
    open({{"gameMod", "İKİLİ"}, {"Blof", "OFF"}, {"roundEnd", "500"}});
    ASSERT_TRUE(advanceUntil([&] { return humanToPlay(); }, 10));
    auto centre = pile();
    ASSERT_EQ(centre.size(), 4u);
    // Sprites are noted before the capture, while the cards still lie face down on the pile.
    std::multiset<std::string> faceDown;
    for (auto* c : centre)
        if (c->get<Card>()->faceDown) faceDown.insert(c->get<Card>()->cardSprite);
    ASSERT_EQ(faceDown.size(), 3u);
    // A Jack takes the pile whatever its top card is, so the capture does not depend on the
    // shuffle.
    hand(0)[0]->get<Card>()->_cardnumber = kJack;
    tapCard(hand(0)[0]);
    // The throw's 0.17 s and then time for the strip to fade in.
    advance(0.17 + 0.6);
    std::multiset<std::string> shown;
    for (const auto& slot : gm->BackTaken->children()) {
        auto* img = slot->get<engine::Image>();
        // Slots that are not in use stay transparent, so opacity tells which pictures the player
        // sees.
        if (img->alpha() > 0.5f) shown.insert(img->sprite);
    }
    EXPECT_EQ(shown, faceDown);
    // The four centre cards and the Jack that took them.
    EXPECT_EQ(gm->usCardPoint, 5);
    advance(2.5);  // each slot fades out again 2 s after it has faded in
    for (const auto& slot : gm->BackTaken->children())
        EXPECT_LT(slot->get<engine::Image>()->alpha(), 0.01f);
}

TEST_F(TableTest, OneCardArtHolderPerRun) {
    open({});
    advanceFrame();
    auto* first = AllCardsHolder::instance();
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(first->cardPointsHolder.size(), 52u);
    EXPECT_EQ(first->cardPointsHolder[kTenOfDiamonds], 3);
    EXPECT_EQ(first->cards_spriteSheet[kTwoOfClubs], "sinek_1");
    ctx().scenes().loadNow("Offline");  // the scene brings a second holder
    // Time for the second holder to find the first one and remove itself.
    advanceFrames(2);
    EXPECT_EQ(AllCardsHolder::instance(), first);
    // The surviving holder lives under the kept root, which outlasts a scene load.
    EXPECT_EQ(ctx().scenes().keptRoot().getAllInChildren<AllCardsHolder>(true).size(), 1u);
}

TEST_F(TableTest, TwoSeatGameEndPanel) {
    struct Case {
        int us, op, result;
        const char* headline;
        engine::Color usColour, opColour;
        bool usMark, opMark;
        const char* sound;  // nullptr: none
    } cases[] = {
        {60, 55, 1, "KAZANDINIZ!", {0, 1, 0, 1}, {1, 0, 0, 1}, true, false, "win"},
        {55, 60, -1, "KAYBETTİNİZ!", {1, 0, 0, 1}, {0, 1, 0, 1}, false, true, "lose"},
        {53, 53, 0, "BERABERE!", {1, 1, 1, 1}, {1, 1, 1, 1}, false, false, nullptr},
    };
    open({{"gameMod", "İKİLİ"}, {"Audio", "ON"}});
    advanceFrame();
    // All three results go to the same panel, so each call must overwrite what the last one left:
    // the draw has to turn the red and green of the loss white again and hide its mark.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.headline);
        // Otherwise the first case's win sound would still be in the list for the other two.
        ctx().audio().clearPlayed();
        gm->usPoint = c.us;
        gm->opponentPoint = c.op;
        gm->EndGamePanelAttiributes(c.result);
        EXPECT_EQ(gm->winLoseText->text, c.headline);
        EXPECT_EQ(gm->loserPointText->text, std::to_string(c.us));  // the human's slot
        EXPECT_EQ(gm->winnerPointText->text, std::to_string(c.op));
        EXPECT_EQ(gm->loserPointText->color(), c.usColour);
        EXPECT_EQ(gm->winnerPointText->color(), c.opColour);
        EXPECT_EQ(gm->loserImage->node().child(0)->activeSelf(), c.usMark);
        EXPECT_EQ(gm->winnerImage->node().child(0)->activeSelf(), c.opMark);
        const auto& played = ctx().audio().played();
        const bool win = std::find(played.begin(), played.end(), "win") != played.end();
        const bool lose = std::find(played.begin(), played.end(), "lose") != played.end();
        // The test for null comes first, because a std::string cannot be built from a null
        // pointer. In the draw both sides are false.
        EXPECT_EQ(win, c.sound && std::string(c.sound) == "win");
        EXPECT_EQ(lose, c.sound && std::string(c.sound) == "lose");
        if (c.result == -1) {
            EXPECT_EQ(gm->effectImage->color(), engine::Color(1, 0, 0, 1));
            EXPECT_EQ(gm->effectImage->sprite, gm->defaultEffectSprite);
        } else {
            // Reached by the win and by the draw, the latter right after the loss has put the
            // default sprite in place.
            EXPECT_TRUE(gm->effectisAlive);  // the turning light runs
            EXPECT_EQ(gm->effectImage->sprite, gm->rotatingEffectSprite);
        }
    }
}

TEST_F(TableTest, FourSeatGameEndRows) {
    struct Case {
        const char* gameMod;
        // Totals go by seat, greenRows by panel row. The two differ in the partnership mode, where
        // rows 0 and 1 show seats 0 and 2: totals of 40, 55, 40, 55 make the last two rows green.
        std::array<int, 4> totals;
        std::array<bool, 4> greenRows;
    } cases[] = {
        {"DÖRTLÜ", {60, 60, 10, 5}, {true, true, false, false}},
        {"DÖRTLÜ", {55, 60, 20, 30}, {false, true, false, false}},
        {"EŞLİ", {55, 40, 55, 40}, {true, true, false, false}},
        {"EŞLİ", {40, 55, 40, 55}, {false, false, true, true}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.gameMod) + " " + std::to_string(c.totals[0]));
        // The mode is read from the preferences when the table opens, so each case needs its own.
        open({{"gameMod", c.gameMod}});
        advanceFrame();
        gm->playerPoints = c.totals;
        // The winner comes from the game's own rule, so this test checks how the panel shows a
        // result and not how it is decided.
        const bool won = fourSeatHumanWins(*gm, gm->mode());
        gm->EndDortluGamePanelAttiributes(won);
        EXPECT_EQ(gm->winLoseText->text, won ? "KAZANDINIZ!" : "KAYBETTİNİZ!");
        for (int r = 0; r < 4; ++r) {
            EXPECT_EQ(gm->endPanelDortluPoints[r]->color(),
                      c.greenRows[r] ? engine::Color(0, 1, 0, 1) : engine::Color(1, 0, 0, 1))
                << "row " << r;
            EXPECT_EQ(gm->endPanelDortluPics[r]->node().child(0)->activeSelf(), c.greenRows[r]);
        }
        if (gm->isEsli) {  // partners stand in adjacent rows
            EXPECT_EQ(gm->endPanelDortluPoints[1]->text, std::to_string(c.totals[2]));
        }
    }
}

TEST_F(TableTest, NewGameDrawsComputerGold) {
    open({{"gameMod", "İKİLİ"}});
    advanceFrame();
    ASSERT_EQ(gm->usGold, 0);
    gm->NewGame();
    EXPECT_EQ(gm->opponentGold, 0);  // the clean-up draw with no gold of one's own
    // All three computer seats get gold, even though this game has two seats.
    for (int s = 1; s <= 3; ++s) {
        EXPECT_GE(gm->playersGold[s], 50);
        EXPECT_LE(gm->playersGold[s], 99);
    }
    EXPECT_EQ(deliveredEvents(), std::vector<std::string>{"start_new_game"});
}

TEST_F(TableTest, HandEndPanelAndContinue) {
    for (bool interstitial : {true, false}) {
        SCOPED_TRACE(interstitial ? "interstitial on" : "interstitial off");
        FakeAds ads;
        open({{"gameMod", "İKİLİ"}}, &ads);
        advanceFrame();
        // Switches the interstitial at the hand end, and has to be set again for each newly opened
        // table.
        gm->Json_Android_Int = interstitial;
        gm->turnUs = 7;
        // Called directly, so no hand has to be played; the 7 points above stand for the hand's
        // result.
        gm->TurnEndSlideNoCard();
        EXPECT_EQ(ads.interstitialsShown, interstitial ? 1 : 0);
        EXPECT_TRUE(active(gm->turnEndPanel));
        EXPECT_TRUE(active(gm->turnEndIkili));
        EXPECT_FALSE(active(gm->turnEndDortlu));
        EXPECT_EQ(gm->turnEndUsPlusPoint->text, "+7");
    }
    // A side at the target: continue only closes the panel.
    gm->CleanGame();
    // Reaching the target exactly is enough to stop the next hand.
    gm->usPoint = gm->endingNumber;
    gm->DevamButton();
    EXPECT_FALSE(active(gm->turnEndPanel));
    // A new hand would have put its first centre card out after 0.25 s, so empty places now mean
    // that no deal began.
    advance(3);
    EXPECT_TRUE(pile().empty());
    EXPECT_TRUE(hand(0).empty());
    EXPECT_EQ(gm->turnUs, 0);
}

TEST_F(TableTest, LoadOnlineLevelSwitchesAfterASecond) {
    // An empty scene is enough, as the test looks at the switch and not at what is loaded.
    ctx().scenes().registerScene("Online", 1, [](engine::Node&) {});
    open({{"gameMod", "İKİLİ"}});
    advanceFrame();
    gm->LoadOnlineLevel();
    // Stops shortly before the second is up, and the next step goes to 1.1 s, so the switch must
    // fall between them.
    advance(0.9);
    EXPECT_EQ(ctx().scenes().activeScene().name, "Offline");
    advance(0.2);
    EXPECT_EQ(ctx().scenes().activeScene().name, "Online");
    // The table's manager must go with its scene and not stay behind as a stale instance.
    EXPECT_EQ(GameManager::instance(), nullptr);
}

TEST_F(TableTest, AfterSeatThreeTheHumanPlaysAtOnce) {
    open({{"gameMod", "DÖRTLÜ"}, {"Blof", "OFF"}, {"roundEnd", "500"}});
    bool checked = false;
    // At 60 frames a second this gives the game two minutes to reach the situation.
    for (int i = 0; i < 60 * 120 && !checked; ++i) {
        if (humanToPlay()) tapCard(hand(0)[0]);
        // Both values are read before the frame so that the very frame in which the turn passes
        // can be recognised.
        const int runs = gm->refereeRuns;
        const int mover = gm->currentPlayerNumber;
        advanceFrame();
        // Seat 3 has just landed a card without capturing, since a capture would keep the turn for
        // the pause. An empty hand is left out because a deal would have to come first.
        if (gm->refereeRuns != runs && mover == 3 && gm->currentPlayerNumber == 0 &&
            !hand(0).empty()) {
            EXPECT_TRUE(gm->mayPlay);
            EXPECT_FALSE(gm->isInvoking("Esli_LetAIThrow"));
            checked = true;
        }
    }
    // Without this the test would pass when the situation had not come up at all.
    EXPECT_TRUE(checked);
}
