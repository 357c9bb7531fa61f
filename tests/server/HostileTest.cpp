// zintu-server against hostile clients: bans that must bite at once, a readable store, names
// that show nothing, push tokens taken over, floods of accounts, events, reports and messages.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <fstream>
#include <thread>

#include "Harness.h"
#include "server/core/Asio.h"

using namespace zintu::test;
namespace asio = boost::asio;
namespace beast = boost::beast;
namespace websocket = beast::websocket;

namespace {

// A blocking WebSocket to one of the server's services; reads give "closed" once it is gone.
struct Socket {
    asio::io_context io;
    websocket::stream<beast::tcp_stream> ws{io};
    // Connects plain TCP to the loopback port, then asks for the WebSocket upgrade on target.
    // Neither call takes an error code, so a refused connection or upgrade leaves the constructor
    // as a boost::system::system_error, which the connection-limit test at the end expects.
    Socket(std::uint16_t port, const std::string& target) {
        beast::get_lowest_layer(ws).connect(
            asio::ip::tcp::endpoint(asio::ip::make_address("127.0.0.1"), port));
        ws.handshake("127.0.0.1", target);
    }
    // Blocks for one whole message. A failed read becomes {"ev":"closed"} instead of an exception,
    // so the tests compare a lost connection like an ordinary event. Text that is not JSON gives a
    // discarded value, because parse is told not to throw.
    json read() {
        beast::flat_buffer b;
        beast::error_code ec;
        beast::get_lowest_layer(ws).expires_after(std::chrono::seconds(10));
        ws.read(b, ec);
        if (ec) return json{{"ev", "closed"}};
        return json::parse(beast::buffers_to_string(b.data()), nullptr, false);
    }
    json say(const json& j) {
        ws.text(true);
        ws.write(asio::buffer(j.dump()));
        return read();
    }
    // Skips to the event ev (or the close).
    json until(const std::string& ev) {
        // The close also ends the loop, so an event that never comes gives "closed" once the
        // connection drops, and the caller's comparison fails.
        for (json j = read();; j = read())
            if (j.value("ev", "") == ev || j.value("ev", "") == "closed") return j;
    }
};

json ping() {
    return {{"op", "ping"}};
}

}  // namespace

// Three connections of the account to be banned, one per service, are opened before the ban, and a
// second account's socket stays open beside them. The same ban must then reach HTTP calls, the
// open connections and a fresh hello, without touching the second account.
TEST(Hostile, ABanStopsLiveTicketsAndClosesOpenConnectionsOnEveryService) {
    TestServer s;
    auto [id, ticket] = s.guest("bad");
    auto [other, otherTicket] = s.guest("good");
    ASSERT_EQ(
        s.call("AndroidDevicePushNotificationRegistration", {{"DeviceToken", "tok-bad"}}, ticket)
            .status,
        200);
    Socket rooms(s.port(), "/rooms");
    ASSERT_EQ(rooms.say({{"op", "hello"}, {"ticket", ticket}, {"version", "v"}})["ev"],
              "connected");
    ASSERT_EQ(rooms.say({{"op", "create"}, {"name", "R"}})["ev"], "created");
    Socket chat(s.port(), "/chat");
    ASSERT_EQ(chat.say({{"op", "hello"}, {"ticket", ticket}})["ev"], "connected");
    Socket push(s.port(), "/push?ticket=" + ticket + "&token=tok-bad");
    Socket bystander(s.port(), "/rooms");
    ASSERT_EQ(bystander.say({{"op", "hello"}, {"ticket", otherTicket}, {"version", "v"}})["ev"],
              "connected");

    // The ban is set by SQL while the connections sit idle, so the refusals on them come without
    // the client having sent anything.
    s.sqlExec("UPDATE accounts SET banned = 1 WHERE id = ?1", id);
    // The backend refuses the very next call.
    auto coins =
        s.call("AddUserVirtualCurrency", {{"VirtualCurrency", "BC"}, {"Amount", 5}}, ticket);
    EXPECT_EQ(coins.status, 403);
    EXPECT_EQ(coins.body["error"], "AccountBanned");
    // The open connections are told and closed.
    json r = rooms.until("refused");
    EXPECT_EQ(r["code"], "AccountBanned");
    // After the refusal nothing else may arrive: the very next read has to find the connection
    // closed.
    EXPECT_EQ(rooms.read()["ev"], "closed");
    EXPECT_EQ(chat.until("refused")["code"], "AccountBanned");
    EXPECT_EQ(push.read()["ev"], "closed");
    // New connections with the old ticket are refused.
    Socket again(s.port(), "/rooms");
    // The upgrade itself still succeeds, since the constructor did not throw; the refusal is the
    // answer to hello. Its code is InvalidTicket, not AccountBanned as on the connections that
    // were already open.
    EXPECT_EQ(again.say({{"op", "hello"}, {"ticket", ticket}, {"version", "v"}})["code"],
              "InvalidTicket");
    // Others go on.
    EXPECT_EQ(bystander.say(ping())["ev"], "pong");
    EXPECT_EQ(s.call("GetUserVirtualCurrency", json::object(), otherTicket).status, 200);
}

