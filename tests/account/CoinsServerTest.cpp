// Coins and statistics against a real zintu-server on loopback: owed coins, refusals and what
// the server ends up holding.
#include <gtest/gtest.h>

#include "AccountFixture.h"
#include "Harness.h"
#include "platform/net/Http.h"
#include "platform/services/ads/AdsPlatform.h"
#include "shop/AdManager.h"

using namespace zintu;
using account::AccountDataScript;

namespace {

class CoinsServerTest : public test::AccountTest {
  protected:
    test::TestServer server;
    std::unique_ptr<net::HttpClient> http;
    std::unique_ptr<backend::BackendClient> live, dead;
    std::string ticket;
    int hook = 0;

    void SetUp() override {
        http = std::make_unique<net::HttpClient>(ctx().dispatch());
        auto* h = http.get();
        hook = ctx().engine().addFrameHook("http", [h] { h->poll(); });
        live = std::make_unique<backend::BackendClient>(
            *http, "http://127.0.0.1:" + std::to_string(server.port()));
        // Nothing listens on port 1: every call fails without an answer.
        dead = std::make_unique<backend::BackendClient>(*http, "http://127.0.0.1:1");
        std::optional<backend::wire::LoginResult> login;
        live->loginWithAndroidDeviceId(
            "device-1", {true, "ZINTU", "device-1"},
            [&](const backend::wire::LoginResult& res) { login = res; },
            [](const backend::Error& e) { ADD_FAILURE() << e.name; });
        ASSERT_TRUE(waitFor([&] { return login.has_value(); }));
        ticket = login->sessionTicket;
        use(live.get());
        openOnline();
        signedInAs(login->playerId, static_cast<int>(login->virtualCurrency.at("BC")));
    }
    void TearDown() override { ctx().engine().removeFrameHook(hook); }

    // Frames until the server's answers made pred true (bounded by the wall clock; the answers
    // come over sockets, and a loaded machine's disk can hold a write for seconds).
    bool waitFor(const std::function<bool()>& pred) { return waitUntil(pred); }
    void use(backend::IBackend* b) { account::OnlineServices::current().backend = b; }
    const std::string& id() { return *r().PLAYFAB_ID; }

