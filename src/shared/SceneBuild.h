#pragma once

#include <functional>
#include <string>

#include "platform/engine/Widgets.h"

// The node-building helpers every scene builder shares. Each says where it places and how it
// draws: positions are either in the scene's frame (`place`) or relative to the parent's
// anchors (`placeAnchored`); images slice only when asked.
namespace zintu::build {

// The scenes' shared text colours: light ink on the dark panels and the gold of titles and coins.
inline const engine::Color kInk = engine::Color::rgba8(250, 246, 236);
inline const engine::Color kGold = engine::Color::rgba8(255, 214, 90);

// A child at a position in the scene's frame.
engine::Node* place(engine::Node* parent, const std::string& name, engine::Vec2 pos,
                    engine::Vec2 size);
// A child at a position relative to its parent's anchors.
engine::Node* placeAnchored(engine::Node* parent, const std::string& name, engine::Vec2 pos,
                            engine::Vec2 size);

enum class Slicing {
    None,    // drawn as it is
    Sliced,  // stretched by its border
    ByName,  // sliced when the sprite is frame art (`isFrameArt`)
};
// The frame art that stretches by its border: "panel", "panelLight", "button_*", "inputField".
bool isFrameArt(const std::string& sprite);

// An image on an existing node.
engine::Image* paint(engine::Node* n, const std::string& sprite,
                     engine::Color colour = engine::Color::white(),
                     Slicing slicing = Slicing::None);
// A placed child showing an image.
engine::Image* image(engine::Node* parent, const std::string& name, const std::string& sprite,
                     engine::Vec2 pos, engine::Vec2 size,
                     engine::Color colour = engine::Color::white(),
                     Slicing slicing = Slicing::None);

// A text on an existing node; it never takes clicks.
engine::Text* write(engine::Node* n, const std::string& s, int fontSize,
                    engine::TextAnchor align = engine::TextAnchor::MiddleCenter,
                    engine::Color colour = engine::Color::white());
// A placed child showing a text.
engine::Text* text(engine::Node* parent, const std::string& name, const std::string& s,
                   engine::Vec2 pos, engine::Vec2 size, int fontSize,
                   engine::TextAnchor align = engine::TextAnchor::MiddleCenter,
                   engine::Color colour = engine::Color::white());

// Shrinks the text to fit its box, down to `minSize` (half its size, at least 10, by default).
engine::Text* bestFit(engine::Text* t, int minSize = 0);
// One line that shrinks to fit instead of wrapping.
engine::Text* fitOneLine(engine::Text* t, int minSize = 0);

// A clickable node.
engine::Button* clickable(engine::Node* n, std::function<void()> onClick);
// A sliced-by-name picture that runs `onClick` when tapped.
engine::Button* button(engine::Node* parent, const std::string& name, const std::string& sprite,
                       engine::Vec2 pos, engine::Vec2 size, std::function<void()> onClick);

// A notice that slides in from below the frame to `target` (`targetTall` on tall screens) and
// leaves by itself after three seconds: a hidden full-screen node named `name` whose "Body" (a
// panel of `size` at `from`) is returned for its text.
engine::Node* toast(engine::Node* parent, const std::string& name, engine::Vec2 from,
                    engine::Vec2 size, float target, float targetTall);

}  // namespace zintu::build
