// The friends screen (both lists) and the invitation panel drawn in each language, for looking
// at (build/release/screenshots/friends_*.png), from a friend-list reply as the backend sends it.
#include <SDL.h>

#include <filesystem>

#include "account/AccountFixture.h"
#include "platform/engine/Widgets.h"
#include "platform/render/Offscreen.h"
#include "social/ChatManager.h"
#include "social/FriendDetailsController.h"
#include "social/FriendsAndLeaderBoard.h"
#include "social/SocialNeighbours.h"

using namespace zintu;
namespace fs = std::filesystem;
using social::FriendDetailsController;
using social::FriendsAndLeaderBoard;

namespace {

// Shared base for the tests here: it can draw the whole scene to a PNG and read back the names in
// either list. Tests load a reply, let simulated time pass with advance, then compare the names
// from rows with what the reply should give. FriendsScreenFlow builds on it for the tests that
// need a loaded screen.
class FriendsScreens : public test::AccountTest {
  protected:
    void Screenshot(const std::string& name) {
        // Made on the first call and never deleted, so all screenshots share one graphics object
        // and no destructor runs for it at program exit.
        static render::Graphics* graphics = new render::Graphics();
        render::Offscreen target(*graphics);
        // The assertion returns from this helper only. The calling test goes on with its next
        // line, but is marked failed.
        SDL_Surface* s = target.draw(ctx().scenes().roots());
        ASSERT_NE(s, nullptr);
        const fs::path dir = fs::path(ZINTU_BINARY_DIR) / "screenshots";
        fs::create_directories(dir);
        std::string error;
        EXPECT_TRUE(render::savePng(s, (dir / (name + ".png")).string(), &error)) << error;
    }
    // Takes a pointer to member so that one function reads either the friends box or the blocked
    // box. Names come in child order, which is what the order checks rely on. Rows waiting to be
    // destroyed are still children, so they are skipped; otherwise a row just replaced or moved
    // would be counted.
    std::vector<std::string> rows(engine::NodeRef FriendsAndLeaderBoard::*box) {
        std::vector<std::string> out;
        for (auto& row : (FriendsAndLeaderBoard::instance()->*box)->children())
            if (row->tag() == "Friend" && !row->destroyPending())
                out.push_back(row->find("Name")->get<engine::Text>()->text);
        return out;
    }
};

TEST_F(FriendsScreens, BothListsAndTheInvitationInEveryLanguage) {
    for (const char* lang : {"tr", "en", "de", "fr"}) {
        openOnline(lang);
        // The second argument becomes the signed-in player's BC_COIN.
        signedInAs("0123456789ABCDEF", 1234567);
        r().PHOTON_CHAT_MESSAGING_FOR_INVITE = 1;
        auto* f = FriendsAndLeaderBoard::instance();
        ASSERT_NE(f, nullptr);
        f->myFriendsPanel->setActive(true);
        // The first entry is the server time and each later one is a friend, with fields parted by
        // slashes: id, last login, social id or "undefined", tag, name and a number. A name is
        // shown by its first word, so "Ece Nur Tan" gives "Ece". An empty name gives the guest
        // word and the last five characters of the id, as in "Guest_55555".
        f->LoadFriendListResult({
            "2026-12-27T20:00:00Z",
            "AAAAAAAAAA11111/2026-12-27T19:45:00Z/fb1/NoTag/Deniz Ak/2500000",
            "BBBBBBBBBB22222/2026-12-27T19:10:00Z/undefined/NoTag//1500",
            "CCCCCCCCCC33333/2026-12-20T08:00:00Z/fb3/NoTag/Ece Nur Tan/75000",
            "DDDDDDDDDD44444/2026-12-27T19:59:00Z/fb4/Block/Mert Can/320",
            "EEEEEEEEEE55555/2026-12-27T19:45:00Z/undefined/NoTag//0",
        });
        advance(1.2);
        // Wrapping the literal in std::string makes this compare characters; two const char
        // pointers would be compared by address.
        const std::string guest = lang == std::string("tr")   ? "Misafir"
                                  : lang == std::string("de") ? "Gast"
                                  : lang == std::string("fr") ? "Invité"
                                                              : "Guest";
        // Newest login first; of two at 19:45 the later entry is on top; the blocked friend
        // only under its tab.
        EXPECT_EQ(rows(&FriendsAndLeaderBoard::myFriendsContent),
                  (std::vector<std::string>{guest + "_55555", "Deniz", guest + "_22222", "Ece"}))
            << lang;
        EXPECT_EQ(rows(&FriendsAndLeaderBoard::blockedFriendContent),
                  std::vector<std::string>{"Mert"});
        // Reachable by chat within half an hour of the server time.
        auto& list = FriendDetailsController::instance()->friendsList;
        // friendsList keeps the order of the reply, not that of the rows on screen. Index 0 is
        // Deniz, whose login at 19:45 is 15 minutes before the server's 20:00, within the 30
        // allowed.
        EXPECT_TRUE(list[0].playButton->interactable);
        EXPECT_FALSE(list[1].playButton->interactable);  // 50 minutes
        // Ece's last login is seven and a half days before the server time.
        EXPECT_FALSE(list[2].playButton->interactable);
        Screenshot(std::string("friends_list_") + lang);
        f->ChangeTabToBlocked();
        advance(0.3);
        Screenshot(std::string("friends_blocked_") + lang);
        f->ChangeTabToFriends();
        f->myFriendsPanel->setActive(false);

        social::InvitationFacts facts;
        facts.verifiedSender = "AAAAAAAAAA11111";
        // The fourth field is the sender's version. The panel opens only if it agrees with
        // ownVersion, which is why the text carries 2.
        facts.fields = social::SplitFields("GameInvitation/AAAAAAAAAA11111_12345/Deniz Ak/2/Ikili");
        facts.ownVersion = r().APP_VERSION_NUMBER;
        // PlanInvitation decides from the facts alone and ApplyInvitationPlan acts on the screen,
        // so no chat message is needed here.
        f->ApplyInvitationPlan(social::PlanInvitation(facts));
        advance(0.3);
        // Checks the parents too: a panel that is active under an inactive parent would be missing
        // from the picture.
        EXPECT_TRUE(f->gameInvitationPanel->activeInHierarchy());
        Screenshot(std::string("friends_invitation_") + lang);
        f->gameInvitationPanel->setActive(false);
    }
}

TEST_F(FriendsScreens, AnEmptyOrUnreadableListSaysNobodyIsThere) {
    openOnline("en");
    signedInAs("0123456789ABCDEF", 10);
    auto* f = FriendsAndLeaderBoard::instance();
    // Three ways to end up with nobody: only the server time, no entries at all, and one friend
    // whose login "when" is not a time. The vector type is spelled out because the loop cannot
    // deduce an element type from bare nested braces.
    for (const std::vector<std::string>& reply :
         {std::vector<std::string>{"2026-12-27T20:00:00Z"}, std::vector<std::string>{},
          std::vector<std::string>{"2026-12-27T20:00:00Z", "X/when/undefined/NoTag//1"}}) {
        f->LoadFriendListResult(reply);
        EXPECT_EQ(f->listLoadingText->text, "THERE IS NO ONE IN YOUR FRIENDS LIST!");
        EXPECT_TRUE(rows(&FriendsAndLeaderBoard::myFriendsContent).empty());
    }
}

// The blocked friend has the newest login, 19:55, so a mix-up of the tabs would put that row on
// top of the friends list.
const std::vector<std::string> kReply{
    "2026-12-27T20:00:00Z",
    "AAAAAAAAAA11111/2026-12-27T19:45:00Z/fb1/NoTag/Deniz Ak/2500",
    "BBBBBBBBBB22222/2026-12-27T19:50:00Z/undefined/NoTag//1500",
    "CCCCCCCCCC33333/2026-12-27T19:55:00Z/undefined/Block//10",
};

// Builds the body of a cloud function's answer. Nested pairs that begin with a string become JSON
// objects, while entries, being a vector, stays an array even when it holds just two strings.
nlohmann::json cloudReply(const std::vector<std::string>& entries) {
    return {{"FunctionName", "loadFriendList"}, {"FunctionResult", {{"returnLogValue", entries}}}};
}

class FriendsScreenFlow : public FriendsScreens {
  protected:
    FriendsAndLeaderBoard* f = nullptr;
    void SetUp() override {
        openOnline("en");
        signedInAs("0123456789ABCDEF", 10);
        r().PHOTON_CHAT_MESSAGING_FOR_INVITE = 1;
        f = FriendsAndLeaderBoard::instance();
        // Set before the screen opens, because opening it sends the request; advance then lets the
        // answer arrive.
        transport->reply("ExecuteCloudScript", cloudReply(kReply));
        social::OpenFriendsScreen();
        advance(0.5);
        // A fatal failure in SetUp makes the test body be skipped, so no test runs on a list that
        // did not load.
        ASSERT_EQ(rows(&FriendsAndLeaderBoard::myFriendsContent),
                  (std::vector<std::string>{"Guest_22222", "Deniz"}));
    }
    // Rows are named by their index in the reply, not by their place on screen. "0" is Deniz,
    // although Guest_22222 is drawn above.
    const std::string kFriendsRows =
        "Social/MyFriendsPanel/Body/ScrollViewFriends/MyFriendsContent/";
};

TEST_F(FriendsScreenFlow, TheListComesFromTheCloudFunctionAndReloadsByPulling) {
    auto calls = transport->sentTo("ExecuteCloudScript");
    // This one call was made by SetUp when it opened the screen.
    ASSERT_EQ(calls.size(), 1u);
    EXPECT_EQ(calls[0].body.at("FunctionName"), "loadFriendList");
    EXPECT_FALSE(calls[0].body.contains("FunctionParameter"));
    EXPECT_FALSE(f->handGlass->activeSelf());

    // A pull down from the top of the list asks again; the new reply replaces the rows.
    transport->reply("ExecuteCloudScript", cloudReply({kReply[0], kReply[1]}));
    // Screen y grows upwards here, so going from 800 to 560 pulls the list down by 240.
    drag({375, 800}, {375, 560}, 8);
    advance(0.5);
    EXPECT_EQ(transport->sentTo("ExecuteCloudScript").size(), 2u);
    EXPECT_EQ(rows(&FriendsAndLeaderBoard::myFriendsContent), std::vector<std::string>{"Deniz"});
    EXPECT_TRUE(rows(&FriendsAndLeaderBoard::blockedFriendContent).empty());

    // A failed load: no rows, and the spinner does not stay up.
    transport->fail("ExecuteCloudScript", {"ServiceUnavailable", "down", 503});
    f->ReloadFriendList();
    advance(0.5);
    EXPECT_FALSE(f->handGlass->activeSelf());
    EXPECT_TRUE(rows(&FriendsAndLeaderBoard::myFriendsContent).empty());
}

TEST_F(FriendsScreenFlow, ARefusedTagTakesTheRowBack) {
    // Deniz (a social friend) is the active friend through the row; the backend refuses.
    ASSERT_TRUE(tap(kFriendsRows + "0"));
    // BlockOrUnBlockActiveFriend takes no argument and works on this friend, so the row has to be
    // tapped first.
    EXPECT_EQ(FriendDetailsController::instance()->active()->PlayFabID, "AAAAAAAAAA11111");
    transport->fail("SetFriendTags", {"InvalidParams", "no", 400});
    f->BlockOrUnBlockActiveFriend();
    // The row moves at once, before the backend has answered. Only after the advance below does
    // the refusal arrive and put it back.
    EXPECT_EQ(rows(&FriendsAndLeaderBoard::blockedFriendContent),
              (std::vector<std::string>{"Guest_33333", "Deniz"}));
    advance(0.3);
    EXPECT_EQ(rows(&FriendsAndLeaderBoard::myFriendsContent),
              (std::vector<std::string>{"Guest_22222", "Deniz"}));
    // The stored tag must go back as well as the row, since the next press has to block again
    // rather than unblock.
    EXPECT_EQ(FriendDetailsController::instance()->friendsList[0].friendTag, "NoTag");
    EXPECT_TRUE(f->youCantRemoveFaceFriendsPanel->activeSelf());
    auto sent = transport->sentTo("SetFriendTags");
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent[0].body.at("FriendPlayFabId"), "AAAAAAAAAA11111");
    EXPECT_EQ(sent[0].body.at("Tags"), nlohmann::json::array({"Block"}));

