// The prize wheel in the Online scene over a scripted backend that holds the prize-time write
// until the test answers it: where a scripted spin stops, what it pays and when, in every order
// of "the wheel stopped" and "the backend answered the prize time".
#include <gtest/gtest.h>

#include <charconv>
#include <deque>
#include <set>

#include "account/AccountFixture.h"
#include "account/LoginManager.h"
#include "platform/engine/Locale.h"
#include "shop/CoinAnimation.h"
#include "shop/InAppPurchaseManager.h"
#include "shop/WheelOfFortune.h"

using namespace zintu;
using shop::WheelOfFortune;

namespace {

// Every call goes to the script, except the prize-time writes, which wait for an answer.
class HeldPrizeTime : public backend::Transport {
  public:
    explicit HeldPrizeTime(std::shared_ptr<backend::ScriptedTransport> inner)
        : inner_(std::move(inner)) {}
    void send(std::string_view call, nlohmann::json body, const std::string& ticket,
              backend::Result<nlohmann::json> ok, backend::Failure fail) override {
        if (call == "UpdateUserData" && body["Data"].contains("LAST_PRIZE_TIME")) {
            held_.push_back({body["Data"]["LAST_PRIZE_TIME"], std::move(ok), std::move(fail)});
            return;
        }
        inner_->send(call, std::move(body), ticket, std::move(ok), std::move(fail));
    }
    std::size_t waiting() const { return held_.size(); }
    std::string lastTime() const { return held_.empty() ? "" : held_.back().time; }
    void answer(bool accepted) {
        auto h = std::move(held_.front());
        held_.pop_front();
        if (accepted) {
            h.ok(nlohmann::json::object());
        } else {
            h.fail({"ConnectionError", "", 0});
        }
    }

  private:
    struct Held {
        std::string time;
        backend::Result<nlohmann::json> ok;
        backend::Failure fail;
    };
    std::shared_ptr<backend::ScriptedTransport> inner_;
    std::deque<Held> held_;
};

class WheelTest : public test::AccountTest {
  protected:
    std::shared_ptr<HeldPrizeTime> held;
    std::unique_ptr<backend::BackendClient> heldClient;
    std::vector<int> reminders;

    void SetUp() override {
        held = std::make_shared<HeldPrizeTime>(transport);
        heldClient = std::make_unique<backend::BackendClient>(held);
        account::OnlineServices::current().backend = heldClient.get();
        openOnline();
        signedInAs("0123456789ABCDEF", 1000);
        wheel().PostDailyPrizeWheelNotification = [this](int s) { reminders.push_back(s); };
    }
    WheelOfFortune& wheel() { return *WheelOfFortune::instance(); }
    bool wheelShown() { return ui()->wheelOfFortunePanel->activeInHierarchy(); }

