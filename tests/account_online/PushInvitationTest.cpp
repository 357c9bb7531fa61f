// Invitations by push between two signed-in clients of the real server: the friend's push
// arrives as an invitation once, a stranger's is refused by the server, the device's quota,
// and the decisions an invitation is answered with.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "OnlineSceneClients.h"
#include "account/CrashlyticsInit.h"
#include "account/SendPushNotificationToFriend.h"

using namespace zintu;
using account::CrashlyticsInit;
using account::PushNeighbours;

namespace {

// Builds slash-separated invitation messages, sends them between two signed-in clients and checks
// the receiver's panel, the sender's counter and the server's push_log. The fixture signs ayse and
// bora in as guests and holds each test back until bora's push token is stored and her connection
// is open. Client state is touched inside with(), while the pumps let replies and deliveries come
// in between. The last test needs no client or server: it passes messages straight to the planning
// functions with a context made by hand.
std::string invitation(const std::string& room, const std::string& name, int version = 2) {
    return "GameInvitation/" + room + "/" + name + "/" + std::to_string(version) +
           "/Ikili/100 çip/Blöfsüz/101 puan";
}

class PushInvitationTest : public ::testing::Test {
  protected:
    test::SceneClients s;
    test::OnlineClients::Client* ayse = nullptr;
    test::OnlineClients::Client* bora = nullptr;
    engine::Node* panel = nullptr;  // bora's invitation panel (the friends screen's, later)
    engine::Text* panelText = nullptr;
    // Calls to bora's two rejection hooks. Both staying at zero means that no invitation was
    // turned down as busy or as blocked.
    int busy = 0, blocked = 0;

