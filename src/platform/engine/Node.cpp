/*
 * Builds the scene tree: nodes own their children through shared_ptr and point back to the parent
 * with a raw pointer. Position, size and rotation are stored relative to the parent, and the world
 * matrix is computed from them on demand and cached. Setters mark the subtree dirty and bump the
 * context's tree version, so the next read recomputes. Changes to the tree, to active state and to
 * components are passed to the context's lifecycle, which also receives the destroy requests.
 * Copies are built detached first and go live only once they are complete.
 */
#include "platform/engine/Node.h"

#include <algorithm>
#include <cmath>
#include <stdexcept>

#include "platform/engine/Context.h"
#include "platform/engine/Lifecycle.h"
#include "platform/engine/Log.h"

namespace zintu::engine {

namespace {
// Angles are stored in degrees; this converts them for sin and cos.
constexpr float kDeg = 3.14159265358979323846f / 180.f;
}

// ---- NodeRef / CloneMap ----

NodeRef::NodeRef(Node* n) {
    if (n) ptr_ = n->weak_from_this();
}

// Yields null as soon as the node is marked for destruction, even while its memory still exists.
Node* NodeRef::get() const {
    auto p = ptr_.lock();
    if (!p || p->destroyPending_) return nullptr;
    return p.get();  // the tree (or the caller's shared_ptr) keeps it alive
}

// A pointer to something outside the copied subtree comes back unchanged, so a copy keeps its
// links to outside nodes while its inner links move to the new ones.
Node* CloneMap::map(Node* n) const {
    auto it = nodes.find(n);
    return it == nodes.end() ? n : it->second;
}

Component* CloneMap::map(Component* c) const {
    auto it = components.find(c);
    return it == components.end() ? c : it->second;
}

// ---- Node ----

Node::Node(std::string name) : name_(std::move(name)) {
    ctx_ = currentContext();
    if (!ctx_) throw std::logic_error("Node created without a current AppContext");
    id_ = ctx_->nextNodeId();
}

Node::~Node() {
    // Children go first (their components may look at ancestors).
    children_.clear();
    components_.clear();
}

std::shared_ptr<Node> Node::create(std::string name) {
    return std::shared_ptr<Node>(new Node(std::move(name)));
}

Node* Node::addChild(std::string name) {
    auto child = create(std::move(name));
    Node* raw = child.get();
    addChildShared(std::move(child));
    return raw;
}

// The child must have no parent yet, as it is not taken out of an old child list here. A negative
// or too large index appends.
void Node::addChildShared(std::shared_ptr<Node> child, int index) {
    child->parent_ = this;
    if (index < 0 || index > static_cast<int>(children_.size()))
        children_.push_back(child);
    else
        children_.insert(children_.begin() + index, child);
    child->markDirty();
    ctx_->bumpTreeVersion();
    ctx_->lifecycle().setLive(*child, live_);
}

// The node leaves the list but its live state and cached matrix are not touched; setParent updates
// both afterwards. The returned pointer may be the only owner left, so dropping it can delete the
// node.
std::shared_ptr<Node> Node::detachFromParent() {
    if (!parent_) return shared_from_this();
    auto& sib = parent_->children_;
    auto it = std::find_if(sib.begin(), sib.end(), [this](auto& c) { return c.get() == this; });
    std::shared_ptr<Node> self;
    if (it != sib.end()) {
        // Copied before the erase, which could otherwise release the last owner while this method
        // is still running.
        self = *it;
        sib.erase(it);
    } else {
        self = shared_from_this();
    }
    parent_ = nullptr;
    ctx_->bumpTreeVersion();
    return self;
}

bool Node::activeInHierarchy() const {
    for (const Node* n = this; n; n = n->parent_)
        if (!n->activeSelf_) return false;
    return true;
}

void Node::setActive(bool on) {
    if (activeSelf_ == on) return;
    activeSelf_ = on;
    ctx_->bumpTreeVersion();
    ctx_->lifecycle().refresh(*this);
}

// Null means the active scene's root, and scene roots themselves never move. With
// worldPositionStays false the local values are kept, so the node takes its place relative to the
// new parent.
void Node::setParent(Node* newParent, bool worldPositionStays) {
    if (isSceneRoot_) return;
    if (!newParent) newParent = &ctx_->scenes().activeRoot();
    if (newParent == parent_) return;
    // isChildOf also counts the node itself, so this refuses making a node its own parent.
    if (newParent->isChildOf(this)) {
        logError("setParent: " + name_ + " cannot go under its own descendant");
        return;
    }
    // World values must be read while the old parent is still linked.
    Vec3 wpos = position();
    float wrot = worldRotationZ();
    Vec2 wscale = lossyScale();
    auto self = detachFromParent();
    parent_ = newParent;
    newParent->children_.push_back(self);
    markDirty();
    if (worldPositionStays) {
        float prot = newParent->worldRotationZ();
        // Local values are solved from the world ones: world rotation 90 under a parent at 30
        // gives 60, and world scale 2 under a parent scale of 4 gives 0.5. A parent axis scaled to
        // about zero cannot be divided out, so the local scale on it stays.
        localEuler_.z = wrot - prot;
        Vec2 ps = newParent->lossyScale();
        if (std::fabs(ps.x) > 1e-9f) localScale_.x = wscale.x / ps.x;
        if (std::fabs(ps.y) > 1e-9f) localScale_.y = wscale.y / ps.y;
        markDirty();
        setPosition(wpos);
    }
    ctx_->bumpTreeVersion();
    ctx_->lifecycle().setLive(*this, newParent->live_);
}

int Node::siblingIndex() const {
    if (!parent_) return 0;
    auto& sib = parent_->children_;
    for (std::size_t i = 0; i < sib.size(); ++i)
        if (sib[i].get() == this) return static_cast<int>(i);
    return 0;
}

// The index counts positions after the node has been taken out: moving A to 1 in A, B, C gives B,
// A, C. Out of range values are clamped.
void Node::setSiblingIndex(int index) {
    if (!parent_) return;
    auto& sib = parent_->children_;
    int cur = siblingIndex();
    auto self = sib[static_cast<std::size_t>(cur)];
    sib.erase(sib.begin() + cur);
    index = std::clamp(index, 0, static_cast<int>(sib.size()));
    sib.insert(sib.begin() + index, self);
    ctx_->bumpTreeVersion();
}

void Node::setAsLastSibling() {
    // The count is one past the last slot once the node is out, and the clamp brings it back: 3
    // children pass 3, which becomes 2.
    if (parent_) setSiblingIndex(static_cast<int>(parent_->children_.size()));
}

Node* Node::root() {
    Node* n = this;
    while (n->parent_) n = n->parent_;
    return n;
}

bool Node::isChildOf(const Node* ancestor) const {
    for (const Node* n = this; n; n = n->parent_)
        if (n == ancestor) return true;
    return false;
}

// Walks one name per level and takes the first match among siblings, without going back: if two
// children are called "a" and only the second has "b", "a/b" yields null. Empty parts are skipped,
// so "a//b" equals "a/b" and an empty path returns this node.
Node* Node::find(std::string_view path) const {
    const Node* cur = this;
    std::size_t start = 0;
    // Uses <= because a trailing slash leaves start equal to the size, which gives one last empty
    // part.
    while (start <= path.size()) {
        std::size_t slash = path.find('/', start);
        std::string_view part = path.substr(
            start, slash == std::string_view::npos ? std::string_view::npos : slash - start);
        if (!part.empty()) {
            const Node* next = nullptr;
            for (auto& c : cur->children_)
                if (!c->destroyPending_ && c->name_ == part) {
                    next = c.get();
                    break;
                }
            if (!next) return nullptr;
            cur = next;
        }
        if (slash == std::string_view::npos) break;
        start = slash + 1;
    }
    return const_cast<Node*>(cur);
}

// Depth first, starting with this node. A node marked for destruction is not returned, but its
// children are still searched.
Node* Node::findDeep(std::string_view name) {
    if (name_ == name && !destroyPending_) return this;
    for (auto& c : children_)
        if (Node* f = c->findDeep(name)) return f;
    return nullptr;
}

std::vector<Node*> Node::findAllWithTag(std::string_view tag) {
    std::vector<Node*> out;
    visit([&](Node& n) {
        if (n.tag_ == tag && !n.destroyPending_) out.push_back(&n);
        return true;
    });
    return out;
}

Node* Node::findWithTag(std::string_view tag) {
    auto all = findAllWithTag(tag);
    return all.empty() ? nullptr : all.front();
}

std::string Node::path() const {
    std::string p = name_;
    for (const Node* n = parent_; n; n = n->parent_) p = n->name_ + "/" + p;
    return p;
}

// When fn returns false only that node's subtree is skipped; its siblings are still visited. The
// loop uses an index and rereads the size, so fn may append children without invalidating an
// iterator.
void Node::visit(const std::function<bool(Node&)>& fn, bool includeInactive) {
    if (!includeInactive && !activeSelf_) return;
    if (!fn(*this)) return;
    for (std::size_t i = 0; i < children_.size(); ++i) children_[i]->visit(fn, includeInactive);
}

std::uint64_t Node::version() const {
    return ctx_->treeVersion();
}

// ---- transform ----

void Node::markDirty() {
    if (!worldDirty_) {
        worldDirty_ = true;
        for (auto& c : children_) c->markDirty();
    } else {
        // A dirty node's subtree is already dirty; but a fresh child may not know yet.
        for (auto& c : children_)
            if (!c->worldDirty_) c->markDirty();
    }
    ctx_->bumpTreeVersion();
}

void Node::setAnchorMin(Vec2 v) {
    anchorMin_ = v;
    markDirty();
}
void Node::setAnchorMax(Vec2 v) {
    anchorMax_ = v;
    markDirty();
}
void Node::setAnchors(Vec2 min, Vec2 max) {
    anchorMin_ = min;
    anchorMax_ = max;
    markDirty();
}
void Node::setPivot(Vec2 v) {
    pivot_ = v;
    markDirty();
}
void Node::setAnchoredPosition(Vec2 v) {
    anchoredPos_ = v;
    markDirty();
}
void Node::setSizeDelta(Vec2 v) {
    sizeDelta_ = v;
    markDirty();
}
void Node::stretchToParent() {
    anchorMin_ = {0, 0};
    anchorMax_ = {1, 1};
    sizeDelta_ = {0, 0};
    anchoredPos_ = {0, 0};
    markDirty();
}

// Anchors take a share of the parent's size and sizeDelta adds to it: parent width 200, anchors
// 0.25 to 0.75 and delta 10 give 110. With equal anchors, sizeDelta is the size itself.
Vec2 Node::rectSize() const {
    if (!parent_) return sizeDelta_;
    Vec2 ps = parent_->rectSize();
    return {ps.x * (anchorMax_.x - anchorMin_.x) + sizeDelta_.x,
            ps.y * (anchorMax_.y - anchorMin_.y) + sizeDelta_.y};
}

// Only sizeDelta changes, by the missing amount: width 110 with delta 10, set to 150, gives delta
// 50.
void Node::setSize(Vec2 size) {
    Vec2 cur = rectSize();
    sizeDelta_ = {sizeDelta_.x + size.x - cur.x, sizeDelta_.y + size.y - cur.y};
    markDirty();
}

// The pivot is the local origin, so width 100 with pivot 0.5 runs from -50 to 50.
Rect Node::localRect() const {
    Vec2 s = rectSize();
    return {-pivot_.x * s.x, -pivot_.y * s.y, s.x, s.y};
}

namespace {
// Where anchoredPosition (0,0) puts the pivot in the parent's local space.
Vec2 anchorReference(const Node& n) {
    Node* p = n.parent();
    if (!p) return {0, 0};
    Vec2 ps = p->rectSize();
    Vec2 pp = p->pivot();
    Vec2 amin = n.anchorMin(), amax = n.anchorMax(), piv = n.pivot();
    // The node's own pivot picks the point between its anchors. For parent width 200 with pivot
    // 0.5, anchors 0 to 1 and own pivot 0.25, x is -100 + 50 = -50.
    float ax = lerp(amin.x, amax.x, piv.x), ay = lerp(amin.y, amax.y, piv.y);
    return {-pp.x * ps.x + ps.x * ax, -pp.y * ps.y + ps.y * ay};
}
}  // namespace

Vec3 Node::localPosition() const {
    Vec2 ref = anchorReference(*this);
    return {ref.x + anchoredPos_.x, ref.y + anchoredPos_.y, localZ_};
}

// Stored as an offset from the anchor point, so a later change of the parent's size can still move
// the node.
void Node::setLocalPosition(Vec3 p) {
    Vec2 ref = anchorReference(*this);
    anchoredPos_ = {p.x - ref.x, p.y - ref.y};
    localZ_ = p.z;
    markDirty();
}

void Node::setLocalScale(Vec3 s) {
    localScale_ = s;
    markDirty();
}

void Node::setLocalEulerAngles(Vec3 e) {
    localEuler_ = e;
    markDirty();
}

const Affine2D& Node::worldMatrix() const {
    if (!worldDirty_) return world_;
    // Euler angles applied z, then x, then y; the 2D part is the projection on the screen.
    float cx = std::cos(localEuler_.x * kDeg), sx = std::sin(localEuler_.x * kDeg);
    float cy = std::cos(localEuler_.y * kDeg), sy = std::sin(localEuler_.y * kDeg);
    float cz = std::cos(localEuler_.z * kDeg), sz = std::sin(localEuler_.z * kDeg);
    // A turn about y shrinks the x axis: at 90 degrees the width is about zero, at 180 it is
    // mirrored.
    float m00 = cy * cz + sy * sx * sz, m01 = -cy * sz + sy * sx * cz;
    float m10 = cx * sz, m11 = cx * cz;
    Vec3 lp = localPosition();
    Affine2D local{m00 * localScale_.x,
                   m10 * localScale_.x,
                   m01 * localScale_.y,
                   m11 * localScale_.y,
                   lp.x,
                   lp.y};
    // The recursion refreshes dirty ancestors first; the product applies local, then the parent.
    world_ = parent_ ? parent_->worldMatrix() * local : local;
    worldDirty_ = false;
    return world_;
}

// Depth is a plain sum of localZ_ up the tree, untouched by rotation or scale.
Vec3 Node::position() const {
    const Affine2D& m = worldMatrix();
    float z = localZ_;
    for (const Node* n = parent_; n; n = n->parent_) z += n->localZ_;
    return {m.tx, m.ty, z};
}

void Node::setPosition(Vec3 p) {
    float parentZ = 0;
    for (const Node* n = parent_; n; n = n->parent_) parentZ += n->localZ_;
    if (!parent_) {
        setLocalPosition({p.x, p.y, p.z});
        return;
    }
    // Takes the world point back into the parent's space; depth is handled apart, so z 10 under
    // ancestors adding up to 8 stores 2.
    Vec2 local = parent_->worldMatrix().inverse().apply({p.x, p.y});
    setLocalPosition({local.x, local.y, p.z - parentZ});
}

// The sum is not wrapped, so 270 under 180 gives 450. Turns about x and y are left out.
float Node::worldRotationZ() const {
    float r = 0;
    for (const Node* n = this; n; n = n->parent_) r += n->localEuler_.z;
    return r;
}

// Multiplies the scales axis by axis and ignores rotation between levels.
Vec2 Node::lossyScale() const {
    Vec2 s{1, 1};
    for (const Node* n = this; n; n = n->parent_) {
        s.x *= n->localScale_.x;
        s.y *= n->localScale_.y;
    }
    return s;
}

// Goes round the rectangle from the min corner, by way of min x with max y.
void Node::worldCorners(Vec2 out[4]) const {
    Rect r = localRect();
    const Affine2D& m = worldMatrix();
    out[0] = m.apply({r.x, r.y});
    out[1] = m.apply({r.x, r.y + r.h});
    out[2] = m.apply({r.x + r.w, r.y + r.h});
    out[3] = m.apply({r.x + r.w, r.y});
}

bool Node::containsWorldPoint(Vec2 p) const {
    const Affine2D& m = worldMatrix();
    // Edge-on (a card mid-flip) or scaled to nothing: no area to hit.
    if (std::fabs(m.determinant()) < 1e-6f) return false;
    Vec2 local = m.inverse().apply(p);
    return localRect().contains(local);
}

// ---- components ----

void Node::attach(std::unique_ptr<Component> c) {
    c->node_ = this;
    // Taken before the move, which leaves c empty.
    Component* raw = c.get();
    components_.push_back(std::move(c));
    ctx_->lifecycle().refreshComponent(*raw);
}

void Node::remove(Component* c) {
    if (c && c->node_ == this) ctx_->lifecycle().requestDestroy(*c);
}

// ---- copies and destroys ----

struct NodeAccess {
    static std::shared_ptr<Node> cloneSubtree(const Node& src, CloneMap& map);
    static Node* instantiate(const Node& original, Node* parent, bool worldPositionStays);
};

// Adds components and children directly, not through attach or addChildShared, so the lifecycle is
// not called on a half-built copy. Each original and its copy are recorded in the map for the
// later remap.
std::shared_ptr<Node> NodeAccess::cloneSubtree(const Node& src, CloneMap& map) {
    auto copy = Node::create(src.name_);
    copy->tag_ = src.tag_;
    copy->layer_ = src.layer_;
    copy->activeSelf_ = src.activeSelf_;
    copy->anchorMin_ = src.anchorMin_;
    copy->anchorMax_ = src.anchorMax_;
    copy->pivot_ = src.pivot_;
    copy->anchoredPos_ = src.anchoredPos_;
    copy->sizeDelta_ = src.sizeDelta_;
    copy->localZ_ = src.localZ_;
    copy->localScale_ = src.localScale_;
    copy->localEuler_ = src.localEuler_;
    map.nodes[&src] = copy.get();
    for (auto& c : src.components_) {
        if (c->destroyed_) continue;
        auto cc = c->clone();
        if (!cc) {
            logWarning("Instantiate: a component of " + src.name_ + " cannot be copied; left out");
            continue;
        }
        map.components[c.get()] = cc.get();
        cc->node_ = copy.get();
        copy->components_.push_back(std::move(cc));
    }
    for (auto& ch : src.children_) {
        if (ch->destroyPending_) continue;
        auto cch = cloneSubtree(*ch, map);
        cch->parent_ = copy.get();
        copy->children_.push_back(cch);
    }
    return copy;
}

Node* Instantiate(const Node& original, Node* parent, bool worldPositionStays) {
    return NodeAccess::instantiate(original, parent, worldPositionStays);
}

Node* NodeAccess::instantiate(const Node& original, Node* parent, bool worldPositionStays) {
    CloneMap map;
    auto copy = cloneSubtree(original, map);
    // Runs after the whole subtree is copied, since a component may refer to a node that is cloned
    // later than itself.
    for (auto& [from, to] : map.components) to->remap(map);
    AppContext& c = ctx();
    if (!parent) parent = &c.scenes().activeRoot();
    Vec3 wpos = original.position();
    Node* raw = copy.get();
    raw->parent_ = parent;
    parent->children_.push_back(copy);
    raw->markDirty();
    // Needs parent_ to be set already. Only the position is carried over; rotation and scale keep
    // their local values under the new parent.
    if (worldPositionStays) raw->setPosition(wpos);
    c.bumpTreeVersion();
    // Awake and OnEnable of the whole copy now, when it lands in a live tree.
    c.lifecycle().setLive(*raw, parent->live_);
    return raw;
}

void Destroy(Node* node, double delay) {
    if (!node) return;
    if (delay > 0) {
        // Holds a weak reference, so nothing happens if the node is gone or already marked when
        // the delay ends.
        NodeRef ref(node);
        node->context().scheduler().invoke(node, "Destroy", delay, [ref] {
            if (Node* n = ref.get()) Destroy(n);
        });
        return;
    }
    node->context().lifecycle().requestDestroy(*node);
}

void Destroy(Component* component) {
    // A component not attached to a node is ignored.
    if (component && component->nodePtr())
        component->context().lifecycle().requestDestroy(*component);
}

void DontDestroyOnLoad(Node* node) {
    if (node) node->context().scenes().dontDestroyOnLoad(node);
}

}  // namespace zintu::engine
