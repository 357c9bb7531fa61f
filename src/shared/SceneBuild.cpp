/*
 * Builds scene nodes in layers: `place` and `placeAnchored` create a child, `paint`, `write` and
 * `clickable` add a component to a node, and `image`, `text` and `button` combine the two steps.
 * `toast` assembles a complete hidden notice and wires its NotificationPanel. The returned
 * pointers let the caller adjust the new widget further.
 */
#include "shared/SceneBuild.h"

#include <algorithm>

#include "shared/NotificationPanel.h"

namespace zintu::build {

using namespace engine;

Node* place(Node* parent, const std::string& name, Vec2 pos, Vec2 size) {
    Node* n = parent->addChild(name);
    n->setSize(size);
    n->setPosition(Vec3(pos.x, pos.y, 0));
    return n;
}

Node* placeAnchored(Node* parent, const std::string& name, Vec2 pos, Vec2 size) {
    Node* n = parent->addChild(name);
    n->setSizeDelta(size);
    n->setAnchoredPosition(pos);
    return n;
}

bool isFrameArt(const std::string& sprite) {
    // `rfind` with position 0 is a prefix test: "button_red" matches, while plain "button" does
    // not.
    return sprite == "panel" || sprite == "panelLight" || sprite.rfind("button_", 0) == 0 ||
           sprite == "inputField";
}

Image* paint(Node* n, const std::string& sprite, Color colour, Slicing slicing) {
    auto& img = n->add<Image>();
    img.sprite = sprite;
    img.setColor(colour);
    if (slicing == Slicing::Sliced || (slicing == Slicing::ByName && isFrameArt(sprite)))
        img.type = engine::ImageType::Sliced;
    return &img;
}

Image* image(Node* parent, const std::string& name, const std::string& sprite, Vec2 pos, Vec2 size,
             Color colour, Slicing slicing) {
    return paint(place(parent, name, pos, size), sprite, colour, slicing);
}

Text* write(Node* n, const std::string& s, int fontSize, TextAnchor align, Color colour) {
    auto& t = n->add<Text>();
    t.text = s;
    t.fontSize = fontSize;
    t.alignment = align;
    t.setColor(colour);
    // Lets a tap on a label reach the button beneath it.
    t.raycastTarget = false;
    return &t;
}

Text* text(Node* parent, const std::string& name, const std::string& s, Vec2 pos, Vec2 size,
           int fontSize, TextAnchor align, Color colour) {
    return write(place(parent, name, pos, size), s, fontSize, align, colour);
}

Text* bestFit(Text* t, int minSize) {
    t->bestFit = true;
    // Takes the current font size as the upper limit, so set `fontSize` first. Without a
    // `minSize`, size 30 may shrink to 15, while size 16 stops at 10 and not 8.
    t->bestFitMax = t->fontSize;
    t->bestFitMin = minSize > 0 ? minSize : std::max(10, t->fontSize / 2);
    return t;
}

Text* fitOneLine(Text* t, int minSize) {
    t->wrap = false;
    return bestFit(t, minSize);
}

engine::Button* clickable(Node* n, std::function<void()> onClick) {
    auto& b = n->add<engine::Button>();
    // An empty function adds no listener; the button can be given one later.
    if (onClick) b.onClick.addListener(std::move(onClick));
    return &b;
}

Button* button(Node* parent, const std::string& name, const std::string& sprite, Vec2 pos,
               Vec2 size, std::function<void()> onClick) {
    Image* img = image(parent, name, sprite, pos, size, Color::white(), Slicing::ByName);
    return clickable(&img->node(), std::move(onClick));
}

Node* toast(Node* parent, const std::string& name, Vec2 from, Vec2 size, float target,
            float targetTall) {
    Node* n = parent->addChild(name);
    n->stretchToParent();
    Node* body = place(n, "Body", from, size);
    // Gets the same `from` as the body because `place` uses scene coordinates, not an offset from
    // the parent.
    image(body, "Frame", "panel", from, size, Color::white(), Slicing::ByName);
    auto& panel = n->add<NotificationPanel>();
    panel.child = body;
    // The targets are bare markers whose position is read when the toast is shown. They share the
    // x of `from`, so the slide is vertical.
    panel.referanceToNotifications = place(n, "Target", {from.x, target}, {10, 10});
    panel.referanceToNotificationsIphoneX = place(n, "TargetTall", {from.x, targetTall}, {10, 10});
    panel.waitTime = 3;
    n->setActive(false);
    return body;
}

}  // namespace zintu::build
