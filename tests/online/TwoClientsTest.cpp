// Two clients in one process meet in a room and hear each other, over the real zintu-server
// and over the in-process fakes: the same steps through each client's Online services.
#include <gtest/gtest.h>

#include "platform/services/OnlineServices.h"
#include "support/OnlineHarness.h"

namespace {

using namespace zintu;
using services::rooms::Args;
using services::rooms::MessageInfo;
using services::rooms::Player;
using services::rooms::RoomOptions;
using services::rooms::Target;
using services::rooms::TypedLobby;
using test::OnlineClients;
namespace online = services::online;

// Both clients connect with this one string, so it can't be what keeps them from finding each
// other's room.
constexpr const char* kVersion = "ZintuHDOnlineServer";

// Keeps what the room service reports, in arrival order, so a test can poll the fields from a
// pumpUntil predicate and check the details afterwards. Arguments and sender are copied into Call
// because they are handed over by reference for the length of the callback.
struct RoomLog : services::rooms::RoomListener {
    struct Call {
        std::string method;
        Args args;
        MessageInfo sender;
    };
    bool connected = false;
    std::vector<std::string> entered;
    std::vector<Call> calls;
    void OnConnectedToMaster() override { connected = true; }
    void OnPlayerEnteredRoom(const Player& p) override { entered.push_back(p.userId); }
    void OnRemoteCall(const std::string&, const std::string& method, const Args& args,
                      const MessageInfo& info) override {
        calls.push_back({method, args, info});
    }
};

struct ChatLog : services::chat::ChatListener {
    bool connected = false;
    std::vector<std::pair<std::string, std::string>> messages;  // sender, text
    void OnConnected() override { connected = true; }
    void OnPrivateMessage(const std::string& sender, const std::string& message,
                          const std::string&) override {
        messages.emplace_back(sender, message);
    }
};

class TwoClients : public ::testing::TestWithParam<bool> {
  protected:
    // The suite parameter picks the backend: true builds the fakes, false the real server. Nothing
    // after this line depends on which one it got.
    TwoClients() : net(GetParam() ? OnlineClients::fakes() : OnlineClients::realServer()) {}

    // Both signed in as guests and on the room service's master server.
    void signInAndConnect() {
        ASSERT_TRUE(net->loginAsGuest(a));
        ASSERT_TRUE(net->loginAsGuest(b));
        EXPECT_NE(a.playerId, b.playerId);
        // Online services take no client argument, so the enclosing with() decides whose Rooms()
        // is meant. Calling Rooms() outside it would leave that choice open.
        for (auto [c, log] : {std::pair{&a, &aRooms}, std::pair{&b, &bRooms}}) {
            net->with(*c, [&] {
                // The listener goes in before connect, so the connected event can't pass unheard
                // and leave the wait below to run out.
                online::Rooms().addListener(log);
                // The ticket is read from the client after loginAsGuest, which is why both logins
                // come first.
                EXPECT_TRUE(online::Rooms().connect({kVersion, c->ticket}));
            });
        }
        ASSERT_TRUE(net->pumpUntil([&] { return aRooms.connected && bRooms.connected; }));
    }

