/*
 * Builds two modal panels in code, a leaderboard panel with three tabbed boards and a player card,
 * and wires their buttons. buildBoards is the entry: it gets the FriendsAndLeaderBoard component,
 * adds a LeaderBoardLoader to the same node, then fills the widget fields of both while the nodes
 * are created. The tap handlers capture neither object; they look the current instance up when
 * tapped and do nothing if there is none. The Open functions at the end use the same lookup and
 * forward to the screen.
 */
#include "social/BoardsScene.h"

#include <array>

#include "account/AccountDataScript.h"
#include "account/Services.h"
#include "account/UIManagerIhaleliIhalesizEsli.h"
#include "platform/engine/Widgets.h"
#include "shared/Labels.h"
#include "shared/Localization.h"
#include "shared/PanelAnimator.h"
#include "shared/SceneBuild.h"
#include "social/LeaderBoardLoader.h"
#include "social/ScrollViewPointerHandler.h"

namespace zintu::social {

using account::UIManagerIhaleliIhalesizEsli;
using engine::Button;
using engine::Color;
using engine::Image;
using engine::Node;
using engine::Text;
using engine::TextAnchor;
using engine::Vec2;
namespace L = labels::online;

namespace {

using build::kInk;
using build::kGold;
// Ten slots of 78 make 780 units of content, less than the list heights of 800 and 880 used below,
// so all the rows fit in view at once.
constexpr int kSlots = 10;
constexpr float kSlotHeight = 78;

Text* plain(Node* parent, const std::string& name, const std::string& s, Vec2 pos, Vec2 size,
            int fontSize, TextAnchor align = TextAnchor::MiddleCenter, Color colour = kInk) {
    return build::bestFit(build::text(parent, name, s, pos, size, fontSize, align, colour));
}

// The card panel hidden by any road (its close button, the back key) is closed for the replies.
class CardWatcher : public engine::Component {
  public:
    // Reporting from OnDisable covers each way of hiding the panel with one call. The screen may
    // already be gone at that moment, hence the check.
    void OnDisable() override {
        if (auto* f = FriendsAndLeaderBoard::instance()) f->CardClosed();
    }
};

// A row of a board: child 0 name, 1 place, 2 picture frame with the picture, 3 coin icon,
// 4 coins. Named by its place.
Node* boardRow(Node* parent, const std::string& name, float y, const std::string& place) {
    // The row is 70 high in a pitch of 78, which leaves a gap of 8. The children below get the
    // same y as the row because positions are given in the panel's coordinates, not relative to
    // the parent.
    Image* bg = build::image(parent, name, "panel", {375, y}, {640, kSlotHeight - 8},
                             Color::white(), build::Slicing::ByName);
    Node* row = &bg->node();
    plain(row, "Name", "", {360, y}, {300, 44}, 26, TextAnchor::MiddleLeft, Color::white());
    plain(row, "Place", place, {95, y}, {70, 44}, 26, TextAnchor::MiddleCenter, kGold);
    // The frame has to stay the third child created and the picture its first child: buildBoard
    // reaches the picture as child(2)->child(0).
    Image* frame = build::image(row, "PictureFrame", "circleMask", {175, y}, {58, 58});
    frame->node().add<engine::Mask>().circle = true;
    // The frame only clips, so it must not catch taps meant for the picture inside it or the row
    // behind it.
    frame->raycastTarget = false;
    build::image(&frame->node(), "Picture", "defaultLeaderBoardIcon", {175, y}, {58, 58});
    build::image(row, "CoinIcon", "coin", {545, y}, {34, 34});
    plain(row, "Coins", "", {620, y}, {110, 40}, 24, TextAnchor::MiddleLeft, kGold);
    return row;
}

// Collects the nodes of one board while it is built, so the caller can copy them into the screen's
// fields. own and ownRow stay null for a board without an own row.
struct BoardParts {
    Node* board = nullptr;
    Node* list = nullptr;  // the entry list container
    Node* own = nullptr;   // the own-row container
    Node* ownRow = nullptr;
    std::vector<engine::NodeRef> slots;
    engine::ScrollRect* scroll = nullptr;
};

// A board: its scrolling list of ten slots and, unless it is the friends board, the own row.
BoardParts buildBoard(Node* body, const std::string& name, bool withOwnRow,
                      const std::function<void(int place)>& onTap, bool tapNameAndPicture) {
    BoardParts p;
    p.board = body->addChild(name);
    p.board->stretchToParent();
    // With an own row the list spans 1010 down to 210, and the own row, centred on 160 and 90
    // high, starts at 205. Without one the list reaches down to 130.
    const float top = 1010, height = withOwnRow ? 800 : 880;
    p.list = build::place(p.board, "Players", {375, top - height / 2}, {660, height});
    auto& scroll = p.list->add<engine::ScrollRect>();
    scroll.horizontal = false;
    scroll.vertical = true;
    Node* content = p.list->addChild("Content");
    // Anchors and pivot at the top edge hang the content from the top of the list. The width
    // follows the list because the anchors span it and the size delta is 0 in x.
    content->setAnchors({0, 1}, {1, 1});
    content->setPivot({0.5f, 1});
    content->setSizeDelta({0, kSlots * kSlotHeight});
    content->setAnchoredPosition({0, 0});
    scroll.content = content;
    p.scroll = &scroll;
    for (int i = 0; i < kSlots; ++i) {
        // Places count from 1, unlike the slot index: slot 0 gets the node name "1", the text "1."
        // and passes 1 to onTap.
        const int place = i + 1;
        // The first row is centred at 1010 - 39 = 971, the second at 893 and the tenth at 269.
        Node* row = boardRow(content, std::to_string(place),
                             top - kSlotHeight / 2 - kSlotHeight * i, std::to_string(place) + ".");
        // onTap is a reference to the caller's argument, so it is captured by value; the handlers
        // outlive this call.
        auto tap = [onTap, place] { onTap(place); };
        if (tapNameAndPicture) {
            build::clickable(row->child(0), tap);
            build::clickable(row->child(2)->child(0), tap);
            // In this mode the row has no handler of its own, so the name text itself must be able
            // to catch the tap.
            row->child(0)->get<Text>()->raycastTarget = true;
        } else {
            build::clickable(row, tap);
        }
        p.slots.emplace_back(row);
    }
    // The own row uses the same layout as a slot but starts without a place, gets no tap handler
    // and is not added to slots. The tint sets it apart from the ten.
    if (withOwnRow) {
        p.own = build::place(p.board, "Player", {375, 160}, {660, 90});
        p.ownRow = boardRow(p.own, "OwnRow", 160, "");
        if (auto* img = p.ownRow->get<Image>()) img->setColor(Color::rgba8(255, 214, 130));
    }
    return p;
}

// Creates one tab and stores its image and caption in the two references passed in, which are
// fields of the screen, so the screen can reach them after building.
void tabButton(Node* body, const std::string& name, int label, float x,
               const BoardsSceneTools& tools, std::function<void()> onTap, WidgetRef<Image>& button,
               WidgetRef<Text>& caption) {
    Image* img = build::image(body, name, "tabActive", {x, 1110}, {190, 70}, Color::white(),
                              build::Slicing::ByName);
    build::clickable(&img->node(), std::move(onTap));
    Text* t = tools.label(&img->node(), "Text", label, {x, 1110}, {170, 56}, 24);
    t->wrap = false;  // a long word shrinks instead of breaking
    // Stretching comes last and replaces the position and size given above, so the caption follows
    // the button's rectangle.
    t->node().stretchToParent();
    button = img;
    caption = t;
}

// The handlers call this at tap time instead of keeping a reference, so they cannot reach a screen
// that no longer exists.
FriendsAndLeaderBoard* screen() {
    return FriendsAndLeaderBoard::instance();
}
LeaderBoardLoader* loader() {
    return LeaderBoardLoader::instance();
}

void buildLeaderBoardPanel(Node& root, FriendsAndLeaderBoard& f, const BoardsSceneTools& tools) {
    Node* panel = tools.modal("LeaderBoardPanel", {700, 1180});
    f.leaderBoardPanel = panel;
    // The first child of a modal is its sliding body; content goes there so that it moves with the
    // panel.
    Node* body = panel->child(0);
    tools.label(body, "Title", L::kLeaderboardTitle, {375, 1200}, {520, 60}, 38);
    build::clickable(
        &build::image(body, "CloseButton", "closeButton", {680, 1215}, {64, 64})->node(), [] {
            // Closing switches the hand glass off and then hands over to the panel's animator. The
            // panel is not deactivated here.
            if (auto* s = screen()) {
                if (auto* ui = UIManagerIhaleliIhalesizEsli::instance())
                    if (Node* g = ui->handGlassLeaderboard.get()) g->setActive(false);
                if (Node* p = s->leaderBoardPanel.get())
                    if (auto* a = p->get<PanelAnimator>()) a->SendItDown();
            }
        });
    tabButton(
        body, "AllTab", L::kBoardGlobal, 140, tools,
        [] {
            if (auto* s = screen()) s->LoadLeaderBoard();
        },
        f.btnAllLeaderBoards, f.LBAllText);
    tabButton(
        body, "WeeklyTab", L::kBoardWeekly, 340, tools,
        [] {
            if (auto* s = screen()) s->LoadWeeklyLeaderBoard();
        },
        f.btnWeeklyLeaderboards, f.LBWeeklyText);
    tabButton(
        body, "FriendsTab", L::kFriends, 540, tools,
        [] {
            if (auto* s = screen()) s->LoadFriendLeaderboardFromCloud();
        },
        f.btnFriendsLeaderboard, f.LBFriendsText);
    Image* q = build::image(body, "QuestionMark", "button_blue", {685, 1110}, {64, 64},
                            Color::white(), build::Slicing::ByName);
    build::clickable(&q->node(), [] {
        if (auto* s = screen()) s->OnClickQuestionMark();
    });
    plain(&q->node(), "Text", "?", {685, 1110}, {50, 50}, 34);
    tools.label(body, "RankHeader", L::kRank, {95, 1045}, {120, 36}, 22);
    tools.label(body, "NameHeader", L::kName, {330, 1045}, {200, 36}, 22);
    tools.label(body, "ScoreHeader", L::kScore, {610, 1045}, {140, 36}, 22);

    auto& hooks = f;
    // The three boards share one builder and differ in the loader method a tap calls. Only the
    // friends board has no own row and limits taps to the name and picture.
    BoardParts all = buildBoard(
        body, "AllTimeBoard", true,
        [](int place) {
            if (auto* l = loader()) l->LoadLeaderBoardsPlayer(place);
        },
        false);
    BoardParts weekly = buildBoard(
        body, "WeeklyBoard", true,
        [](int place) {
            if (auto* l = loader()) l->LoadLeaderBoardsPlayerWeekly(place);
        },
        false);
    BoardParts friends = buildBoard(
        body, "FriendsBoard", false,
        [](int place) {
            if (auto* l = loader()) l->LoadLeaderBoardsFriendPlayer(place);
        },
        true);
    // The all-time and weekly boards fill matching sets of fields; keep the two in step when
    // adding one. The friends board has no own row to hand over.
    hooks.leaderboardsPanel = all.board;
    hooks.allPlayersParent = all.list;
    hooks.playerParent = all.own;
    hooks.playerGoOnLeaderBoard = all.ownRow;
    hooks.leaderboardAllTopPlayers = all.slots;
    hooks.weeklyBoard = weekly.board;
    hooks.weeklyPlayersParent = weekly.list;
    hooks.weeklyPlayerParent = weekly.own;
    hooks.playerGoOnLeaderBoardWeekly = weekly.ownRow;
    hooks.leaderboardWeeklyTopPlayers = weekly.slots;
    hooks.friendsParent = friends.board;
    hooks.friendtop10 = friends.slots;
    // The three boards cover the same area, so only the all-time one starts active.
    weekly.board->setActive(false);
    friends.board->setActive(false);
    // Only the all-time and weekly boards get pull to refresh. Comparing the pointer with &weekly
    // tells the handler which of the two it serves.
    for (auto* parts : {&all, &weekly}) {
        auto& pull = parts->list->add<ScrollViewPointerHandler>();
        pull.scrollrectLeaderBoard = parts->scroll;
        pull.isWeeklyLeaderboard = parts == &weekly;
        Text* hint =
            tools.label(parts->board, "PullHint", L::kPullToRefresh, {375, 1015}, {600, 30}, 20);
        // The hint starts fully transparent but active, so showing it takes only a change of
        // alpha.
        hint->setAlpha(0);
        pull.scrollForReloadTextLB = hint;
    }
    (void)root;
}

// The card's widgets have two owners: the panel, the status text and the action buttons go to the
// screen, while the statistics texts go to the loader that writes the figures.
void buildCard(FriendsAndLeaderBoard& f, LeaderBoardLoader& l, const BoardsSceneTools& tools) {
    Node* card = tools.modal("SpecificFriendPanel", {640, 880});
    // The watcher sits on the panel node itself, so deactivating the panel triggers its OnDisable.
    card->add<CardWatcher>();
    f.specificFriendPanel = card;
    Node* body = card->child(0);
    Node* inner = body->child(0);  // the frame
    f.friendPanel = inner;
    tools.label(inner, "Title", L::kProfile, {375, 1060}, {400, 54}, 34);
    Image* frame = build::image(inner, "AvatarFrame", "avatarFrame", {375, 935}, {170, 170});
    (void)frame;
    Image* mask = build::image(inner, "Mask", "circleMask", {375, 935}, {150, 150});
    mask->node().add<engine::Mask>().circle = true;
    mask->raycastTarget = false;
    // The picture must be a child of the mask to be cut to a circle.
    build::image(&mask->node(), "ProfileImage", "defaultLeaderBoardIcon", {375, 935}, {150, 150});
    plain(inner, "NameOfFriend", "", {375, 815}, {560, 56}, 34, TextAnchor::MiddleCenter, kGold);
    // Takes a finished caption and returns the value text to its right. The caption argument is
    // evaluated first, so each caption comes before its value among the children of inner.
    auto row = [&](const std::string& name, float y, Text* caption) {
        caption->alignment = TextAnchor::MiddleLeft;
        return plain(inner, name, "", {500, y}, {240, 50}, 28, TextAnchor::MiddleRight, kInk);
    };
    auto caption = [&](const std::string& name, int label, float y) {
        return tools.label(inner, name, label, {250, y}, {300, 50}, 26);
    };
    l.leaderBoardPlayer_WinRate = row("WinRate", 730, caption("WinRateCaption", L::kWinRate, 730));
    l.leaderBoardPlayer_WinGames =
        row("WinGames", 670, caption("WinGamesCaption", L::kGamesWon, 670));
    l.leaderBoardPlayer_totalGames =
        row("TotalGames", 610, caption("TotalGamesCaption", L::kGamesPlayed, 610));
    build::image(inner, "CoinIcon", "coin", {130, 550}, {40, 40});
    l.leaderBoardPlayer_totalGold =
        row("TotalGold", 550, plain(inner, "TotalGoldCaption", "", {270, 550}, {220, 50}, 26));
    l.leaderBoardPlayer_playerLevel =
        row("Level", 490, plain(inner, "LevelCaption", "", {250, 490}, {300, 50}, 26));
    // These two texts go into no field, so they can be reached only through the node tree. Keep
    // their names and their place among the children.
    plain(inner, "LastLoginText", "", {250, 420}, {300, 50}, 26, TextAnchor::MiddleLeft);
    plain(inner, "LastLogin", "", {500, 420}, {240, 70}, 24, TextAnchor::MiddleRight);
    Image* block = build::image(inner, "BlockFriendBtn", "button_orange", {375, 320}, {320, 80},
                                Color::white(), build::Slicing::ByName);
    build::clickable(&block->node(), [] {
        if (auto* s = screen()) s->BlockFriendButton();
    });
    f.friendStatusText = plain(&block->node(), "Text", "", {375, 320}, {300, 64}, 26);
    // The report, photo and add-friend buttons lie at the same spot as the block button. They
    // start inactive, which leaves only the block button showing until the card is set up for a
    // player. They hang on the body, not on the inner frame.
    Image* report = build::image(body, "ReportButton", "button_gray", {375, 320}, {320, 80},
                                 Color::white(), build::Slicing::ByName);
    build::clickable(&report->node(), [] {
        // The hook is read at tap time, so it may be filled after the card is built. While it is
        // empty the button does nothing.
        if (auto& r = BoardsHooks::current().reportPlayer) r();
    });
    tools.label(&report->node(), "Text", L::kReportPlayer, {375, 320}, {300, 64}, 26);
    f.reportPlayerButton = &report->node();
    Image* photo = build::image(body, "PhotoSwitch", "button_blue", {375, 320}, {320, 80},
                                Color::white(), build::Slicing::ByName);
    build::clickable(&photo->node(), [] {
        if (auto& c = BoardsHooks::current().changePhotoState) c();
    });
    f.changeFacebookPhotoStateText = plain(&photo->node(), "Text", "", {375, 320}, {300, 64}, 26);
    f.changeFacebookPhotoStateGameobject = &photo->node();
    Image* add = build::image(body, "AddFriendBtn", "button_green", {375, 320}, {320, 80},
                              Color::white(), build::Slicing::ByName);
    tools.label(&add->node(), "Text", L::kAddFriend, {375, 320}, {300, 64}, 26);
    add->node().setActive(false);
    build::clickable(
        &build::image(body, "CloseButton", "closeButton", {655, 1075}, {64, 64})->node(), [] {
            if (auto* s = screen()) s->CloseCard();
        });
    report->node().setActive(false);
    photo->node().setActive(false);
}

}  // namespace

void buildBoards(Node& root, UIManagerIhaleliIhalesizEsli& ui, LocalizationManager& loc,
                 const BoardsSceneTools& tools) {
    // Both components must exist before the two build functions run, because those write straight
    // into their fields.
    auto& f = FriendsAndLeaderBoardOn(root);
    auto& l = f.node().add<LeaderBoardLoader>();
    buildLeaderBoardPanel(root, f, tools);
    buildCard(f, l, tools);
    ui.neighbours.leaderBoardPanel = f.leaderBoardPanel;
    ui.neighbours.specificFriendPanel = f.specificFriendPanel;
    // Without a question mark panel no rules text is made and loc.rulesText stays as it was.
    if (Node* q = ui.questionMarkPanel.get()) {
        Text* rules =
            plain(q->child(0), "RulesText", "", {375, 640}, {580, 640}, 24, TextAnchor::UpperLeft);
        // plain has just switched best fit on; the long rules text keeps its fixed size of 24
        // instead.
        rules->bestFit = false;
        loc.rulesText = rules;
    }
    // The record is read at each call, not now, so the texts are those of the account data at that
    // time. The order is ranks 1, 2, 3, then 4 to 10.
    loc.shell.weeklyPrizes = [] {
        const auto& r = account::AccountDataScript::record();
        return std::array<std::string, 4>{r.rank1_text, r.rank2_text, r.rank3_text,
                                          r.rank4_10_text};
    };
}

void InstallBoards() {
    // Kept when already filled (the same call, or a test's recorder).
    auto& hook = account::AccountNeighbours::current().clearLeaderBoardLists;
    if (hook) return;
    // The loader is looked up when the hook runs, so this may be installed before the scene is
    // built.
    hook = [] {
        if (auto* l = LeaderBoardLoader::instance()) l->ClearLists();
    };
}

// Takes the same path as a tap on the AllTab button.
void OpenLeaderBoards() {
    if (auto* s = screen()) s->LoadLeaderBoard();
}

void OpenPlayerCard(const std::string& playerId, const std::string& seatName,
                    const std::string& seatPicture) {
    if (auto* s = screen()) s->LoadInGamePlayerInfo(playerId, seatName, seatPicture);
}

void OpenOwnProfile() {
    if (auto* s = screen()) s->LoadMyInfo();
}

void OpenFriendCard(const FriendCardData& friendRecord) {
    if (auto* s = screen()) s->LoadSpecificFriend(friendRecord);
}

}  // namespace zintu::social
