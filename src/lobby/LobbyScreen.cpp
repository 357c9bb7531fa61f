/*
 * Builds the lobby's node tree in three steps: the main screen, the waiting table, and the panels
 * and notices that appear over them. The builders hold no state of their own. They store pointers
 * to the parts that change later in the lobby's view and in the account UI object, through which
 * other code fills texts and shows or hides nodes. Taps go out by three routes: to the running
 * lobby, to optional entries of other parts, or straight to the UI object. The builders use kit.ui
 * unchecked, so it must be set first, and the settings panel must exist before the panels step.
 */
#include "lobby/LobbyScreen.h"

#include "account/LoginManager.h"
#include "account/UIManagerIhaleliIhalesizEsli.h"
#include "lobby/PhotonLobbyScript.h"
#include "platform/engine/Context.h"
#include "shared/Labels.h"
#include "shared/NotificationPanel.h"
#include "shared/PanelAnimator.h"
#include "shared/SceneBuild.h"

namespace zintu::lobby {

using engine::Button;
using engine::Color;
using engine::Image;
using engine::Node;
using engine::Text;
using engine::TextAnchor;
using engine::Vec2;
namespace L = labels::online;

namespace {

using build::kGold;
using build::kInk;
// Shared by the normal and the tall top bar, so that swapping them does not change the colour.
const Color kBar = Color::rgba8(64, 40, 90);

using build::button;

// Runs an entry of a later part when it is there.
std::function<void()> entry(std::function<void()> LobbyEntries::*which) {
    // The handler keeps only which member to run and looks up its value at each tap. An entry set
    // or replaced after the screen was built therefore still works, and an empty one makes the tap
    // do nothing. Copying the function here would freeze whatever it held at build time.
    return [which] {
        auto& e = LobbyEntries::current();
        if (e.*which) (e.*which)();
    };
}

// The lobby is looked up at the tap and not captured, so a button never holds a pointer to a lobby
// that is gone. With no lobby running the tap does nothing.
std::function<void()> onLobby(void (PhotonLobbyScript::*step)()) {
    return [step] {
        if (auto* l = PhotonLobbyScript::instance()) (l->*step)();
    };
}

}  // namespace

// A toast that slides down from above the screen and back after three seconds.
Node* BuildNotice(SceneKit& kit, const std::string& name, int label) {
    // The toast's centre rests at y 1420. With a height of 130 its lower edge is at 1355, just
    // above the screen's top at 1334, so it is out of sight until it slides.
    Node* body = build::toast(kit.root, name, {375, 1420}, {660, 130}, 1200, 1130);
    kit.label(body, "Text", label, {375, 1420}, {620, 100}, 26);
    // Callers get the node that holds the body, not the moving body itself.
    return body->parent();
}

namespace {

Node* notice(SceneKit& kit, const std::string& name, int label) {
    return BuildNotice(kit, name, label);
}

// Adds to the button's handlers and replaces none, so a button can do its own work and close its
// panel as well. The panel is held by a NodeRef that is checked at the tap; if the panel is gone,
// nothing happens. A panel with a PanelAnimator leaves through its animation, and one without is
// switched off at once.
void closeOnTap(Button* b, Node* panel) {
    engine::NodeRef ref = panel;
    b->onClick.addListener([ref] {
        if (Node* p = ref.get()) {
            if (auto* a = p->get<PanelAnimator>())
                a->SendItDown();
            else
                p->setActive(false);
        }
    });
}

}  // namespace

// `onClick` may be null for a button whose handler is added afterwards, as the OK button of the
// connection warning does with closeOnTap. The caption is a child stretched to the button, so it
// keeps to the button's area.
Button* labelButton(SceneKit& kit, Node* parent, const std::string& name, const std::string& sprite,
                    Vec2 pos, Vec2 size, int label, int fontSize, std::function<void()> onClick) {
    Button* b = button(parent, name, sprite, pos, size, std::move(onClick));
    Text* t = kit.label(&b->node(), "Text", label, pos, {size.x - 20, size.y - 10}, fontSize);
    t->node().stretchToParent();
    return b;
}

// The entries live in the engine context and not in a global, so each context has its own set.
LobbyEntries& LobbyEntries::current() {
    return engine::ctx().get<LobbyEntries>();
}

// Positions given to the build and kit helpers are screen positions with the origin at the bottom
// left, even for nested nodes: the avatar's frame, mask and photo all pass {80, 1254}. Calls to
// setAnchoredPosition, in contrast, are relative to the parent. Mixing the two up puts a node far
// from its place.
void BuildLobbyScreen(SceneKit& kit, PhotonLobbyScript& lobby, Node* s) {
    auto& ui = *kit.ui;
    Image* bar = build::image(s, "TopBar", "panelLight", {375, 1254}, {750, 160}, kBar,
                              build::Slicing::ByName);
    ui.topBarInLobby = &bar->node();
    // Both bars end at the screen's top: 1254 + 80 and 1220 + 114 each give 1334. The tall one
    // only reaches further down, to 1106 instead of 1174. It starts hidden so that just one of
    // them shows.
    Image* tallBar = build::image(s, "TopBarTall", "panelLight", {375, 1220}, {750, 228}, kBar,
                                  build::Slicing::ByName);
    ui.topBarInLobbyIphoneXRatio = &tallBar->node();
    tallBar->node().setActive(false);

    // The player card: photo (the built-in avatar until a social picture replaces it), name,
    // level and its bar.
    Node* card = build::place(s, "PlayerCard", {220, 1254}, {420, 140});
    Image* frame = build::image(card, "AvatarFrame", "avatarFrame", {80, 1254}, {116, 116},
                                Color::white(), build::Slicing::ByName);
    Image* mask = build::image(&frame->node(), "Mask", "circleMask", {80, 1254}, {100, 100},
                               Color::white(), build::Slicing::ByName);
    // The mask cuts its child photo to a circle. The photo must stay under this node, while the
    // frame outside it remains whole.
    mask->node().add<engine::Mask>().circle = true;
    mask->raycastTarget = false;
    ui.profilePictureInLobby =
        build::image(&mask->node(), "ProfileImage", "defaultPlayerIcon", {80, 1254}, {100, 100},
                     Color::white(), build::Slicing::ByName);
    Text* name = build::fitOneLine(build::text(card, "PlayerName", "", {290, 1292}, {260, 40}, 28,
                                               TextAnchor::MiddleLeft, kInk));
    // The login part may be absent; the name then simply stays empty here.
    if (kit.login) kit.login->TextPlayerName = name;
    ui.lobbyPlayerLevelText = build::bestFit(build::text(
        card, "LevelText", "", {240, 1250}, {180, 34}, 24, TextAnchor::MiddleLeft, kInk));
    build::image(card, "LevelBarBg", "barBg", {290, 1214}, {260, 20}, Color::white(),
                 build::Slicing::ByName);
    Image* levelBar = build::image(card, "LevelBar", "bar", {290, 1214}, {260, 20}, Color::white(),
                                   build::Slicing::ByName);
    // The fill amount cuts the picture only in Filled mode. The bar starts empty and is filled
    // later through ui.levelBar.
    levelBar->type = engine::ImageType::Filled;
    levelBar->fillMethod = engine::FillMethod::Horizontal;
    levelBar->setFillAmount(0);
    ui.levelBar = levelBar;

    // Coins, store and settings.
    build::image(s, "CoinIcon", "coin", {470, 1292}, {44, 44}, Color::white(),
                 build::Slicing::ByName);
    ui.playerGoldText = build::fitOneLine(build::text(s, "PlayerGold", "", {580, 1292}, {170, 44},
                                                      32, TextAnchor::MiddleLeft, kGold));
    // `ui` refers to the object behind kit.ui, not to a local copy, so the capture stays valid
    // after this function returns. That object must outlive the buttons.
    ui.shopBtn = labelButton(kit, s, "ShopButton", "button_orange", {560, 1222}, {200, 60},
                             L::kStore, 24, [&ui] { ui.ShopBtnClick(); });
    button(s, "SettingsButton", "settingsIcon", {702, 1292}, {70, 70},
           [&ui] { ui.OpenCloseSettingsPanel(); });
    // Where today's offer badge goes; the offer fills and shows it.
    Node* badge = build::place(s, "DiscountWarning", {690, 1140}, {110, 110});
    build::image(badge, "Badge", "glowRing", {690, 1140}, {110, 110}, Color::rgba8(255, 90, 60),
                 build::Slicing::ByName);
    kit.label(badge, "Text", L::kDiscount, {690, 1140}, {100, 40}, 18);
    badge->setActive(false);
    ui.discountWarning = badge;

    // The game modes: play now, open a table, search a table, each with the player count.
    kit.label(s, "GameModesTitle", L::kGameModes, {375, 1100}, {500, 50}, 30)->setColor(kGold);
    Node* view = build::place(s, "GameModesScrollView", {375, 820}, {750, 480});
    auto& scroll = view->add<engine::ScrollRect>();
    scroll.horizontal = true;
    scroll.vertical = false;
    Node* content = view->addChild("Content");
    // Both anchors are on the view's left edge and span its full height. A size delta of {1100, 0}
    // therefore means 1100 wide and exactly as high as the view, and the left pivot lets the row
    // begin at the view's edge.
    content->setAnchors({0, 0}, {0, 1});
    content->setPivot({0, 0.5f});
    // The tiles need 40 padding + 3 × 300 + 2 × 30 spacing = 1000, which leaves 100 free at the
    // right end. A fourth tile would need 1330, so this width must grow with the list.
    content->setSizeDelta({1100, 0});
    content->setAnchoredPosition({0, 0});
    scroll.content = content;
    auto& layout = content->add<engine::LayoutGroup>();
    layout.kind = engine::LayoutGroup::Kind::Horizontal;
    layout.spacing = 30;
    layout.padding.left = 40;
    layout.childAlignment = TextAnchor::MiddleLeft;
    ui.gameModesScrollViewLayout = &layout;
    lobby.view.tileCarousel = &scroll;
    struct Tile {
        const char* name;
        int label;
        const char* sprite;
        std::function<void()> onClick;
    };
    const Tile tiles[] = {
        {"PlayNowTile", L::kPlayNow, "button_green", onLobby(&PhotonLobbyScript::PlayIkili)},
        {"OpenTableTile", L::kOpenTable, "button_blue", entry(&LobbyEntries::openCreateTable)},
        {"SearchTableTile", L::kSearchTable, "button_orange",
         entry(&LobbyEntries::openSearchTable)},
    };
    // Each pass adds a count text and a button in tile order, and the bottom row later adds its
    // four buttons to the same button list. Adding or moving a tile shifts the place of those
    // behind it in both lists.
    for (const Tile& t : tiles) {
        Button* tile = button(content, t.name, t.sprite, {0, 820}, {300, 400}, t.onClick);
        Text* caption = kit.label(&tile->node(), "Text", t.label, {0, 880}, {260, 120}, 34);
        // The layout group decides where the tile goes, so a screen position would not fit its
        // children. The caption is set 60 above the tile's centre, and the count below goes 140
        // under it.
        caption->node().setAnchoredPosition({0, 60});
        Text* count = build::fitOneLine(build::text(&tile->node(), "Players", " ", {0, 700},
                                                    {260, 40}, 24, TextAnchor::MiddleCenter, kInk));
        count->node().setAnchoredPosition({0, -140});
        ui.scrollViewTexts.emplace_back(count);
        ui.lobbyButtons.emplace_back(tile);
    }
    kit.label(s, "OnlinePlayers", L::kOnlinePlayers, {375, 545}, {500, 40}, 24);

    // The other panels: wheel, boards, friends, support; a large store button.
    struct Slot {
        const char* name;
        int label;
        const char* sprite;
        std::function<void()> onClick;
    };
    const Slot row[] = {
        {"WheelButton", L::kDailyWheel, "button_orange", entry(&LobbyEntries::openWheel)},
        {"LeadersButton", L::kLeaders, "button_blue", entry(&LobbyEntries::openLeaderboards)},
        {"FriendsButton", L::kFriends, "button_green", entry(&LobbyEntries::openFriends)},
        {"SupportButton", L::kSupport, "button_gray", entry(&LobbyEntries::openSupport)},
    };
    // The centres are at x 100, 283, 466 and 649. Buttons 170 wide leave gaps of 13, and the last
    // one ends at 734, inside the width of 750.
    for (int i = 0; i < 4; ++i) {
        Button* btn = labelButton(kit, s, row[i].name, row[i].sprite, {100.f + 183.f * i, 120},
                                  {170, 110}, row[i].label, 24, row[i].onClick);
        ui.lobbyButtons.emplace_back(btn);
        // Index 3 is the support button, so this test must follow if the row is reordered.
        if (i == 3) ui.supportBtn = btn->nodePtr();
    }
    ui.shopBtn_2 = labelButton(kit, s, "ShopButton2", "button_orange", {375, 290}, {420, 90},
                               L::kStore, 30, [&ui] { ui.ShopBtnClick(); });
}

void BuildWaitingTable(SceneKit& kit, PhotonLobbyScript& lobby, Node* s) {
    auto& v = lobby.view;
    auto& ui = *kit.ui;
    // Starts fully transparent; view.waitingDim is the handle for darkening it.
    Image* dim = build::image(s, "Dim", "white", {375, 667}, {750, 1334}, Color(0, 0, 0, 0),
                              build::Slicing::ByName);
    dim->node().stretchToParent();
    v.waitingDim = dim;
    // The frame takes taps so that they do not fall through to what lies behind it.
    build::image(s, "Frame", "panel", {375, 690}, {680, 800}, Color::white(),
                 build::Slicing::ByName)
        ->raycastTarget = true;
    Text* status = build::bestFit(build::text(s, "RoomStatus", "", {375, 990}, {600, 110}, 34,
                                              TextAnchor::MiddleCenter, kInk));
    // The view and the UI object share this one text, so whichever writes last decides what the
    // player reads.
    v.roomStatusText = status;
    ui.roomStatusText = status;

    // Own seat on the left, the awaited opponent on the right.
    Image* own = build::image(s, "OwnPicture", "defaultPlayerIcon", {205, 790}, {140, 140},
                              Color::white(), build::Slicing::ByName);
    v.ownPicture = own;
    v.ownName = build::fitOneLine(
        build::text(s, "OwnName", "", {205, 690}, {260, 40}, 26, TextAnchor::MiddleCenter, kInk));
    build::image(s, "OwnCoinIcon", "coin", {150, 645}, {32, 32}, Color::white(),
                 build::Slicing::ByName);
    v.ownCoins = build::fitOneLine(
        build::text(s, "OwnCoins", "", {225, 645}, {120, 36}, 24, TextAnchor::MiddleLeft, kGold));
    build::image(s, "OpponentPicture", "defaultPlayerIcon", {545, 790}, {140, 140},
                 Color(1, 1, 1, 0.35f), build::Slicing::ByName);
    kit.label(s, "OpponentSearching", L::kSearchingOpponent, {545, 690}, {280, 40}, 22);
    // An empty node on the same spot as the faint placeholder picture, so an opponent's parts can
    // be shown or removed without touching the placeholder.
    v.opponent = build::place(s, "Opponent", {545, 790}, {140, 140});
    build::image(s, "Spinner", "spinner", {545, 790}, {70, 70}, Color::white(),
                 build::Slicing::ByName);

    // The table: pot, target, card stock.
    kit.label(s, "PotCaption", L::kChipAmount, {250, 540}, {200, 70}, 22)->setColor(kGold);
    build::image(s, "PotCoin", "coin", {360, 540}, {44, 44}, Color::white(),
                 build::Slicing::ByName);
    v.coinForGameText = build::fitOneLine(
        build::text(s, "Pot", "", {470, 540}, {180, 50}, 32, TextAnchor::MiddleLeft, kGold));
    // The target here and the deck count below begin with fixed texts; the view keeps both so that
    // they can be changed for the table in play.
    v.endGameCount = build::bestFit(build::text(s, "Target", "Bitiş\n51", {375, 450}, {300, 80}, 26,
                                                TextAnchor::MiddleCenter, kInk));
    Image* stock = build::image(s, "CardHolder", "cardBG", {620, 450}, {60, 84}, Color::white(),
                                build::Slicing::ByName);
    v.cardHolder = stock;
    v.deckListCountText =
        build::text(s, "DeckCount", "52", {620, 385}, {80, 30}, 20, TextAnchor::MiddleCenter, kInk);

    v.InviteFriendButton =
        labelButton(kit, s, "InviteFriendButton", "button_green", {375, 370}, {420, 84},
                    L::kInviteFriend, 28, entry(&LobbyEntries::inviteFriend))
            ->nodePtr();
    Button* start =
        labelButton(kit, s, "StartGameButton", "button_orange", {375, 370}, {420, 84}, L::kPlayNow,
                    28, onLobby(&PhotonLobbyScript::onStartGameButtonClicked));
    // This button covers exactly the same area as the invite button. Only one of the two should be
    // active at a time, and the screen begins with the invitation.
    start->node().setActive(false);
    v.StartGameButton = start->nodePtr();
}

// Run this after the settings panel has been built. Otherwise the leave button is skipped without
// any message and view.leaveTableButton is not set here.
void BuildLobbyPanels(SceneKit& kit, PhotonLobbyScript& lobby) {
    auto& v = lobby.view;
    auto& ui = *kit.ui;
    // Reconnecting: a dimmed screen with a spinner; it takes every tap.
    Node* rec = kit.root->addChild("PanelReconnecting");
    // The panel hangs from the root and covers all of it, so it can block the lobby as well as the
    // waiting table.
    rec->stretchToParent();
    auto& recDim = rec->add<Image>();
    recDim.sprite = "white";
    recDim.setColor(Color(0, 0, 0, 0.7f));
    recDim.raycastTarget = true;
    kit.label(rec, "Text", L::kReconnecting, {375, 720}, {600, 60}, 34);
    build::image(rec, "Spinner", "spinner", {375, 600}, {100, 100}, Color::white(),
                 build::Slicing::ByName);
    rec->setActive(false);
    v.panelReconnecting = rec;

    // Slow connection (also shown when the own player properties are not ready).
    Node* ping = kit.modal("PingWarningPanel", {600, 360});
    // A modal's first child is its body. The contents go there, while closing and the view's
    // pointer use the outer node, so the whole panel comes and goes together.
    Node* pb = ping->child(0);
    kit.label(pb, "Title", L::kWarning, {375, 780}, {520, 60}, 36);
    kit.label(pb, "Text", L::kNoInternet, {375, 690}, {520, 80}, 26);
    closeOnTap(labelButton(kit, pb, "OkButton", "button_green", {375, 570}, {240, 76}, L::kOk, 28,
                           nullptr),
               ping);
    v.pingWarningPanel = ping;

    // Not enough coins for any table: the store is one tap away.
    Node* more = kit.modal("NeedMoreCoinPanel", {620, 420});
    Node* mb = more->child(0);
    kit.label(mb, "Title", L::kWarning, {375, 810}, {520, 60}, 36);
    // Left empty because the message is set later through the view.
    v.moreCoinsNeededText = build::bestFit(build::text(
        mb, "MoreCoinsNeededText", "", {375, 700}, {540, 120}, 28, TextAnchor::MiddleCenter, kInk));
    // This button carries two handlers: its own opens the store, and the one added by closeOnTap
    // puts this panel away so that it does not stay open with the store.
    Button* store = labelButton(kit, mb, "StoreButton", "button_orange", {375, 560}, {300, 80},
                                L::kStore, 28, [&ui] { ui.ShopBtnClick(); });
    closeOnTap(store, more);
    closeOnTap(button(mb, "CloseButton", "closeButton", {645, 840}, {70, 70}, nullptr), more);
    v.needMoreCoinPanel = more;
    // The UI object gets the same panel, so it can open it without knowing the lobby's view.
    ui.neighbours.needMoreCoinPanel = more;

    v.roomClosedNotification = notice(kit, "RoomClosedNotification", L::kRoomClosed);
    v.otherPlayersLeftRoomNotification =
        notice(kit, "OtherPlayersLeftRoomNotification", L::kOthersLeftRoom);
    v.youCantSitOnThisTableNotification =
        notice(kit, "YouCantSitOnThisTableNotification", L::kCantSitNoChips);
    v.createRoomFailedNotification =
        notice(kit, "CreateRoomFailedNotification", L::kCreateTableFailed);

    // The settings panel's leave-table button, shown while at a table.
    if (Node* settings = ui.settingsPanel.get()) {
        // If the settings panel has no child, the button goes on the panel itself.
        Node* body = settings->child(0);
        // The leave hook is read at the tap, so it may be set after this build. While it is empty
        // the tap does nothing.
        Button* leave = labelButton(kit, body ? body : settings, "LeaveTableButton", "button_gray",
                                    {375, 520}, {520, 84}, L::kLeaveGame, 28, [&ui] {
                                        if (ui.neighbours.onBackToLobbyButtonClick)
                                            ui.neighbours.onBackToLobbyButtonClick();
                                    });
        leave->node().setActive(false);
        v.leaveTableButton = leave->nodePtr();
    }
}

}  // namespace zintu::lobby
