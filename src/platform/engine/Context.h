#pragma once
// One AppContext per running app: the engine's parts plus typed slots for everything the game
// keeps class-wide (singleton `instance` fields, the account record, the language ...).
//
//   AppContext app({.profile = "alice"});
//   ContextScope use(app);            // make it current on this thread of control
//   auto& acc = ctx().get<AccountData>();   // created on first use
//
// Tests run two apps in one process by switching with ContextScope. The current pointer is one
// process-wide value: only the main thread may use it; background threads capture the
// Dispatch they post to.
#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <typeindex>
#include <unordered_map>
#include <vector>

#include "platform/engine/Audio.h"
#include "platform/engine/Clock.h"
#include "platform/engine/Dispatch.h"
#include "platform/engine/Engine.h"
#include "platform/engine/Input.h"
#include "platform/engine/Log.h"
#include "platform/engine/Prefs.h"
#include "platform/engine/Random.h"
#include "platform/engine/Scenes.h"
#include "platform/engine/Scheduler.h"
#include "platform/engine/SecureStorage.h"
#include "platform/engine/Settings.h"
#include "platform/engine/Tween.h"
#include "platform/engine/Widgets.h"

namespace zintu::engine {

// Size of the screen as the game sees it (the reference layout unless the app says otherwise).
struct Screen {
    int width = 750;
    int height = 1334;
};

class Lifecycle;

class AppContext {
  public:
    struct Options {
        std::string profile = "default";
        // Empty: userDataDir() (which honours $ZINTU_DATA_DIR).
        std::filesystem::path dataDir;
        std::uint32_t seed = 0;       // 0: seeded from the system's random device
        bool fixedWallClock = false;  // tests: the wall clock starts fixed at 2026-01-01 12:00 UTC
        bool echoLog = true;          // log lines to stderr
    };
    AppContext();
    explicit AppContext(Options options);
    ~AppContext();
    AppContext(const AppContext&) = delete;
    AppContext& operator=(const AppContext&) = delete;

    const Options& options() const { return options_; }
    const std::string& profile() const { return options_.profile; }
    // <data>/profiles/<profile>/ (created 0700 on first call).
    const std::filesystem::path& profileDir();
    const std::filesystem::path& dataDir() const { return dataDir_; }

    Clock& clock() { return clock_; }
    WallClock& wallClock() { return wall_; }
    Random& random() { return random_; }
    Prefs& prefs();
    SecureStorage& secure();
    SceneManager& scenes() { return *scenes_; }
    Scheduler& scheduler() { return scheduler_; }
    TweenManager& tweens() { return tweens_; }
    Input& input() { return input_; }
    Dispatch& dispatch() { return dispatch_; }
    Log& log() { return log_; }
    Settings& settings() { return settings_; }
    SpriteCatalog& sprites() { return sprites_; }
    Audio& audio() { return audio_; }
    Engine& engine() { return *engine_; }
    Screen& screen() { return screen_; }
    std::uint64_t nextNodeId() { return ++lastNodeId_; }
    // Bumped on any change of a tree's transforms, activity or order (cheap redraw check).
    std::uint64_t treeVersion() const { return treeVersion_; }
    void bumpTreeVersion() { ++treeVersion_; }
    Lifecycle& lifecycle() { return *lifecycle_; }

    // The slot of type T, default-constructed on first use (with this context current).
    template <class T>
    T& get() {
        auto it = slots_.find(std::type_index(typeid(T)));
        if (it != slots_.end()) return *static_cast<T*>(it->second.ptr.get());
        auto holder = std::shared_ptr<void>(std::make_shared<T>());
        T* raw = static_cast<T*>(holder.get());
        slots_.emplace(std::type_index(typeid(T)), Slot{holder, ++slotOrder_});
        return *raw;
    }
    // The slot if it exists.
    template <class T>
    T* find() {
        auto it = slots_.find(std::type_index(typeid(T)));
        return it == slots_.end() ? nullptr : static_cast<T*>(it->second.ptr.get());
    }
    // Drops the slot (the next get() makes a fresh one).
    template <class T>
    void reset() {
        slots_.erase(std::type_index(typeid(T)));
    }
    void resetAllSlots();

  private:
    struct Slot {
        std::shared_ptr<void> ptr;
        std::uint64_t order;
    };
    Options options_;
    std::filesystem::path dataDir_, profileDir_;
    Log log_;
    Settings settings_;
    Clock clock_;
    WallClock wall_;
    Random random_;
    std::unique_ptr<Prefs> prefs_;
    std::unique_ptr<SecureStorage> secure_;
    Dispatch dispatch_;
    Input input_;
    SpriteCatalog sprites_;
    Audio audio_;
    Screen screen_;
    Scheduler scheduler_;
    TweenManager tweens_;
    std::unique_ptr<Lifecycle> lifecycle_;
    std::unique_ptr<SceneManager> scenes_;
    std::unique_ptr<Engine> engine_;
    std::uint64_t lastNodeId_ = 0;
    std::uint64_t treeVersion_ = 0;
    std::uint64_t slotOrder_ = 0;
    std::unordered_map<std::type_index, Slot> slots_;
};

// The current context; throws std::logic_error when none is set.
AppContext& ctx();
AppContext* currentContext();
void setCurrentContext(AppContext* c);

// Makes a context current for the scope and restores the previous one after.
class ContextScope {
  public:
    explicit ContextScope(AppContext& c) : prev_(currentContext()) { setCurrentContext(&c); }
    ~ContextScope() { setCurrentContext(prev_); }
    ContextScope(const ContextScope&) = delete;
    ContextScope& operator=(const ContextScope&) = delete;

  private:
    AppContext* prev_;
};

}  // namespace zintu::engine
