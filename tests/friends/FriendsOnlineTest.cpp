// Friends and friend messages between clients over the real zintu-server: each client runs the
// Online scene, signed in as a guest, its chat connected the way the sign-in connects it.
#include <gtest/gtest.h>

#include "account/AccountDataScript.h"
#include "account/LoginManager.h"
#include "account/Services.h"
#include "app/App.h"
#include "lobby/PhotonLobbyScript.h"
#include "platform/engine/Widgets.h"
#include "platform/services/OnlineServices.h"
#include "social/ChatManager.h"
#include "social/FriendDetailsController.h"
#include "social/FriendsAndLeaderBoard.h"
#include "social/SocialNeighbours.h"
#include "support/OnlineHarness.h"

namespace {

using namespace zintu;
using account::AccountDataScript;
using social::ChatManager;
using social::FriendDetailsController;
using social::FriendsAndLeaderBoard;
using social::SocialNeighbours;
using test::OnlineClients;
using Client = OnlineClients::Client;
namespace online = services::online;

class FriendsOnline : public ::testing::Test {
  protected:
    std::unique_ptr<OnlineClients> net = OnlineClients::realServer();
    std::map<Client*, std::vector<std::string>> joined;  // rooms asked by accepted invitations
    std::map<Client*, bool> busy;

    // Signed in, in the Online scene, chat connected.
    // hooks: the lobby and match stood in for by the test; without, the room service itself.
    Client& player(const std::string& name, bool hooks = true) {
        Client& c = net->add(name);
        EXPECT_TRUE(net->loginAsGuest(c));
        signIn(c, c.playerId, c.ticket, name, hooks);
        return c;
    }
    void signIn(Client& c, const std::string& id, const std::string& ticket,
                const std::string& name, bool hooks = true) {
        net->with(c, [&] {
            c.ctx().prefs().setString("Language", "en");
            app::installScenes(c.ctx());
            ASSERT_TRUE(c.ctx().scenes().loadNow("Online"));
            c.harness->advanceFrames(2);
            auto& r = AccountDataScript::record();
            r.PLAYFAB_ID = id;
            r.PLAYFAB_SESSION_TICKET = ticket;
            r.LABEL_DISPLAY_NAME = name;
            r.PHOTON_CHAT_MESSAGING_FOR_INVITE = 1;
            auto& n = SocialNeighbours::current();
            Client* self = &c;
            if (!hooks) {
                // The rest of the sign-in as the game does it: coins and counters loaded, then
                // the lobby's room-service connection.
                r.LOGIN_TYPE = account::AccountRecord::LOGIN_GUEST;
                r.BC_COIN = 5000;
                r.isStatsLoaded = true;
                r.isCoinLoaded = true;
                AccountDataScript::CalculateLevelXpTarget();
                AccountDataScript::CheckAllDatasIsLoaded();
                lobby::PhotonLobbyScript::ConnectToPhotonNetwork();
                account::AccountNeighbours::current().connectToChatServer();
                return;
            }
            n.joinRoomByName = [this, self](const std::string& room) {
                joined[self].push_back(room);
            };
            n.inRoom = [this, self] { return busy[self]; };
            n.currentRoomName = [self] { return self->playerId + "_12345"; };
            account::AccountNeighbours::current().connectToChatServer();
        });
        ASSERT_TRUE(net->pumpUntil(
            [&] {
                return net->with(c, [] { return ChatManager::instance()->isConnectedToServer; });
            },
            20));
        // The service has the connection once its own claim has gone out; give it a moment.
        net->pumpFor(0.5);
    }