TEST(Hostile, TheStoreIsReadableByItsOwnerOnly) {
    auto dir = freshDir("perms");
    std::filesystem::permissions(dir, std::filesystem::perms::all);
    // Returns the permission bits alone, so a regular file's 0100600 becomes 0600. A path that
    // stat cannot read gives -1, which matches no expected mode, so a missing file fails the
    // check.
    auto mode = [](const std::filesystem::path& p) {
        struct stat st {};
        if (::stat(p.c_str(), &st) != 0) return -1;
        return static_cast<int>(st.st_mode & 0777);
    };
    {
        TestServer first(dir);
        first.guest("a");  // writes, so the WAL and shared memory exist
        EXPECT_EQ(mode(dir), 0700);
        for (const char* f : {"zintu.db", "zintu.db-wal", "zintu.db-shm"})
            EXPECT_EQ(mode(dir / f), 0600) << f;
        first.server().stop();
        // As an older server left them.
        std::filesystem::permissions(dir, std::filesystem::perms::all);
        for (const auto& e : std::filesystem::directory_iterator(dir))
            ::chmod(e.path().c_str(), 0644);
        std::ofstream(dir / "zintu_info.json") << "{}";
        ::chmod((dir / "zintu_info.json").c_str(), 0644);
    }
    // Does nothing when the folder exists, so this works whether or not the first TestServer left
    // it behind.
    std::filesystem::create_directories(dir);
    ::chmod(dir.c_str(), 0755);
    std::ofstream(dir / "left.txt") << "x";
    ::chmod((dir / "left.txt").c_str(), 0644);
    TestServer second(dir);
    EXPECT_EQ(mode(dir), 0700);
    for (const auto& e : std::filesystem::directory_iterator(dir))
        EXPECT_EQ(mode(e.path()), 0600) << e.path();
}

TEST(Hostile, DisplayNamesMustShowSomething) {
    TestServer s;
    auto [id, ticket] = s.guest("n");
    struct Case {
        std::string name;
        bool ok;
    };
    // The refused names fall into two groups: some consist of nothing visible, others are readable
    // but hold one character that is invisible or breaks the text. One such character is enough to
    // refuse "Ali" plus U+202E, while letters outside ASCII must pass.
    const Case cases[] = {
        {"Ali Kaya", true},
        {"Çağrı Öztürk", true},
        {"ÖZGÜR", true},
        {"   ", false},
        {"\u00a0\u00a0\u00a0", false},  // no-break spaces
        {"\u200b\u200b\u200b", false},  // zero-width spaces
        {"\ufeffAli", false},           // byte-order mark
        {"Al\u200di", false},           // zero-width joiner
        {"Ali\u202e", false},           // direction override
        {"Ali\x7f", false},             // DEL
        {"Ali\u0085", false},           // C1 control
        {"Ali\u2028x", false},          // line separator
        {"\u3164\u3164\u3164", false},  // fillers that draw nothing
        {"Ali\tVeli", false},           // C0 control
    };
    for (const Case& c : cases) {
        auto r = s.call("UpdateUserTitleDisplayName", {{"DisplayName", c.name}}, ticket);
        if (c.ok) {
            EXPECT_EQ(r.status, 200) << c.name;
            EXPECT_EQ(s.sqlText("SELECT display_name FROM accounts WHERE id = ?1", id), c.name);
        } else {
            EXPECT_EQ(r.status, 400) << json(c.name).dump(-1, ' ', true);
            EXPECT_EQ(r.body["error"], "InvalidDisplayName") << json(c.name).dump(-1, ' ', true);
        }
    }
}

TEST(Hostile, APushTokenMovesOnlyBetweenAccountsOfOneInstallation) {
    TestServer s;
    auto login = [&](const std::string& device, const std::string& install) {
        auto r =
            s.call("LoginWithAndroidDeviceID",
                   {{"AndroidDeviceId", device}, {"InstallId", install}, {"CreateAccount", true}});
        return r.body["data"]["SessionTicket"].get<std::string>();
    };
    std::string owner = login("phone", "install-1");
    std::string stranger = login("other-phone", "install-2");
    auto reg = [&](const std::string& ticket) {
        return s.call("AndroidDevicePushNotificationRegistration", {{"DeviceToken", "tok-1"}},
                      ticket);
    };
    ASSERT_EQ(reg(owner).status, 200);
    auto taken = reg(stranger);
    EXPECT_EQ(taken.status, 409);
    EXPECT_EQ(taken.body["error"], "PushTokenInUse");
    auto holder = s.sqlText("SELECT account_id FROM push_tokens WHERE token = ?1", "tok-1");
    auto ownerId = s.call("GetUserVirtualCurrency", json::object(), owner);  // still valid
    EXPECT_EQ(ownerId.status, 200);
    // A second account made on the same installation takes the device's token over.
    std::string sameInstall = login("phone-again", "install-1");
    // "phone-again" is an unknown device, hence a new account, but its installation id equals the
    // owner's, and that match lets the registration through.
    EXPECT_EQ(reg(sameInstall).status, 200);
    EXPECT_NE(s.sqlText("SELECT account_id FROM push_tokens WHERE token = ?1", "tok-1"), holder);
    EXPECT_EQ(reg(sameInstall).status, 200);  // its own again
}