    // Accepted: the row stays under the blocked tab, newest login first there too.
    f->BlockOrUnBlockActiveFriend();
    advance(0.3);
    EXPECT_EQ(rows(&FriendsAndLeaderBoard::blockedFriendContent),
              (std::vector<std::string>{"Guest_33333", "Deniz"}));
    EXPECT_EQ(rows(&FriendsAndLeaderBoard::myFriendsContent),
              std::vector<std::string>{"Guest_22222"});
}

TEST_F(FriendsScreenFlow, ThePlayButtonInvitesOnlyWhenItMay) {
    std::string opened;
    int tableCreation = 0;
    auto& n = social::SocialNeighbours::current();
    // These hooks only record what was asked for, so the test can count table requests and read
    // the id passed to the stats card.
    n.inRoom = [] { return false; };
    n.openTableCreationForFriend = [&] { ++tableCreation; };
    n.openStatsCard = [&](const std::string& id) { opened = id; };
    // Against the server's 20:00, Deniz at 15 minutes falls outside 12 while Guest_22222 at 10
    // stays inside. FindOnlineFriends then applies the new limit to the rows already loaded.
    f->checkAroundMinutes = 12;  // Deniz (15 minutes ago) is out of reach now
    f->FindOnlineFriends();
    ASSERT_TRUE(tap(kFriendsRows + "0/PlayTogether"));
    EXPECT_EQ(tableCreation, 0);
    EXPECT_TRUE(f->myFriendsPanel->activeSelf());
    // The row opens the card; a friend in reach gets a table made for the invitation.
    ASSERT_TRUE(tap(kFriendsRows + "1"));
    EXPECT_EQ(opened, "BBBBBBBBBB22222");
    ASSERT_TRUE(tap(kFriendsRows + "1/PlayTogether"));
    EXPECT_EQ(tableCreation, 1);
    EXPECT_FALSE(f->myFriendsPanel->activeSelf());
    EXPECT_EQ(FriendDetailsController::instance()->active()->PlayFabID, "BBBBBBBBBB22222");
    // A blocked friend is not invited: the notice says so.
    social::ChatManager::instance()->SelectFriendToPlay(2);
    // Index 2 is the blocked friend in reply order, called directly because that row is not in the
    // friends list.
    EXPECT_TRUE(f->warningYouAlreadyBlockedPanel->activeSelf());
    EXPECT_EQ(tableCreation, 1);
}

