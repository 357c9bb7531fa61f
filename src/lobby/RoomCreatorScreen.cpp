// The frames of the creation and search panels, the search's row template and confirmation,
// and the lobby entries that open the panels.
#include <charconv>
#include <optional>

#include "account/UIManagerIhaleliIhalesizEsli.h"
#include "lobby/LobbyScreen.h"
#include "lobby/PhotonLobbyScript.h"
#include "lobby/RoomCreator.h"
#include "platform/engine/Context.h"
#include "platform/engine/Widgets.h"
#include "shared/Labels.h"
#include "shared/PanelAnimator.h"
#include "shared/SceneBuild.h"

namespace zintu::lobby {

using engine::Button;
using engine::Color;
using engine::Node;
using engine::Text;
using engine::TextAnchor;
using engine::Vec2;
namespace L = labels::online;

namespace {

using build::kGold;
using build::kInk;
// Text colour for the result rows, which are painted with the light panel image rather than left
// on the modal's own background.
const Color kRowInk = Color::rgba8(40, 36, 52);

using build::button;

// A step button: a glyph that reads the same in every language.
Button* arrow(Node* parent, const std::string& name, const char* glyph, Vec2 pos, Vec2 size,
              std::function<void()> onClick) {
    // The click action may be null: the mode arrows of the creation panel are built that way, and
    // a result row's join button gets its action only later.
    Button* b = button(parent, name, "button_orange", pos, size, std::move(onClick));
    Text* t =
        build::text(&b->node(), "Glyph", glyph, pos, size, 34, TextAnchor::MiddleCenter, kInk);
    // The glyph covers the whole button but takes no taps, so a tap on it counts for the button
    // underneath.
    t->node().stretchToParent();
    t->raycastTarget = false;
    return b;
}

// Wraps an argumentless creator method as a click action. The creator is looked up at the moment
// of the tap instead of being captured, so a button that outlives it does nothing rather than
// calling into a dead object.
std::function<void()> on(void (RoomCreator::*step)()) {
    return [step] {
        if (auto* c = RoomCreator::instance()) (c->*step)();
    };
}

// Hides a panel with its closing animation when it has an animator and at once when it has none. A
// null node is ignored, which lets callers pass a reference whose node may be gone.
void slideDown(Node* p) {
    if (!p) return;
    if (auto* a = p->get<PanelAnimator>())
        a->SendItDown();
    else
        p->setActive(false);
}

// A caption over a value with a step button either side.
struct Stepper {
    // The builders copy these three into the creator's fields. Its step methods later write the
    // value through them and switch an arrow off at the end of its range.
    WidgetRef<Text> value;
    WidgetRef<Button> left, right;
};
// Children are placed in the same coordinates as the row, not relative to its centre. A row at y
// 900 gets its caption at 934 and its arrows and value at 882, so moving a row means changing only
// y.
Stepper stepper(SceneKit& kit, Node* body, const std::string& name, int caption, float y,
                std::function<void()> back, std::function<void()> forward) {
    Node* row = build::place(body, name, {375, y}, {560, 110});
    kit.label(row, "Caption", caption, {375, y + 34}, {520, 40}, 24)->setColor(kGold);
    Stepper s;
    s.left = arrow(row, "Left", "<", {175, y - 18}, {64, 64}, std::move(back));
    s.right = arrow(row, "Right", ">", {575, y - 18}, {64, 64}, std::move(forward));
    s.value = build::fitOneLine(build::text(row, "Value", "", {375, y - 18}, {320, 50}, 32,
                                            TextAnchor::MiddleCenter, kInk));
    return s;
}

// A caption and a value that switches on a tap.
WidgetRef<Text> toggle(SceneKit& kit, Node* body, const std::string& name, int caption, float y,
                       std::function<void()> flip) {
    // Only the value text is handed back. A switch has no end position at which its button would
    // have to be turned off, so nobody needs to keep the button.
    Node* row = build::place(body, name, {375, y}, {560, 90});
    kit.label(row, "Caption", caption, {245, y}, {260, 50}, 26)->setColor(kGold);
    Button* b = button(row, "Toggle", "button_blue", {505, y}, {240, 70}, std::move(flip));
    Text* t = build::fitOneLine(build::text(&b->node(), "Value", "", {505, y}, {220, 50}, 26,
                                            TextAnchor::MiddleCenter, kInk));
    return t;
}

// Builds the creation panel and hands its widgets to the creator. The value texts start empty, so
// the creator has to write them before the panel is of use to a player.
void buildCreationPanel(SceneKit& kit, RoomCreator& c) {
    Node* panel = kit.modal("OpenTablePanel", {660, 1000});
    // The modal's first child is the body that carries the widgets. The outer node is the one
    // stored in the creator, because showing and hiding must take the whole modal along.
    Node* body = panel->child(0);
    c.openTablePanel = panel;
    if (kit.ui) kit.ui->neighbours.openTablePanel = panel;
    kit.label(body, "Title", L::kCreateTableTitle, {375, 1100}, {520, 60}, 36)->setColor(kGold);
    button(body, "CloseButton", "closeButton", {665, 1125}, {70, 70},
           on(&RoomCreator::OnCloseRoomCreationPanel));

    // Laid out by hand because this row has no caption, which a stepper would always add. Its
    // arrows are created without an action.
    Node* kind = build::place(body, "GameMode", {375, 1010}, {560, 70});
    c.gameModeLeft = arrow(kind, "Left", "<", {175, 1010}, {56, 56}, nullptr);
    c.gameModeRight = arrow(kind, "Right", ">", {575, 1010}, {56, 56}, nullptr);
    c.gameModeText = build::fitOneLine(
        build::text(kind, "Value", "", {375, 1010}, {320, 50}, 30, TextAnchor::MiddleCenter, kInk));

    Stepper stake =
        stepper(kit, body, "Price", L::kEntryFee, 900, on(&RoomCreator::ChangeTablePriceBackward),
                on(&RoomCreator::ChangeTablePriceForward));
    c.coinCountText = stake.value;
    c.priceLeft = stake.left;
    c.priceRight = stake.right;
    Stepper target = stepper(kit, body, "Round", L::kTargetScore, 770,
                             on(&RoomCreator::ChangeRoundCountBackward),
                             on(&RoomCreator::ChangeRoundCountForward));
    c.roundCountText = target.value;
    c.roundLeft = target.left;
    c.roundRight = target.right;

    c.isBlofluText =
        toggle(kit, body, "Bluff", L::kBluff, 650, on(&RoomCreator::SetIsBlofluOnRoom));
    c.privateRoomText =
        toggle(kit, body, "Privacy", L::kPrivacy, 550, on(&RoomCreator::SetIsPrivateOnRoom));
    c.chatText = toggle(kit, body, "Chat", L::kChat, 450, on(&RoomCreator::SetChatOnRoom));

    labelButton(kit, body, "CreateButton", "button_green", {375, 310}, {360, 90}, L::kCreate, 32,
                on(&RoomCreator::CreateRoomWithSelectedProperties));
}

// Builds the search panel, its hidden row template and the confirmation for a high stake. It reads
// rowHeight from the creator, so the creator must exist with that value set before this runs.
void buildSearchPanel(SceneKit& kit, RoomCreator& c) {
    Node* panel = kit.modal("SearchTablePanel", {700, 1140});
    Node* body = panel->child(0);
    c.searchTablePanel = panel;
    if (kit.ui) kit.ui->searchTablePanel = panel;
    kit.label(body, "Title", L::kSearchTableOneLine, {375, 1180}, {520, 60}, 36)->setColor(kGold);
    button(body, "CloseButton", "closeButton", {685, 1205}, {70, 70},
           on(&RoomCreator::CloseSearchPanel));
    c.gameModeText_SearchRoom = build::fitOneLine(build::text(
        body, "GameMode", "", {375, 1110}, {320, 50}, 30, TextAnchor::MiddleCenter, kInk));

    Stepper stake = stepper(kit, body, "Price", L::kEntryFee, 1010,
                            on(&RoomCreator::ChangeTablePriceBackward_SearchRoom),
                            on(&RoomCreator::ChangeTablePriceForward_SearchRoom));
    c.coinCountText_SearchRoom = stake.value;
    c.priceLeft_SearchRoom = stake.left;
    c.priceRight_SearchRoom = stake.right;
    Stepper target = stepper(kit, body, "Round", L::kTargetScore, 895,
                             on(&RoomCreator::ChangeRoundCountBackward_SearchRoom),
                             on(&RoomCreator::ChangeRoundCountForward_SearchRoom));
    c.roundCountText_SearchRoom = target.value;
    c.roundLeft_SearchRoom = target.left;
    c.roundRight_SearchRoom = target.right;
    // Bluff is a stepper here and not a switch as in the creation panel, because the search knows
    // three settings: -1 for any table, 0 for tables without bluff and 1 for tables with it.
    Stepper bluff = stepper(kit, body, "Bluff", L::kBluff, 780,
                            on(&RoomCreator::ChangeTableBlofBackward_SearchRoom),
                            on(&RoomCreator::ChangeTableBlofForward_SearchRoom));
    c.blofText_SearchRoom = bluff.value;
    c.blofLeftSearchRoom = bluff.left;
    c.blofRight_SearchRoom = bluff.right;

    // Written as its own lambda because SearchTable takes an argument, which on() can't pass.
    // False keeps the stake range the player has chosen.
    labelButton(kit, body, "SearchButton", "button_orange", {225, 675}, {280, 80},
                L::kSearchTableOneLine, 28, [] {
                    if (auto* r = RoomCreator::instance()) r->SearchTable(false);
                });
    labelButton(kit, body, "PlayNowButton", "button_green", {525, 675}, {280, 80}, L::kPlayNow, 28,
                on(&RoomCreator::PlayNow));

    // The results.
    Node* view = build::place(body, "SearchResults", {375, 395}, {660, 440});
    // The mask cuts the rows off at the 660 by 440 window, and the scroll moves the content node
    // behind it.
    auto& scroll = view->add<engine::ScrollRect>();
    view->add<engine::Mask>();
    build::paint(view, "white", Color(0, 0, 0, 0.15f));
    Node* content = view->addChild("Content");
    // Anchored to the top edge at full width with the pivot at the top, so the content grows
    // downward from the first row. OnRoomListUpdate then has to set only the height.
    content->setAnchors({0, 1}, {1, 1});
    content->setPivot({0.5f, 1});
    content->setSizeDelta({0, 0});
    content->setAnchoredPosition({0, 0});
    // The layout group positions the rows, which is why fillRow sets no position. The spacing has
    // to stay 0 as long as OnRoomListUpdate counts the height as rowHeight times the number of
    // rooms, without gaps.
    auto& layout = content->add<engine::LayoutGroup>();
    layout.kind = engine::LayoutGroup::Kind::Vertical;
    layout.spacing = 0;
    layout.childAlignment = TextAnchor::UpperCenter;
    scroll.content = content;
    c.searchTableContentTransform = content;
    // This message and the spinner below share the centre of the result window and start hidden.
    // SearchTable shows the spinner and hides the message; an empty answer does the reverse.
    Text* none = kit.label(body, "CantFindAnyTable", L::kNoTableFound, {375, 395}, {580, 120}, 28);
    none->node().setActive(false);
    c.cantFindAnyTableText = none->nodePtr();
    auto* spinner = build::image(body, "HandGlass", "spinner", {375, 395}, {90, 90}, Color::white(),
                                 build::Slicing::ByName);
    spinner->node().setActive(false);
    c.handGlassSearchTable = spinner->nodePtr();

    // The row template, kept hidden.
    Node* row = build::place(body, "SearchTablePrefab", {375, 395}, {640, c.rowHeight});
    build::paint(row, "panelLight", Color::white(), build::Slicing::ByName);
    // The info text, stake, coin and join button must be added in this order, since fillRow finds
    // them by child index and not by name.
    build::fitOneLine(
        build::text(row, "Info", "", {225, 395}, {300, 50}, 28, TextAnchor::MiddleLeft, kRowInk));
    build::fitOneLine(build::text(row, "Stake", "", {475, 395}, {150, 44}, 28,
                                  TextAnchor::MiddleLeft, Color::rgba8(150, 100, 10)));
    build::image(row, "Coin", "coin", {375, 395}, {38, 38});
    // The join button: a green button with the play arrow.
    Button* join = button(row, "JoinButton", "button_green", {605, 395}, {120, 70}, nullptr);
    build::text(&join->node(), "Glyph", ">", {605, 395}, {120, 70}, 36, TextAnchor::MiddleCenter,
                kInk)
        ->raycastTarget = false;
    // The template hangs under the body and not under the results, so clearing the results leaves
    // it alone.
    row->setActive(false);
    c.searchTablePrefab = row;

    // The high-stake confirmation.
    Node* sure = kit.modal("SearchRoomHighPriceWarningPanel", {600, 400});
    Node* sb = sure->child(0);
    kit.label(sb, "Title", L::kWarning, {375, 800}, {520, 60}, 34)->setColor(kGold);
    kit.label(sb, "Text", L::kHighStakeConfirm, {375, 700}, {540, 110}, 28);
    // Accepting passes no room along: JoinSelectedRoomDirectly takes the name that
    // JoinSelectedRoom stored in the lobby before it showed this panel.
    labelButton(kit, sb, "AcceptButton", "button_green", {375, 570}, {260, 80}, L::kAccept, 28,
                on(&RoomCreator::JoinSelectedRoomDirectly));
    Node* sureRef = sure;
    // The close action holds a node reference instead of the bare pointer, so a tap after the
    // panel is destroyed finds null and slideDown returns.
    engine::NodeRef ref = sureRef;
    button(sb, "CloseButton", "closeButton", {635, 825}, {70, 70}, [ref] { slideDown(ref.get()); });
    c.SearchRoomHighPriceWarningPanel = sure;

    c.searchTableErrorNotification =
        BuildNotice(kit, "SearchTableErrorNotification", L::kSearchError);
    c.tableClosedNotification =
        BuildNotice(kit, "SearchTableClosedNotification", L::kJoinedTableClosed);
}

}  // namespace

// One row of the room list, a copy of the row template: child 0 the target score and bluff
// rule, child 1 the stake, child 2 the coin, child 3 the join button. A room's values are
// written by its creator, so each is shown only when it reads as a number.
void RoomCreator::fillRow(int index, const services::rooms::RoomInfo& room) {
    Node* content = searchTableContentTransform.get();
    Node* tmpl = searchTablePrefab.get();
    if (!content || !tmpl) return;
    // The copy is made directly under the content node, where the layout group picks it up.
    Node* row = engine::Instantiate(*tmpl, content);
    row->setName(std::to_string(index));
    // A copy of the hidden template is hidden too, so it has to be switched on here.
    row->setActive(true);
    const auto& p = room.customProperties;
    // Reads a property as a whole number, whether it was stored as an integer or as text. The
    // entire text has to parse: "71" gives 71, while "71x", an empty text, a missing key or a
    // number beyond 64 bits gives nothing.
    auto number = [&](const char* key) -> std::optional<std::int64_t> {
        auto it = p.find(key);
        if (it == p.end()) return std::nullopt;
        auto text = ValueText(it->second);
        if (!text || text->empty()) return std::nullopt;
        std::int64_t v = 0;
        const char* end = text->data() + text->size();
        auto [at, ec] = std::from_chars(text->data(), end, v);
        if (ec != std::errc() || at != end) return std::nullopt;
        return v;
    };
    const auto finish = number("FINISH_NUM");
    const auto bluff = number("BLOF_ENABLED");
    const auto stake = number("C0");
    // A target of 71 with bluff 1 reads "71 PUAN-BLÖFLÜ". Without a readable target the number is
    // left out, and any bluff value other than 1, a missing one included, shows as BLÖFSÜZ.
    if (auto* t = row->child(0)->get<Text>())
        t->text = (finish ? std::to_string(*finish) : std::string()) + " PUAN-" +
                  (bluff && *bluff == 1 ? "BLÖFLÜ" : "BLÖFSÜZ");
    if (auto* t = row->child(1)->get<Text>()) t->text = stake ? grouped(*stake) : "";
    // The name and stake are copied because the click action outlives this call, whereas the room
    // is only a reference into the caller's list. A stake that can't be read goes on as 0.
    const std::string name = room.name;
    const int gold = stake ? static_cast<int>(*stake) : 0;
    if (auto* join = row->child(3)->get<Button>()) {
        // Each row gets an action of its own, bound to its room; the template carries none.
        join->onClick.removeAllListeners();
        join->onClick.addListener([name, gold] {
            if (auto* c = RoomCreator::instance()) c->JoinSelectedRoom(name, gold);
        });
    }
}

// The creator is added first because both builders write into its fields. It sits on a node of its
// own and not on one of the panels it opens and closes.
RoomCreator& BuildRoomCreatorPanels(SceneKit& kit, PhotonLobbyScript& lobby) {
    (void)lobby;
    Node* n = kit.root->addChild("RoomCreator");
    auto& creator = n->add<RoomCreator>();
    buildCreationPanel(kit, creator);
    buildSearchPanel(kit, creator);
    return creator;
}

}  // namespace zintu::lobby