    template <class F>
    auto in(Client& c, F&& fn) {
        return net->with(c, std::forward<F>(fn));
    }
    FriendsAndLeaderBoard& fal(Client& c) {
        return *in(c, [] { return FriendsAndLeaderBoard::instance(); });
    }
    bool shown(Client& c, engine::NodeRef FriendsAndLeaderBoard::*panel) {
        return in(c, [&] {
            auto* n = (FriendsAndLeaderBoard::instance()->*panel).get();
            return n && n->activeInHierarchy();
        });
    }
    bool waitShown(Client& c, engine::NodeRef FriendsAndLeaderBoard::*panel, double s = 10) {
        return net->pumpUntil([&] { return shown(c, panel); }, s);
    }
    bool tap(Client& c, const std::string& path) {
        return in(c, [&] { return c.harness->tap(path); });
    }
    // Opens the friends screen and waits for the list.
    std::vector<std::string> friendIds(Client& c) {
        in(c, [] { social::OpenFriendsScreen(); });
        const int seq = in(c, [] { return FriendsAndLeaderBoard::instance()->loadSequence; });
        net->pumpUntil([&] {
            return in(c, [&] {
                auto* h = FriendsAndLeaderBoard::instance()->handGlass.get();
                return h && !h->activeSelf() &&
                       FriendsAndLeaderBoard::instance()->loadSequence == seq;
            });
        });
        net->pumpFor(0.1);
        return in(c, [] {
            std::vector<std::string> ids;
            for (auto& f : FriendDetailsController::instance()->friendsList)
                ids.push_back(f.PlayFabID);
            return ids;
        });
    }
    // The rows' names in a container, top to bottom.
    std::vector<std::string> rowsIn(Client& c, engine::NodeRef FriendsAndLeaderBoard::*box) {
        return in(c, [&] {
            std::vector<std::string> out;
            for (auto& row : (FriendsAndLeaderBoard::instance()->*box)->children())
                if (row->tag() == "Friend" && !row->destroyPending())
                    out.push_back(row->find("Name")->get<engine::Text>()->text);
            return out;
        });
    }
    static std::string guestName(const Client& c) {
        return "Guest_" + c.playerId.substr(c.playerId.size() - 5);
    }
    // Both players friends through a request and its acceptance, on the screens.
    void befriend(Client& a, Client& b) {
        in(a, [&] { ChatManager::instance()->SendFriendRequest(b.playerId); });
        ASSERT_TRUE(waitShown(b, &FriendsAndLeaderBoard::friendRequestPanel));
        ASSERT_TRUE(tap(b, "Social/FriendRequestPanel/Body/Accept"));
        ASSERT_TRUE(waitShown(a, &FriendsAndLeaderBoard::friendRequestResultPanel));
        net->pumpFor(0.5);  // the add-friend calls
        ASSERT_TRUE(tap(a, "Social/FriendRequestResultPanel/Body/Ok"));
    }
};

TEST_F(FriendsOnline, ARequestAcceptedPutsEachOnTheOthersList) {
    Client& a = player("Ayse Nur Kaya");
    Client& b = player("Bora");
    befriend(a, b);
    EXPECT_EQ(in(b, [] { return FriendsAndLeaderBoard::instance()->friendRequestText->text; }),
              "Ayse Nur WANTS TO BE YOUR FRIEND!");
    EXPECT_EQ(
        in(a, [] { return FriendsAndLeaderBoard::instance()->friendRequestResultText->text; }),
        "Bora YOU ARE FRIENDS WITH");
    EXPECT_EQ(friendIds(a), std::vector<std::string>{b.playerId});
    EXPECT_EQ(friendIds(b), std::vector<std::string>{a.playerId});
    EXPECT_EQ(rowsIn(a, &FriendsAndLeaderBoard::myFriendsContent),
              std::vector<std::string>{guestName(b)});
    // A second request to a friend only says so.
    in(a, [&] { ChatManager::instance()->SendFriendRequest(b.playerId); });
    EXPECT_EQ(
        in(a, [] { return FriendsAndLeaderBoard::instance()->friendRequestResultText->text; }),
        "THIS PERSON IS ALREADY YOUR FRIEND!");
}

TEST_F(FriendsOnline, InvitationAcceptedAsksToJoinTheInvitersRoom) {
    Client& a = player("Ayse");
    Client& b = player("Bora");
    befriend(a, b);
    ASSERT_EQ(friendIds(a).size(), 1u);
    busy[&a] = true;  // at a table of its own
    ASSERT_TRUE(
        tap(a, "Social/MyFriendsPanel/Body/ScrollViewFriends/MyFriendsContent/0/PlayTogether"));
    ASSERT_TRUE(waitShown(b, &FriendsAndLeaderBoard::gameInvitationPanel));
    EXPECT_EQ(in(b, [] { return FriendsAndLeaderBoard::instance()->gameInvitationText->text; }),
              "Ayse A USER INVITED YOU TO PLAY WITH THEM!");
    ASSERT_TRUE(tap(b, "Social/GameInvitationPanel/Body/Accept"));
    EXPECT_EQ(joined[&b], std::vector<std::string>{a.playerId + "_12345"});
    EXPECT_FALSE(shown(b, &FriendsAndLeaderBoard::gameInvitationPanel));
}

TEST_F(FriendsOnline, AnAcceptedInvitationSeatsBothAtTheInvitersTable) {
    Client& a = player("Ayse", false);
    Client& b = player("Bora", false);
    befriend(a, b);
    auto ready = [&](Client& c) {
        return in(c, [] { return online::Rooms().connectedAndReady(); });
    };
    ASSERT_TRUE(net->pumpUntil([&] { return ready(a) && ready(b); }));
    // Ayşe presses play and sits at a table of her own.
    in(a, [] { lobby::PhotonLobbyScript::instance()->PlayIkili(); });
    ASSERT_TRUE(net->pumpUntil([&] { return in(a, [] { return online::Rooms().inRoom(); }); }));
    const std::string table = in(a, [] { return online::Rooms().roomName(); });
    ASSERT_EQ(friendIds(a).size(), 1u);
    ASSERT_TRUE(
        tap(a, "Social/MyFriendsPanel/Body/ScrollViewFriends/MyFriendsContent/0/PlayTogether"));
    ASSERT_TRUE(waitShown(b, &FriendsAndLeaderBoard::gameInvitationPanel));
    ASSERT_TRUE(tap(b, "Social/GameInvitationPanel/Body/Accept"));
    ASSERT_TRUE(net->pumpUntil(
        [&] { return in(a, [] { return online::Rooms().roomPlayerCount(); }) == 2; }));
    in(b, [&] { EXPECT_EQ(online::Rooms().roomName(), table); });

    // At the table, a friend seated there has no play button on the list.
    in(a, [&] {
        online::Rooms().setRoomProperties(
            {{"SEAT1_PLAYFAB_ID", services::rooms::Value{b.playerId}}});
    });
    net->pumpFor(0.3);
    friendIds(a);
    EXPECT_FALSE(in(a, [] {
        return FriendDetailsController::instance()->friendsList[0].playButton->node().activeSelf();
    }));
    // And an invitation reaching someone at a table is answered busy by itself.
    in(b, [] {
        FriendDetailsController::instance()->activeFriend = -1;
        social::OpenFriendsScreen();
    });
    net->pumpFor(0.5);
    in(b, [] {
        FriendDetailsController::instance()->activeFriend = 0;
        ChatManager::instance()->PlayTogether();
    });
    EXPECT_TRUE(waitShown(b, &FriendsAndLeaderBoard::friendRejectedInvitationPanel));
    EXPECT_FALSE(shown(a, &FriendsAndLeaderBoard::gameInvitationPanel));
}

TEST_F(FriendsOnline, BusyAnswersByItselfAndADeclineReachesTheInviter) {
    Client& a = player("Ayse");
    Client& b = player("Bora");
    befriend(a, b);
    ASSERT_EQ(friendIds(a).size(), 1u);
    busy[&a] = true;
    busy[&b] = true;  // in a match
    ASSERT_TRUE(
        tap(a, "Social/MyFriendsPanel/Body/ScrollViewFriends/MyFriendsContent/0/PlayTogether"));
    EXPECT_TRUE(waitShown(a, &FriendsAndLeaderBoard::friendRejectedInvitationPanel));
    EXPECT_FALSE(shown(b, &FriendsAndLeaderBoard::gameInvitationPanel));

    in(a,
       [] { FriendsAndLeaderBoard::instance()->friendRejectedInvitationPanel->setActive(false); });
    busy[&b] = false;
    in(a, [] { ChatManager::instance()->PlayTogether(); });
    ASSERT_TRUE(waitShown(b, &FriendsAndLeaderBoard::gameInvitationPanel));
    ASSERT_TRUE(tap(b, "Social/GameInvitationPanel/Body/Reject"));
    EXPECT_TRUE(waitShown(a, &FriendsAndLeaderBoard::friendRejectedInvitationPanel));
    EXPECT_TRUE(joined[&b].empty());
}

TEST_F(FriendsOnline, MessagesThatClaimSomeoneElseChangeNothing) {
    Client& a = player("Ayse");
    Client& b = player("Bora");
    Client& c = player("Cem");
    befriend(a, b);
    ASSERT_EQ(friendIds(b).size(), 1u);
    auto send = [&](Client& from, const std::string& to, const std::string& text) {
        in(from, [&] { ChatManager::instance()->SendPrivate(to, text); });
    };
    const int before = in(b, [] { return AccountDataScript::record().BC_COIN; });
    // A stranger: a request naming the friend's id, an acceptance never asked for, a gift.
    send(c, b.playerId, "FriendRequest/Ayse/" + a.playerId);
    send(c, b.playerId, "FriendRequestAccept/" + c.playerId + "/Cem");
    send(c, b.playerId, "GIFTCHIP/Cem/2");
    net->pumpFor(2.5);
    EXPECT_FALSE(shown(b, &FriendsAndLeaderBoard::friendRequestPanel));
    EXPECT_FALSE(shown(b, &FriendsAndLeaderBoard::friendRequestResultPanel));
    EXPECT_EQ(in(b, [] { return AccountDataScript::record().BC_COIN; }), before);
    EXPECT_EQ(friendIds(b), std::vector<std::string>{a.playerId});

    // A friend's gift notice: the balance shown is the backend's, never raised here. A's row
    // for B shows B's balance on the backend.
    ASSERT_EQ(friendIds(a).size(), 1u);
    const long long stored =
        in(a, [] { return FriendDetailsController::instance()->friendsList[0].coins; });
    in(b, [] { AccountDataScript::record().BC_COIN = 7; });
    send(a, b.playerId, "GIFTCHIP/Ayse/2");
    ASSERT_TRUE(net->pumpUntil(
        [&] { return in(b, [] { return AccountDataScript::record().BC_COIN; }) != 7; }));
    EXPECT_EQ(in(b, [] { return AccountDataScript::record().BC_COIN; }), stored);
}

TEST_F(FriendsOnline, BlockingMovesTheRowAndStopsInvitations) {
    Client& a = player("Ayse");
    Client& b = player("Bora");
    befriend(a, b);
    ASSERT_EQ(friendIds(a).size(), 1u);
    ASSERT_EQ(friendIds(b).size(), 1u);
    // B blocks A from A's card (the row opens it and makes A the active friend).
    ASSERT_TRUE(tap(b, "Social/MyFriendsPanel/Body/ScrollViewFriends/MyFriendsContent/0"));
    in(b, [] { FriendsAndLeaderBoard::instance()->BlockOrUnBlockActiveFriend(); });
    EXPECT_TRUE(rowsIn(b, &FriendsAndLeaderBoard::myFriendsContent).empty());
    EXPECT_EQ(rowsIn(b, &FriendsAndLeaderBoard::blockedFriendContent),
              std::vector<std::string>{guestName(a)});
    net->pumpFor(0.5);
    friendIds(b);  // the stored tag comes back with the list
    EXPECT_EQ(rowsIn(b, &FriendsAndLeaderBoard::blockedFriendContent),
              std::vector<std::string>{guestName(a)});

    busy[&a] = true;
    in(a, [] {
        FriendDetailsController::instance()->activeFriend = 0;
        ChatManager::instance()->PlayTogether();
    });
    EXPECT_TRUE(waitShown(a, &FriendsAndLeaderBoard::friendRejectedInvitationPanel));
    EXPECT_FALSE(shown(b, &FriendsAndLeaderBoard::gameInvitationPanel));

    // Unblocked, the row is back and invitations come through.
    in(b, [] {
        FriendDetailsController::instance()->activeFriend = 0;
        FriendsAndLeaderBoard::instance()->BlockOrUnBlockActiveFriend();
    });
    EXPECT_EQ(rowsIn(b, &FriendsAndLeaderBoard::myFriendsContent),
              std::vector<std::string>{guestName(a)});
    net->pumpFor(0.5);
    in(a, [] { ChatManager::instance()->PlayTogether(); });
    EXPECT_TRUE(waitShown(b, &FriendsAndLeaderBoard::gameInvitationPanel));
}

TEST_F(FriendsOnline, ASecondDeviceOfTheAccountTakesTheChatOver) {
    Client& a = player("Ayse", false);
    in(a, [] { AccountDataScript::record().LOGIN_TYPE = account::AccountRecord::LOGIN_GUEST; });
    // At a table when the other device comes.
    ASSERT_TRUE(
        net->pumpUntil([&] { return in(a, [] { return online::Rooms().connectedAndReady(); }); }));
    in(a, [] { lobby::PhotonLobbyScript::instance()->PlayIkili(); });
    ASSERT_TRUE(net->pumpUntil([&] { return in(a, [] { return online::Rooms().inRoom(); }); }));
    const std::string notice = "You are disconnected because you logged in from a different device";
    auto status = [&](Client& c) {
        return in(c, [] { return account::LoginManager::instance()->LabelStatus->text; });
    };
    Client& other = net->add("ayse-tablet");
    signIn(other, a.playerId, a.ticket, "Ayse");
    ASSERT_TRUE(net->pumpUntil([&] { return status(a) == notice; }));
    in(a, [] {
        // Signed out, the stored login forgotten, the chat closed.
        EXPECT_EQ(AccountDataScript::record().LOGIN_TYPE, account::AccountRecord::LOGIN_NOT_EXIST);
        EXPECT_FALSE(online::Chat().CanChat());
    });
    EXPECT_TRUE(net->pumpUntil([&] { return in(a, [] { return !online::Rooms().inRoom(); }); }));
    // The device that came last keeps the account and its chat.
    net->pumpFor(2);
    EXPECT_NE(status(other), notice);
    in(other, [] { EXPECT_TRUE(online::Chat().CanChat()); });
}

}  // namespace
