// The friends screen and the friend panels of the Online scene: two scrolling lists under
// tabs, the row template, the invitation, request and notice panels; and the account's chat
// hook pointed at the chat manager.
#include "account/Services.h"
#include "account/UIManagerIhaleliIhalesizEsli.h"
#include "platform/engine/Input.h"
#include "shared/Localization.h"
#include "shared/SceneBuild.h"
#include "social/ChatManager.h"
#include "social/FriendDetailsController.h"
#include "social/FriendsAndLeaderBoard.h"
#include "social/SocialSlot.h"

namespace zintu::social {

using engine::Button;
using engine::Color;
using engine::Node;
using engine::Text;
using engine::TextAnchor;
using engine::Vec2;

namespace {

using build::kGold;
using build::kInk;

// A text that follows the language: the key's text, written again when the language changes.
class LocalizedKey : public engine::Component {
  public:
    // Read only when the language differs from the one last shown, so a key changed later appears
    // at the next language change.
    std::string key;
    void LateUpdate() override {
        const auto& lang = Venkor::Localization::Language();
        // Comparing first means the lookup and the text change happen once per language, not each
        // frame. shown_ starts empty, so the first frame already differs and fills in the text
        // that label() left blank.
        if (lang == shown_) return;
        shown_ = lang;
        if (auto* t = node().get<Text>()) t->text = Localized(key);
    }

  private:
    std::string shown_;
};

// An empty key means that other code writes the text, as with the loading line or the invitation.
// No LocalizedKey is added then, since it would overwrite that text.
Text* label(Node* parent, const std::string& name, const std::string& key, Vec2 pos, Vec2 size,
            int fontSize, Color colour = kInk) {
    Text* t = build::bestFit(
        build::text(parent, name, "", pos, size, fontSize, TextAnchor::MiddleCenter, colour));
    if (!key.empty()) t->node().add<LocalizedKey>().key = key;
    return t;
}

Button* button(Node* parent, const std::string& name, const std::string& sprite, Vec2 pos,
               Vec2 size, const std::string& key, std::function<void()> onClick) {
    Button* b = build::button(parent, name, sprite, pos, size, std::move(onClick));
    // The label is given the button's own pos although it is the button's child: positions passed
    // to the build helpers are not counted from the parent. It is 20 narrower and 10 lower than
    // the button, so a 220 x 80 button gets a 200 x 70 text.
    if (!key.empty()) label(&b->node(), "Text", key, pos, {size.x - 20, size.y - 10}, 26);
    return b;
}

// A panel over the screen: a dim backdrop and a framed body.
Node* panel(Node& root, const std::string& name, Vec2 size, Node*& body) {
    // Backdrop and body hang under one node, so switching that node shows or hides the whole
    // panel. The caller gets the node as the result and fills the body it receives through the
    // reference.
    Node* p = root.addChild(name);
    p->stretchToParent();
    build::paint(p, "white", Color(0, 0, 0, 0.6f));
    build::clickable(p, nullptr);  // nothing behind it takes the tap
    body = build::place(p, "Body", {375, 667}, size);
    build::paint(body, "panel", Color::white(), build::Slicing::ByName);
    // Panels start hidden; building the scene must not put one on the screen.
    p->setActive(false);
    return p;
}

// A notice with one line and a close button.
Node* notice(Node& root, const std::string& name, const std::string& key, Text** textOut) {
    Node* body = nullptr;
    Node* p = panel(root, name, {620, 360}, body);
    Text* t = label(body, "Text", key, {375, 700}, {560, 180}, 30);
    // Only a caller that changes the text later passes textOut; the others pass nullptr and rely
    // on the key.
    if (textOut) *textOut = t;
    // The tap runs much later, so it holds a reference that is checked for null, not a bare
    // pointer to the panel.
    engine::NodeRef ref = p;
    button(body, "Ok", "button_green", {375, 550}, {220, 70}, "textList_48", [ref] {
        if (Node* n = ref.get()) n->setActive(false);
    });
    return p;
}

// Pull-to-reload: a drag that starts with the list at its top and pulls down far enough.
class PullToReload : public engine::Component {
  public:
    // Set by list() to the ScrollRect on the same node.
    engine::ScrollRect* scroll = nullptr;
    void LateUpdate() override {
        if (!scroll) return;
        const auto p = context().input().pointerPosition();
        // The drag's start and end are found by comparing dragging() with tracking_, which holds
        // the state of the frame before. Start point and top position are taken once, in the first
        // frame of the drag.
        if (scroll->dragging() && !tracking_) {
            tracking_ = true;
            startY_ = p.y;
            auto* c = scroll->content.get();
            // The content hangs from its top edge, so 0 is the top and scrolling down raises y.
            // The 1 allows for a small offset.
            atTop_ = c && c->anchoredPosition().y <= 1;
        } else if (!scroll->dragging() && tracking_) {
            tracking_ = false;
            // y grows upwards: pulling the list down moves the pointer down.
            if (atTop_ && startY_ - lastY_ > 120)
                if (auto* f = FriendsAndLeaderBoard::instance()) f->ReloadFriendList();
        }
        // Written after the checks, so in the frame of the release lastY_ still holds the position
        // of the frame before. A drag from 900 to 760 is 140 and reloads; one to 800 is 100 and
        // does not.
        lastY_ = p.y;
    }