// What each received text does on this screen, the sender being the chat service's verified id.
TEST_F(FriendsScreenFlow, ReceivedTextsByTheirVerifiedSender) {
    struct Case {
        const char* what;
        int chatSwitch;
        std::string sender, text;
        engine::NodeRef FriendsAndLeaderBoard::*panel;  // shown after, or null for none
    };
    using F = FriendsAndLeaderBoard;
    const std::string deniz = "AAAAAAAAAA11111", blocked = "CCCCCCCCCC33333";
    const Case cases[] = {
        {"a request carrying its sender's id", 1, "X1", "FriendRequest/Xena/X1",
         &F::friendRequestPanel},
        {"a request naming another id", 1, "X1", "FriendRequest/Xena/" + deniz, nullptr},
        {"a request with too few fields", 1, "X1", "FriendRequest/Xena", nullptr},
        {"chat switched off", 0, "X1", "FriendRequest/Xena/X1", nullptr},
        {"an acceptance never asked for", 1, "X1", "FriendRequestAccept/X1/Xena", nullptr},
        {"a refusal", 1, "X1", "FriendRequestReject/Xena", &F::friendRequestResultPanel},
        {"an invitation from someone not listed", 1, "X1", "GameInvitation/X1_1/Xena/2/Ikili",
         &F::gameInvitationPanel},
        {"an invitation from a blocked friend", 1, blocked, "GameInvitation/R_1/Mert/2/Ikili",
         nullptr},
        {"an invitation of another version", 1, deniz, "GameInvitation/R_1/Deniz/3/Ikili", nullptr},
        {"a decline", 1, deniz, "GameRejectBusy", &F::friendRejectedInvitationPanel},
        {"an accept word", 1, deniz, "GameAccept", nullptr},
    };
    auto* chat = social::ChatManager::instance();
    using Panel = engine::NodeRef FriendsAndLeaderBoard::*;
    const Panel panels[] = {&F::friendRequestPanel, &F::friendRequestResultPanel,
                            &F::gameInvitationPanel, &F::friendRejectedInvitationPanel};
    for (const auto& c : cases) {
        // The cases share one screen, so a panel left open by one would be counted against the
        // next.
        for (Panel p : panels) (f->*p)->setActive(false);
        r().PHOTON_CHAT_MESSAGING_FOR_INVITE = c.chatSwitch;
        chat->OnPrivateMessage(c.sender, c.text, "");
        // With a null panel no p is equal to it, so the same line then demands that all four stay
        // closed.
        for (Panel p : panels) EXPECT_EQ((f->*p)->activeSelf(), p == c.panel) << c.what;
    }
    // Covers the whole table: even the acceptance text added nobody, as no request had been sent
    // to X1.
    EXPECT_TRUE(transport->sentTo("AddFriend").empty());
    EXPECT_EQ(f->requestSenderPlayfabID, "X1");
    // The invitation's decline, had there been a connection, goes to its sender.
    EXPECT_EQ(f->friendInviterId, deniz);

    // A gift notice only from a friend, and then the balance is read from the backend.
    r().PHOTON_CHAT_MESSAGING_FOR_INVITE = 1;
    // Opening the screen already used this endpoint, so the checks compare with a starting count
    // instead of zero.
    const auto before = transport->sentTo("ExecuteCloudScript").size();
    chat->OnPrivateMessage("X1", "GIFTCHIP/Xena/2", "");
    advance(0.2);
    EXPECT_EQ(transport->sentTo("ExecuteCloudScript").size(), before);
    EXPECT_EQ(r().BC_COIN, 10);
    transport->reply("ExecuteCloudScript",
                     {{"FunctionName", "loadFriendStats"},
                      {"FunctionResult",
                       {{"returnLogValue", {"NUM_PLAYED/3", "NUM_WIN/1", "XP/40", "BC/2010"}}}}});
    chat->OnPrivateMessage(deniz, "GIFTCHIP/Deniz/2", "");
    advance(0.2);
    auto asked = transport->sentTo("ExecuteCloudScript");
    ASSERT_EQ(asked.size(), before + 1);
    EXPECT_EQ(asked.back().body.at("FunctionName"), "loadFriendStats");
    EXPECT_EQ(asked.back().body.at("FunctionParameter"), "0123456789ABCDEF");
    // The balance is the backend's BC/2010 entry taken as it is, not a sum of the old 10 and
    // something in the text.
    EXPECT_EQ(r().BC_COIN, 2010);
    EXPECT_EQ(ui()->playerGoldText->text, "2,010");
}

