// The online table's widgets: made once under the table node, found by name afterwards, so a
// second bind (a new room at the same table) keeps the same nodes.
#include "match/OnlineTableView.h"

#include <cmath>

#include "platform/engine/Widgets.h"
#include "shared/Localization.h"
#include "shared/SceneBuild.h"

namespace zintu::match {

using engine::Color;
using engine::Node;
using engine::TextAnchor;
using engine::Vec2;

namespace {

constexpr Color kInk = Color::rgba8(240, 236, 250);  // on the dark panels and the table
constexpr Color kGold = Color::rgba8(250, 210, 80);

// The lookup starts from the given parent, and make runs only when the name is missing. A found
// node comes back untouched, so positions, colours and texts passed on a second bind are ignored
// and the node keeps what it had. For the next bind to find it, make has to give the new node this
// same name.
Node* findOr(Node* parent, const std::string& name, const std::function<Node*()>& make) {
    if (Node* n = parent->find(name)) return n;
    return make();
}

// Starts with an empty text, since callers fill it later through setText. The name goes to both
// the lookup and the new node, which is what keeps a second bind from doubling it.
Node* label(Node* parent, const std::string& name, Vec2 pos, Vec2 size, int fontSize,
            Color colour = kInk, TextAnchor align = TextAnchor::MiddleCenter) {
    return findOr(parent, name, [&] {
        return build::bestFit(build::text(parent, name, "", pos, size, fontSize, align, colour))
            ->nodePtr();
    });
}

Node* picture(Node* parent, const std::string& name, const std::string& sprite, Vec2 pos, Vec2 size,
              Color colour = Color::white()) {
    return findOr(parent, name, [&] {
        return build::image(parent, name, sprite, pos, size, colour, build::Slicing::ByName)
            ->nodePtr();
    });
}

// A table panel: dimmed backdrop and frame, hidden until shown.
Node* panel(Node* table, const std::string& name, Vec2 frame) {
    // Backdrop, frame and title are made in one go, so finding the panel node means its parts were
    // made too. The title hangs 60 below the frame's top edge: a frame 760 high centred at y 667
    // puts it at 667 + 380 - 60 = 987.
    return findOr(table, name, [&] {
        Node* p = table->addChild(name);
        p->stretchToParent();
        auto& dim = p->add<engine::Image>();
        dim.sprite = "white";
        dim.setColor(Color(0, 0, 0, 0.6f));
        build::image(p, "Frame", "panel", {375, 667}, frame, Color::white(),
                     build::Slicing::ByName);
        build::bestFit(build::text(p, "Title", "", {375, 667 + frame.y / 2 - 60},
                                   {frame.x - 80, 60}, 40, TextAnchor::MiddleCenter, kInk));
        p->setActive(false);
        return p;
    });
}

// A button whose first child is the clickable part with its picture (the art carries the sign).
Node* sideButton(Node* table, const std::string& name, const std::string& sprite, Vec2 rest) {
    // Holder and face get the same coordinates, so the picture lies exactly on its holder and
    // moving the holder carries it along. The button starts with no handler and not interactable,
    // so a press does nothing until both are set.
    return findOr(table, name, [&] {
        Node* holder = build::place(table, name, rest, {150, 80});
        Node* face = build::image(holder, "Button", sprite, rest, {150, 80}, Color::white(),
                                  build::Slicing::ByName)
                         ->nodePtr();
        build::clickable(face, nullptr)->interactable = false;
        return holder;
    });
}

}  // namespace

// Destroyed nodes stay in the child list until the end of the frame. Those already pending are
// skipped, so a second call in the same frame does not destroy them again.
void destroyChildren(Node* n) {
    if (!n) return;
    for (const auto& c : n->children())
        if (!c->destroyPending()) engine::Destroy(c.get());
}

// Does nothing when the node is gone or carries no Text, so callers can pass widgets of a closed
// table without checking.
void setText(const engine::NodeRef& n, const std::string& s) {
    if (!n) return;
    if (auto* t = n->get<engine::Text>()) t->text = s;
}

// An empty result can mean a missing node, a missing Text component or a text that is really
// empty.
std::string textOf(const engine::NodeRef& n) {
    if (!n) return {};
    auto* t = n->get<engine::Text>();
    return t ? t->text : std::string();
}

// The lookup answers "?" for a key it lacks; passing the key on instead keeps plain text readable
// when it is used as a key.
std::string localized(const std::string& key) {
    const std::string s = LocalizationManager::Text(key);
    return s == "?" ? key : s;
}

// Slots are centred on 1.5, so a hand of four (k 0 to 3) lies at x -157.5, -52.5, 52.5 and 157.5.
// The outer cards sit further from the middle line than the inner ones: y is -15, -5, -5, -15 for
// the own hand and the same with plus signs for the opponent.
engine::Vec3 handSlotPosition(int k, bool own) {
    const float off = static_cast<float>(k) - 1.5f;
    return {off * 105.f, (own ? -1.f : 1.f) * std::abs(off) * 10.f, 0};
}

// Tilts fan the hand to match the arc of handSlotPosition: the own hand runs from 6 degrees at k 0
// to -6 at k 3, the opponent's the other way round.
float handSlotTilt(int k, bool own) {
    return (own ? -4.f : 4.f) * (static_cast<float>(k) - 1.5f);
}

// Containers come before their contents, because each lookup starts at the parent. Names such as
// "Picture0" or "Counter" can therefore appear in both the pass summary and the match end without
// clashing.
TableWidgets buildTableWidgets(Node* table) {
    TableWidgets w;
    // Rings round each seat picture that empty over the turn.
    const Vec2 seatAt[2] = {{90, 330}, {90, 1130}};
    for (int i = 0; i < 2; ++i) {
        const std::string n = std::to_string(i);
        // The holder starts fully transparent and is made before the ring.
        w.ringHolders[i] =
            picture(table, "TimerHolder" + n, "glowRing", seatAt[i], {170, 170}, Color(1, 1, 1, 0));
        Node* ring =
            picture(table, "Timer" + n, "turnRing", seatAt[i], {150, 150}, w.timerColors[0]);
        // These settings are applied on each bind, not just at creation, so a ring left part full
        // by an earlier room starts again at zero. Raycasts are off on ring and holder so that
        // neither catches taps meant for the seat picture or the seat's tap area.
        auto* img = ring->get<engine::Image>();
        img->raycastTarget = false;
        w.ringHolders[i]->get<engine::Image>()->raycastTarget = false;
        img->type = engine::ImageType::Filled;
        img->fillMethod = engine::FillMethod::Radial360;
        img->fillOrigin = 2;
        img->setFillAmount(0);
        w.rings[i] = ring;
        w.collected[i] = label(table, "CollectedCards" + n, {seatAt[i].x + 560, seatAt[i].y},
                               {120, 40}, 26, kGold);
    }
    w.stack = picture(table, "DeckStack", "cardBG", {640, 700}, {90, 130});
    w.deckCount = label(table, "DeckCount", {640, 610}, {100, 36}, 24, kGold);

    // Bluff buttons rest off the right edge and slide in to openX.
    w.blofPos = {840, 560};
    w.okPos = {840, 460};
    w.blofButton = sideButton(table, "BlofButton", "bluffButton", w.blofPos);
    w.okButton = sideButton(table, "OkButton", "acceptButton", w.okPos);
    // Shares its resting place with blofButton, so the two would cover each other if both were
    // slid in.
    w.showButton = sideButton(table, "ShowButton", "challengeButton", w.blofPos);

    // The opponent's seat opens the stats card.
    w.opponentSeatButton = findOr(table, "OpponentSeatTap", [&] {
        return build::place(table, "OpponentSeatTap", seatAt[1], {110, 110});
    });

    // Pass summary.
    Node* round = panel(table, "PopUpRound", {640, 760});
    w.popUpRound = round;
    // The two player columns lie 160 either side of the panel centre at 375; both panels use them.
    const float col[2] = {215, 535};
    for (int i = 0; i < 2; ++i) {
        const std::string n = std::to_string(i);
        w.roundPicture[i] =
            picture(round, "Picture" + n, "defaultPlayerIcon", {col[i], 860}, {110, 110});
        w.roundName[i] = label(round, "Name" + n, {col[i], 770}, {260, 44}, 28);
        w.roundReceived[i] = label(round, "Received" + n, {col[i], 690}, {200, 50}, 36);
        w.roundTotal[i] = label(round, "Total" + n, {col[i], 610}, {200, 50}, 40);
    }
    w.newHandStartingText = label(round, "NewHandText", {375, 470}, {560, 50}, 30);
    w.nextTurnCounterText = label(round, "Counter", {375, 390}, {160, 70}, 52);

    // Match end.
    Node* end = panel(table, "PopUpEnding", {640, 860});
    w.popUpEnding = end;
    w.endGameEffect = picture(end, "EndGameEffect", "effectRotating", {375, 900}, {120, 120});
    w.endGameInfoText = label(end, "InfoText", {375, 800}, {560, 56}, 40);
    for (int i = 0; i < 2; ++i) {
        const std::string n = std::to_string(i);
        w.endPicture[i] =
            picture(end, "Picture" + n, "defaultPlayerIcon", {col[i], 680}, {110, 110});
        // The crown is 50 high and centred at 760, so its lower edge at 735 meets the top of the
        // 110 high picture centred at 680.
        w.crown[i] = picture(end, "Crown" + n, "crown", {col[i], 760}, {70, 50});
        w.endName[i] = label(end, "Name" + n, {col[i], 600}, {260, 44}, 28);
        w.endTotal[i] = label(end, "Total" + n, {col[i], 530}, {200, 50}, 40);
        w.endGold[i] = label(end, "Gold" + n, {col[i], 465}, {220, 44}, 30, kGold);
        // The tick is present from the start but transparent, so showing it is a matter of alpha,
        // not of activating the node.
        w.readyMarks[i] =
            picture(end, "Ready" + n, "tick", {col[i] + 70, 710}, {48, 48}, Color(1, 1, 1, 0));
    }
    w.finishGameTurnCounterText = label(end, "Counter", {375, 390}, {160, 60}, 44);
    // Button and caption are made together, so a second bind does not add another caption. The
    // click handler and the caption's text are left empty here.
    w.readyButton = findOr(end, "ReadyButton", [&] {
        Node* b = build::image(end, "ReadyButton", "button_green", {375, 300}, {300, 80},
                               Color::white(), build::Slicing::ByName)
                      ->nodePtr();
        build::clickable(b, nullptr);
        build::bestFit(build::text(b, "Caption", "", {375, 300}, {280, 60}, 28,
                                   TextAnchor::MiddleCenter, Color::white()));
        return b;
    });

    // Notices.
    w.kickedPanel = findOr(table, "KickedPanel", [&] {
        Node* p = build::image(table, "KickedPanel", "panel", {375, 820}, {600, 90}, Color::white(),
                               build::Slicing::ByName)
                      ->nodePtr();
        build::bestFit(
            build::text(p, "Text", "", {375, 820}, {560, 70}, 24, TextAnchor::MiddleCenter, kInk));
        p->setActive(false);
        return p;
    });
    Node* removed = panel(table, "KickedNotificationPanel", {600, 420});
    label(removed, "Text", {375, 640}, {540, 160}, 26);
    w.kickedNotificationPanel = removed;
    Node* coins = panel(table, "NeedMoreCoinPanel", {600, 420});
    label(coins, "Text", {375, 640}, {540, 160}, 26);
    w.needMoreCoinPanel = coins;
    return w;
}

}  // namespace zintu::match
