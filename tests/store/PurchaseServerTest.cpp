// Buying coin packs against a real zintu-server: through the store panel and the store's
// purchase dialog, the coins credited by the backend from the signed receipt once, and every
// receipt that must not pay (used, another account's, forged), and a purchase whose crediting
// was cut off, credited at the next start.
#include <gtest/gtest.h>

#include "ShopFixture.h"
#include "platform/services/OnlineServices.h"
#include "platform/services/backend/BackendClient.h"
#include "server/identity/SignedToken.h"

using namespace zintu;

namespace {

const std::string kPack = "InAppPurchasePanel/Body/Packs/";
const std::string kDialog = "PlatformOverlays/Purchase/Box/";

class PurchaseServerTest : public test::RealShopTest {
  protected:
    void SetUp() override {
        startGame();
        ASSERT_TRUE(signIn());
        ASSERT_TRUE(net->pumpUntil([&] { return store().isInit; }));
    }
    // The store button, then the panel settles.
    void openStore() {
        in([&] { ui().ShopBtnClick(); });
        net->pumpFor(0.2);
        in([&] { c->harness->advance(0.7); });
    }
    // A receipt the server's store signs for this ticket (what the dialog's "buy" fetches).
    std::string receiptFor(const std::string& ticket, const std::string& product, Client& who) {
        std::string receipt;
        bool done = false;
        net->with(who, [&] {
            services::online::StandIns().purchase(
                ticket, product,
                [&](const std::string& r) {
                    receipt = r;
                    done = true;
                },
                [&](const backend::Error&) { done = true; });
        });
        EXPECT_TRUE(net->pumpUntil([&] { return done; }));
        return receipt;
    }
    // Hands a purchase over as the store would and lets the game answer it.
    void deliver(const std::string& product, const std::string& receipt) {
        in([&] { storeSdk().DeliverPurchase(product, receipt); });
        net->pumpFor(0.6);
    }
};

TEST_F(PurchaseServerTest, APackBoughtThroughTheDialogIsCreditedOnceFromItsReceipt) {
    const std::string id = playerId();
    const long long before = serverBalance(id);
    ASSERT_EQ(record().BC_COIN, before);
    openStore();
    // Coin labels from the title data, prices as the store writes them in English.
    EXPECT_EQ(text(kPack + "chip_450/Coins"), "45.000");
    EXPECT_EQ(text(kPack + "chip_450/Price/Text"), "₺39.99");
    EXPECT_EQ(text("InAppPurchasePanel/Body/TotalGold"),
              engine::formatNumber(static_cast<int>(before), "n0", "en"));

    ASSERT_TRUE(tap(kPack + "chip_450"));
    EXPECT_TRUE(store().isInAppProcessing);
    EXPECT_FALSE(shown("InAppPurchasePanel"));  // the dialog takes over
    ASSERT_TRUE(shown(kDialog + "Buy"));
    EXPECT_EQ(text(kDialog + "Price"), "₺39.99");
    EXPECT_EQ(text(kDialog + "Product"), "chip_450");
    ASSERT_TRUE(tap(kDialog + "Buy"));

    ASSERT_TRUE(net->pumpUntil([&] { return serverBalance(id) == before + 45000; }));
    ASSERT_TRUE(net->pumpUntil([&] { return record().BC_COIN == before + 45000; }));
    net->pumpFor(0.3);
    EXPECT_FALSE(shown("PlatformOverlays/Purchase"));
    EXPECT_FALSE(store().isInAppProcessing);
    EXPECT_TRUE(shown("InAppPurchaseCompletedPanel"));
    EXPECT_EQ(text("InAppPurchaseCompletedPanel/Text"), "45,000 THANKS FOR PURCHASING COINS!");
    EXPECT_EQ(text("LobbyScreen/PlayerGold"),
              engine::formatNumber(static_cast<int>(before + 45000), "n0", "en"));
    // Confirmed to the store; ads off for good on this device and for the account.
    EXPECT_TRUE(storeSdk().unfinished().empty());
    EXPECT_FALSE(record().CAN_SHOW_AD);
    EXPECT_EQ(in([] { return engine::ctx().prefs().getInt("CAN_SHOW_AD", 1); }), 0);
    ASSERT_TRUE(net->pumpUntil([&] { return userData(id, "CAN_SHOW_AD") == "0"; }));

    // Nothing more arrives later.
    net->pumpFor(0.5);
    EXPECT_EQ(serverBalance(id), before + 45000);
    EXPECT_EQ(record().BC_COIN, before + 45000);
}

TEST_F(PurchaseServerTest, CancellingTheDialogChargesNothingAndReopensTheStore) {
    const std::string id = playerId();
    const long long before = serverBalance(id);
    openStore();
    ASSERT_TRUE(tap(kPack + "chip_100"));
    ASSERT_TRUE(tap(kDialog + "Cancel"));
    ASSERT_TRUE(net->pumpUntil([&] { return shown("InAppPurchaseFailedPanel"); }));
    EXPECT_EQ(text("InAppPurchaseFailedPanel/Text"), "THE PURCHASE WAS CANCELLED.");
    EXPECT_TRUE(shown("InAppPurchasePanel"));
    EXPECT_FALSE(store().isInAppProcessing);
    EXPECT_TRUE(record().CAN_SHOW_AD);
    net->pumpFor(0.3);
    EXPECT_EQ(serverBalance(id), before);
}

// Receipts that must never pay, each handed over by a store as if it were a purchase.
TEST_F(PurchaseServerTest, UsedForeignAndForgedReceiptsPayNothing) {
    const std::string id = playerId();
    const std::string ticket = *record().PLAYFAB_SESSION_TICKET;
    auto& other = net->add("other");
    ASSERT_TRUE(net->loginAsGuest(other));
    const long long theirBalance = serverBalance(other.playerId);
    const std::string mine = receiptFor(ticket, "chip_275", *c);
    const std::string theirs = receiptFor(other.ticket, "chip_275", other);
    ASSERT_FALSE(mine.empty());
    ASSERT_FALSE(theirs.empty());

    // The first delivery of a valid receipt pays; the same receipt again does not.
    long long balance = serverBalance(id);
    deliver("chip_275", mine);
    ASSERT_TRUE(net->pumpUntil([&] { return serverBalance(id) == balance + 27500; }));
    ASSERT_TRUE(net->pumpUntil([&] { return record().BC_COIN == balance + 27500; }));
    balance += 27500;

    auto forged = server::identity::signToken("not-the-store-key", {{"iss", "zintu-store"},
                                                                    {"aud", "zintu-backend"},
                                                                    {"sub", id},
                                                                    {"product", "chip_200000"},
                                                                    {"rid", "forged-1"},
                                                                    {"iat", 0},
                                                                    {"exp", 4102444800}});
    const struct {
        const char* what;
        std::string product, receipt;
        bool keptForItsOwner;
    } cases[] = {
        {"the same receipt again", "chip_275", mine, false},
        {"another account's receipt", "chip_275", theirs, true},
        {"a receipt signed by someone else", "chip_200000", forged, true},
        {"a receipt with its signature changed", "chip_275",
         mine.substr(0, mine.size() - 2) + (mine.back() == 'A' ? "BB" : "AA"), true},
    };
    for (const auto& k : cases) {
        SCOPED_TRACE(k.what);
        const auto before = storeSdk().unfinished().size();
        deliver(k.product, k.receipt);
        net->pumpFor(0.5);
        EXPECT_EQ(serverBalance(id), balance);
        EXPECT_EQ(record().BC_COIN, balance);
        // Only a receipt credited before is confirmed; the others stay with the store, unpaid.
        EXPECT_EQ(storeSdk().unfinished().size(), before + (k.keptForItsOwner ? 1 : 0));
    }
    // The other account's balance is untouched too.
    EXPECT_EQ(serverBalance(other.playerId), theirBalance);
}

TEST_F(PurchaseServerTest, APurchaseCutOffBeforeItsCreditIsCreditedAtTheNextStart) {
    const std::string id = playerId();
    const long long before = serverBalance(id);
    openStore();
    ASSERT_TRUE(tap(kPack + "chip_1350"));
    // The payment goes through; the backend is out of reach before the coins are credited.
    auto http = std::make_unique<backend::BackendClient>(
        *app::ensureOnlineConnection(c->ctx()).http, "http://127.0.0.1:1");
    in([&] { account::OnlineServices::current().backend = http.get(); });
    ASSERT_TRUE(tap(kDialog + "Buy"));
    ASSERT_TRUE(net->pumpUntil([&] { return !store().isInAppProcessing; }));
    ASSERT_TRUE(
        net->pumpUntil([&] { return ui().checkYourInternetConnectionNotification->activeSelf(); }));
    EXPECT_EQ(storeSdk().unfinished().size(), 1u);
    EXPECT_EQ(serverBalance(id), before);
    EXPECT_EQ(record().BC_COIN, before);

    // The next start of the game on this installation.
    in([&] { account::OnlineServices::current().backend = nullptr; });
    http.reset();
    startGame();
    ASSERT_TRUE(signIn());
    ASSERT_EQ(playerId(), id);
    ASSERT_TRUE(net->pumpUntil([&] { return serverBalance(id) == before + 135000; }));
    ASSERT_TRUE(net->pumpUntil([&] { return record().BC_COIN == before + 135000; }));
    EXPECT_TRUE(storeSdk().unfinished().empty());
    EXPECT_TRUE(shown("InAppPurchaseCompletedPanel"));
    EXPECT_FALSE(record().CAN_SHOW_AD);

    // And only once: a further start finds nothing left.
    startGame();
    ASSERT_TRUE(signIn());
    net->pumpFor(0.5);
    EXPECT_EQ(serverBalance(id), before + 135000);
    EXPECT_EQ(record().BC_COIN, before + 135000);
}

}  // namespace

