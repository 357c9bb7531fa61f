/*
 * Drives the server's side services over real local connections: push messages, the store, the
 * social login with its pictures, and the remote info and support endpoints. Each test starts its
 * own server and works through HTTP or a WebSocket, then often checks the outcome in the database
 * as well. Several tests carry state from step to step, such as a push quota being used up or a
 * balance growing, so their calls cannot be reordered freely.
 */
#include <gtest/gtest.h>

#include <fstream>
#include <thread>

#include "Harness.h"
#include "server/core/Asio.h"
#include "server/identity/Identity.h"

using namespace zintu::test;
namespace asio = boost::asio;
namespace beast = boost::beast;
namespace websocket = beast::websocket;

namespace {

// A blocking push subscriber.
struct PushClient {
    // Must stay above ws: members are built in declaration order, and the stream is built on this
    // context and has to be destroyed before it.
    asio::io_context io;
    websocket::stream<beast::tcp_stream> ws{io};
    // Throws if the server refuses the upgrade. Ticket and token go into the query string without
    // escaping, so they must not hold characters such as '&' or '%'.
    PushClient(std::uint16_t port, const std::string& ticket, const std::string& token) {
        beast::get_lowest_layer(ws).connect(
            asio::ip::tcp::endpoint(asio::ip::make_address("127.0.0.1"), port));
        ws.handshake("127.0.0.1", "/push?ticket=" + ticket + "&token=" + token);
    }
    // Blocks for one whole message, however many frames it came in, and throws if it is not JSON.
    nlohmann::json next() {
        beast::flat_buffer b;
        beast::get_lowest_layer(ws).expires_after(std::chrono::seconds(10));
        ws.read(b);
        return nlohmann::json::parse(beast::buffers_to_string(b.data()));
    }
};

// The ticket alone tells the server who is sending; the parameters name just the target and the
// text. The reply comes back unchecked, so callers can test refusals too.
Reply push(TestServer& s, const std::string& ticket, const std::string& target,
           const std::string& text) {
    return s.call("ExecuteCloudScript",
                  {{"FunctionName", "SendPushToFriend"},
                   {"FunctionParameter", {{"TargetId", target}, {"FunctionMessage", text}}}},
                  ticket);
}

}  // namespace

TEST(Push, FriendInvitationReachesTheTargetsTokenWithTheVerifiedSender) {
    TestServer s;
    auto [a, ta] = s.guest("a");
    auto [b, tb] = s.guest("b");
    auto [c, tc] = s.guest("c");
    s.call("UpdateUserTitleDisplayName", {{"DisplayName", "Ali Kaya"}}, ta);
    // The token registered here has to equal the one the client subscribes with below, as the push
    // is addressed to an account and must find its way to that token.
    ASSERT_EQ(s.call("AndroidDevicePushNotificationRegistration",
                     {{"DeviceToken", "tok-b"}, {"SendPushNotificationConfirmation", false}}, tb)
                  .status,
              200);
    PushClient client(s.port(), tb, "tok-b");

    // Refused because the two are not friends yet. This refusal does not use up quota, as the
    // count further down shows.
    EXPECT_EQ(push(s, ta, b, "GameInvitation/room").body["error"], "NotFriends");
    s.call("AddFriend", {{"FriendPlayFabId", b}}, ta);
    auto ok = push(s, ta, b, "GameInvitation/room1/Ali/2/Ikili/100 çip/Blöfsüz/51 puan");
    ASSERT_EQ(ok.status, 200) << ok.raw;
    auto msg = client.next();
    // The id and the title come from the sender's account: the text says "Ali", while the title is
    // the display name "Ali Kaya".
    EXPECT_EQ(msg["data"]["playerID"], a);
    EXPECT_EQ(msg["data"]["message"], "GameInvitation/room1/Ali/2/Ikili/100 çip/Blöfsüz/51 puan");
    EXPECT_EQ(msg["notification"]["title"], "Ali Kaya");

    // A target that blocks the sender gets nothing.
    s.call("AddFriend", {{"FriendPlayFabId", a}}, tb);
    s.call("SetFriendTags", {{"FriendPlayFabId", a}, {"Tags", {"Block"}}}, tb);
    EXPECT_EQ(push(s, ta, b, "GameInvitation/x").body["error"], "PushNotAllowed");
    s.call("SetFriendTags", {{"FriendPlayFabId", a}, {"Tags", {"NoTag"}}}, tb);

    // Five per three hours.
    s.call("AddFriend", {{"FriendPlayFabId", c}}, ta);
    // The one delivered push to b and these four to c make five, so the next is refused. The quota
    // therefore counts per sender across targets, and leaves out the earlier NotFriends and
    // PushNotAllowed replies. Pushes to c succeed although c registered no token.
    for (int i = 0; i < 4; ++i) EXPECT_EQ(push(s, ta, c, "GameInvitation/q").status, 200) << i;
    EXPECT_EQ(push(s, ta, c, "GameInvitation/q").body["error"], "PushQuotaExceeded");
    // 10801 seconds, one past the three hours, on the test server's clock.
    s.advance(3 * 3600 + 1);
    EXPECT_EQ(push(s, ta, c, "GameInvitation/q").status, 200);
}

