/*
 * Keeps component hooks in step with the state of the node tree. Changes to active, live, parent
 * or enabled state go through refresh, which compares the wanted state with the recorded one and
 * calls Awake, OnEnable or OnDisable on a difference. Per frame, gather takes a snapshot of the
 * enabled components, and the Start and update phases walk it, checking flags again before each
 * hook. Destroys are only recorded when requested and are carried out by processDestroys, which
 * also empties the snapshot because it holds raw pointers.
 */
#include "platform/engine/Lifecycle.h"

#include <algorithm>

#include "platform/engine/Context.h"
#include "platform/engine/Event.h"
#include "platform/engine/Log.h"

namespace zintu::engine {

namespace {
// Runs one hook; an exception is logged and the frame goes on.
template <class F>
void hook(Component& c, const char* what, F&& f) {
    (void)c;
    try {
        f();
    } catch (const std::exception& e) {
        logError(std::string("exception in ") + what + ": " + e.what());
    } catch (...) {
        logError(std::string("exception in ") + what + ": unknown");
    }
}
}  // namespace

// Safe to repeat: Awake runs once per component and OnEnable only on a change from disabled to
// enabled. Flags are set before their hook, so a hook that comes back here does not run itself
// again.
void Lifecycle::enable(Component& c) {
    if (c.destroyed_) return;
    if (!c.awoken_) {
        c.awoken_ = true;
        hook(c, "Awake", [&] { c.Awake(); });
        // Awake may have deactivated the node or disabled the component.
        if (c.destroyed_ || !c.node_->lifecycleActive_) return;
    }
    if (c.enabled_ && !c.enabledState_) {
        c.enabledState_ = true;
        hook(c, "OnEnable", [&] { c.OnEnable(); });
        // Start is only queued here and runs in runStarts. A component disabled and enabled again
        // before its Start raises the counter twice but still starts once, since the flag is what
        // counts.
        if (!c.started_) {
            c.startQueued_ = true;
            ++startsQueued_;
        }
    }
}

// Does nothing unless OnEnable was delivered, which keeps the two hooks paired.
void Lifecycle::disable(Component& c) {
    if (!c.enabledState_) return;
    c.enabledState_ = false;
    // Routines stop with their component; timed steps carry on.
    ctx_.scheduler().stopAllRoutines(&c);
    hook(c, "OnDisable", [&] { c.OnDisable(); });
}

void Lifecycle::refreshComponent(Component& c) {
    Node& n = *c.node_;
    if (n.lifecycleActive_ && c.enabled_ && !c.destroyed_)
        enable(c);
    else if (c.enabledState_)
        disable(c);
}

void Lifecycle::refresh(Node& n) {
    // A node's hooks are active only when its parent's are, so one inactive ancestor switches off
    // everything beneath it.
    bool want = n.activeSelf_ && n.live_ && !n.destroyPending_ &&
                (!n.parent_ || n.parent_->lifecycleActive_);
    if (want == n.lifecycleActive_) return;
    // Recorded before hooks run: the children read it as their parent's state, and a hook that
    // toggles this node again needs the current value to compare with.
    n.lifecycleActive_ = want;
    auto self = n.shared_from_this();  // hooks may detach it
    // Snapshot: hooks may add or remove components.
    std::vector<Component*> comps;
    comps.reserve(n.components_.size());
    for (auto& c : n.components_) comps.push_back(c.get());
    for (Component* c : comps) {
        if (n.lifecycleActive_ != want) return;  // a hook flipped it again; that call recursed
        if (want)
            enable(*c);
        else
            disable(*c);
    }
    if (n.lifecycleActive_ != want) return;
    // The children are copied because hooks can change the list, and one moved to another parent
    // meanwhile is skipped.
    std::vector<std::shared_ptr<Node>> kids = n.children_;
    for (auto& k : kids)
        if (k->parent_ == &n) refresh(*k);
}

// The whole subtree is marked before the first hook runs, so a hook that refreshes a descendant
// does not find a stale live flag there.
void Lifecycle::setLive(Node& n, bool live) {
    std::vector<Node*> stack{&n};
    while (!stack.empty()) {
        Node* x = stack.back();
        stack.pop_back();
        x->live_ = live;
        for (auto& k : x->children_) stack.push_back(k.get());
    }
    refresh(n);
}

// The hooks wait for processDestroys, but a refresh before then already treats the node as
// inactive. A second request is ignored.
void Lifecycle::requestDestroy(Node& n) {
    if (n.destroyPending_) return;
    n.destroyPending_ = true;
    destroyNodes_.push_back(n.weak_from_this());
}

void Lifecycle::requestDestroy(Component& c) {
    if (c.destroyed_) return;
    // The raw component pointer is used only after the weak node reference has locked and the
    // pointer was found in that node's list.
    destroyComponents_.push_back({c.node_->weak_from_this(), &c});
    // Marked at once so get<T>() no longer finds it; hooks run at the end of the frame.
    c.destroyed_ = true;
}

// OnDestroy is skipped for a component that never had Awake. Timers and tweens are cancelled after
// the hooks, so those that OnDisable or OnDestroy created for this component go too.
void Lifecycle::finishComponent(Component& c) {
    if (c.enabledState_) {
        c.enabledState_ = false;
        ctx_.scheduler().stopAllRoutines(&c);
        hook(c, "OnDisable", [&] { c.OnDisable(); });
    }
    if (c.awoken_) hook(c, "OnDestroy", [&] { c.OnDestroy(); });
    c.awoken_ = false;
    ctx_.scheduler().cancelOwner(&c);
    ctx_.tweens().kill(&c, false);
    c.life_.reset();
}

void Lifecycle::teardown(Node& n) {
    auto self = n.shared_from_this();
    // With this flag set, refresh wants the node inactive, which sends OnDisable from the parent
    // down before the recursion delivers OnDestroy from the leaves up.
    n.destroyPending_ = true;
    // OnDisable through the subtree, then OnDestroy (children first).
    if (n.lifecycleActive_) refresh(n);
    std::vector<std::shared_ptr<Node>> kids = n.children_;
    for (auto& k : kids) teardown(*k);
    // The index and size are read afresh on each pass, so components added by an OnDestroy hook
    // are finished as well.
    for (std::size_t i = 0; i < n.components_.size(); ++i) {
        Component& c = *n.components_[i];
        c.destroyed_ = true;
        finishComponent(c);
    }
    ctx_.scheduler().cancelOwner(&n);
    ctx_.tweens().kill(&n, false);
}

void Lifecycle::processDestroys() {
    // Destroys requested by OnDestroy hooks run in the same pass.
    for (int round = 0; round < 16 && (!destroyComponents_.empty() || !destroyNodes_.empty());
         ++round) {
        // The list is taken out and emptied first, so requests made by hooks collect for the next
        // round. After 16 rounds the remainder waits for the next call, which bounds hooks that
        // keep requesting destroys.
        auto comps = std::move(destroyComponents_);
        destroyComponents_.clear();
        for (auto& [wn, c] : comps) {
            auto node = wn.lock();
            if (!node) continue;
            auto& list = node->components_;
            auto it = std::find_if(list.begin(), list.end(), [c](auto& p) { return p.get() == c; });
            if (it == list.end()) continue;
            finishComponent(*c);
            // Find again: a hook may have added components.
            it = std::find_if(list.begin(), list.end(), [c](auto& p) { return p.get() == c; });
            if (it != list.end()) list.erase(it);
        }
        auto nodes = std::move(destroyNodes_);
        destroyNodes_.clear();
        for (auto& wn : nodes) {
            auto node = wn.lock();
            if (!node) continue;
            teardown(*node);
            if (node->parent_) node->detachFromParent();
        }
    }
    // The snapshot may point at components just freed, so no phase may use it until the next
    // gather.
    active_.clear();
}

// ---- phases ----

void Lifecycle::addLayout(LayoutGroup* g) {
    if (std::find(layouts_.begin(), layouts_.end(), g) == layouts_.end()) layouts_.push_back(g);
}

void Lifecycle::removeLayout(LayoutGroup* g) {
    std::erase(layouts_, g);
}

void Lifecycle::runLayout() {
    if (layouts_.empty()) return;
    // Deepest first so a content fitter sees its children's final sizes.
    std::vector<std::pair<int, LayoutGroup*>> order;
    // A root counts as depth 1. Groups at depths 2, 4 and 3 rebuild in the order 4, 3, 2, and
    // equal depths keep their registration order.
    for (LayoutGroup* g : layouts_) {
        int depth = 0;
        for (Node* x = g->nodePtr(); x; x = x->parent()) ++depth;
        order.push_back({depth, g});
    }
    std::stable_sort(order.begin(), order.end(),
                     [](auto& a, auto& b) { return a.first > b.first; });
    // A rebuild can unregister another group, so membership is checked before the copied pointer
    // is used.
    for (auto& [d, g] : order)
        if (std::find(layouts_.begin(), layouts_.end(), g) != layouts_.end() &&
            g->isActiveAndEnabled())
            hook(*g, "layout", [g] { g->rebuild(); });
}

// Parents come before children and components keep their list order, which fixes the order of
// hooks in the frame phases.
void Lifecycle::collect(Node& n, std::vector<Component*>& out) {
    if (!n.lifecycleActive_) return;
    for (auto& c : n.components_)
        if (c->enabledState_ && !c->destroyed_) out.push_back(c.get());
    for (auto& k : n.children_) collect(*k, out);
}

void Lifecycle::gather(const std::vector<Node*>& roots) {
    active_.clear();
    for (Node* r : roots) collect(*r, active_);
}

// A component enabled after gather is not in the list and waits for the next one. started_ is set
// before the hook, so a Start that throws is not retried.
void Lifecycle::runStarts() {
    for (std::size_t i = 0; i < active_.size(); ++i) {
        Component* c = active_[i];
        if (c->startQueued_ && !c->started_ && c->enabledState_ && !c->destroyed_) {
            c->started_ = true;
            c->startQueued_ = false;
            hook(*c, "Start", [&] { c->Start(); });
        }
    }
}

// Components not yet started are passed over. Setting kSkipFixed in skip_ avoids the virtual call.
void Lifecycle::runFixedUpdate() {
    for (std::size_t i = 0; i < active_.size(); ++i) {
        Component* c = active_[i];
        if (c->started_ && c->enabledState_ && !c->destroyed_ &&
            !(c->skip_ & Component::kSkipFixed))
            hook(*c, "FixedUpdate", [&] { c->FixedUpdate(); });
    }
}

void Lifecycle::runUpdate() {
    for (std::size_t i = 0; i < active_.size(); ++i) {
        Component* c = active_[i];
        if (c->started_ && c->enabledState_ && !c->destroyed_)
            hook(*c, "Update", [&] { c->Update(); });
    }
}

void Lifecycle::runLateUpdate() {
    for (std::size_t i = 0; i < active_.size(); ++i) {
        Component* c = active_[i];
        if (c->started_ && c->enabledState_ && !c->destroyed_ && !(c->skip_ & Component::kSkipLate))
            hook(*c, "LateUpdate", [&] { c->LateUpdate(); });
    }
}

// Builds its own list and leaves active_ alone, so it can run outside the frame phases. Components
// still waiting for Start are included.
void Lifecycle::broadcastPause(const std::vector<Node*>& roots, bool paused) {
    std::vector<Component*> all;
    for (Node* r : roots) collect(*r, all);
    for (Component* c : all)
        if (c->enabledState_ && !c->destroyed_)
            hook(*c, "OnApplicationPause", [&] { c->OnApplicationPause(paused); });
}

void Lifecycle::broadcastQuit(const std::vector<Node*>& roots) {
    std::vector<Component*> all;
    for (Node* r : roots) collect(*r, all);
    // Unlike the pause broadcast, this does not check enabledState_ again, so a component disabled
    // by an earlier quit hook is still told.
    for (Component* c : all)
        if (!c->destroyed_) hook(*c, "OnApplicationQuit", [&] { c->OnApplicationQuit(); });
}

}  // namespace zintu::engine