    // The sign-in found a prize due; the lobby lands.
    void landWithPrizeDue() {
        account::LoginManager::instance()->isDailyWheelPrize = true;
        ASSERT_TRUE(wheel().OpenIfDue());
        advance(0.8);
        ASSERT_TRUE(wheelShown());
    }
    void spin(int startSpeed) {
        ctx().random().forceInt(startSpeed);
        ASSERT_TRUE(tap("WheelOfFortunePanel/Body/SpinButton"));
    }
    bool spinUntilStopped() {
        return advanceUntil([&] { return wheel().stopped(); }, 30);
    }
    // The prize written on the slice that stands under the pointer, by where the slices are.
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

TEST_F(WheelTest, AScriptedSpinStopsOnTheSliceUnderThePointerAndPaysItOnce) {
    // Start speeds over the whole drawn range; the deceleration comes from the seeded source.
    std::set<int> prizes;
    for (int speed : {15, 16, 17, 18, 19}) {
        SCOPED_TRACE(speed);
        transport->clearSent();
        landWithPrizeDue();
        spin(speed);
        EXPECT_EQ(ctx().random().forcedLeft(), 0u);
        ASSERT_EQ(held->waiting(), 1u);
        held->answer(true);  // accepted while the wheel still turns
        ASSERT_TRUE(spinUntilStopped());
        const int prize = prizeUnderThePointer();
        prizes.insert(prize);
        EXPECT_EQ(wheel().resultvalue, prize);
        advance(1);
        EXPECT_EQ(text("WheelOfFortunePanel/Body/Result"), std::to_string(prize));
        EXPECT_EQ(addsAsked(), std::vector<int>{prize});
        // A second tap spins nothing and pays nothing.
        ASSERT_TRUE(tap("WheelOfFortunePanel/Body/SpinButton"));
        advance(2);
        EXPECT_EQ(held->waiting(), 0u);
        EXPECT_EQ(addsAsked(), std::vector<int>{prize});
        // The resume button shows the "+N" and closes the wheel.
        ASSERT_TRUE(tap("WheelOfFortunePanel/Body/ResumeButton"));
        EXPECT_EQ(shop::CoinAnimation::instance()->earnedGoldFromScratchWheelText->text,
                  "+" + engine::formatNumber(prize, "n0", "en"));
        advance(1);
        EXPECT_FALSE(wheelShown());
    }
    EXPECT_GT(prizes.size(), 1u);  // different speeds do not all land alike
    EXPECT_EQ(reminders, std::vector<int>(5, WheelOfFortune::kReminderSeconds));
}

struct AnswerCase {
    const char* what;
    bool answerBeforeStop;
    bool accepted;
};

class WheelAnswerTest : public WheelTest, public ::testing::WithParamInterface<AnswerCase> {};

TEST_P(WheelAnswerTest, ThePrizeIsPaidOnceOnlyWhenTheBackendTookThePrizeTime) {
    const auto& k = GetParam();
    landWithPrizeDue();
    spin(17);
    ASSERT_EQ(held->waiting(), 1u);
    if (k.answerBeforeStop) held->answer(k.accepted);
    advance(0.5);
    if (k.answerBeforeStop && !k.accepted) {
        // Refused: the wheel is armed again and slides away with the connection notice.
        EXPECT_FALSE(wheel().isWheelOfFortuneStarted);
        EXPECT_FALSE(wheel().started);
        EXPECT_TRUE(ui()->checkYourInternetConnectionNotification->activeSelf());
        advance(1);
        EXPECT_FALSE(wheelShown());
        EXPECT_TRUE(addsAsked().empty());
    } else {
        ASSERT_TRUE(spinUntilStopped());
        const int prize = prizeUnderThePointer();
        advance(0.5);
        if (!k.answerBeforeStop) {
            EXPECT_TRUE(addsAsked().empty());  // not before the backend answered
            held->answer(k.accepted);
            advance(0.5);
        }
        if (k.accepted) {
            EXPECT_EQ(addsAsked(), std::vector<int>{prize});
        } else {
            EXPECT_TRUE(addsAsked().empty());
            EXPECT_FALSE(wheel().isWheelOfFortuneStarted);  // can be spun again
            advance(1);
            EXPECT_FALSE(wheelShown());
        }
    }
    if (k.accepted) return;
    // Spun again after the refusal, and this time the prize time is taken: paid once.
    wheel().InitWheelOfFortune();
    advance(0.8);
    ASSERT_TRUE(wheelShown());
    spin(16);
    ASSERT_EQ(held->waiting(), 1u);
    held->answer(true);
    ASSERT_TRUE(spinUntilStopped());
    const int prize = prizeUnderThePointer();
    advance(1);
    EXPECT_EQ(addsAsked(), std::vector<int>{prize});
}

INSTANTIATE_TEST_SUITE_P(Orders, WheelAnswerTest,
                         ::testing::Values(AnswerCase{"AcceptedWhileTurning", true, true},
                                           AnswerCase{"AcceptedAfterTheStop", false, true},
                                           AnswerCase{"RefusedWhileTurning", true, false},
                                           AnswerCase{"RefusedAfterTheStop", false, false}),
                         [](const ::testing::TestParamInfo<AnswerCase>& p) {
                             return p.param.what;
                         });

TEST_F(WheelTest, AWheelOpenedWithoutADuePrizeNeitherSpinsNorPays) {
    EXPECT_FALSE(wheel().OpenIfDue());  // nothing due at this sign-in
    wheel().InitWheelOfFortune();       // the lobby's wheel button
    advance(0.8);
    ASSERT_TRUE(wheelShown());
    spin(17);
    advance(8);
    EXPECT_FALSE(wheel().started);
    EXPECT_EQ(held->waiting(), 0u);
    EXPECT_TRUE(addsAsked().empty());
    EXPECT_TRUE(reminders.empty());
}

TEST_F(WheelTest, APrizeWonBeforeASignOutIsNotPaidToTheNextAccount) {
    landWithPrizeDue();
    spin(17);
    r().PLAYFAB_ID = "FEDCBA9876543210";  // another account signed in meanwhile
    held->answer(true);
    ASSERT_TRUE(spinUntilStopped());
    advance(1);
    EXPECT_TRUE(addsAsked().empty());
}

}  // namespace
