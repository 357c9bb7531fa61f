#pragma once
// Pointer, keys and application events, fed by the platform (or tests) and processed once a
// frame by the engine, before Update.
//
// Positions are in world space of the reference layout: 750 x 1334, origin bottom-left, y up.
// A tap: press and release on the same topmost hit node. The hit node is the topmost (drawn
// last: later siblings and children above their parents) active, enabled Graphic with
// raycastTarget whose rectangle holds the point, inside its masks, not under a CanvasGroup with
// blocksRaycasts false. The press goes to the nearest Selectable at or above the hit node;
// a non-interactable one swallows it. A tap on a Selectable makes its node the current selected
// object. A press that moves more than dragThreshold units starts a drag of the nearest
// ScrollRect at or above the hit node and cancels the click.
#include <deque>
#include <functional>
#include <string>
#include <vector>

#include "platform/engine/Math.h"
#include "platform/engine/Node.h"

namespace zintu::engine {

class Selectable;
class ScrollRect;

enum class Key {
    Back,
    Escape,
    Backspace,
    Return,
    Tab,
    Left,
    Right,
    Up,
    Down,
    Space,
    Delete,
    Other
};

class Input {
  public:
    // ---- events in (any order; processed at the next tick) ----
    void pointerDown(Vec2 pos);
    void pointerMove(Vec2 pos);
    void pointerUp(Vec2 pos);
    void wheel(Vec2 pos, Vec2 delta);  // delta in lines, y positive = scroll up
    void keyDown(Key k);
    void keyUp(Key k);
    void textInput(const std::string& utf8);  // typed text for the focused InputField
    void applicationPause(bool paused);       // window hidden (true) / shown (false)
    // Window close: at the end of that frame the engine runs OnApplicationQuit and tears the
    // trees down; Engine::quitDone() is then true and further ticks do nothing.
    void quit();

    // ---- state for game code during a frame ----
    // Escape released this frame, or Backspace released while no InputField has focus.
    bool getKeyUp(Key k) const;
    bool getKeyDown(Key k) const;
    bool getKey(Key k) const;  // held
    // Takes a released key away from the rest of the frame (a modal dialog answered it);
    // consuming Back also takes the Escape or Backspace behind it.
    void consumeKeyUp(Key k);
    bool quitRequested() const { return quitRequested_; }
    bool paused() const { return paused_; }
    Vec2 pointerPosition() const { return pointer_; }
    bool pointerHeld() const { return held_; }

    // The current selected object (set by a tap on a Selectable; cleared by a tap on nothing).
    Node* selected() const { return selected_.get(); }
    void setSelected(Node* n) { selected_ = NodeRef(n); }

    float dragThreshold = 10;

    // Topmost hit node at pos among the roots (drawing order: first root first).
    static Node* raycast(const std::vector<Node*>& roots, Vec2 pos);

    // Called by the engine each frame: processes queued events against the roots.
    void process(const std::vector<Node*>& roots);
    // Hooks the engine sets for application events.
    std::function<void(bool)> onApplicationPause;
    std::function<void()> onQuit;

  private:
    struct Ev {
        enum Kind { Down, Move, Up, Wheel, KeyDown, KeyUp, Text, Pause, Quit } kind;
        Vec2 pos;
        Vec2 delta;
        Key key = Key::Other;
        std::string text;
        bool flag = false;
    };
    std::deque<Ev> queue_;
    std::vector<Key> held_keys_, down_, up_;
    Vec2 pointer_{};
    bool held_ = false;
    Vec2 pressPos_{};
    NodeRef pressNode_;        // hit node at press
    NodeRef pressSelectable_;  // selectable receiving the press
    NodeRef dragScroll_;       // scroll rect that may be dragged
    bool dragging_ = false;
    bool eligibleForClick_ = false;
    NodeRef selected_;
    bool paused_ = false;
    bool quitRequested_ = false;
    void handle(const Ev& e, const std::vector<Node*>& roots);
};

}  // namespace zintu::engine
