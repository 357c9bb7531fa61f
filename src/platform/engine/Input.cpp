/*
 * Platform events are only queued when they arrive; once a frame process() drains the queue and
 * handle() turns each entry into widget calls and key state. A press records its Selectable and
 * ScrollRect as node references, and later moves and the release look the widgets up again through
 * them, because the tree can change in between. Key presses and releases last for one frame, while
 * held keys, the pointer and the selected node persist. Widget handlers and application hooks run
 * through guardedCall, so one that throws does not stop the rest of the batch.
 */
#include "platform/engine/Input.h"

#include <algorithm>
#include <cmath>

#include "platform/engine/Context.h"
#include "platform/engine/Widgets.h"

namespace zintu::engine {

void Input::pointerDown(Vec2 pos) {
    queue_.push_back({Ev::Down, pos, {}, Key::Other, {}, false});
}
void Input::pointerMove(Vec2 pos) {
    queue_.push_back({Ev::Move, pos, {}, Key::Other, {}, false});
}
void Input::pointerUp(Vec2 pos) {
    queue_.push_back({Ev::Up, pos, {}, Key::Other, {}, false});
}
void Input::wheel(Vec2 pos, Vec2 delta) {
    queue_.push_back({Ev::Wheel, pos, delta, Key::Other, {}, false});
}
void Input::keyDown(Key k) {
    queue_.push_back({Ev::KeyDown, {}, {}, k, {}, false});
}
void Input::keyUp(Key k) {
    queue_.push_back({Ev::KeyUp, {}, {}, k, {}, false});
}
void Input::textInput(const std::string& utf8) {
    queue_.push_back({Ev::Text, {}, {}, Key::Other, utf8, false});
}
void Input::applicationPause(bool paused) {
    queue_.push_back({Ev::Pause, {}, {}, Key::Other, {}, paused});
}
void Input::quit() {
    queue_.push_back({Ev::Quit, {}, {}, Key::Other, {}, false});
}

bool Input::getKeyUp(Key k) const {
    return std::find(up_.begin(), up_.end(), k) != up_.end();
}
// Releasing Escape leaves both Escape and Back in up_, so taking either one must take its partner,
// or a second reader would still see the release under the other name. Consuming Back clears both
// keys that could have produced it.
void Input::consumeKeyUp(Key k) {
    std::erase(up_, k);
    if (k == Key::Back) {
        std::erase(up_, Key::Escape);
        std::erase(up_, Key::Backspace);
    } else if (k == Key::Escape || k == Key::Backspace) {
        std::erase(up_, Key::Back);
    }
}
bool Input::getKeyDown(Key k) const {
    return std::find(down_.begin(), down_.end(), k) != down_.end();
}
bool Input::getKey(Key k) const {
    return std::find(held_keys_.begin(), held_keys_.end(), k) != held_keys_.end();
}

namespace {
// The first enabled graphic that accepts raycasts settles the answer, because the test is on the
// node's rectangle and not on the graphic's own shape.
bool hitGraphic(Node& n, Vec2 p) {
    for (auto& c : n.components()) {
        auto* g = dynamic_cast<Graphic*>(c.get());
        if (!g || g->destroyed() || !g->enabled() || !g->raycastTarget) continue;
        return n.containsWorldPoint(p);
    }
    return false;
}

// Depth first, topmost last; keeps the last hit.
void raycastInto(Node& n, Vec2 p, Node*& best) {
    // Returning here skips the children as well, so an inactive or dying parent hides its whole
    // subtree from the pointer.
    if (!n.activeSelf() || n.destroyPending()) return;
    if (auto* g = n.get<CanvasGroup>(); g && g->enabled() && !g->blocksRaycasts) return;
    // Children are visited after their parent and later siblings after earlier ones, so
    // overwriting best leaves the node drawn last.
    if (hitGraphic(n, p) && insideMasks(n, p)) best = &n;
    for (std::size_t i = 0; i < n.childCount(); ++i) raycastInto(*n.child(i), p, best);
}

// Stops at the nearest enabled Selectable even when it is not interactable; callers check that
// themselves, which is how a disabled button swallows a press instead of passing it to its
// ancestors. A null node gives null.
Selectable* selectableAbove(Node* n) {
    for (Node* x = n; x; x = x->parent())
        for (auto& c : x->components())
            if (auto* s = dynamic_cast<Selectable*>(c.get()); s && !s->destroyed() && s->enabled())
                return s;
    return nullptr;
}

ScrollRect* scrollAbove(Node* n) {
    for (Node* x = n; x; x = x->parent())
        if (auto* s = x->get<ScrollRect>(); s && s->enabled()) return s;
    return nullptr;
}

InputField* focusedField(const std::vector<Node*>& roots) {
    for (Node* r : roots) {
        InputField* found = nullptr;
        r->visit(
            [&](Node& n) {
                if (found) return false;
                if (auto* f = n.get<InputField>(); f && f->focused()) found = f;
                return !found;
            },
            false);
        if (found) return found;
    }
    return nullptr;
}
}  // namespace

Node* Input::raycast(const std::vector<Node*>& roots, Vec2 pos) {
    Node* best = nullptr;
    for (Node* r : roots)
        if (r) raycastInto(*r, pos, best);
    return best;
}

// Clearing first limits getKeyDown and getKeyUp to the frame that handled the event. A press and a
// release in the same batch show up in both lists.
void Input::process(const std::vector<Node*>& roots) {
    down_.clear();
    up_.clear();
    // Events queued by handlers wait for the next frame.
    std::deque<Ev> batch;
    batch.swap(queue_);
    for (auto& e : batch) handle(e, roots);
}

void Input::handle(const Ev& e, const std::vector<Node*>& roots) {
    switch (e.kind) {
        case Ev::Down: {
            pointer_ = e.pos;
            held_ = true;
            pressPos_ = e.pos;
            dragging_ = false;
            Node* hit = raycast(roots, e.pos);
            pressNode_ = NodeRef(hit);
            Selectable* sel = selectableAbove(hit);
            pressSelectable_ = NodeRef(sel ? sel->nodePtr() : nullptr);
            ScrollRect* sr = scrollAbove(hit);
            dragScroll_ = NodeRef(sr ? sr->nodePtr() : nullptr);
            // The click stays possible until a drag starts or the release is handled.
            eligibleForClick_ = true;
            // A press elsewhere ends editing of the focused field.
            if (InputField* f = focusedField(roots); f && f != dynamic_cast<InputField*>(sel))
                guardedCall("input field", [f] { f->deactivate(); });
            if (sel && sel->isInteractable())
                guardedCall("pointer down", [sel] { sel->pointerDown(); });
            break;
        }
        case Ev::Move: {
            // Measured from the last known pointer position, which is updated even while nothing
            // is held, so a later drag starts from a current value.
            Vec2 delta = e.pos - pointer_;
            pointer_ = e.pos;
            if (!held_) break;
            Node* srn = dragScroll_.get();
            ScrollRect* sr = srn ? srn->get<ScrollRect>() : nullptr;
            // Without a ScrollRect, movement does not cancel the click; only the node under the
            // release decides.
            if (!sr) break;
            if (!dragging_) {
                Vec2 d = e.pos - pressPos_;
                // With the default threshold of 10, a move of (6, 8) has length 10 and starts the
                // drag, while (6, 7), about 9.2, keeps waiting.
                if (std::sqrt(d.x * d.x + d.y * d.y) < dragThreshold) break;
                dragging_ = true;
                // The drag takes the press: no click on release.
                eligibleForClick_ = false;
                if (Node* pn = pressSelectable_.get())
                    if (auto* s = selectableAbove(pn))
                        guardedCall("pointer up", [s] { s->pointerUp(); });
                guardedCall("begin drag", [sr, &e] { sr->beginDrag(e.pos); });
                // The first drag step covers the whole distance from the press, so the movement
                // held back by the threshold is not lost.
                delta = e.pos - pressPos_;
            }
            guardedCall("drag", [sr, &e, delta] { sr->drag(e.pos, delta); });
            break;
        }
        case Ev::Up: {
            pointer_ = e.pos;
            held_ = false;
            // A finished drag returns before the click logic, and pointerUp is not repeated
            // because the start of the drag already sent it.
            if (dragging_) {
                dragging_ = false;
                if (Node* srn = dragScroll_.get())
                    if (auto* sr = srn->get<ScrollRect>())
                        guardedCall("end drag", [sr, &e] { sr->endDrag(e.pos); });
                pressNode_ = NodeRef();
                pressSelectable_ = NodeRef();
                break;
            }
            Node* pressedSelNode = pressSelectable_.get();
            Selectable* sel = pressedSelNode ? selectableAbove(pressedSelNode) : nullptr;
            if (sel) guardedCall("pointer up", [sel] { sel->pointerUp(); });
            // Hit testing comes after pointerUp, so it sees changes that handler made to the tree.
            Node* hit = raycast(roots, e.pos);
            Selectable* upSel = selectableAbove(hit);
            // Selectables are compared, not hit nodes: pressing a button's label and releasing on
            // its icon is still a click, provided both resolve to the same Selectable.
            if (eligibleForClick_ && sel && upSel == sel) {
                if (sel->isInteractable()) {
                    // Set before pointerClick so that the handler already sees its own node as
                    // selected.
                    selected_ = NodeRef(sel->nodePtr());
                    guardedCall("click", [sel] { sel->pointerClick(); });
                }
            } else if (eligibleForClick_ && !sel && !hit) {
                selected_ = NodeRef();
            }
            eligibleForClick_ = false;
            pressNode_ = NodeRef();
            pressSelectable_ = NodeRef();
            break;
        }
        case Ev::Wheel: {
            Node* hit = raycast(roots, e.pos);
            if (ScrollRect* sr = scrollAbove(hit))
                guardedCall("scroll", [sr, &e] { sr->scroll(e.delta); });
            break;
        }
        case Ev::KeyDown: {
            InputField* f = focusedField(roots);
            // Keys taken by the field never enter held_keys_, so their release is dropped below
            // and deleting a character does not also count as Back.
            if (f && (e.key == Key::Backspace || e.key == Key::Return)) {
                if (e.key == Key::Backspace) guardedCall("input field", [f] { f->backspace(); });
                if (e.key == Key::Return) guardedCall("input field", [f] { f->submit(); });
                break;  // consumed by the field
            }
            Key k = e.key;
            // A repeated KeyDown without a release adds no second held entry, but it is reported
            // as down again in that frame.
            if (std::find(held_keys_.begin(), held_keys_.end(), k) == held_keys_.end())
                held_keys_.push_back(k);
            down_.push_back(k);
            // Back is added only to the per-frame lists. getKey(Key::Back) is therefore true only
            // for a real Back key, not for a held Escape.
            if (k == Key::Escape || k == Key::Backspace) down_.push_back(Key::Back);
            break;
        }
        case Ev::KeyUp: {
            Key k = e.key;
            bool wasHeld = std::find(held_keys_.begin(), held_keys_.end(), k) != held_keys_.end();
            std::erase(held_keys_, k);
            // A key whose press went to an input field does not count as released.
            if (!wasHeld) break;
            up_.push_back(k);
            if (k == Key::Escape || k == Key::Backspace) up_.push_back(Key::Back);
            break;
        }
        case Ev::Text: {
            if (InputField* f = focusedField(roots))
                guardedCall("input field", [f, &e] { f->typeText(e.text); });
            break;
        }
        case Ev::Pause: {
            // Stored before the hook runs, so code called from it reads the new state.
            paused_ = e.flag;
            if (onApplicationPause)
                guardedCall("application pause", [this, &e] { onApplicationPause(e.flag); });
            break;
        }
        case Ev::Quit: {
            quitRequested_ = true;
            if (onQuit) guardedCall("quit", onQuit);
            break;
        }
    }
}

}  // namespace zintu::engine
