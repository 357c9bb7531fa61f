/*
 * Keeps two live canvases, one for the active scene and one for nodes that outlive it, and swaps
 * the first when a scene loads. load() only records a request by name or index;
 * processPendingLoad() later looks the scene up and hands it to doLoad(), which loadNow() reaches
 * directly. doLoad() tears down the old tree, builds and wakes the new one, then tells the
 * listeners.
 */
#include "platform/engine/Scenes.h"

#include "platform/engine/Context.h"
#include "platform/engine/Lifecycle.h"

namespace zintu::engine {

SceneManager::SceneManager(AppContext& ctx) : ctx_(ctx) {
    ContextScope use(ctx_);
    root_ = makeCanvas("Canvas");
    kept_ = makeCanvas("DontDestroyOnLoad");
    // Both canvases are live from the start, so activeRoot() is usable before a scene has been
    // loaded.
    root_->live_ = true;
    kept_->live_ = true;
    ctx_.lifecycle().refresh(*root_);
    ctx_.lifecycle().refresh(*kept_);
}

SceneManager::~SceneManager() = default;

std::shared_ptr<Node> SceneManager::makeCanvas(const char* name) {
    auto n = Node::create(name);
    n->isSceneRoot_ = true;
    n->setPivot({0.5f, 0.5f});
    Screen& s = ctx_.screen();
    n->setSizeDelta({static_cast<float>(s.width), static_cast<float>(s.height)});
    // With a centred pivot, half the screen size puts the corner at the origin: 750 x 1334 is
    // placed at (375, 667).
    n->setLocalPosition({s.width / 2.f, s.height / 2.f, 0});
    return n;
}

void SceneManager::registerScene(const std::string& name, int buildIndex, BuildFn build) {
    for (auto& e : entries_)
        if (e.name == name) {
            // Replacing in place keeps the scene's position in scenes() and one entry per name.
            e.index = buildIndex;
            e.build = std::move(build);
            return;
        }
    entries_.push_back({name, buildIndex, std::move(build)});
}

bool SceneManager::hasScene(const std::string& name) const {
    for (auto& e : entries_)
        if (e.name == name) return true;
    return false;
}

std::vector<Scene> SceneManager::scenes() const {
    std::vector<Scene> out;
    for (auto& e : entries_) out.push_back({e.name, e.index});
    return out;
}

bool SceneManager::load(const std::string& name) {
    if (!hasScene(name)) {
        logError("load: no scene named " + name);
        return false;
    }
    pendingName_ = name;
    // A name and an index request exclude each other, so the latest call wins: load("A") followed
    // by load(2) loads only index 2.
    pending_ = -1;
    return true;
}

bool SceneManager::load(int buildIndex) {
    for (auto& e : entries_)
        if (e.index == buildIndex) {
            pendingName_.clear();
            pending_ = buildIndex;
            return true;
        }
    logError("load: no scene with build index " + std::to_string(buildIndex));
    return false;
}

bool SceneManager::loadNow(const std::string& name) {
    for (auto& e : entries_)
        if (e.name == name) {
            doLoad(e);
            return true;
        }
    logError("load: no scene named " + name);
    return false;
}

std::vector<Node*> SceneManager::roots() {
    return {root_.get(), kept_.get()};
}

void SceneManager::dontDestroyOnLoad(Node* n) {
    // Scene roots stay where they are, as moving one would put a whole canvas inside the kept one.
    if (!n || n->isSceneRoot_) return;
    if (n->isChildOf(kept_.get())) return;
    n->setParent(kept_.get(), true);
}

int SceneManager::addSceneLoaded(std::function<void(const Scene&)> fn) {
    loaded_.push_back({++lastId_, std::move(fn)});
    return lastId_;
}

void SceneManager::removeSceneLoaded(int id) {
    std::erase_if(loaded_, [id](auto& p) { return p.first == id; });
}

void SceneManager::processPendingLoad() {
    if (!loadPending()) return;
    std::string name = pendingName_;
    int index = pending_;
    // Cleared before loading, so that a load() called by the builder or a listener stays pending
    // for the next call.
    pendingName_.clear();
    pending_ = -1;
    for (auto& e : entries_)
        if ((!name.empty() && e.name == name) || (name.empty() && e.index == index)) {
            Entry copy = e;  // the builder may register scenes
            doLoad(copy);
            return;
        }
}

void SceneManager::doLoad(const Entry& e) {
    ContextScope use(ctx_);
    // The old scene goes first, whole, then the new one is built dormant and woken in one go.
    auto old = root_;
    // root_ still points at the old canvas here, so teardown hooks that ask for activeRoot() get
    // the tree being removed.
    ctx_.lifecycle().teardown(*old);
    ctx_.lifecycle().processDestroys();
    root_ = makeCanvas("Canvas");
    // Set before the build, so the builder and the waking components already see the new scene as
    // active.
    active_ = {e.name, e.index};
    guardedCall("scene build", [&] {
        if (e.build) e.build(*root_);
    });
    ctx_.lifecycle().setLive(*root_, true);
    ctx_.bumpTreeVersion();
    // Iterating over a copy lets a listener add or remove listeners; such changes take effect from
    // the next load.
    auto listeners = loaded_;
    for (auto& [id, fn] : listeners) guardedCall("sceneLoaded", [&] { fn(active_); });
}

void SceneManager::destroyAll() {
    ContextScope use(ctx_);
    if (root_) ctx_.lifecycle().teardown(*root_);
    if (kept_) ctx_.lifecycle().teardown(*kept_);
    ctx_.lifecycle().processDestroys();
}

}  // namespace zintu::engine