  private:
    bool tracking_ = false, atTop_ = false;
    float startY_ = 0, lastY_ = 0;
};

// Builds one scrolling list and hands its content node out through contentOut, which is where
// makeRow and placeRow later put the rows.
Node* list(Node* body, const std::string& name, engine::NodeRef& contentOut) {
    Node* view = build::place(body, name, {375, 560}, {660, 820});
    auto& scroll = view->add<engine::ScrollRect>();
    view->add<engine::Mask>();
    build::paint(view, "white", Color(0, 0, 0, 0.15f));
    // The content's name depends on the view's name, so renaming "ScrollViewFriends" in the caller
    // would give both lists the blocked name.
    Node* content =
        view->addChild(name == "ScrollViewFriends" ? "MyFriendsContent" : "BlockedFriendContent");
    // Anchored across the top edge with the pivot at the top: the width follows the view, and when
    // resizeContainers raises the height the content grows downwards, with the first row staying
    // in place.
    content->setAnchors({0, 1}, {1, 1});
    content->setPivot({0.5f, 1});
    content->setSizeDelta({0, 80});
    content->setAnchoredPosition({0, 0});
    auto& layout = content->add<engine::LayoutGroup>();
    layout.kind = engine::LayoutGroup::Kind::Vertical;
    layout.spacing = 10;
    layout.padding.top = 10;
    layout.childAlignment = TextAnchor::UpperCenter;
    scroll.content = content;
    view->add<PullToReload>().scroll = &scroll;
    contentOut = content;
    return view;
}

}  // namespace

// One friend row: the row opens the stats card, so does the name; child "PlayTogether" invites.
Node* FriendsAndLeaderBoard::makeRow(int i) {
    // Every row starts in the friends container; placeRow moves it to the blocked one once its
    // record is filled. Without the container there is no row, and placeRow copes with a null one.
    Node* parent = myFriendsContent.get();
    if (!parent) return nullptr;
    Node* row = parent->addChild(std::to_string(i));
    row->setTag("Friend");
    row->setSize({640, 140});
    build::paint(row, "panelLight", Color::white(), build::Slicing::ByName);
    // The tap holds the index, not the record, because a reload replaces the records. The bound is
    // checked for a tap that arrives after the list has become shorter.
    auto openCard = [i] {
        auto* d = FriendDetailsController::instance();
        if (!d || i >= static_cast<int>(d->friendsList.size())) return;
        d->activeFriend = i;
        auto& n = SocialNeighbours::current();
        if (n.openStatsCard) n.openStatsCard(d->friendsList[i].PlayFabID);
    };
    build::clickable(row, openCard);
    // The parts are built at {0, 0} and then moved by their anchored position, since the row's own
    // place is decided by the container's layout and is not known here.
    auto at = [row](Node* n, Vec2 pos) { n->setAnchoredPosition(pos); };
    Text* name = build::fitOneLine(build::text(row, "Name", "", {0, 0}, {300, 50}, 30,
                                               TextAnchor::MiddleLeft, Color::rgba8(40, 36, 52)));
    at(&name->node(), {-20, 25});
    build::clickable(&name->node(), openCard);
    Text* sub = build::text(row, "PlayTogetherText", "", {0, 0}, {300, 40}, 22,
                            TextAnchor::MiddleLeft, Color::rgba8(80, 76, 92));
    at(&sub->node(), {-20, -25});
    Node* frame = build::place(row, "PictureFrame", {0, 0}, {110, 110});
    at(frame, {-255, 0});
    auto* pic = build::image(frame, "Picture", "defaultPlayerIcon", {0, 0}, {100, 100});
    pic->node().setAnchoredPosition({0, 0});
    auto* status =
        build::image(row, "StatusImg", "white", {0, 0}, {22, 22}, Color::rgba8(130, 130, 130));
    at(&status->node(), {-205, -40});
    auto* coin = build::image(row, "Coin", "coin", {0, 0}, {36, 36});
    at(&coin->node(), {-40, -25});
    Text* gold = build::text(row, "GoldText", "", {0, 0}, {160, 40}, 24, TextAnchor::MiddleLeft,
                             Color::rgba8(150, 100, 10));
    at(&gold->node(), {65, -25});
    Button* play =
        button(row, "PlayTogether", "button_green", {0, 0}, {170, 80}, "textList_41", [i] {
            if (auto* c = ChatManager::instance()) c->SelectFriendToPlay(i);
        });
    at(&play->node(), {220, 0});
    // Disabled and dimmed until FindOnlineFriends has judged this friend; it uses the same 0.35
    // alpha for those who cannot be invited.
    play->interactable = false;
    play->node().get<engine::Image>()->setColor(Color(1, 1, 1, 0.35f));
    return row;
}

// The three components come first, because the panels built below are stored in the references of
// fal. The buttons look the screen up at the time of the tap and do nothing when it is gone.
void BuildFriendsAndChat(Node& root) {
    Node* host = root.addChild("Social");
    host->stretchToParent();
    auto& chat = host->add<ChatManager>();
    auto& fal = FriendsAndLeaderBoardOn(root);
    host->add<FriendDetailsController>();
    (void)chat;

    // The friends screen.
    Node* body = nullptr;
    Node* screen = panel(*host, "MyFriendsPanel", {720, 1180}, body);
    fal.myFriendsPanel = screen;
    // Has no key: LoadFriendList empties it and LoadFriendListResult writes the notice.
    fal.listLoadingText = label(body, "ListLoading", "", {375, 700}, {600, 120}, 28);
    label(body, "Title", "textList_35", {375, 1200}, {500, 60}, 38, kGold);
    auto* close = build::image(body, "Close", "closeButton", {690, 1210}, {70, 70});
    build::clickable(&close->node(), [] {
        if (auto* f = FriendsAndLeaderBoard::instance()) f->CloseFriendsScreen();
    });
    // The button's node is kept because showTab swaps the sprite on its image. The sprites given
    // here match the lists' first state, friends shown and blocked hidden.
    fal.friendsTab =
        &button(body, "FriendsTab", "tabActive", {210, 1110}, {300, 70}, "textList_35", [] {
             if (auto* f = FriendsAndLeaderBoard::instance()) f->ChangeTabToFriends();
         })->node();
    fal.blockedTab =
        &button(body, "BlockedTab", "tabDisabled", {540, 1110}, {300, 70}, "textList_146", [] {
             if (auto* f = FriendsAndLeaderBoard::instance()) f->ChangeTabToBlocked();
         })->node();
    fal.scrollviewFriendsRect = list(body, "ScrollViewFriends", fal.myFriendsContent);
    fal.scrollviewBlockedFriendsRect =
        list(body, "ScrollViewBlockedFriends", fal.blockedFriendContent);
    // The pull hint, kept first in the friend list.
    Node* hint = fal.myFriendsContent->addChild("ScrollReloadHint");
    // The hint carries no "Friend" tag, so ClearFriends leaves it and resizeContainers does not
    // count it. Its height of 60 is part of the fixed 80 there.
    hint->setSize({640, 60});
    build::image(hint, "Arrow", "spinner", {0, 0}, {40, 40}, Color(1, 1, 1, 0.6f))
        ->node()
        .setAnchoredPosition({0, 0});
    fal.scrollReloadFriendsTextTransform = hint;
    auto* glass = build::image(body, "HandGlass", "spinner", {375, 600}, {110, 110});
    // LoadFriendList shows it when a request goes out, and the reply or the failure hides it.
    glass->node().setActive(false);
    fal.handGlass = &glass->node();
    fal.scrollviewBlockedFriendsRect->setActive(false);

    // The invitation.
    Node* ib = nullptr;
    Node* inv = panel(*host, "GameInvitationPanel", {640, 520}, ib);
    label(ib, "Title", "textList_47", {375, 850}, {560, 60}, 36, kGold);
    // Without a key, since the text depends on the invitation and is written when one is shown.
    fal.gameInvitationText = label(ib, "Text", "", {375, 700}, {580, 180}, 30);
    button(ib, "Accept", "button_green", {250, 500}, {220, 80}, "textList_48", [] {
        if (auto* f = FriendsAndLeaderBoard::instance()) f->JoinFriendsGame();
    });
    button(ib, "Reject", "button_orange", {500, 500}, {220, 80}, "textList_49", [] {
        if (auto* f = FriendsAndLeaderBoard::instance()) f->RejectFriendsGame();
    });
    fal.gameInvitationPanel = inv;

    // The friend request.
    Node* rb = nullptr;
    Node* req = panel(*host, "FriendRequestPanel", {640, 520}, rb);
    label(rb, "Title", "textList_40", {375, 850}, {560, 60}, 36, kGold);
    fal.friendRequestText = label(rb, "Text", "", {375, 700}, {580, 180}, 30);
    button(rb, "Accept", "button_green", {250, 500}, {220, 80}, "textList_48", [] {
        if (auto* f = FriendsAndLeaderBoard::instance()) f->ApplyFriendRequest();
    });
    button(rb, "Reject", "button_orange", {500, 500}, {220, 80}, "textList_49", [] {
        if (auto* f = FriendsAndLeaderBoard::instance()) f->RejectFriendRequest();
    });
    fal.friendRequestPanel = req;

    Text* resultText = nullptr;
    // The result differs from case to case, so this notice has no key and its text is kept for
    // writing later.
    fal.friendRequestResultPanel = notice(*host, "FriendRequestResultPanel", "", &resultText);
    fal.friendRequestResultText = resultText;
    Node* rejected = notice(*host, "FriendRejectedInvitationPanel", "textList_49", nullptr);
    // child(0) is the body that panel() added. The title at 790 sits above the notice's own line
    // at 700.
    label(rejected->child(0), "Title", "textList_47", {375, 790}, {560, 60}, 34, kGold);
    fal.friendRejectedInvitationPanel = rejected;
    fal.warningYouAlreadyBlockedPanel =
        notice(*host, "WarningYouAlreadyBlockedPanel", "textList_146", nullptr);
    fal.friendCloseTableNotification =
        notice(*host, "FriendCloseTableNotification", "textList_102", nullptr);
    // Shown by BlockOrUnBlockActiveFriend when the tag change of a Facebook friend fails.
    fal.youCantRemoveFaceFriendsPanel = notice(*host, "YouCantRemoveFaceFriendsPanel",
                                               "BEKLENMEDİK BİR HATA İLE KARŞILAŞTIK", nullptr);

    // The shell's back key closes these.
    if (auto* shell = root.getInChildren<account::UIManagerIhaleliIhalesizEsli>(true)) {
        // Done after the panels are built, because their references are copied here; earlier the
        // shell would receive empty ones.
        auto& n = shell->neighbours;
        n.friendRequestResultPanel = fal.friendRequestResultPanel;
        n.friendRequestPanel = fal.friendRequestPanel;
        n.myFriendsPanel = fal.myFriendsPanel;
        n.gameInvitationPanel = fal.gameInvitationPanel;
    }

    // The sign-in's chat connection (a hook already set, e.g. by a test, stays).
    auto& hook = account::AccountNeighbours::current().connectToChatServer;
    if (!hook)
        hook = [] {
            // The manager is looked up at each call, so the hook holds no pointer to it and does
            // nothing when there is none.
            if (auto* c = ChatManager::instance()) c->ConnectToChatServer();
        };
}

// Entry point for code that does not hold the screen; without a screen the call has no effect.
void OpenFriendsScreen() {
    if (auto* f = FriendsAndLeaderBoard::instance()) f->OpenFriendsScreen();
}

}  // namespace zintu::social