TEST(Hostile, AccountsEventsReportsAndSupportHaveBudgetsPerAddressAndAccount) {
    TestServer s;
    // New accounts from one address.
    int made = 0;
    Reply r;
    // The bound of 200 lies above the expected limit, so a missing limit ends the loop with a
    // wrong count instead of running on. The virtual clock stands still meanwhile, so all requests
    // fall into one moment: flood-0 to flood-99 are created and flood-100 gets the 429.
    for (int i = 0; i < 200; ++i) {
        r = s.call("LoginWithAndroidDeviceID",
                   {{"AndroidDeviceId", "flood-" + std::to_string(i)}, {"CreateAccount", true}});
        if (r.status != 200) break;
        ++made;
    }
    EXPECT_EQ(made, 100);
    EXPECT_EQ(r.status, 429);
    EXPECT_EQ(r.body["error"], "TooManyRequests");
    // Signing in to an existing account is not limited; an hour later new ones come again.
    EXPECT_EQ(s.call("LoginWithAndroidDeviceID", {{"AndroidDeviceId", "flood-0"}}).status, 200);
    s.advance(3600);
    auto [id, ticket] = s.guest("after-an-hour");
    EXPECT_FALSE(ticket.empty());

    // Reports of one account.
    auto [target, targetTicket] = s.guest("target");
    int reports = 0;
    for (int i = 0; i < 20; ++i) {
        r = s.call("ReportPlayer", {{"ReporteeId", target}, {"Comment", "x"}}, ticket);
        if (r.status != 200) break;
        ++reports;
    }
    EXPECT_EQ(reports, 10);
    EXPECT_EQ(r.status, 429);

    // Player events: a match's worth passes, a flood does not.
    int events = 0;
    for (int i = 0; i < 700; ++i) {
        r = s.call("WritePlayerEvent", {{"EventName", "match_end"}}, targetTicket);
        if (r.status != 200) break;
        ++events;
    }
    EXPECT_EQ(events, 600);
    EXPECT_EQ(r.status, 429);
    s.advance(60);
    EXPECT_EQ(s.call("WritePlayerEvent", {{"EventName", "match_end"}}, targetTicket).status, 200);

    // The support form.
    int messages = 0;
    for (int i = 0; i < 20; ++i) {
        r = s.get("/app_support.php?from=a%40b.c&subject=s&body=b");
        if (r.status != 200) break;
        ++messages;
    }
    EXPECT_EQ(messages, 10);
    EXPECT_EQ(r.status, 429);
    // Ten rows for eleven requests: the refused message was not stored.
    EXPECT_EQ(s.sqlText("SELECT COUNT(*) FROM support"), "10");
}

TEST(Hostile, ThePushEndpointTakesNoLargeMessagesAndFewConnectionsPerAccount) {
    TestServer s;
    auto [id, ticket] = s.guest("p");
    ASSERT_EQ(
        s.call("AndroidDevicePushNotificationRegistration", {{"DeviceToken", "tok-p"}}, ticket)
            .status,
        200);
    Socket big(s.port(), "/push?ticket=" + ticket + "&token=tok-p");
    big.ws.text(true);
    beast::error_code ec;
    // The server may close while a mebibyte is still being sent, so the write reports into ec
    // instead of throwing. ec is left unread because the close is judged by the next read.
    big.ws.write(asio::buffer(std::string(1024 * 1024, 'x')), ec);
    EXPECT_EQ(big.read()["ev"], "closed");

    // Keeps the connections open until the test ends. They are held by pointer because a Socket
    // contains an io_context, which can be neither copied nor moved.
    std::vector<std::unique_ptr<Socket>> held;
    for (int i = 0; i < 4; ++i)
        held.push_back(
            std::make_unique<Socket>(s.port(), "/push?ticket=" + ticket + "&token=tok-p"));
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    EXPECT_THROW(Socket(s.port(), "/push?ticket=" + ticket + "&token=tok-p"),
                 boost::system::system_error);
}
