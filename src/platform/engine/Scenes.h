#pragma once
// Scenes: registered by name and build index with a build function that fills the scene root.
// load() replaces the active scene at the end of the frame; objects in the kept root
// (DontDestroyOnLoad) survive. The new scene's tree is built first and then brought to life in
// one go: every Awake/OnEnable of the scene before any Start.
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/engine/Node.h"

namespace zintu::engine {

struct Scene {
    std::string name;
    int buildIndex = -1;
    bool valid() const { return buildIndex >= 0 || !name.empty(); }
};

class SceneManager {
  public:
    using BuildFn = std::function<void(Node& root)>;
    explicit SceneManager(AppContext& ctx);
    ~SceneManager();

    // Registering an existing name replaces its builder.
    void registerScene(const std::string& name, int buildIndex, BuildFn build);
    bool hasScene(const std::string& name) const;
    std::vector<Scene> scenes() const;

    // Deferred to the end of the frame. Returns false for an unknown scene.
    bool load(const std::string& name);
    bool load(int buildIndex);
    // Immediately (start-up and tests; never from inside a hook of the scene being replaced).
    bool loadNow(const std::string& name);

    const Scene& activeScene() const { return active_; }
    // Root of the active scene: a 750 x 1334 canvas at world (0,0)-(750,1334), named "Canvas".
    Node& activeRoot() { return *root_; }
    // Root of the objects kept across loads (also a live canvas, drawn after the scene).
    Node& keptRoot() { return *kept_; }
    // Roots in drawing order (scene, then kept).
    std::vector<Node*> roots();
    void dontDestroyOnLoad(Node* n);

    // Called after a scene is built and awake.
    int addSceneLoaded(std::function<void(const Scene&)> fn);
    void removeSceneLoaded(int id);

    // Engine: run a pending load (end of frame).
    void processPendingLoad();
    bool loadPending() const { return pending_ >= 0 || !pendingName_.empty(); }
    // Tears both trees down (quit, context end): OnDisable/OnDestroy run.
    void destroyAll();

  private:
    struct Entry {
        std::string name;
        int index;
        BuildFn build;
    };
    AppContext& ctx_;
    std::vector<Entry> entries_;
    Scene active_;
    std::shared_ptr<Node> root_, kept_;
    std::string pendingName_;
    int pending_ = -1;
    std::vector<std::pair<int, std::function<void(const Scene&)>>> loaded_;
    int lastId_ = 0;
    std::shared_ptr<Node> makeCanvas(const char* name);
    void doLoad(const Entry& e);
};

}  // namespace zintu::engine
