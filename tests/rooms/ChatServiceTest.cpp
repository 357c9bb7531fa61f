// The chat service over loopback: live private messages with the verified sender.
// clang-format off
#include <utility>  // before Asio: its awaitable header needs std::exchange
// clang-format on
#include <boost/asio.hpp>
#include <boost/beast/websocket.hpp>

#include "RoomServiceLoopbackTest.h"
#include "platform/services/chat/ChatClient.h"
#include "platform/services/chat/wire.h"

namespace {

using namespace zintu::services::chat;
using zintu::test::rooms::LoopbackServer;
namespace asio = boost::asio;
namespace beast = boost::beast;

// Records what a ChatClient reports so a test can look at it afterwards. Each private message is
// flattened to "sender>message", so one string comparison checks both who sent it and what
// arrived. The fields are plain and unlocked, which relies on the callbacks running inside
// Service() on the test's own thread.
struct Inbox : ChatListener {
    std::vector<std::string> got;
    int connected = 0, disconnected = 0;
    void OnConnected() override { ++connected; }
    void OnDisconnected() override { ++disconnected; }
    void OnPrivateMessage(const std::string& sender, const std::string& message,
                          const std::string&) override {
        got.push_back(sender + ">" + message);
    }
};

// The inbox comes before the client because the client is built on a reference to it. Members are
// destroyed in reverse order, so the client goes while its listener still exists.
struct ChatDevice {
    Inbox inbox;
    std::unique_ptr<ChatClient> client;
};

class ChatServiceLoopback : public testing::Test {
  protected:
    LoopbackServer server;
    // One network thread is handed to the connector of every device. Its place between server and
    // devices matters at teardown: the devices go first, then this reference, then the server.
    std::shared_ptr<zintu::net::NetThread> net = std::make_shared<zintu::net::NetThread>();
    // Held by pointer so that growing the vector never moves a ChatDevice. Tests keep the
    // references device() returns, and each client refers to the inbox beside it.
    std::vector<std::unique_ptr<ChatDevice>> devices;

