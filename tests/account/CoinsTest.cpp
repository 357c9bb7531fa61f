// Coins, counters and the player properties over a scripted backend and the in-process room
// service; the owed coins and the server's refusals against a real server are in
// CoinsServerTest.cpp.
#include <gtest/gtest.h>

#include "AccountFixture.h"
#include "platform/services/rooms/FakeRoomServer.h"
#include "shared/ValueCodecs.h"

using namespace zintu;
using account::AccountDataScript;
namespace rooms = services::rooms;

namespace {

// One id serves as the signed-in account, the key of the owed coins and the value of seat 0 in the
// room tests, so the seat lookup can match the player.
const std::string kId = "0123456789ABCDEF";

class CoinsTest : public test::AccountTest {
  protected:
    backend::Error failure() { return {"ConnectionError", "no answer", 0}; }
    // Reads the amount kept under the account id. Tests compare it with the running total in the
    // record, since both must tell the same story after a failure.
    int storedOwed() { return account::OwedCoinsFor(kId); }
};

TEST_F(CoinsTest, AFailedAdditionIsOwedByItsOwnAmountWhateverElseIsInFlight) {
    // The owed column is the sum of the failed amounts: 100 for the first, 30 for the second, 130
    // for both.
    struct Case {
        const char* what;
        bool firstFails, secondFails;
        int owed;
    } cases[] = {
        {"first fails while the second is in flight", true, false, 100},
        {"second fails after the first succeeded", false, true, 30},
        {"both fail", true, true, 130},
        {"none fails", false, false, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // The cases share one fixture. Without clearing the preferences and the running total, the
        // 100 left owed by the first case would be counted again in the second.
        ctx().prefs().deleteAll();
        r().totalAddedCoin = 0;
        signedInAs(kId, 500);
        // Answers are scripted before the calls and used in the order of the requests, so this one
        // belongs to the addition of 100 and the next to the addition of 30. A success brings the
        // new balance, here 500 + 100 = 600.
        if (c.firstFails)
            transport->fail("AddUserVirtualCurrency", failure());
        else
            transport->reply("AddUserVirtualCurrency", balanceReply(600, 100));
        if (c.secondFails)
            transport->fail("AddUserVirtualCurrency", failure());
        else
            transport->reply("AddUserVirtualCurrency", balanceReply(630, 30));
        // No frame runs between the two calls, so neither answer can be delivered until
        // advanceFrames below.
        AccountDataScript::SaveCoinState(100, false);
        AccountDataScript::SaveCoinState(30, false);
        // Both asked before either answered.
        EXPECT_EQ(addsAsked().size(), 2u);
        // The record remembers just the latest amount. If a failure were booked from this field
        // instead of from its own request, two failures would owe 30 + 30 = 60 and not 130.
        EXPECT_EQ(r().lastAddedCoin, 30);
        // The request list is emptied here so that the next case again counts its own two
        // additions.
        transport->clearSent();
        advanceFrames(2);
        EXPECT_EQ(storedOwed(), c.owed);
        EXPECT_EQ(r().totalAddedCoin, c.owed);
    }
}

TEST_F(CoinsTest, AnswersAfterAnAccountSwitchStayWithTheAccountThatAsked) {
    signedInAs(kId, 500);
    // The first answer is a success and the second a failure, because each can go astray in its
    // own way: one could overwrite the new player's balance, the other could book the debt under
    // the wrong id.
    transport->reply("AddUserVirtualCurrency", balanceReply(900, 400));
    transport->fail("AddUserVirtualCurrency", failure());
    AccountDataScript::SaveCoinState(400, false);
    AccountDataScript::SaveCoinState(20, false);
    // Signed out and in as somebody else before the answers arrive.
    const std::string next = "BBBBBBBBBBBBBBBB";
    // Changing the id and the balance in the record is enough to make the two waiting answers
    // belong to somebody else.
    r().PLAYFAB_ID = next;
    r().BC_COIN = 50;
    advanceFrames(2);
    // The balance of 900 was meant for the first account, so the second keeps its 50. The failed
    // 20 is booked under the id that asked, even though that player is no longer signed in.
    EXPECT_EQ(r().BC_COIN, 50);
    EXPECT_EQ(account::OwedCoinsFor(kId), 20);
    EXPECT_EQ(account::OwedCoinsFor(next), 0);
}

TEST_F(CoinsTest, BalanceFollowsOnlyTheBackendsAnswer) {
    openOnline();
    signedInAs(kId, 500);
    bool canSync = true;
    // The hook reads canSync by reference, so turning the variable off further down changes what
    // the same hook answers.
    account::AccountNeighbours::current().canUpdatePlayfabVariables = [&] { return canSync; };
    // A negative amount goes out as a subtraction, which is why the answer is scripted for that
    // call and carries a change of -100.
    transport->reply("SubtractUserVirtualCurrency", balanceReply(400, -100));
    AccountDataScript::SaveCoinState(-100, false);
    EXPECT_EQ(r().BC_COIN, 500);  // not before the answer
    advanceFrames(2);
    EXPECT_EQ(r().BC_COIN, 400);
    EXPECT_EQ(ui()->playerGoldText->text, "400");
    // The statistics follow a changed balance while the sync is due.
    auto stats = transport->sentTo("UpdatePlayerStatistics");
    // This must stop the test when the count is wrong, because the next line indexes the first
    // request.
    ASSERT_EQ(stats.size(), 1u);
    EXPECT_EQ(stats[0].body["Statistics"],
              (nlohmann::json::array({{{"StatisticName", "BC_COIN"}, {"Value", 400}},
                                      {{"StatisticName", "XP"}, {"Value", 0}}})));
    // An answer equal to the balance rewrites no statistics but refreshes the texts.
    transport->clearSent();
    // The marker text proves that the label was written again, as the right value was already on
    // display.
    ui()->playerGoldText->text = "stale";
    // Five coins are asked for but the answer repeats 400. Whether the statistics are sent depends
    // on the balance that comes back, not on the amount requested.
    transport->reply("AddUserVirtualCurrency", balanceReply(400, 0));
    AccountDataScript::SaveCoinState(5, false);
    advanceFrames(2);
    EXPECT_TRUE(transport->sentTo("UpdatePlayerStatistics").empty());
    EXPECT_EQ(ui()->playerGoldText->text, "400");
    // A million and more: grouped, in the smaller font.
    transport->reply("AddUserVirtualCurrency", balanceReply(1234567, 1234167));
    AccountDataScript::SaveCoinState(1234167, false);
    advanceFrames(2);
    EXPECT_EQ(ui()->playerGoldText->text, "1,234,567");
    EXPECT_EQ(ui()->playerGoldText->fontSize, 28);
    // Outside the sync the statistics wait for it.
    canSync = false;
    transport->clearSent();
    // The balance moves from 1234567 to 1234568, a real change, so the closed sync is the one
    // thing that holds the statistics back.
    transport->reply("AddUserVirtualCurrency", balanceReply(1234568, 1));
    AccountDataScript::SaveCoinState(1, false);
    advanceFrames(2);
    EXPECT_TRUE(transport->sentTo("UpdatePlayerStatistics").empty());
}

TEST_F(CoinsTest, NothingAskedForNoCoins) {
    signedInAs(kId, 500);
    AccountDataScript::SaveCoinState(0, false);
    advanceFrames(2);
    EXPECT_TRUE(transport->sent().empty());
}

TEST_F(CoinsTest, RecordedGamesCountOnceAndOnlyAfterLoading) {
    signedInAs(kId, 500);
    // Until the statistics are loaded a finished game is dropped whole: no coins, no counters and
    // no request. Counting on top of unloaded values would start from zeros that are not the
    // player's.
    r().isStatsLoaded = false;
    AccountDataScript::SavePlayerState(200, true, false, 30, 200);
    EXPECT_EQ(r().BC_COIN, 500);
    EXPECT_EQ(r().NUM_PLAYED, 0);
    EXPECT_EQ(r().XP, 0);
    EXPECT_TRUE(transport->sent().empty());

    r().isStatsLoaded = true;
    // One credit is enough to show that the win uses it up. The later cases then expect it to stay
    // at 0 and not fall below.
    r().NUM_CARD_BONUS_CREDIT = 1;
    // The counters are running totals, so the order of the cases matters: played goes 1, 2, 3
    // while won stays at 1 after the first. A game flagged both won and unfinished counts as won,
    // which leaves the unfinished counter at 0.
    struct Case {
        const char* what;
        int coin;
        bool win, unfinished;
        int xp, weekly;
        int played, won, left, bonus;
        std::vector<int> weeklySent, addsSent;
    } cases[] = {
        {"a win with both flags counts a win", 200, true, true, 30, 200, 1, 1, 0, 0, {200}, {200}},
        {"a left game", 0, false, true, 0, 0, 2, 1, 1, 0, {}, {}},
        {"a loss", -50, false, false, 1, 0, 3, 1, 1, 0, {}, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        transport->clearSent();
        AccountDataScript::SavePlayerState(c.coin, c.win, c.unfinished, c.xp, c.weekly);
        EXPECT_EQ(r().NUM_PLAYED, c.played);
        EXPECT_EQ(r().NUM_WIN, c.won);
        EXPECT_EQ(r().NUM_UNFINISHED, c.left);
        EXPECT_EQ(r().NUM_CARD_BONUS_CREDIT, c.bonus);
        std::vector<int> weekly;
        // Each weekly score travels as the first entry of its own statistics request. Cases with a
        // weekly score of 0 expect no such request.
        for (const auto& s : transport->sentTo("UpdatePlayerStatistics"))
            weekly.push_back(s.body["Statistics"][0]["Value"].get<int>());
        EXPECT_EQ(weekly, c.weeklySent);
        EXPECT_EQ(addsAsked(), c.addsSent);
        // The counters are kept encoded.
        EXPECT_EQ(AccountCodec::Decrypt(ctx().prefs().getString("NUM_PLAYED")),
                  std::to_string(c.played));
    }
    EXPECT_EQ(r().BC_COIN, 650);  // locally at once: 500 + 200 - 50
    // The experience of the three games adds up: 30 + 0 + 1.
    EXPECT_EQ(r().XP, 31);
    EXPECT_EQ(AccountCodec::Decrypt(ctx().prefs().getString("XP")), "31");
}

TEST_F(CoinsTest, AdSwitchIsWrittenOnce) {
    signedInAs(kId, 500);
    AccountDataScript::SaveCanShowAd();
    AccountDataScript::SaveCanShowAd();
    EXPECT_FALSE(r().CAN_SHOW_AD);
    // The default of 7 tells a stored 0 from a key that was never written.
    EXPECT_EQ(ctx().prefs().getInt("CAN_SHOW_AD", 7), 0);
    // The second call finds the switch already off and sends nothing.
    EXPECT_EQ(transport->sentTo("UpdateUserData").size(), 1u);
}

TEST_F(CoinsTest, PrizeTimeRefusedResetsTheWheelAndWarns) {
    openOnline();
    signedInAs(kId, 500);
    int resets = 0, accepted = 0;
    auto& n = account::AccountNeighbours::current();
    n.resetWheelOfFortune = [&] { ++resets; };
    n.wheelTimeAccepted = [&] { ++accepted; };
    // The panel has to be open beforehand, or finding it closed after the refusal would prove
    // nothing.
    ui()->wheelOfFortunePanel->setActive(true);
    advance(1);
    // One failure is scripted and it meets the first request. The second request further down gets
    // the transport's ordinary answer and counts as accepted.
    transport->fail("UpdateUserData", failure());
    AccountDataScript::SaveLastLoginTime("2026-01-01T12:00:00Z");
    // The record takes the new time at once, before the backend has answered.
    EXPECT_EQ(r().LAST_PRIZE_TIME, "2026-01-01T12:00:00Z");
    advance(1);
    EXPECT_EQ(resets, 1);
    EXPECT_EQ(accepted, 0);
    EXPECT_FALSE(ui()->wheelOfFortunePanel->activeSelf());
    EXPECT_TRUE(ui()->checkYourInternetConnectionNotification->activeSelf());
    AccountDataScript::SaveLastLoginTime("2026-01-02T12:00:00Z");
    advanceFrames(2);
    EXPECT_EQ(accepted, 1);
}

// Player and seat properties, seen by the other player in the room.
class PropertiesTest : public CoinsTest {
  protected:
    // The server and the second queue are declared before the clients, so they are destroyed after
    // them and outlive their callbacks.
    rooms::FakeRoomServer fake;
    engine::Dispatch otherQueue;
    std::unique_ptr<rooms::RoomClient> own, other;
    rooms::Properties otherSaw;

    void SetUp() override {
        auto* app = &ctx();
        // The own client hands its callbacks to the application's queue, which runs with the
        // frames. The other player has a separate queue, as a second device would, and it moves
        // only when pump drains it.
        own = std::make_unique<rooms::RoomClient>(
            fake.connector(), [app](std::function<void()> fn) { app->dispatch().post(fn); });
        other = std::make_unique<rooms::RoomClient>(
            fake.connector(), [this](std::function<void()> fn) { otherQueue.post(fn); });
        account::OnlineServices::current().rooms = own.get();
        own->connect({"2", rooms::FakeRoomServer::ticketFor(kId)});
        other->connect({"2", rooms::FakeRoomServer::ticketFor("FEDCBA9876543210")});
        pump([&] { return own->connectedAndReady() && other->connectedAndReady(); });
    }
    // Gives both sides a turn, first an application frame and then the other player's queue, for
    // at most 200 rounds. A condition that is never met fails the assertion here, but that leaves
    // this helper and not the test that called it.
    void pump(const std::function<bool()>& done) {
        for (int i = 0; i < 200 && !done(); ++i) {
            advanceFrame();
            otherQueue.drain();
        }
        ASSERT_TRUE(done());
    }
};

TEST_F(PropertiesTest, SeatCoinsArePublishedAsDecimalText) {
    signedInAs(kId, 500);
    rooms::RoomOptions o;
    o.maxPlayers = 2;
    // Seat 0 holds the signed-in player. The value -1 marks a seat nobody has taken, and it must
    // get no coin property.
    o.customRoomProperties = {{"SEAT0", rooms::Value{kId}}, {"SEAT1", rooms::Value{"-1"}}};
    ASSERT_TRUE(own->createRoom("table", o, {"myLobby"}));
    pump([&] { return own->inRoom(); });
    ASSERT_TRUE(other->joinRoom("table"));
    pump([&] { return other->inRoom(); });

    // 500 + 600 = 1100. The seat's property is expected to carry the balance from the answer, not
    // the amount won.
    transport->reply("AddUserVirtualCurrency", balanceReply(1100, 600));
    AccountDataScript::SaveCoinState(600, false);
    pump([&] {
        const auto* v = other->roomProperty("SEAT0_BC_COIN");
        return v != nullptr;
    });
    const auto* seen = other->roomProperty("SEAT0_BC_COIN");
    // The type is checked before std::get, which throws on the wrong alternative. Seat coins are
    // text, while the player property with the same coins is a 32-bit integer.
    ASSERT_TRUE(std::holds_alternative<std::string>(*seen));
    EXPECT_EQ(std::get<std::string>(*seen), "1100");
    EXPECT_EQ(other->roomProperty("SEAT1_BC_COIN"), nullptr);
}

TEST_F(PropertiesTest, PlayerPropertiesNameThePhotoOnlyForAShownSocialPicture) {
    signedInAs(kId, 700);
    r().LEVEL = 4;
    r().LABEL_DISPLAY_NAME = "Misafir_CDEF";
    r().FBOOK_ID = "10157";
    struct Case {
        const char* what;
        int loginType;
        bool photoBan;
        const char* facebookId;
    } cases[] = {
        {"social, shown", 2, false, "10157"},
        {"social, hidden", 2, true, "?"},
        {"guest", 1, false, "?"},
    };
    // The picture id is published when the login type is 2 and the photo is not hidden. In the
    // other cases a question mark replaces it, even though the record still holds the id.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        r().LOGIN_TYPE = c.loginType;
        r().IS_FBOOK_PHOTO_BAN = c.photoBan;
        AccountDataScript::UpdatePhotonCustomProperties();
        advanceFrames(2);
        const auto props = own->localPlayer().customProperties;
        // Other clients read these by type: coins and level are 32-bit integers, but the login
        // type is sent as decimal text.
        EXPECT_EQ(props.at("BC_COIN"), rooms::Value{std::int32_t{700}});
        EXPECT_EQ(props.at("LEVEL"), rooms::Value{std::int32_t{4}});
        EXPECT_EQ(props.at("PLAYFAB_ID"), rooms::Value{kId});
        EXPECT_EQ(props.at("LABEL_DISPLAY_NAME"), rooms::Value{std::string("Misafir_CDEF")});
        EXPECT_EQ(props.at("LOGIN_TYPE"), rooms::Value{std::to_string(c.loginType)});
        EXPECT_EQ(props.at("FACEBOOK_ID"), rooms::Value{std::string(c.facebookId)});
    }
}

TEST_F(PropertiesTest, GameStartEventNamesTheOccupiedSeats) {
    signedInAs(kId, 500);
    r().GAME_START_COIN = 50;
    rooms::RoomOptions o;
    // The three seats cover the three outcomes: a seat with a name, a taken seat without a name
    // property, and an empty one.
    o.customRoomProperties = {{"SEAT0", rooms::Value{kId}},
                              {"SEAT0_DISPLAY_NAME", rooms::Value{"Ali"}},
                              {"SEAT1", rooms::Value{"FEDCBA9876543210"}},
                              {"SEAT2", rooms::Value{"-1"}}};
    ASSERT_TRUE(own->createRoom("t2", o, {"myLobby"}));
    pump([&] { return own->inRoom(); });
    AccountDataScript::PlayerGameStartedPlayfabEvent();
    auto events = transport->sentTo("WritePlayerEvent");
    ASSERT_EQ(events.size(), 1u);
    EXPECT_EQ(events[0].body["EventName"], "player_game_started");
    // An entry is the seat's id, a slash and the name. Seat 1 has no name and so ends in the
    // slash, and seat 2 is left out altogether.
    EXPECT_EQ(events[0].body["Body"], (nlohmann::json{{"player_0", kId + "/Ali"},
                                                      {"player_1", "FEDCBA9876543210/"},
                                                      {"GAME_START_COIN", 50}}));
}

}  // namespace
