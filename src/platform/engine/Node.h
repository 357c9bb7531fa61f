#pragma once
// The scene tree: a Node is a game object with a rectangle transform and components.
//
// Coordinates: the reference layout is 750 x 1334 units, origin at the BOTTOM-LEFT, y UP
// (a scene root covers (0,0)-(750,1334) in world space). Rotations are degrees, counter-clockwise
// for positive z. Render converts window pixels (y down) to this space and back.
//
// Transform model (a RectTransform):
//   parent rect   = the parent's rectangle in its own local space, pivot at the origin
//   size          = parentSize * (anchorMax - anchorMin) + sizeDelta
//   localPosition = parentRectMin + parentSize * lerp(anchorMin, anchorMax, pivot) +
//   anchoredPosition world matrix  = parent world * translate(localPosition) * rotate(localEuler) *
//   scale(localScale)
// A node without a parent uses sizeDelta as its size and localPosition as its world position.
// x/y Euler angles fold into the 2D matrix as a projection (a y turn of 90 degrees shows edge-on),
// which is how a card flip looks.
//
// Ownership: a parent owns its children; a scene owns its root. Node::create makes a detached
// node (a template, say) owned by the caller's shared_ptr. Hold NodeRef (weak) in anything that
// may outlive the node: tween and timer callbacks on destroyed nodes then do nothing.
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <typeinfo>
#include <unordered_map>
#include <vector>

#include "platform/engine/Component.h"
#include "platform/engine/Math.h"

namespace zintu::engine {

class AppContext;
class Node;

// Weak handle to a node; safe to keep after the node is destroyed.
class NodeRef {
  public:
    NodeRef() = default;
    NodeRef(Node* n);  // NOLINT: implicit from a node pointer (null allowed)
    // The node, or nullptr once destroyed (also once Destroy was called on it).
    Node* get() const;
    Node* operator->() const { return get(); }
    explicit operator bool() const { return get() != nullptr; }
    bool operator==(const NodeRef& o) const { return get() == o.get(); }

  private:
    std::weak_ptr<Node> ptr_;
};

// Node -> copy, filled by Instantiate for Component::remap.
struct CloneMap {
    std::unordered_map<const Node*, Node*> nodes;
    std::unordered_map<const Component*, Component*> components;
    // The copy of n when n lies in the copied subtree, else n itself.
    Node* map(Node* n) const;
    Component* map(Component* c) const;
    template <class T>
    T* mapAs(T* c) const {
        return static_cast<T*>(map(static_cast<Component*>(c)));
    }
    NodeRef map(const NodeRef& r) const { return NodeRef(map(r.get())); }
};

class Node : public std::enable_shared_from_this<Node> {
  public:
    // A detached node (not in any tree; no lifecycle until it is parented into a live tree).
    static std::shared_ptr<Node> create(std::string name = "Node");
    ~Node();
    Node(const Node&) = delete;
    Node& operator=(const Node&) = delete;

    // Creates a child at the end of the children (default transform: centre anchors, 100x100).
    Node* addChild(std::string name = "Node");

    std::uint64_t id() const { return id_; }
    const std::string& name() const { return name_; }
    void setName(std::string n) { name_ = std::move(n); }
    const std::string& tag() const { return tag_; }
    void setTag(std::string t) { tag_ = std::move(t); }
    int layer() const { return layer_; }
    void setLayer(int l) { layer_ = l; }
    AppContext& context() const { return *ctx_; }
    NodeRef ref() { return NodeRef(this); }
    // Destroy was called (the node leaves the tree at the end of the frame).
    bool destroyPending() const { return destroyPending_; }

    // ---- activity ----
    bool activeSelf() const { return activeSelf_; }
    // Active itself and every ancestor active.
    bool activeInHierarchy() const;
    void setActive(bool on);
    // In a live tree (active scene or kept root); lifecycle hooks run only there.
    bool live() const { return live_; }

    // ---- hierarchy ----
    Node* parent() const { return parent_; }
    // nullptr moves the node to the root of the active scene. worldPositionStays keeps world
    // position, rotation and scale (as far as the new parent allows).
    void setParent(Node* newParent, bool worldPositionStays = true);
    std::size_t childCount() const { return children_.size(); }
    Node* child(std::size_t i) const { return i < children_.size() ? children_[i].get() : nullptr; }
    const std::vector<std::shared_ptr<Node>>& children() const { return children_; }
    int siblingIndex() const;
    void setSiblingIndex(int index);
    void setAsFirstSibling() { setSiblingIndex(0); }
    void setAsLastSibling();
    Node* root();
    bool isChildOf(const Node* ancestor) const;  // true for itself too

    // Path of child names, e.g. "Mask/ProfileImage"; active or not; first match at each step.
    Node* find(std::string_view path) const;
    // First node named `name` in this subtree (depth first, itself included).
    Node* findDeep(std::string_view name);
    // Every node of this subtree with the tag (depth first, itself included).
    std::vector<Node*> findAllWithTag(std::string_view tag);
    Node* findWithTag(std::string_view tag);
    // "Canvas/Panel/Button" from the root.
    std::string path() const;

