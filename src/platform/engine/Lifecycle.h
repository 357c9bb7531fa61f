#pragma once
// Engine-internal: delivers component hooks and runs the end-of-frame destroys.
#include <memory>
#include <vector>

#include "platform/engine/Component.h"
#include "platform/engine/Node.h"
#include "platform/engine/Widgets.h"

namespace zintu::engine {

class Lifecycle {
  public:
    explicit Lifecycle(AppContext& ctx) : ctx_(ctx) {}

    // Brings a node's hooks in line with its state (active, live, parent) and recurses.
    void refresh(Node& n);
    // Sets live on a whole subtree, then refreshes it.
    void setLive(Node& n, bool live);
    // A component was attached or enabled/disabled.
    void refreshComponent(Component& c);

    void requestDestroy(Node& n);
    void requestDestroy(Component& c);
    // End of frame: runs the requested destroys.
    void processDestroys();
    // Tears a subtree down now: OnDisable, OnDestroy, cancels its timers and tweens.
    void teardown(Node& n);

    // Frame phases over the given roots.
    void gather(const std::vector<Node*>& roots);
    void runStarts();
    void runFixedUpdate();
    void runUpdate();
    void runLateUpdate();
    void broadcastPause(const std::vector<Node*>& roots, bool paused);
    void broadcastQuit(const std::vector<Node*>& roots);

    // Layout groups enabled in live trees, rebuilt at the end of each frame (deepest first).
    void addLayout(LayoutGroup* g);
    void removeLayout(LayoutGroup* g);
    void runLayout();

    // Counts Starts queued so far (a change since the last Start phase means one is waiting).
    std::uint64_t startsQueued() const { return startsQueued_; }

  private:
    std::uint64_t startsQueued_ = 0;
    AppContext& ctx_;
    std::vector<std::weak_ptr<Node>> destroyNodes_;
    std::vector<std::pair<std::weak_ptr<Node>, Component*>> destroyComponents_;
    std::vector<Component*> active_;
    std::vector<LayoutGroup*> layouts_;
    void enable(Component& c);
    void disable(Component& c);
    void finishComponent(Component& c);
    void collect(Node& n, std::vector<Component*>& out);
};

}  // namespace zintu::engine
