/*
 * Hashes the node trees into one 64-bit number and compares it across ticks to decide when to draw
 * and how long to wait. needsDraw() takes the new hash after a tick, drawn() records that hash as
 * the one on screen, and nextTickIn() relies on the change the same needsDraw() saw. Drawing
 * compares with the last drawn hash, pacing with the hash of the tick before.
 */
#include "platform/engine/Redraw.h"

#include <algorithm>
#include <string>

#include "platform/engine/Engine.h"
#include "platform/engine/Node.h"
#include "platform/engine/Widgets.h"

namespace zintu::engine {

namespace {

struct Hasher {
    std::uint64_t h = 1469598103934665603ull;  // FNV-1a
    void bytes(const void* p, std::size_t n) {
        auto* c = static_cast<const unsigned char*>(p);
        for (std::size_t i = 0; i < n; ++i) h = (h ^ c[i]) * 1099511628211ull;
    }
    // Hashes the object's raw bytes, so T must have no padding. Strings need the overload below,
    // since their raw bytes are not the text.
    template <class T>
    void add(const T& v) {
        bytes(&v, sizeof v);
    }
    void add(const std::string& s) {
        // The length goes first so that "ab", "c" and "a", "bc" hash differently.
        add(s.size());
        bytes(s.data(), s.size());
    }
    void add(Color c) { add(c.r), add(c.g), add(c.b), add(c.a); }
};

void fold(Hasher& h, Node& n) {
    h.add(n.id());
    if (!n.activeSelf() || n.destroyPending()) {
        // The subtree is skipped, so changes below a hidden node cause no redraw.
        h.add('-');
        return;
    }
    const Affine2D& m = n.worldMatrix();
    h.add(m.a), h.add(m.b), h.add(m.c), h.add(m.d), h.add(m.tx), h.add(m.ty);
    const Rect r = n.localRect();
    h.add(r.x), h.add(r.y), h.add(r.w), h.add(r.h);
    for (auto& comp : n.components()) {
        Component* c = comp.get();
        h.add(c->enabled());
        if (auto* img = dynamic_cast<Image*>(c)) {
            h.add('I');
            h.add(img->color());
            h.add(img->sprite);
            h.add(img->type), h.add(img->fillMethod), h.add(img->fillOrigin);
            h.add(img->fillClockwise), h.add(img->preserveAspect), h.add(img->fillAmount());
        } else if (auto* t = dynamic_cast<Text*>(c)) {
            h.add('T');
            h.add(t->color());
            h.add(t->text);
            h.add(t->font);
            h.add(t->fontSize), h.add(t->fontStyle), h.add(t->alignment), h.add(t->richText);
            h.add(t->wrap), h.add(t->bestFit), h.add(t->bestFitMin), h.add(t->bestFitMax);
            h.add(t->lineSpacing);
        } else if (auto* g = dynamic_cast<CanvasGroup*>(c)) {
            h.add('G');
            h.add(g->alpha), h.add(g->ignoreParentGroups);
        } else if (auto* mask = dynamic_cast<Mask*>(c)) {
            h.add('M');
            h.add(mask->showMaskGraphic), h.add(mask->circle);
        } else if (auto* s = dynamic_cast<Selectable*>(c)) {
            h.add('S');
            h.add(s->currentTint());
            h.add(s->targetGraphic());
            if (auto* f = dynamic_cast<InputField*>(s)) {
                h.add(f->focused()), h.add(f->readOnly);
                h.add(f->textComponent.get());
            }
        }
    }
    // The count keeps nesting apart: A holding B and C differs from A holding B with C beside A.
    h.add(n.childCount());
    for (auto& child : n.children()) fold(h, *child);
}

}  // namespace

std::uint64_t drawnState(const std::vector<Node*>& roots) {
    Hasher h;
    for (Node* root : roots)
        if (root) fold(h, *root);
    h.add(roots.size());
    return h.h;
}

bool FramePacer::needsDraw(const std::vector<Node*>& roots) {
    // Call once per tick: a second call on unchanged trees would make moved_ false and hide the
    // movement from nextTickIn().
    previous_ = current_;
    current_ = drawnState(roots);
    moved_ = current_ != previous_;
    return invalid_ || !haveDrawn_ || current_ != drawn_;
}

void FramePacer::drawn() {
    // Takes the hash from needsDraw() rather than a fresh one, so a change made since then still
    // triggers the next draw.
    drawn_ = current_;
    haveDrawn_ = true;
    invalid_ = false;
}

double FramePacer::nextTickIn(const Engine& engine, double frame) const {
    if (moved_) return frame;
    // std::clamp needs low <= high, hence the max: a frame of 0.1 gives 0.1, while a frame of
    // 0.016 with 3 s idle gives 0.05.
    return std::clamp(engine.idleWait(), frame, std::max(frame, kMaxIdleWait));
}

}  // namespace zintu::engine