TEST(Push, SubscriptionNeedsAValidTicket) {
    TestServer s;
    asio::io_context io;
    websocket::stream<beast::tcp_stream> ws{io};
    beast::get_lowest_layer(ws).connect(
        asio::ip::tcp::endpoint(asio::ip::make_address("127.0.0.1"), s.port()));
    // Only the handshake is inside the check, so a failed TCP connection cannot pass for a refused
    // ticket.
    EXPECT_THROW(ws.handshake("127.0.0.1", "/push?ticket=nope&token=t"), beast::system_error);
}

TEST(Store, ReceiptCreditsItsPackOnce) {
    TestServer s;
    auto [a, ta] = s.guest("a");
    auto [b, tb] = s.guest("b");
    // Buying only yields a receipt; coins arrive when ValidateReceipt redeems it. That is why the
    // chip_100 receipt bought below never shows in a's balance.
    auto buy = [&](const std::string& ticket, const std::string& product) {
        auto r = httpRequest(s.port(), "POST", "/store/purchase",
                             nlohmann::json{{"ProductId", product}}.dump(),
                             {{"X-Authorization", ticket}});
        EXPECT_EQ(r.status, 200) << r.raw;
        return r.body["Receipt"].get<std::string>();
    };
    std::string receipt = buy(ta, "chip_275");
    auto r = s.call("ValidateReceipt", {{"Receipt", receipt}}, ta);
    ASSERT_EQ(r.status, 200) << r.raw;
    EXPECT_EQ(r.body["data"]["Coins"], 27500);
    // A guest starts with 1000, so 1000 + 27500 = 28500.
    EXPECT_EQ(r.body["data"]["Balance"], 28500);
    EXPECT_EQ(
        s.call("ValidateReceipt", {{"Receipt", buy(ta, "chip_indirim")}}, ta).body["data"]["Coins"],
        1200000);

    std::string forged = receipt;
    // Swaps one character in the middle for one that is sure to differ: 'a' becomes 'b', anything
    // else becomes 'a'. The length stays the same, so only the content can give the forgery away.
    forged[forged.size() / 2] = forged[forged.size() / 2] == 'a' ? 'b' : 'a';
    struct Case {
        const char* what;
        std::string ticket, receipt;
        const char* error;
    } cases[] = {{"used twice", ta, receipt, "ReceiptAlreadyUsed"},
                 {"someone else's", tb, buy(ta, "chip_100"), "InvalidReceipt"},
                 {"forged", ta, forged, "InvalidReceipt"}};
    for (const auto& c : cases)
        EXPECT_EQ(s.call("ValidateReceipt", {{"Receipt", c.receipt}}, c.ticket).body["error"],
                  c.error)
            << c.what;
    // 28500 + 1200000 = 1228500: the three refused receipts added nothing, and b still has the
    // starting 1000.
    EXPECT_EQ(s.sqlText("SELECT balance FROM currency WHERE account_id = ?1", a), "1228500");
    EXPECT_EQ(s.sqlText("SELECT balance FROM currency WHERE account_id = ?1", b), "1000");
}