    long long serverBalance() {
        auto res = server.call("GetUserVirtualCurrency", nlohmann::json::object(), ticket);
        return res.body["data"]["VirtualCurrency"]["BC"].get<long long>();
    }
    std::optional<long long> serverStat(const std::string& name) {
        auto res = server.call("GetPlayerStatistics", nlohmann::json::object(), ticket);
        for (const auto& s : res.body["data"]["Statistics"])
            if (s["StatisticName"] == name) return s["Value"].get<long long>();
        return std::nullopt;
    }
    std::string events(const std::string& name) {
        return server.sqlText("SELECT count(*) FROM events WHERE name = ?1", name);
    }
    bool owedPairStored() {
        return ctx().prefs().hasKey(r().pref_playfab_ID_key) &&
               ctx().prefs().hasKey(r().pref_coin_key);
    }
    // An addition that never reaches the server: owed from then on.
    void failAddition(int amount) {
        use(dead.get());
        const int before = account::OwedCoinsFor(id());
        AccountDataScript::SaveCoinState(amount, false);
        ASSERT_TRUE(waitFor([&] { return account::OwedCoinsFor(id()) == before + amount; }));
        use(live.get());
    }
};

TEST_F(CoinsServerTest, OwedCoinsAreCreditedOnceAtTheNextSuccess) {
    failAddition(250);
    EXPECT_EQ(serverBalance(), 1000);

    r().canAddOfflineCoins = true;
    account::AddOfflineCoin();
    EXPECT_FALSE(owedPairStored());  // deleted before the backend is asked
    ASSERT_TRUE(waitFor([&] { return r().BC_COIN == 1250; }));
    EXPECT_EQ(serverBalance(), 1250);
    EXPECT_EQ(ui()->playerGoldText->text, "1,250");

    // Nothing left to credit.
    account::AddOfflineCoin();
    advance(1);
    EXPECT_EQ(serverBalance(), 1250);
    EXPECT_TRUE(waitFor([&] { return events("player_offline_coin_added") == "1"; }));
}

TEST_F(CoinsServerTest, AFailedCreditIsOwedAgainByItsOwnAmountNotTwice) {
    failAddition(40);
    r().canAddOfflineCoins = true;
    use(dead.get());
    account::AddOfflineCoin();
    ASSERT_TRUE(waitFor([&] { return owedPairStored(); }));
    EXPECT_EQ(account::OwedCoinsFor(id()), 40);
    use(live.get());
    account::AddOfflineCoin();
    ASSERT_TRUE(waitFor([&] { return r().BC_COIN == 1040; }));
    EXPECT_EQ(serverBalance(), 1040);
    EXPECT_FALSE(owedPairStored());
}

TEST_F(CoinsServerTest, OwedCoinsWaitForTheTitleAndForTheirOwnPlayer) {
    failAddition(70);
    // Not allowed by the title: the pair stays and each call reports it.
    r().canAddOfflineCoins = false;
    account::AddOfflineCoin();
    account::AddOfflineCoin();
    ASSERT_TRUE(waitFor([&] { return events("player_offline_coin_added") == "2"; }));
    EXPECT_TRUE(owedPairStored());
    EXPECT_EQ(serverBalance(), 1000);
    // Another player signed in on this device: not theirs.
    const std::string mine = id();
    r().canAddOfflineCoins = true;
    r().PLAYFAB_ID = "FFFFFFFFFFFFFFFF";
    account::AddOfflineCoin();
    advance(1);
    EXPECT_TRUE(owedPairStored());
    r().PLAYFAB_ID = mine;
    EXPECT_EQ(account::OwedCoinsFor(mine), 70);
    EXPECT_EQ(serverBalance(), 1000);
}

TEST_F(CoinsServerTest, ASubtractionAboveTheBalanceIsRefusedAndTheBalanceStays) {
    AccountDataScript::SaveCoinState(-5000, true);
    ASSERT_TRUE(waitFor([&] { return logContains("InsufficientFunds"); }));
    EXPECT_EQ(r().BC_COIN, 1000);
    EXPECT_EQ(serverBalance(), 1000);
    EXPECT_FALSE(owedPairStored());  // a subtraction is never owed
    AccountDataScript::SaveCoinState(-100, false);
    ASSERT_TRUE(waitFor([&] { return r().BC_COIN == 900; }));
    EXPECT_EQ(ui()->playerGoldText->text, "900");
    EXPECT_EQ(serverBalance(), 900);
}

TEST_F(CoinsServerTest, StatisticsAndTheWeeklyGainReachTheServer) {
    AccountDataScript::StoreStatsWeekly(150);
    AccountDataScript::StoreStatsWeekly(150);
    ASSERT_TRUE(waitFor([&] { return serverStat("BC_WEEKLY") == 300; }));

    // Whole values only while the sync is due.
    r().XP = 77;
    AccountDataScript::StoreStats();
    advance(0.5);
    EXPECT_EQ(serverStat("XP"), std::nullopt);
    account::AccountNeighbours::current().canUpdatePlayfabVariables = [] { return true; };
    AccountDataScript::StoreStats();
    ASSERT_TRUE(waitFor([&] { return serverStat("XP") == 77; }));
    EXPECT_EQ(serverStat("BC_COIN"), 1000);

    AccountDataScript::increaseNumOfError();
    ASSERT_TRUE(waitFor([&] { return serverStat("NUM_GAME_ERROR") == 1; }));
    // The player data is a call of its own, answered in no fixed order with the statistic.
    auto storedErrors = [&] {
        return server.sqlText(
            "SELECT value FROM user_data WHERE key = 'NUM_GAME_ERROR' AND account_id = ?1", id());
    };
    EXPECT_TRUE(waitFor([&] { return storedErrors() == "1"; })) << storedErrors();

    // A recorded win with a weekly gain: the change is added up on the server.
    AccountDataScript::SavePlayerState(0, true, false, 10, 40);
    ASSERT_TRUE(waitFor([&] { return serverStat("BC_WEEKLY") == 340; }));
    EXPECT_EQ(r().BC_WEEKLY, 40);
}

TEST_F(CoinsServerTest, NameAndEmailAreWrittenToTheAccount) {
    AccountDataScript::UpdateDisplayNameCallback("Misafir_1234");
    r().EMAIL_ADDRESS = "ali@example.com";
    AccountDataScript::SavePlayerEMail();
    ASSERT_TRUE(waitFor([&] {
        return server.sqlText("SELECT email FROM accounts WHERE id = ?1", id()) ==
               "ali@example.com";
    }));
    EXPECT_TRUE(waitFor([&] {
        return server.sqlText(
                   "SELECT value FROM user_data WHERE key = 'DISPLAY_NAME' AND "
                   "account_id = ?1",
                   id()) == "Misafir_1234";
    }));
}

// The run's ad manager, made before the Online scene as the Offline scene makes it.
class RewardedVideoServerTest : public CoinsServerTest {
  protected:
    void SetUp() override {
        ctx().settings().set("consent.required", false);
        root().addChild("Ads")->add<shop::AdManager>();
        CoinsServerTest::SetUp();
        ads = shop::AdManager::instance();
        ASSERT_NE(ads, nullptr);
        ads->offline.AddRewarded = [this] { ++offlineRewards; };
        advance(1.1);  // the SDK is ready and the first video loaded
    }
    void showReadyVideo() {
        ASSERT_TRUE(
            waitFor([&] { return services::ads::Sdk().IsRewardedAdReady(ads->adUnitIdRewarded); }));
        ads->ShowRewardedVideo();
        advanceFrame();
        ASSERT_TRUE(ads->overlayNode()->activeSelf());
    }
    shop::AdManager* ads = nullptr;
    int offlineRewards = 0;
};

// A video watched in the Online scene pays the coin bonus once on the server, whichever of the
// close and the reward events comes first and however often the SDK repeats them.
TEST_F(RewardedVideoServerTest, AnOnlineVideoPaysTheCoinBonusOncePerVideo) {
    auto& sdk = services::ads::Sdk();
    const services::ads::AdInfo info{ads->adUnitIdRewarded, "ZintuHouse", 1.0};
    ASSERT_EQ(r().REWARDED_VIDEO_COIN_BONUS, 500);

    // Watched to the end: the reward comes before the close.
    showReadyVideo();
    advance(5.1);
    ASSERT_TRUE(tapNode(ads->overlayNode()->find("Close")));
    ASSERT_TRUE(waitFor([&] { return serverBalance() == 1500; }));
    sdk.events().OnRewardedReceivedReward(info);  // repeated by the SDK
    sdk.events().OnRewardedHidden(info);
    advance(1);
    EXPECT_EQ(serverBalance(), 1500);
    EXPECT_EQ(r().BC_COIN, 1500);

    // The close first, then the reward twice; the stand-in's own reward comes last.
    advance(0.5);  // the close asked for the next video
    showReadyVideo();
    sdk.events().OnRewardedHidden(info);
    sdk.events().OnRewardedReceivedReward(info);
    sdk.events().OnRewardedReceivedReward(info);
    advance(5.1);
    ASSERT_TRUE(tapNode(ads->overlayNode()->find("Close")));
    ASSERT_TRUE(waitFor([&] { return serverBalance() == 2000; }));
    advance(1);
    EXPECT_EQ(serverBalance(), 2000);
    EXPECT_EQ(offlineRewards, 0) << "the offline reward belongs to the Offline scene";

    // A reward event with no video shown pays nothing.
    sdk.events().OnRewardedReceivedReward(info);
    advance(1);
    EXPECT_EQ(serverBalance(), 2000);
}

}  // namespace