    // ---- rectangle transform ----
    Vec2 anchorMin() const { return anchorMin_; }
    Vec2 anchorMax() const { return anchorMax_; }
    Vec2 pivot() const { return pivot_; }
    Vec2 anchoredPosition() const { return anchoredPos_; }
    Vec2 sizeDelta() const { return sizeDelta_; }
    void setAnchorMin(Vec2 v);
    void setAnchorMax(Vec2 v);
    void setAnchors(Vec2 min, Vec2 max);
    void setPivot(Vec2 v);
    void setAnchoredPosition(Vec2 v);
    void setSizeDelta(Vec2 v);
    // Stretch to fill the parent (anchors 0..1, sizeDelta 0).
    void stretchToParent();
    // Size of the rectangle (see the model above).
    Vec2 rectSize() const;
    void setSize(Vec2 size);  // adjusts sizeDelta so rectSize() == size
    // The rectangle in local space (pivot at the origin).
    Rect localRect() const;

    Vec3 localPosition() const;
    void setLocalPosition(Vec3 p);  // moves anchoredPosition; z is kept as is
    Vec3 localScale() const { return localScale_; }
    void setLocalScale(Vec3 s);
    Vec3 localEulerAngles() const { return localEuler_; }
    void setLocalEulerAngles(Vec3 e);
    float localRotationZ() const { return localEuler_.z; }

    // World position of the pivot, and setting it (through the parent's inverse).
    Vec3 position() const;
    void setPosition(Vec3 p);
    // Sum of z Euler angles up the tree; setting keeps the parent's share.
    float worldRotationZ() const;
    Vec2 lossyScale() const;
    // Local -> world map (includes the translation of the pivot).
    const Affine2D& worldMatrix() const;
    // World corners of the rectangle: bottom-left, top-left, top-right, bottom-right.
    void worldCorners(Vec2 out[4]) const;
    // Is the world point inside the rectangle (respecting rotation and scale)?
    bool containsWorldPoint(Vec2 p) const;

    // ---- components ----
    template <class T, class... A>
    T& add(A&&... args) {
        auto c = std::make_unique<T>(std::forward<A>(args)...);
        T& ref = *c;
        attach(std::move(c));
        return ref;
    }
    template <class T>
    T* get() const {
        for (auto& c : components_)
            if (!c->destroyed_)
                if (auto* t = dynamic_cast<T*>(c.get())) return t;
        return nullptr;
    }
    template <class T>
    std::vector<T*> getAll() const {
        std::vector<T*> out;
        for (auto& c : components_)
            if (!c->destroyed_)
                if (auto* t = dynamic_cast<T*>(c.get())) out.push_back(t);
        return out;
    }
    // Depth first, itself included; inactive nodes only with includeInactive.
    template <class T>
    T* getInChildren(bool includeInactive = false) {
        T* found = nullptr;
        visit(
            [&](Node& n) {
                if (found) return false;
                if (auto* t = n.get<T>()) found = t;
                return !found;
            },
            includeInactive);
        return found;
    }
    template <class T>
    std::vector<T*> getAllInChildren(bool includeInactive = false) {
        std::vector<T*> out;
        visit(
            [&](Node& n) {
                for (T* t : n.getAll<T>()) out.push_back(t);
                return true;
            },
            includeInactive);
        return out;
    }
    // Itself, then ancestors.
    template <class T>
    T* getInParent() const {
        for (const Node* n = this; n; n = n->parent_)
            if (auto* t = n->get<T>()) return t;
        return nullptr;
    }
    // Removes the component at the end of the frame (OnDisable/OnDestroy run then).
    void remove(Component* c);
    template <class T>
    void remove() {
        if (auto* t = get<T>()) remove(t);
    }
    const std::vector<std::unique_ptr<Component>>& components() const { return components_; }

    // Depth-first walk; fn returns false to skip that node's children. Inactive subtrees are
    // skipped unless includeInactive.
    void visit(const std::function<bool(Node&)>& fn, bool includeInactive = true);

    // Bumped on every change of transform, activity or hierarchy anywhere under this node's
    // root; cheap dirty check for layout and drawing.
    std::uint64_t version() const;  // the context's treeVersion()

  private:
    explicit Node(std::string name);
    friend class Lifecycle;
    friend class SceneManager;
    friend class NodeRef;
    friend struct NodeAccess;
    void attach(std::unique_ptr<Component> c);
    void markDirty();
    void addChildShared(std::shared_ptr<Node> child, int index = -1);
    std::shared_ptr<Node> detachFromParent();

    AppContext* ctx_ = nullptr;
    std::uint64_t id_ = 0;
    std::string name_;
    std::string tag_ = "Untagged";
    int layer_ = 0;
    bool activeSelf_ = true;
    bool live_ = false;
    bool lifecycleActive_ = false;  // active in hierarchy and live, as last delivered
    bool destroyPending_ = false;
    bool isSceneRoot_ = false;
    Node* parent_ = nullptr;
    std::vector<std::shared_ptr<Node>> children_;
    std::vector<std::unique_ptr<Component>> components_;

    Vec2 anchorMin_{0.5f, 0.5f}, anchorMax_{0.5f, 0.5f}, pivot_{0.5f, 0.5f};
    Vec2 anchoredPos_{0, 0}, sizeDelta_{100, 100};
    float localZ_ = 0;
    Vec3 localScale_{1, 1, 1};
    Vec3 localEuler_{0, 0, 0};
    mutable Affine2D world_;
    mutable bool worldDirty_ = true;
};

// Destroy at the end of this frame (or after `delay` seconds of game time).
void Destroy(Node* node, double delay = 0);
// Remove a component at the end of this frame.
void Destroy(Component* component);
// Copies a subtree with its components (those that can clone) under parent (nullptr: the active
// scene root). The copy keeps the template's local transform unless worldPositionStays.
Node* Instantiate(const Node& original, Node* parent, bool worldPositionStays = false);
// Moves a root-level node to the kept-across-loads root.
void DontDestroyOnLoad(Node* node);

}  // namespace zintu::engine