TEST_F(FriendsScreenFlow, TheBackKeyClosesTheScreenAndTheInvitation) {
    pressBack();
    EXPECT_FALSE(f->myFriendsPanel->activeSelf());
    social::InvitationFacts facts;
    facts.verifiedSender = "AAAAAAAAAA11111";
    facts.fields = social::SplitFields("GameInvitation/AAAAAAAAAA11111_1/Deniz/2/Ikili");
    facts.ownVersion = r().APP_VERSION_NUMBER;
    f->ApplyInvitationPlan(social::PlanInvitation(facts));
    // Without an open invitation the second back press would prove nothing, so the test stops
    // here.
    ASSERT_TRUE(f->gameInvitationPanel->activeSelf());
    pressBack();
    EXPECT_FALSE(f->gameInvitationPanel->activeSelf());
}

TEST_F(FriendsScreenFlow, WithTheChatSwitchOffNothingConnects) {
    // SetUp turned the switch on, so it has to be cleared before any of the calls below.
    r().PHOTON_CHAT_MESSAGING_FOR_INVITE = 0;
    auto* chat = social::ChatManager::instance();
    account::AccountNeighbours::current().connectToChatServer();
    chat->SendFriendRequest("X1");
    chat->GiveInfoToFriendAboutGiftChip("AAAAAAAAAA11111");
    EXPECT_FALSE(chat->hasClient);
    // A request that was not sent must not be remembered as sent either.
    EXPECT_TRUE(f->sentFriendRequestIds.empty());
}

}  // namespace
