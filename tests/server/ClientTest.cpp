/*
 * Runs the game's backend client against a server in the same process, or against scripted
 * replies, and checks what its callbacks receive. Calls return at once; answers arrive later, when
 * the test polls the HTTP client and drains the dispatch queue as the game would once per frame.
 * Tests therefore start a request, run frames until a callback has filled a local variable, and
 * only then look at it. Results that build on each other, such as a login's ticket or a purchase's
 * receipt, need those frames in between. Other tests cover the HTTP client's own rules for
 * addresses and for being destroyed.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include "Harness.h"
#include "platform/engine/Dispatch.h"
#include "platform/net/Http.h"
#include "platform/services/backend/BackendClient.h"

using namespace zintu::test;
using zintu::backend::BackendClient;
using zintu::backend::Error;
namespace wire = zintu::backend::wire;

namespace {

// The game's side: a dispatch queue drained "per frame" and the frame-polled HTTP client.
struct ClientRig {
    // The order of these members matters. The server must be running before its port goes into the
    // backend's address, and the queue must exist before the HTTP client that refers to it. They
    // are destroyed in reverse, so the clients go before the queue and the server.
    TestServer s;
    zintu::engine::Dispatch dispatch;
    zintu::net::HttpClient http{dispatch};
    BackendClient backend{http, "http://127.0.0.1:" + std::to_string(s.port())};

    // Frames until pred holds (bounded).
    template <class P>
    bool frames(P pred) {
        // Gives up after 5000 rounds of at least a millisecond, so a lost answer fails the test
        // after some seconds. Polling comes before draining so that callbacks queued by the poll
        // run in the same round.
        for (int i = 0; i < 5000 && !pred(); ++i) {
            http.poll();
            dispatch.drain();
            // The condition is tested again to avoid a needless sleep. It can run twice in a round
            // and once more at the end, so it must bear being repeated.
            if (!pred()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        return pred();
    }
};

}  // namespace

TEST(BackendClient, LoginThenCallsCarryTheTicketAndAnswerLater) {
    ClientRig rig;
    std::optional<wire::LoginResult> login;
    std::optional<Error> error;
    rig.backend.loginWithAndroidDeviceId(
        "dev-1", {true, "ZINTU", "dev-1"}, [&](const wire::LoginResult& r) { login = r; },
        [&](const Error& e) { error = e; });
    // Never inside the call.
    EXPECT_FALSE(login || error);
    // Waiting for either outcome ends the wait at once when the login fails.
    ASSERT_TRUE(rig.frames([&] { return login || error; }));
    // The message is built only if the check fails, and then the error is the one that was set.
    ASSERT_TRUE(login) << error->name;
    EXPECT_TRUE(login->newlyCreated);
    EXPECT_TRUE(wire::isPlayerId(login->playerId));
    // Two things are checked: that the reply carried user data at all, and that a new player has
    // none.
    ASSERT_TRUE(login->userData);
    EXPECT_TRUE(login->userData->empty());
    EXPECT_EQ(login->virtualCurrency.at("BC"), 1000);
    EXPECT_EQ(login->titleData.at("COUPON_CHIP_VALUE"), "1000");
    EXPECT_EQ(login->lastLogin, "2026-03-04T12:00:00Z");
    EXPECT_EQ(rig.backend.playerId(), login->playerId);

    // Overlapping requests each keep their own context.
    std::vector<std::int64_t> balances;
    std::vector<std::string> failures;
    // All three requests start before any frame runs, so they are in flight together. The amount
    // is captured by value because the loop variable is gone by the time a callback runs.
    for (int amount : {10, 20, -5})
        rig.backend.addVirtualCurrency(
            amount, [&](const zintu::backend::CurrencyResult& r) { balances.push_back(r.change); },
            [&, amount](const Error& e) { failures.push_back(std::to_string(amount) + e.name); });
    ASSERT_TRUE(rig.frames([&] { return balances.size() + failures.size() == 3; }));
    // Answers may arrive in any order, so they are sorted before comparing.
    std::sort(balances.begin(), balances.end());
    EXPECT_EQ(balances, (std::vector<std::int64_t>{10, 20}));
    EXPECT_EQ(failures, (std::vector<std::string>{"-5InvalidParams"}));

    bool answered = false;
    std::optional<std::vector<std::vector<std::string>>> records;
    rig.backend.executeCloudFunction(
        "loadFriendStats", login->playerId,
        [&](const nlohmann::json& r) {
            // The parsed records are optional, so a reply of the wrong shape fails the check below
            // instead of being indexed.
            records = wire::parseRecords(r);
            answered = true;
        },
        [&](const Error&) { answered = true; });
    ASSERT_TRUE(rig.frames([&] { return answered; }));
    ASSERT_TRUE(records);
    // 1000 + 10 + 20 = 1030; the refused -5 changed nothing.
    EXPECT_EQ((*records)[3], (std::vector<std::string>{"BC", "1030"}));
}

TEST(BackendClient, ErrorsArriveByNameThroughTheErrorCallback) {
    ClientRig rig;
    std::vector<std::string> names;
    auto record = [&](const Error& e) { names.push_back(e.name); };
    // No login yet: the ticket is missing.
    rig.backend.updateUserData(
        {{"A", "1"}}, [] {}, record);
    rig.backend.loginWithFacebook(
        "forged.token.here", {}, [](const wire::LoginResult&) {}, record);
    ASSERT_TRUE(rig.frames([&] { return names.size() == 2; }));
    std::sort(names.begin(), names.end());
    EXPECT_EQ(names, (std::vector<std::string>{"InvalidFacebookToken", "NotAuthenticated"}));

    // Nothing listening: a connection error, not a crash or a success.
    zintu::net::HttpClient http{rig.dispatch};
    // This backend uses its own HTTP client, which the rig's frames do not poll, so the loop below
    // polls it by hand while sharing the rig's queue.
    BackendClient nowhere(http, "http://127.0.0.1:1");
    std::optional<Error> e;
    nowhere.getTitleData([](const auto&) {}, [&](const Error& err) { e = err; });
    for (int i = 0; i < 5000 && !e; ++i) {
        http.poll();
        rig.dispatch.drain();
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    ASSERT_TRUE(e);
    EXPECT_EQ(e->name, "ConnectionError");
}

TEST(HttpClient, OnlyWebAddressesAreFetched) {
    zintu::engine::Dispatch dispatch;
    zintu::net::HttpClient http{dispatch};
    struct Case {
        const char* url;
        // The scheme may be in capitals, but it must be http or https, a host must follow, and a
        // space in the host is refused.
        bool web;
    } cases[] = {{"http://127.0.0.1:7350/x", true}, {"https://example.com", true},
                 {"HTTP://example.com", true},      {"file:///etc/passwd", false},
                 {"ftp://example.com/", false},     {"http:///nohost", false},
                 {"javascript:alert(1)", false},    {"http://a b", false}};
    for (const auto& c : cases) EXPECT_EQ(zintu::net::isWebUrl(c.url), c.web) << c.url;

    std::optional<zintu::net::HttpResult> got;
    http.send({"GET", "file:///etc/passwd", {}, {}, 1000}, [&](const auto& r) { got = r; });
    EXPECT_FALSE(got);  // posted, not run inside send
    // Draining is enough here: a refused address never reaches the network, so no poll is needed
    // for its answer.
    dispatch.drain();
    ASSERT_TRUE(got);
    // Status 0 with an error text marks a request that got no HTTP answer.
    EXPECT_EQ(got->status, 0);
    EXPECT_FALSE(got->error.empty());
    EXPECT_TRUE(got->body.empty());

    // A space becomes %20 and not a plus sign, the slash is escaped too, and é becomes its two
    // UTF-8 bytes, C3 and A9.
    EXPECT_EQ(zintu::net::urlEscape("a b&c=d/é"), "a%20b%26c%3Dd%2F%C3%A9");
}

TEST(HttpClient, DestroyedClientNeverCallsBack) {
    TestServer s;
    zintu::engine::Dispatch dispatch;
    // Declared outside the inner block, so it can still be read after the client is gone.
    bool called = false;
    {
        zintu::net::HttpClient http{dispatch};
        http.send({"GET",
                   "http://127.0.0.1:" + std::to_string(s.port()) + "/zintu_info.json",
                   {},
                   {},
                   15000},
                  [&](const auto&) { called = true; });
        // One poll gives the request a chance to start before the client is destroyed at the end
        // of the block.
        http.poll();
    }
    // Draining afterwards would run any callback still in the queue, which is how one that
    // outlived its client would show.
    for (int i = 0; i < 50; ++i) dispatch.drain();
    EXPECT_FALSE(called);
}

#include "platform/services/backend/StandIns.h"

TEST(StandIns, SocialSignInGraphStoreAndPushThroughTheClient) {
    ClientRig rig;
    zintu::backend::StandInClient standIns(rig.http,
                                           "http://127.0.0.1:" + std::to_string(rig.s.port()));
    // The access token and user id from this sign-in feed the profile, picture and login calls
    // below, so it has to finish first.
    std::optional<zintu::backend::SocialLogin> social;
    standIns.socialLogin(
        "Deniz Ak", "deniz-pw", "deniz@example.com",
        [&](const zintu::backend::SocialLogin& l) { social = l; }, [](const Error&) {});
    ASSERT_TRUE(rig.frames([&] { return social.has_value(); }));

    std::optional<nlohmann::json> me, picture;
    standIns.graphGet(
        "/me?fields=first_name,last_name,email", social->accessToken,
        [&](const nlohmann::json& j) { me = j; }, [](const Error&) {});
    standIns.graphGet(
        "/" + social->userId + "/picture?g&width=128&height=128&redirect=false",
        social->accessToken, [&](const nlohmann::json& j) { picture = j; }, [](const Error&) {});
    ASSERT_TRUE(rig.frames([&] { return me && picture; }));
    EXPECT_EQ((*me)["first_name"], "Deniz");
    EXPECT_EQ((*me)["email"], "deniz@example.com");
    EXPECT_NE((*picture)["data"]["url"].get<std::string>().find("/pictures/" + social->userId),
              std::string::npos);

    std::optional<wire::LoginResult> login;
    rig.backend.loginWithFacebook(
        social->accessToken, {}, [&](const wire::LoginResult& r) { login = r; },
        [](const Error&) {});
    ASSERT_TRUE(rig.frames([&] { return login.has_value(); }));
    // The token from the social sign-in is accepted by the game login and leads to the same user
    // id.
    EXPECT_EQ(login->facebookId, social->userId);

    // Buy a pack: the receipt credits once.
    std::optional<std::string> receipt;
    // The purchase is made under the session ticket, so it has to follow the login.
    standIns.purchase(
        rig.backend.sessionTicket(), "chip_100", [&](const std::string& r) { receipt = r; },
        [](const Error&) {});
    ASSERT_TRUE(rig.frames([&] { return receipt.has_value(); }));
    std::vector<std::string> outcomes;
    // The same receipt is sent twice without waiting in between. Exactly one may credit the coins,
    // whichever is handled first.
    for (int i = 0; i < 2; ++i)
        rig.backend.validateReceipt(
            *receipt,
            [&](const zintu::backend::ReceiptResult& r) {
                outcomes.push_back(std::to_string(r.coins));
            },
            [&](const Error& e) { outcomes.push_back(e.name); });
    ASSERT_TRUE(rig.frames([&] { return outcomes.size() == 2; }));
    std::sort(outcomes.begin(), outcomes.end());
    // Digits sort before letters, so the credited amount comes first whatever the order of
    // arrival.
    EXPECT_EQ(outcomes, (std::vector<std::string>{"10000", "ReceiptAlreadyUsed"}));

    // The registration's confirmation push arrives on the main thread through the channel.
    bool registered = false;
    rig.backend.registerAndroidPush(
        "tok-deniz", false, "", [&] { registered = true; }, [](const Error&) {});
    ASSERT_TRUE(rig.frames([&] { return registered; }));
    std::vector<nlohmann::json> pushes;
    // The channel is given a way to post work to the dispatch queue. Messages then reach the
    // vector while the test drains the queue on its own thread, so the vector needs no lock.
    zintu::backend::PushChannel channel("127.0.0.1", rig.s.port(), [&](std::function<void()> f) {
        rig.dispatch.post(std::move(f));
    });
    channel.open(rig.backend.sessionTicket(), "tok-deniz",
                 [&](const nlohmann::json& m) { pushes.push_back(m); });
    // The channel may still be connecting: send until one arrives.
    ASSERT_TRUE(rig.frames([&] {
        // The condition itself sends a push each time it runs with nothing received, so several
        // may be sent before the first arrives. That is why only the first message is examined.
        if (pushes.empty())
            rig.s.call("AndroidDevicePushNotificationRegistration",
                       {{"DeviceToken", "tok-deniz"},
                        {"SendPushNotificationConfirmation", true},
                        {"ConfirmationMessage", "ok"}},
                       rig.backend.sessionTicket());
        return !pushes.empty();
    }));
    EXPECT_EQ(pushes[0]["notification"]["body"], "ok");
    channel.close();
}

#include "platform/services/backend/ScriptedTransport.h"

TEST(BackendClient, ScriptedRepliesDriveTheSameClient) {
    zintu::engine::Dispatch dispatch;
    // Replies are posted to the queue, so scripted answers come as late as those from the network.
    // The test shares ownership of the script with the client in order to read back what was sent.
    auto script = std::make_shared<zintu::backend::ScriptedTransport>(
        [&](std::function<void()> f) { dispatch.post(std::move(f)); });
    BackendClient backend(script);
    std::vector<std::string> log;
    auto onLogin = [&](const wire::LoginResult& r) { log.push_back("login " + r.playerId); };
    auto onError = [&](const Error& e) { log.push_back("error " + e.name); };

    // Answers queued for one call are handed out in order: a failure, a reply with no player id,
    // and a complete login.
    script->fail("LoginWithAndroidDeviceID", {"AccountBanned", "banned", 403});
    script->reply("LoginWithAndroidDeviceID", {{"SessionTicket", "t"}});  // no PlayFabId
    script->reply("LoginWithAndroidDeviceID",
                  {{"PlayFabId", "00000000000000AA"}, {"SessionTicket", "ticket-1"}});
    for (int i = 0; i < 3; ++i) backend.loginWithAndroidDeviceId("dev", {}, onLogin, onError);
    // Nothing has been drained yet, so no callback may have run.
    EXPECT_TRUE(log.empty());
    dispatch.drain();
    // A reply without the player id counts as an error to the caller, not as a login with an empty
    // name.
    EXPECT_EQ(log, (std::vector<std::string>{"error AccountBanned", "error InternalError",
                                             "login 00000000000000AA"}));

    backend.addVirtualCurrency(
        5, [](const auto&) {}, [](const Error&) {});
    // The script records a request when it is sent, so this one can be read without draining the
    // queue.
    auto sent = script->sentTo("AddUserVirtualCurrency");
    ASSERT_EQ(sent.size(), 1u);
    // The ticket of the only successful login is the one carried on later calls.
    EXPECT_EQ(sent[0].ticket, "ticket-1");
    EXPECT_EQ(sent[0].body, (nlohmann::json{{"VirtualCurrency", "BC"}, {"Amount", 5}}));
    // The first login was sent while the client held no ticket.
    EXPECT_TRUE(script->sentTo("LoginWithAndroidDeviceID")[0].ticket.empty());
}
