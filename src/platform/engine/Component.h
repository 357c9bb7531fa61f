#pragma once
// Behaviour attached to a Node, with the usual game-engine lifecycle.
//
// Call order (per component):
//   Awake       once, the first time the node is active in a live tree (scene root or the
//               kept-across-loads root). When a scene is built, every Awake (and OnEnable) of the
//               scene runs before any Start.
//   OnEnable    right after Awake, and whenever the component becomes enabled-and-active again
//               (only on a real change of active-in-hierarchy or of `enabled`).
//   Start       once, before the first Update the component gets (at the start of the next
//               Update phase).
//   FixedUpdate every 0.02 s of game time (0..n times a frame), before Update.
//   Update      every frame.
//   LateUpdate  every frame after Update, the scheduler and the tweens.
//   OnDisable   on becoming inactive-in-hierarchy or disabled, and before OnDestroy.
//   OnDestroy   when the node or the component is destroyed (end of frame), only if Awake ran.
//   OnApplicationPause(bool) / OnApplicationQuit: to every live component.
// Every hook runs guarded: an exception is logged and the frame goes on.
// Routines (startCoroutine) stop when the component is disabled or destroyed; timed steps
// (invoke / invokeRepeating) keep running while disabled and stop when it is destroyed.
#include <functional>
#include <memory>
#include <string>

#include "platform/engine/Scheduler.h"

namespace zintu::engine {

class Node;
class AppContext;
struct CloneMap;

class Component {
  public:
    Component() = default;
    virtual ~Component();
    // Copies settings for clone(); the copy has its own owner, lifecycle state and life token.
    Component(const Component& other);
    Component& operator=(const Component&) = delete;

    virtual void Awake() {}
    virtual void OnEnable() {}
    virtual void Start() {}
    // The per-frame hooks. A component that does not override one is not called for it again
    // (the base version marks it), so overrides should not call these base versions.
    virtual void FixedUpdate() { skip_ |= kSkipFixed; }
    virtual void Update() { skip_ |= kSkipUpdate; }
    virtual void LateUpdate() { skip_ |= kSkipLate; }
    virtual void OnDisable() {}
    virtual void OnDestroy() {}
    virtual void OnApplicationPause(bool /*paused*/) {}
    virtual void OnApplicationQuit() {}

    // Copy for Instantiate. Return nullptr (the default) when the component cannot be copied;
    // Instantiate then leaves it out and logs a warning. Derive from Cloneable<T> to get it.
    virtual std::unique_ptr<Component> clone() const { return nullptr; }
    // After a subtree copy: repoint references to nodes/components inside the copied subtree.
    virtual void remap(const CloneMap& /*map*/) {}

    Node& node() const { return *node_; }
    Node* nodePtr() const { return node_; }
    AppContext& context() const;

    bool enabled() const { return enabled_; }
    void setEnabled(bool on);
    // Enabled, node active in hierarchy and in a live tree.
    bool isActiveAndEnabled() const;
    bool destroyed() const { return destroyed_; }
    // Expires when the component is destroyed (for callbacks that may outlive it).
    std::weak_ptr<void> lifeToken() const { return life_; }

    // Timed steps owned by this component (cancelled when it is destroyed).
    void invoke(const std::string& name, double delay, std::function<void()> fn);
    void invokeRepeating(const std::string& name, double firstDelay, double interval,
                         std::function<void()> fn);
    void cancelInvoke(const std::string& name);
    void cancelInvoke();  // all of this component's timed steps
    bool isInvoking(const std::string& name) const;
    bool isInvoking() const;
    // Routines owned by this component; starting one on an inactive component logs and does
    // nothing (returns an invalid handle).
    RoutineHandle startCoroutine(Routine routine);
    void stopCoroutine(RoutineHandle handle);
    void stopAllCoroutines();

  private:
    friend class Node;
    friend class Lifecycle;
    friend struct NodeAccess;
    Node* node_ = nullptr;
    bool enabled_ = true;
    bool awoken_ = false;
    bool started_ = false;
    bool startQueued_ = false;
    bool enabledState_ = false;  // OnEnable delivered and not yet matched by OnDisable
    bool destroyed_ = false;
    static constexpr unsigned char kSkipFixed = 1, kSkipUpdate = 2, kSkipLate = 4;
    unsigned char skip_ = 0;
    std::shared_ptr<void> life_ = std::make_shared<char>(0);
};

// CRTP helper that gives a component a copying clone().
template <class Derived, class Base = Component>
class Cloneable : public Base {
  public:
    using Base::Base;
    std::unique_ptr<Component> clone() const override {
        return std::make_unique<Derived>(static_cast<const Derived&>(*this));
    }
};

}  // namespace zintu::engine