    void SetUp() override {
        ayse = &s.open("ayse");
        bora = &s.open("bora");
        ASSERT_TRUE(s.signInAsGuest(*ayse));
        ASSERT_TRUE(s.signInAsGuest(*bora));
        // The panel is built on the active scene after the sign-in and starts hidden, so a later
        // activeSelf() of true can be put down to an arriving invitation.
        s.net->with(*bora, [&] {
            panel = engine::ctx().scenes().activeRoot().addChild("GameInvitationPanel");
            panelText = &panel->addChild("Text")->add<engine::Text>();
            panel->setActive(false);
            auto& n = PushNeighbours::current();
            n.gameInvitationPanel = panel;
            n.gameInvitationText = panelText;
            n.RejectBusyFriendsGame = [this] { ++busy; };
            n.RejectFriendsGame = [this] { ++blocked; };
        });
        // The push key is registered two seconds after each sign-in.
        ASSERT_TRUE(s.net->pumpUntil(
            [&] {
                return s.sql("SELECT count(*) FROM push_tokens WHERE account_id = ?1",
                             s.id(*bora)) == "1";
            },
            10));
        // The stored token shows that the server knows the device; the open push connection is a
        // separate condition on the client and is waited for on its own.
        ASSERT_TRUE(s.net->pumpUntil(
            [&] { return s.net->with(*bora, [] { return services::online::Push().isOpen(); }); },
            10));
    }
    // Adds the friendship in one direction, from towards to. The target id is read first because
    // id() enters the other client's context. Both callbacks set done, so a refused request ends
    // the wait as well and shows up only in the caller's later checks. A failed assertion here
    // leaves this helper, not the test.
    void befriend(test::OnlineClients::Client& from, test::OnlineClients::Client& to) {
        bool done = false;
        const std::string target = s.id(to);
        s.net->with(from, [&] {
            services::online::Backend().addFriend(
                target, [&] { done = true; }, [&](const backend::Error&) { done = true; });
        });
        ASSERT_TRUE(s.net->pumpUntil([&] { return done; }));
    }
    void send(test::OnlineClients::Client& from, const std::string& to, const std::string& text) {
        s.net->with(from, [&] { account::SendPushNotificationToFriend(to, text); });
    }
    // Counted in the sender's own prefs when the server's reply is in, not at the send, so pump
    // before expecting a new value.
    int sentCount(test::OnlineClients::Client& c) {
        return s.net->with(c, [] { return engine::ctx().prefs().getInt("PushNotificationCount"); });
    }
};

TEST_F(PushInvitationTest, AFriendsPushArrivesAsAnInvitationOnceEvenWhenDeliveredTwice) {
    befriend(*ayse, *bora);
    const std::string room = s.id(*ayse) + "_1700000000";
    send(*ayse, s.id(*bora), invitation(room, "Ayse Nur Kaya"));
    ASSERT_TRUE(s.net->pumpUntil([&] { return panel->activeSelf(); }));
    // The last word of the name is dropped: "Ayse Nur Kaya" becomes "Ayse Nur", followed by the
    // fixed English text.
    EXPECT_EQ(panelText->text, "Ayse Nur A USER INVITED YOU TO PLAY WITH THEM!");
    s.net->with(*bora, [&] {
        EXPECT_EQ(CrashlyticsInit::run().friendRoomName, room);
        EXPECT_EQ(CrashlyticsInit::run().senderPlayfabID, s.id(*ayse));
    });
    EXPECT_TRUE(s.net->pumpUntil([&] { return sentCount(*ayse) == 1; }));  // counted on the reply

    // The same push delivered again (a second connection, a retry) is not shown again.
    panel->setActive(false);
    const std::string aId = s.id(*ayse);
    // Calls the receiving handler directly, past the server, with the sender, room and text of the
    // push already shown. The panel was hidden just before, so it would be active again only if
    // the repeat were accepted.
    s.net->with(*bora, [&] {
        const std::string text = invitation(room, "Ayse Nur Kaya");
        CrashlyticsInit::instance()->OnMessageReceived(
            {{"notification", {{"title", "Ayse"}, {"body", text}}},
             {"data", {{"playerID", aId}, {"message", text}}}});
    });
    s.net->pumpFor(0.3);
    EXPECT_FALSE(panel->activeSelf());

    // A new invitation to another room is.
    send(*ayse, s.id(*bora), invitation(s.id(*ayse) + "_1700000099", "Ayse Nur Kaya"));
    EXPECT_TRUE(s.net->pumpUntil([&] { return panel->activeSelf(); }));
    // Also tells that the repeat was dropped silently, without a busy or blocked answer to the
    // sender.
    EXPECT_EQ(busy + blocked, 0);
}

TEST_F(PushInvitationTest, AStrangersPushIsRefusedByTheServerAndNotCounted) {
    send(*ayse, s.id(*bora), invitation(s.id(*ayse) + "_1", "Ayse"));
    // No event marks a push that never comes, so a fixed stretch is pumped to give a wrong
    // delivery time to show.
    s.net->pumpFor(1.5);
    EXPECT_FALSE(panel->activeSelf());
    EXPECT_EQ(sentCount(*ayse), 0);
    EXPECT_EQ(s.sql("SELECT count(*) FROM push_log WHERE sender = ?1", s.id(*ayse)), "0");
    // Friends in one direction only: bora never befriended ayse, so bora cannot push her.
    befriend(*ayse, *bora);
    send(*bora, s.id(*ayse), invitation(s.id(*bora) + "_1", "Bora"));
    s.net->pumpFor(1.5);
    EXPECT_EQ(sentCount(*bora), 0);
}

TEST_F(PushInvitationTest, TheQuotaStopsTheSixthSendUntilThreeHoursAfterTheFifth) {
    befriend(*ayse, *bora);
    engine::Node* notice = nullptr;
    s.net->with(*ayse, [&] {
        notice = engine::ctx().scenes().activeRoot().addChild("PushNotice");
        notice->add<engine::Text>();
        notice->setActive(false);
        account::PushQuota::current().pushNotification_Notification = notice;
        account::PushQuota::current().pushNotificationText = notice->get<engine::Text>();
    });
    // Each pass waits for its own count before the next send, so all five are counted when the
    // sixth is tried. The room numbers 1 to 5 make each a different invitation.
    for (int i = 1; i <= 5; ++i) {
        send(*ayse, s.id(*bora), invitation(s.id(*ayse) + "_" + std::to_string(i), "Ayse"));
        ASSERT_TRUE(s.net->pumpUntil([&] { return sentCount(*ayse) == i; }));
    }
    EXPECT_FALSE(notice->activeSelf());
    send(*ayse, s.id(*bora), invitation(s.id(*ayse) + "_6", "Ayse"));
    // The notice is up with no pumping since the call, so the device itself stopped the sixth
    // send; the log staying at 5 below confirms it.
    EXPECT_TRUE(notice->activeSelf());
    EXPECT_EQ(notice->get<engine::Text>()->text,
              "YOUR GAME REQUEST SEND LIMIT IS EXPIRED, PLEASE TRY AGAIN LATER.");
    s.net->pumpFor(1.0);
    EXPECT_EQ(s.sql("SELECT count(*) FROM push_log WHERE sender = ?1", s.id(*ayse)), "5");
    s.net->with(*ayse, [] { EXPECT_FALSE(account::PushQuota::current().canSendPushNotification); });

    // Three hours and a second after the fifth send the device lets it go again; the server,
    // whose clock has not moved, refuses it with its own quota: an ignored failure, not counted.
    s.net->with(*ayse, [] {
        auto& clock = engine::ctx().wallClock();
        // The extra second keeps the test clear of the exact three-hour edge.
        clock.setFixed(clock.nowUtc() + std::chrono::hours(3) + std::chrono::seconds(1));
    });
    send(*ayse, s.id(*bora), invitation(s.id(*ayse) + "_7", "Ayse"));
    // The flag was false at the last look. It is true and the count is back at 0 before anything
    // is pumped, so the device reopened the window by itself, without waiting for a reply.
    s.net->with(*ayse, [] { EXPECT_TRUE(account::PushQuota::current().canSendPushNotification); });
    EXPECT_EQ(sentCount(*ayse), 0);  // the window started again
    s.net->pumpFor(1.5);
    EXPECT_EQ(sentCount(*ayse), 0);
    EXPECT_EQ(s.sql("SELECT count(*) FROM push_log WHERE sender = ?1", s.id(*ayse)), "5");
}

// The decisions, as one table over the invitation's parts.
TEST(InvitationPlanTest, DecisionsOfAnInvitation) {
    using account::InvitationAnswer;
    account::InvitationContext c;
    c.ownId = "ME";
    // The same version that invitation() writes by default, so only the rows that give another one
    // fail the version test.
    c.appVersionNumber = 2;
    // TWICE is listed as Block and then as NoTag, and its row expects the panel: the later entry
    // for an id decides.
    c.friends = {{"F1", "NoTag"}, {"BLK", "Block"}, {"TWICE", "Block"}, {"TWICE", "NoTag"}};
    struct Case {
        const char* sender;
        std::string data;
        bool inRoom;
        InvitationAnswer answer;
        const char* shown;
    } cases[] = {
        {"F1", invitation("F1_1", "Ali Veli Can"), false, InvitationAnswer::ShowPanel, "Ali Veli"},
        {"F1", invitation("F1_1", "Ali Veli"), false, InvitationAnswer::ShowPanel, "Ali"},
        {"F1", invitation("F1_1", "Misafir_12 ab"), false, InvitationAnswer::ShowPanel,
         "Misafir_12 ab"},
        {"STRANGER", invitation("S_1", "Can"), false, InvitationAnswer::ShowPanel, "Can"},
        {"BLK", invitation("B_1", "Can"), false, InvitationAnswer::RejectBlocked, ""},
        {"TWICE", invitation("T_1", "Can"), false, InvitationAnswer::ShowPanel, "Can"},  // last
        {"F1", invitation("F1_1", "Can"), true, InvitationAnswer::RejectBusy, ""},
        {"F1", invitation("F1_1", "Can", 3), false, InvitationAnswer::RejectBusy, ""},
        {"F1", "GameInvitation/F1_1/Can/x2/Ikili", false, InvitationAnswer::RejectBusy, ""},
        {"ME", invitation("ME_1", "Me"), false, InvitationAnswer::Ignore, ""},
        {"F1", "Hello/F1_1/Can/2/Ikili", false, InvitationAnswer::Ignore, ""},
        {"F1", "GameInvitation/F1_1/Can", false, InvitationAnswer::Ignore, ""},
    };
    // A name of several words loses its last one, so "Ali Veli Can" shows as "Ali Veli", but "Can"
    // and the Misafir_ name stay whole. A wrong or unreadable version answers busy, while a wrong
    // marker or too few parts is ignored.
    for (const auto& k : cases) {
        SCOPED_TRACE(std::string(k.sender) + " " + k.data);
        // The context is shared by all rows, so this is set on each pass. The last row leaves it
        // false, which the first check after the loop relies on.
        c.inRoom = k.inRoom;
        auto p = account::PlanGameInvitationCheck(k.sender, k.data, c);
        EXPECT_EQ(p.answer, k.answer);
        if (k.answer == InvitationAnswer::ShowPanel) {
            EXPECT_EQ(p.panelName, k.shown);
        }
    }
    // Without data: the room between the dashes of part 5, the name from the title.
    auto p = account::PlanGameInvitationCheckWhenDataEmpty(
        "F1", "GameInvitation/x/y/2/Oda-F1_77-Ikili", "Ali Veli", c);
    // The fifth slash part is "Oda-F1_77-Ikili", whose middle piece is the room F1_77; the title
    // "Ali Veli" loses its last word.
    EXPECT_EQ(p.answer, InvitationAnswer::ShowPanel);
    EXPECT_EQ(p.roomName, "F1_77");
    EXPECT_EQ(p.panelName, "Ali");
    c.inRoom = true;
    p = account::PlanGameInvitationCheckWhenDataEmpty("F1", "GameInvitation/x/y/9/Oda-F1_77", "A",
                                                      c);
    EXPECT_EQ(p.answer, InvitationAnswer::RejectBusy);  // no version test, only the room
    // "Oda" has no dash and so no room to take: it is ignored although inRoom is still true,
    // whereas "Oda-F1_77" above was enough for a busy answer.
    EXPECT_EQ(
        account::PlanGameInvitationCheckWhenDataEmpty("F1", "GameInvitation/x/y/2/Oda", "A", c)
            .answer,
        InvitationAnswer::Ignore);
}

}  // namespace