TEST(Identity, GraphRepliesAndPictures) {
    TestServer s;
    auto r = httpRequest(
        s.port(), "POST", "/social/login",
        nlohmann::json{
            {"name", "Ayşe Yılmaz"}, {"password", "gizli"}, {"email", "ayse@example.com"}}
            .dump());
    std::string token = r.body["access_token"];
    std::string id = r.body["user_id"];
    auto me = s.get("/graph/me?fields=first_name,last_name,email&access_token=" + token);
    // Compares the whole object, so a field that was not asked for would fail as well as a missing
    // one.
    EXPECT_EQ(me.body, (nlohmann::json{{"id", id},
                                       {"first_name", "Ayşe"},
                                       {"last_name", "Yılmaz"},
                                       {"email", "ayse@example.com"}}));
    auto bad = s.get("/graph/me?fields=first_name&access_token=x");
    EXPECT_EQ(bad.status, 400);
    EXPECT_EQ(bad.body["error"]["type"], "OAuthException");

    // With redirect=false the reply is JSON that names the picture's address.
    auto pic = s.get("/graph/" + id + "/picture?g&width=128&height=128&redirect=false");
    std::string url = pic.body["data"]["url"];
    EXPECT_EQ(url, "http://127.0.0.1:" + std::to_string(s.port()) + "/pictures/" + id + ".bmp");
    // The address is absolute, but s.get takes a path, so host and port are cut off.
    auto img = s.get(url.substr(url.find("/pictures/")));
    EXPECT_EQ(img.status, 200);
    // The picture is computed from the id alone, so the test can produce the same bytes itself.
    // "BM" is the signature that opens a BMP file.
    EXPECT_EQ(img.raw, zintu::server::profilePicture(id));
    EXPECT_EQ(img.raw.substr(0, 2), "BM");
    EXPECT_NE(zintu::server::profilePicture("1"), zintu::server::profilePicture("2"));
    // Ids outside the id alphabet never reach a path.
    EXPECT_EQ(s.get("/graph/..%2F..%2Fetc/picture?redirect=false").status, 400);
    EXPECT_EQ(s.get("/pictures/a.b.bmp").status, 404);

    // A name of nothing but spaces counts as missing, and a name of the wrong JSON type is
    // answered with 400 too.
    EXPECT_EQ(
        httpRequest(s.port(), "POST", "/social/login", R"({"name":"  ","password":"p"})").status,
        400);
    EXPECT_EQ(httpRequest(s.port(), "POST", "/social/login", R"({"name":7,"password":"p"})").status,
              400);
}

TEST(Files, RemoteInfoAndSupportEndpoint) {
    TestServer s;
    auto info = s.get("/zintu_info.json");
    // These values are served while the data folder has no zintu_info.json. Once the file is
    // written below, the running server answers from it without a restart.
    EXPECT_EQ(info.body["INTER_Capping"], 181);
    EXPECT_EQ(info.body["FB_API_BLOCKED"], false);
    {
        std::ofstream out(s.dir() / "zintu_info.json");
        out << R"({"FB_API_BLOCKED": true, "FB_LINK": true, "TITLE": "Duyuru"})";
    }
    EXPECT_EQ(s.get("/zintu_info.json").body["TITLE"], "Duyuru");

    // The query is percent-encoded and must be stored decoded: %40 becomes '@', %20 a space and
    // %0A a line break.
    auto sent = s.get(
        "/app_support.php?from=a%40b.com&subject=ZintuOnlineHD%20Bug%20-%20X&body=Merhaba%0Av1");
    EXPECT_EQ(sent.status, 200);
    EXPECT_EQ(s.sqlText("SELECT from_addr || '|' || subject || '|' || body FROM support"),
              "a@b.com|ZintuOnlineHD Bug - X|Merhaba\nv1");
    EXPECT_EQ(s.get("/app_support.php").status, 400);
}
