// Gifts bought by taps at a table over the real server: the giver pays once, both devices show
// the picture at the receiver's spot, a second buy while the debit is on its way is refused, an
// empty seat gets nothing, and a forged or out-of-list gift is dropped at the boundary.
#include <gtest/gtest.h>

#include "ingame/InGameFixture.h"

namespace {

using namespace zintu;
using namespace zintu::match;
using namespace zintu::match::testing;

class Gifts : public InGameTable {
  protected:
    // Opens the gift panel from a seat's gift button, picks a gift and presses send.
    void buyByTaps(Client& c, int slot, int giftID) {
        auto& g = gm(c);
        ASSERT_TRUE(tapIn(c, g.giftButton(slot)));
        ASSERT_TRUE(shown(g.inGameGiftPanel));
        ASSERT_TRUE(tapIn(c, g.gifts.at(static_cast<std::size_t>(giftID)).node.get()));
        ASSERT_TRUE(tapIn(c, g.sendButton()));
    }
    void setPrice(int giftID, int price) {
        for (Client* c : {&a, &b}) gm(*c).giftPrices.at(static_cast<std::size_t>(giftID)) = price;
    }
    engine::Node* landed(Client& c, int slot) {
        return net->with(c, [&] { return gm(c).shownGift(slot); });
    }
};

TEST_F(Gifts, AGiftBoughtWithJustEnoughCoinsIsPaidOnceAndShownOnBoth) {
    seatBoth(false);
    const long long startA = coinsOnServer(a), startB = coinsOnServer(b);
    ASSERT_GT(startA, 0);
    loadCoins(a);
    setPrice(3, static_cast<int>(startA));
    // What the giver's seat published before the purchase, as the receiver reads it.
    const int published = net->with(b, [] {
        const auto* v = online::Rooms().roomProperty("SEAT0_BC_COIN");
        auto* s = v ? std::get_if<std::string>(v) : nullptr;
        return s ? std::stoi(*s) : -1;
    });
    ASSERT_GE(published, 0);

    buyByTaps(a, 2, 3);
    ASSERT_TRUE(net->pumpUntil([&] {
        return landed(a, 2) && landed(b, 0) && !gm(a).debitPending() && coinsOnServer(a) == 0;
    }));
    // The picture: on the giver's device at the opponent's spot, on the receiver's at its own.
    EXPECT_EQ(net->with(a, [&] { return landed(a, 2)->get<engine::Image>()->sprite; }), "gift_3");
    EXPECT_EQ(landed(a, 0), nullptr);
    EXPECT_EQ(landed(b, 2), nullptr);
    EXPECT_EQ(m(a).common.playerGiftIndex[1], 3);
    EXPECT_EQ(m(b).common.playerGiftIndex[1], 3);
    EXPECT_EQ(coins(a), 0);
    EXPECT_EQ(coinsOnServer(b), startB);
    // The flight ends at the receiver's gift spot.
    ASSERT_TRUE(net->pumpUntil([&] {
        return net->with(b, [&] {
            auto* spot = gm(b).table()->find("GiftSpot_0");
            auto d = landed(b, 0)->position() - spot->position();
            return std::abs(d.x) < 0.5f && std::abs(d.y) < 0.5f;
        });
    }));
    // Nothing left to pay with: a second tap on send sends nothing.
    ASSERT_TRUE(tapIn(a, gm(a).sendButton()));
    net->pumpUntil([] { return false; }, 0.5);
    EXPECT_EQ(callsHeard(bLog, names::kSendGift), 1);
    EXPECT_EQ(coinsOnServer(a), 0);
    // The receiver's device shows the giver's balance as published, less the price.
    net->with(b, [&] {
        EXPECT_EQ(m(b).slot(2).coin->text, account::UIManagerIhaleliIhalesizEsli::FormatBCoinText(
                                               published - static_cast<int>(startA)));
    });
}

TEST_F(Gifts, ASecondBuyBeforeTheDebitIsAnsweredIsRefused) {
    seatBoth(false);
    const long long start = coinsOnServer(a);
    loadCoins(a);
    setPrice(1, static_cast<int>(start / 4));
    buyByTaps(a, 0, 1);  // a gift for the own seat
    EXPECT_TRUE(gm(a).debitPending());
    ASSERT_TRUE(tapIn(a, gm(a).sendButton()));
    ASSERT_TRUE(net->pumpUntil([&] { return !gm(a).debitPending() && landed(b, 2); }));
    net->pumpUntil([] { return false; }, 0.5);
    EXPECT_EQ(callsHeard(bLog, names::kSendGift), 1);
    EXPECT_EQ(coinsOnServer(a), start - start / 4);
    EXPECT_EQ(coins(a), start - start / 4);
    // Own seat on the giver's device, the opponent's slot on the other one.
    EXPECT_NE(landed(a, 0), nullptr);
    EXPECT_EQ(m(b).common.playerGiftIndex[0], 1);
    // Once answered, the next gift goes out and replaces the first picture at that seat.
    ASSERT_TRUE(tapIn(a, gm(a).sendButton()));
    ASSERT_TRUE(net->pumpUntil(
        [&] { return callsHeard(bLog, names::kSendGift) == 2 && !gm(a).debitPending(); }));
    net->pumpUntil([] { return false; }, 0.2);
    const int shownOnB = net->with(b, [&] {
        int n = 0;
        for (auto* x : gm(b).table()->findAllWithTag("GiftPrefab_2")) n += !x->destroyPending();
        return n;
    });
    EXPECT_EQ(shownOnB, 1);
    EXPECT_EQ(coinsOnServer(a), start - 2 * (start / 4));
}

TEST_F(Gifts, AGiftForAnEmptySeatIsNotSent) {
    net->with(a, [&] {
        services::rooms::RoomOptions o;
        o.maxPlayers = 2;
        o.customRoomProperties = {{"C0", 100}, {"C2", 0}, {"BLOF_ENABLED", 1}, {"FINISH_NUM", 40}};
        ASSERT_TRUE(online::Rooms().createRoom("table-alone", o, {}));
    });
    ASSERT_TRUE(net->pumpUntil([&] { return m(a).common.PlayerSeatNumber == 0; }));
    const long long start = coinsOnServer(a);
    loadCoins(a);
    buyByTaps(a, 2, 0);
    net->pumpUntil([] { return false; }, 0.5);
    EXPECT_EQ(callsHeard(aLog, names::kSendGift), 0);
    EXPECT_FALSE(gm(a).debitPending());
    EXPECT_EQ(coinsOnServer(a), start);
    EXPECT_EQ(landed(a, 2), nullptr);
}

TEST_F(Gifts, GiftCallsThatFailTheChecksAreDropped) {
    seatBoth(false);
    struct Case {
        const char* what;
        Args args;
    };
    // Bora holds seat 1.
    const std::vector<Case> cases = {
        {"another seat as giver", {0, 1, 2, true}}, {"target out of range", {1, 4, 2, true}},
        {"gift not in the list", {1, 0, 8, true}},  {"negative gift", {1, 0, -1, true}},
        {"without the price", {1, 0, 2, false}},
    };
    for (const auto& c : cases) {
        const auto before = m(a).dropped.size();
        const auto marks = m(a).common.playerGiftIndex;
        net->with(b, [&] {
            online::Rooms().rpc(names::kGiftChannel, names::kSendGift, Target::AllViaServer,
                                c.args);
        });
        ASSERT_TRUE(net->pumpUntil([&] { return m(a).dropped.size() > before; })) << c.what;
        EXPECT_EQ(landed(a, 0), nullptr) << c.what;
        EXPECT_EQ(landed(a, 2), nullptr) << c.what;
        EXPECT_EQ(m(a).common.playerGiftIndex, marks) << c.what;
    }
}

TEST_F(Gifts, LeavingTheTableClosesThePanelAndFadesTheGifts) {
    seatBoth(false);
    loadCoins(a);
    setPrice(0, 1);
    buyByTaps(a, 2, 0);
    ASSERT_TRUE(net->pumpUntil([&] { return landed(a, 2) && !gm(a).debitPending(); }));
    ASSERT_TRUE(shown(gm(a).inGameGiftPanel));
    net->with(a, [] { online::Rooms().leaveRoom(); });
    ASSERT_TRUE(net->pumpUntil([&] { return !shown(gm(a).inGameGiftPanel) && !landed(a, 2); }));
}

}  // namespace
