#pragma once
// The frame. tick(dt) runs, in order:
//   1. clock advance (dt clamped to the clock's maximum), wall clock follow
//   2. input events (taps, drags, keys, pause/quit)
//   3. dispatch queue drain, then frame hooks (network polling)
//   4. pending Starts, then FixedUpdate (0..n fixed steps)
//   5. Starts of anything woken since, then Update
//   6. scheduler: due timed steps and routines
//   7. tweens
//   8. LateUpdate
//   9. end-of-frame routines, layout, destroys, then a pending scene load
// Every callback runs guarded: an exception is logged and the frame goes on.
// Nothing here depends on SDL.
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace zintu::engine {

class AppContext;

class Engine {
  public:
    explicit Engine(AppContext& ctx);
    void tick(double dt);
    // OnApplicationQuit to every live component, then the trees are torn down.
    void quit();
    bool quitDone() const { return quitDone_; }
    // OnApplicationPause(paused) to every live component (also from Input).
    void applicationPause(bool paused);

    // Runs every frame after the dispatch drain (network polling). Returns an id.
    int addFrameHook(std::string name, std::function<void()> fn);
    void removeFrameHook(int id);

    // Real seconds until a frame has something to do, for a loop that sleeps between frames:
    // 0 when the next frame has work (a playing tween, a routine waiting for the next frame, a
    // queued callback, a Start not yet run, a scene to load), else the time until the earliest
    // timed step or routine wait (infinity: nothing scheduled). Frame hooks and Updates are not
    // scheduled work: a sleeping loop bounds its wait to keep them running.
    double idleWait() const;

    // Unity's default 60 frames per second, as tests step.
    static constexpr double kFrame = 1.0 / 60.0;

  private:
    AppContext& ctx_;
    double fixedAccumulator_ = 0;
    bool quitDone_ = false;
    struct Hook {
        int id;
        std::string name;
        std::function<void()> fn;
    };
    std::vector<Hook> hooks_;
    int lastHook_ = 0;
    std::uint64_t startsSeen_ = 0;
};

}  // namespace zintu::engine