namespace {

// Today's offer: the discount pack bought from the discount panel.
TEST_F(PurchaseServerTest, TheDiscountPackBoughtFromTheOfferPanelPaysTheOffersCoins) {
    const std::string id = playerId();
    const long long before = serverBalance(id);
    int badgeClosed = 0;
    in([&] {
        account::AccountNeighbours::current().closeDiscountWarningPanel = [&] { ++badgeClosed; };
        auto& r = account::AccountDataScript::record();
        r.isOfferActive = true;
        r.discountRate = "60";
        store().OnDiscountPanelOpened();
    });
    in([&] { c->harness->advance(0.8); });
    ASSERT_TRUE(shown("DiscountPanel"));
    EXPECT_EQ(text("DiscountPanel/Body/DiscountPack/Price"), "₺49.99");
    EXPECT_EQ(text("DiscountPanel/Body/DiscountPack/chip_indirim/Text"), "₺49.99");
    EXPECT_EQ(text("DiscountPanel/Body/DiscountPack/Coins"), "1,200,000");
    ASSERT_TRUE(tap("DiscountPanel/Body/DiscountPack/chip_indirim"));
    ASSERT_TRUE(tap(kDialog + "Buy"));
    ASSERT_TRUE(net->pumpUntil([&] { return serverBalance(id) == before + 1200000; }));
    ASSERT_TRUE(net->pumpUntil([&] { return !shown("DiscountPanel"); }));
    EXPECT_EQ(record().BC_COIN, before + 1200000);
    EXPECT_EQ(in([] { return engine::ctx().prefs().getInt("DAILY_OFFER_BOUGHT", 0); }), 1);
    EXPECT_TRUE(store().isDiscountPurchased);
    EXPECT_EQ(badgeClosed, 1);
    EXPECT_FALSE(shown("InAppPurchasePanel"));  // the store does not open
    EXPECT_EQ(text("InAppPurchaseCompletedPanel/Text"), "1,200,000 THANKS FOR PURCHASING COINS!");
}

// The store hands over another product than the one chosen: it is still paid, by its own coins.
TEST_F(PurchaseServerTest, ADeliveryOfAnotherProductIsCreditedByItsOwnProduct) {
    const std::string id = playerId();
    const long long before = serverBalance(id);
    const std::string receipt = receiptFor(*record().PLAYFAB_SESSION_TICKET, "chip_3000", *c);
    openStore();
    ASSERT_TRUE(tap(kPack + "chip_100"));
    ASSERT_TRUE(tap(kDialog + "Cancel"));
    in([&] { store().isInAppProcessing = true; });  // as if the chip_100 purchase were under way
    deliver("chip_3000", receipt);
    ASSERT_TRUE(net->pumpUntil([&] { return serverBalance(id) == before + 300000; }));
    ASSERT_TRUE(net->pumpUntil([&] { return record().BC_COIN == before + 300000; }));
    EXPECT_EQ(text("InAppPurchaseCompletedPanel/Text"), "300,000 THANKS FOR PURCHASING COINS!");
    EXPECT_TRUE(storeSdk().unfinished().empty());
}

}  // namespace