    // Only starts the connection; the caller must pump until CanChat() before sending. An empty
    // ticket means a valid one is fetched from the server for this user, while any other text is
    // passed on as given, so a test can claim a name with a bad ticket.
    ChatDevice& device(const std::string& user, std::string ticket = {}) {
        auto d = std::make_unique<ChatDevice>();
        d->client = std::make_unique<ChatClient>(
            d->inbox,
            zintu::services::rooms::webSocketConnector("127.0.0.1", server.port(), "/chat", net),
            ConnectionProtocol::Udp, "EU");
        d->client->Connect("chat-app", "1.0",
                           {user, ticket.empty() ? server.ticket(user) : ticket});
        devices.push_back(std::move(d));
        return *devices.back();
    }
    // Pumps every client, as the game's one-second timer does.
    bool pumpUntil(const std::function<bool()>& done) {
        // Ten seconds is only a ceiling for a failing run; the loop returns as soon as the
        // condition holds.
        auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        while (std::chrono::steady_clock::now() < deadline) {
            // Every client is serviced before the condition is tested, so done() sees the
            // callbacks of this very turn.
            for (auto& d : devices) d->client->Service();
            if (done()) return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        return false;
    }
    // True for an empty list, so create the devices before waiting on it.
    bool allConnected() {
        for (auto& d : devices)
            if (!d->client->CanChat()) return false;
        return true;
    }
};

TEST_F(ChatServiceLoopback, MessagesReachEveryConnectionOfTheTargetLiveOnly) {
    ChatDevice& phone = device("A");
    ChatDevice& tablet = device("A");
    ChatDevice& b = device("B");
    ASSERT_TRUE(pumpUntil([&] { return allConnected(); }));
    EXPECT_EQ(phone.inbox.connected, 1);

    // Nothing is delivered outside the pump.
    ASSERT_TRUE(b.client->SendPrivateMessage("A", "FriendRequest/Ali B./B"));
    // Leaves time for the message to cross the loopback. The inbox must still be empty, because no
    // client is serviced during the sleep.
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    EXPECT_TRUE(phone.inbox.got.empty());
    ASSERT_TRUE(
        pumpUntil([&] { return phone.inbox.got.size() == 1 && tablet.inbox.got.size() == 1; }));
    EXPECT_EQ(phone.inbox.got[0], "B>FriendRequest/Ali B./B");
    EXPECT_EQ(tablet.inbox.got[0], "B>FriendRequest/Ali B./B");

    // A device claim to one's own id reaches the account's other device, and this one.
    phone.client->SendPrivateMessage("A", "DEVICE_ID/phone");
    ASSERT_TRUE(
        pumpUntil([&] { return phone.inbox.got.size() == 2 && tablet.inbox.got.size() == 2; }));
    EXPECT_EQ(tablet.inbox.got[1], "A>DEVICE_ID/phone");
    // B sent the first message and gets no echo of it: a message goes to the connections of its
    // target only.
    EXPECT_TRUE(b.inbox.got.empty());

    // No history: a message to nobody is gone, the late-comer hears only what follows.
    b.client->SendPrivateMessage("C", "GameInvitation/x");
    // Sent on the same connection after the message to C. Once A has the marker, the service has
    // already dealt with C's message, so C connects certainly too late for it.
    b.client->SendPrivateMessage("A", "marker");
    ASSERT_TRUE(pumpUntil([&] { return phone.inbox.got.size() == 3; }));
    ChatDevice& c = device("C");
    ASSERT_TRUE(pumpUntil([&] { return c.client->CanChat(); }));
    b.client->SendPrivateMessage("C", "GIFTCHIP/B/2");
    ASSERT_TRUE(pumpUntil([&] { return !c.inbox.got.empty(); }));
    // Compares the whole inbox, so a stored "GameInvitation/x" would show up as an extra entry.
    EXPECT_EQ(c.inbox.got, (std::vector<std::string>{"B>GIFTCHIP/B/2"}));

    phone.client->Disconnect();
    // The client's own Disconnect() is also reported through the pump, and sending afterwards
    // returns false.
    ASSERT_TRUE(pumpUntil([&] { return phone.inbox.disconnected == 1; }));
    EXPECT_FALSE(phone.client->SendPrivateMessage("B", "late"));
}

TEST_F(ChatServiceLoopback, TheSenderIsTheTicketsUserAndBadFramesAreRefused) {
    ChatDevice& a = device("A");
    ChatDevice& forged = device("B", "forged");
    // A refused ticket shows up as OnDisconnected with no OnConnected before it, so the wait is on
    // the disconnect count.
    ASSERT_TRUE(pumpUntil([&] { return a.client->CanChat() && forged.inbox.disconnected == 1; }));
    EXPECT_EQ(forged.inbox.connected, 0);

    // A bare WebSocket, to send frames that ChatClient's interface has no way to express.
    asio::io_context io;
    beast::websocket::stream<asio::ip::tcp::socket> ws(io);
    ws.next_layer().connect({asio::ip::make_address("127.0.0.1"), server.port()});
    ws.handshake("127.0.0.1", "/chat");
    // Writes one frame and blocks for one reply, so it suits only frames that are answered. The
    // last send below is written directly, since its effect is read from A's inbox.
    auto say = [&](const std::string& s) {
        ws.write(asio::buffer(s));
        beast::flat_buffer buf;
        ws.read(buf);
        return nlohmann::json::parse(beast::buffers_to_string(buf.data()));
    };
    // Refused for want of a hello, but the connection stays open: the hello on the next line uses
    // it.
    EXPECT_EQ(say(R"({"op":"send","to":"A","text":"x"})")["code"], "NotConnected");
    EXPECT_EQ(say(nlohmann::json{{"op", "hello"}, {"ticket", server.ticket("M")}}.dump())["ev"],
              "connected");
    EXPECT_EQ(say("{oops")["code"], "Malformed");
    EXPECT_EQ(say(R"({"op":"send","to":"A"})")["code"], "Malformed");
    // 70 * 1024 is 71,680 bytes. The answer is an error frame rather than a hang-up, and the same
    // socket still has to carry the send below.
    EXPECT_EQ(say(std::string(70 * 1024, ' '))["code"], "FrameTooLarge");
    // Names A as the sender; A hears it from M.
    ws.write(asio::buffer(
        std::string(R"({"op":"send","to":"A","from":"A","text":"FriendRequestAccept/A/Ali"})")));
    ASSERT_TRUE(pumpUntil([&] { return !a.inbox.got.empty(); }));
    EXPECT_EQ(a.inbox.got[0], "M>FriendRequestAccept/A/Ali");
}

TEST_F(ChatServiceLoopback, ALineLongerThanTheServiceCarriesIsRefusedAtOnce) {
    ChatDevice& a = device("A");
    ChatDevice& b = device("B");
    ASSERT_TRUE(pumpUntil([&] { return allConnected(); }));
    // One byte over the limit fails in the call itself; exactly the limit passes.
    EXPECT_FALSE(b.client->SendPrivateMessage("A", std::string(wire::kMaxTextBytes + 1, 'x')));
    ASSERT_TRUE(b.client->SendPrivateMessage("A", std::string(wire::kMaxTextBytes, 'y')));
    ASSERT_TRUE(pumpUntil([&] { return !a.inbox.got.empty(); }));
    // The first entry being the 'y' line also shows that the refused 'x' line never arrived.
    EXPECT_EQ(a.inbox.got[0], "B>" + std::string(wire::kMaxTextBytes, 'y'));
}

}  // namespace
