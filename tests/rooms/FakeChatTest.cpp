// The in-process chat service keeps the real one's rules: verified senders, every connection
// of the target, delivery only inside Service().
#include <gtest/gtest.h>

#include "platform/services/chat/FakeChatServer.h"

namespace {

using namespace zintu::services::chat;

// Keeps messages as "sender>message" in order of arrival, so whole inboxes can be compared.
struct Inbox : ChatListener {
    std::vector<std::string> got;
    int connected = 0, disconnected = 0;
    void OnConnected() override { ++connected; }
    void OnDisconnected() override { ++disconnected; }
    void OnPrivateMessage(const std::string& s, const std::string& m, const std::string&) override {
        got.push_back(s + ">" + m);
    }
};

TEST(FakeChat, DeliversLiveToEveryConnectionOfTheTargetInsideThePump) {
    // Declared before the clients, so it outlives them.
    FakeChatServer server;
    Inbox a1, a2, b, bad;
    ChatClient phone(a1, server.connector()), tablet(a2, server.connector()),
        friendB(b, server.connector()), forged(bad, server.connector());
    phone.Connect("app", "1.0", {"A", FakeChatServer::ticketFor("A")});
    tablet.Connect("app", "1.0", {"A", FakeChatServer::ticketFor("A")});
    friendB.Connect("app", "1.0", {"B", FakeChatServer::ticketFor("B")});
    // Claims to be A with the bare name instead of what ticketFor("A") gives, so the hello must be
    // refused.
    forged.Connect("app", "1.0", {"A", "A"});
    // Opening, then the service's answer to the hello: two turns of the pump.
    for (int turn = 0; turn < 2; ++turn)
        for (auto* c : {&phone, &tablet, &friendB, &forged}) c->Service();
    EXPECT_TRUE(phone.CanChat() && tablet.CanChat() && friendB.CanChat());
    EXPECT_EQ(bad.disconnected, 1);
    EXPECT_FALSE(forged.CanChat());

    friendB.SendPrivateMessage("A", "GameInvitation/x");
    phone.SendPrivateMessage("A", "DEVICE_ID/phone");
    // Both messages are sent by now, yet nothing shows until the receiving client's own Service()
    // runs.
    EXPECT_TRUE(a1.got.empty());
    phone.Service();
    tablet.Service();
    // Delivery keeps the sending order, and the phone also receives the message it sent to its own
    // id.
    EXPECT_EQ(a1.got, (std::vector<std::string>{"B>GameInvitation/x", "A>DEVICE_ID/phone"}));
    EXPECT_EQ(a2.got, a1.got);

    // The drop reaches the phone's listener at its next Service(); from then on sending returns
    // false.
    server.dropAll();
    phone.Service();
    EXPECT_EQ(a1.disconnected, 1);
    EXPECT_FALSE(phone.SendPrivateMessage("B", "x"));
}

}  // namespace