    // Members initialise in declaration order, and a and b are references obtained from net->add,
    // so net has to stay above them.
    std::unique_ptr<OnlineClients> net;
    OnlineClients::Client& a = net->add("ayse");
    OnlineClients::Client& b = net->add("bora");
    RoomLog aRooms, bRooms;
};

TEST_P(TwoClients, MeetInOneRoomAndHearEachOthersCallsWithTheVerifiedSender) {
    signInAndConnect();
    net->with(a, [&] {
        RoomOptions o;
        // Two places are exactly enough: a takes one as creator and b the other.
        o.maxPlayers = 2;
        o.customRoomProperties["C0"] = 100;
        EXPECT_TRUE(online::Rooms().createRoom("table-1", o, TypedLobby{}));
    });
    // b joins by name and doesn't create, so the room has to exist first. a being inside it is the
    // proof.
    ASSERT_TRUE(
        net->pumpUntil([&] { return net->with(a, [] { return online::Rooms().inRoom(); }); }));
    net->with(b, [&] { EXPECT_TRUE(online::Rooms().joinRoom("table-1")); });
    // Each side hears of the join on its own socket, in no set order between the two.
    ASSERT_TRUE(net->pumpUntil([&] {
        return aRooms.entered.size() == 1 &&
               net->with(b, [] { return online::Rooms().inRoom(); });
    }));
    EXPECT_EQ(aRooms.entered[0], b.playerId);
    net->with(b, [&] {
        // Read from b's side: the count includes b itself, and the creator a holds the master
        // role, so b must not.
        EXPECT_EQ(online::Rooms().roomPlayerCount(), 2);
        EXPECT_FALSE(online::Rooms().isMasterClient());
    });

    // A relayed call reaches both, the sender's echo included, naming the sender as the
    // service verified it; then the other way round.
    net->with(a, [] {
        EXPECT_TRUE(online::Rooms().rpc("", "SetPlayerIsReadyOnGameFinish", Target::AllViaServer,
                                        {0, true}));
    });
    // Both sizes are compared with exactly 1, and a's own log is among them, so the wait ends once
    // the echo and the relayed copy are both in.
    ASSERT_TRUE(
        net->pumpUntil([&] { return aRooms.calls.size() == 1 && bRooms.calls.size() == 1; }));
    // The actor number comes from a's own service and is then compared with what both logs were
    // told, so b's view of the sender is checked against a's.
    const int aActor = net->with(a, [] { return online::Rooms().localPlayer().actorNumber; });
    for (const RoomLog* log : {&aRooms, &bRooms}) {
        EXPECT_EQ(log->calls[0].method, "SetPlayerIsReadyOnGameFinish");
        EXPECT_EQ(log->calls[0].args, (Args{0, true}));
        EXPECT_EQ(log->calls[0].sender.senderUserId, a.playerId);
        EXPECT_EQ(log->calls[0].sender.senderActor, aActor);
    }
    net->with(b, [] {
        EXPECT_TRUE(online::Rooms().rpc("", "OnClickOkButton", Target::AllViaServer, {}));
    });
    // a already holds its own echo at index 0, so b's call makes the size 2 and sits at index 1.
    ASSERT_TRUE(net->pumpUntil([&] { return aRooms.calls.size() == 2; }));
    EXPECT_EQ(aRooms.calls[1].method, "OnClickOkButton");
    EXPECT_EQ(aRooms.calls[1].sender.senderUserId, b.playerId);
}

TEST_P(TwoClients, APrivateChatMessageArrivesFromTheVerifiedSender) {
    ASSERT_TRUE(net->loginAsGuest(a));
    ASSERT_TRUE(net->loginAsGuest(b));
    ChatLog aChat, bChat;
    for (auto [c, log] : {std::pair{&a, &aChat}, std::pair{&b, &bChat}}) {
        net->with(*c, [&] {
            online::ChatEvents().add(log);
            EXPECT_TRUE(online::Chat().Connect("chat-app", "1.0", {c->playerId, c->ticket}));
        });
    }
    // Chat events wait for the game's pump, as the chat component pumps it.
    auto service = [&] {
        for (auto* c : {&a, &b}) net->with(*c, [] { online::Chat().Service(); });
    };
    // The predicate pumps both chats before it looks. Without that call the flags could stay false
    // however long the network is pumped.
    ASSERT_TRUE(net->pumpUntil([&] {
        service();
        return aChat.connected && bChat.connected;
    }));
    // The message is addressed by player id, the same id that b gave to Connect.
    net->with(a, [&] { EXPECT_TRUE(online::Chat().SendPrivateMessage(b.playerId, "GameReject")); });
    ASSERT_TRUE(net->pumpUntil([&] {
        service();
        return !bChat.messages.empty();
    }));
    EXPECT_EQ(bChat.messages[0], (std::pair<std::string, std::string>{a.playerId, "GameReject"}));
    // Unlike the room call above, a private message gives its sender no echo here. This is checked
    // once b has the message, when the exchange has run its course.
    EXPECT_TRUE(aChat.messages.empty());
}

// The value false becomes the suffix RealServer and true becomes Fakes, so a failing test's name
// tells which backend it ran on.
INSTANTIATE_TEST_SUITE_P(Service, TwoClients, ::testing::Values(false, true),
                         [](const auto& p) { return p.param ? "Fakes" : "RealServer"; });

}  // namespace
