// The daily prize wheel against a real zintu-server: a sign-in a day after the last prize opens
// the wheel once, the spin's prize reaches the server's balance and the coin text once, and the
// next sign-in of the same day finds nothing due.
#include <gtest/gtest.h>

#include <charconv>
#include <chrono>

#include "ShopFixture.h"
#include "platform/engine/Locale.h"

using namespace zintu;

namespace {

class WheelServerTest : public test::RealShopTest {
  protected:
    bool wheelShown() {
        return in([] {
            auto* ui = account::UIManagerIhaleliIhalesizEsli::instance();
            return ui->wheelOfFortunePanel->activeInHierarchy();
        });
    }
    shop::WheelOfFortune& wheel() {
        return *in([] { return shop::WheelOfFortune::instance(); });
    }
    int prizeUnderThePointer() {
        engine::Node* best = nullptr;
        for (auto& ref : wheel().items)
            if (engine::Node* s = ref.get(); s && (!best || s->position().y > best->position().y))
                best = s;
        const std::string t = best->child(0)->get<engine::Text>()->text;
        int v = -1;
        std::from_chars(t.data(), t.data() + t.size(), v);
        return v;
    }
};

TEST_F(WheelServerTest, ADuePrizeOpensTheWheelOnceAndItsSpinPaysOnce) {
    startGame();
    ASSERT_TRUE(signIn());
    const std::string id = playerId();
    EXPECT_FALSE(wheelShown());  // a new account's first prize is a day away

    // The last prize was two days ago.
    const auto twoDaysAgo = std::chrono::system_clock::now() - std::chrono::hours(48);
    net->server()->db().transaction([&](server::Conn& db) {
        auto s = db.prepare(
            "UPDATE user_data SET value = ?2 WHERE account_id = ?1 AND key = 'LAST_PRIZE_TIME'");
        s.bind(1, id);
        s.bind(2, engine::formatDateTime(twoDaysAgo, "dd/MM/yyyy HH:mm:ss", "en"));
        s.run();
    });
    startGame();
    ASSERT_TRUE(signIn());
    ASSERT_TRUE(net->pumpUntil([&] { return wheelShown(); }));
    const long long before = serverBalance(id);
    net->pumpFor(0.3);
    in([&] { c->harness->advance(0.6); });

    in([&] { c->ctx().random().forceInt(18); });
    ASSERT_TRUE(tap("WheelOfFortunePanel/Body/SpinButton"));
    ASSERT_TRUE(net->pumpUntil([&] { return wheel().stopped(); }, 30));
    const int prize = prizeUnderThePointer();
    ASSERT_GT(prize, 0);
    EXPECT_EQ(wheel().resultvalue, prize);
    ASSERT_TRUE(net->pumpUntil([&] { return serverBalance(id) == before + prize; }));
    ASSERT_TRUE(net->pumpUntil([&] { return record().BC_COIN == before + prize; }));
    EXPECT_EQ(text("LobbyScreen/PlayerGold"),
              engine::formatNumber(static_cast<int>(before + prize), "n0", "en"));
    // The prize time is this sign-in's.
    EXPECT_EQ(userData(id, "LAST_PRIZE_TIME"),
              in([] { return account::LoginManager::instance()->formattedServerTimeStr; }));
    // Leaving and spinning again pays nothing more.
    ASSERT_TRUE(tap("WheelOfFortunePanel/Body/ResumeButton"));
    in([&] { wheel().InitWheelOfFortune(); });
    in([&] { c->harness->advance(0.8); });
    ASSERT_TRUE(tap("WheelOfFortunePanel/Body/SpinButton"));
    net->pumpFor(1);
    EXPECT_EQ(serverBalance(id), before + prize);

    // Later the same day: nothing due, the wheel stays closed.
    startGame();
    ASSERT_TRUE(signIn());
    net->pumpFor(0.5);
    EXPECT_FALSE(wheelShown());
    EXPECT_EQ(serverBalance(id), before + prize);
}

}  // namespace
