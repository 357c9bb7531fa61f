/*
 * Runs one frame in a fixed order and tells a sleeping loop how long it may wait before the next.
 * Input, posted callbacks and hooks come first, then starts, fixed steps, updates, timers and
 * tweens, and finally layout, destruction and scene loading. After quitting, ticks do nothing and
 * the wait is infinite.
 */
#include "platform/engine/Engine.h"

#include <algorithm>
#include <limits>

#include "platform/engine/Context.h"
#include "platform/engine/Lifecycle.h"

namespace zintu::engine {

Engine::Engine(AppContext& ctx) : ctx_(ctx) {
    ctx_.input().onApplicationPause = [this](bool p) { applicationPause(p); };
}

int Engine::addFrameHook(std::string name, std::function<void()> fn) {
    hooks_.push_back({++lastHook_, std::move(name), std::move(fn)});
    return lastHook_;
}

void Engine::removeFrameHook(int id) {
    std::erase_if(hooks_, [id](const Hook& h) { return h.id == id; });
}

void Engine::applicationPause(bool paused) {
    ctx_.lifecycle().broadcastPause(ctx_.scenes().roots(), paused);
}

void Engine::quit() {
    if (quitDone_) return;
    ContextScope use(ctx_);
    ctx_.lifecycle().broadcastQuit(ctx_.scenes().roots());
    ctx_.scenes().destroyAll();
    quitDone_ = true;
}

// Returns real seconds: 0 when work is already waiting, infinity when nothing is scheduled.
double Engine::idleWait() const {
    constexpr double kNever = std::numeric_limits<double>::infinity();
    if (quitDone_) return kNever;
    if (ctx_.dispatch().pending() > 0 || ctx_.scenes().loadPending() ||
        ctx_.lifecycle().startsQueued() != startsSeen_ || ctx_.tweens().playingCount() > 0)
        return 0;
    const Scheduler::Wake w = ctx_.scheduler().nextWake();
    if (w.nextFrame) return 0;
    const Clock& clock = ctx_.clock();
    double wait = kNever;
    if (w.unscaledTime < kNever) wait = w.unscaledTime - clock.unscaledTime();
    // Converts game time to real time: due at 12, now 10, scale 0.5 gives 4 s. At scale 0 game
    // timers cannot come due, so they are left out.
    if (w.gameTime < kNever && clock.timeScale() > 0)
        wait = std::min(wait, (w.gameTime - clock.time()) / clock.timeScale());
    return std::max(0.0, wait);
}

void Engine::tick(double dt) {
    if (quitDone_) return;
    ContextScope use(ctx_);
    Clock& clock = ctx_.clock();
    clock.advance(dt);
    ctx_.wallClock().onFrame(clock.unscaledDeltaTime());
    Lifecycle& life = ctx_.lifecycle();
    SceneManager& scenes = ctx_.scenes();

    ctx_.input().process(scenes.roots());
    ctx_.dispatch().drain();
    // Iterates a copy, so a hook may add or remove hooks; the change shows from the next frame.
    auto hooks = hooks_;
    for (auto& h : hooks) guardedCall(h.name.c_str(), h.fn);

    life.gather(scenes.roots());
    life.runStarts();
    fixedAccumulator_ += clock.deltaTime();
    double fixed = clock.fixedDeltaTime();
    // The 1e-9 absorbs rounding that would delay a due step. A 0.05 s delta with 0.02 s steps runs
    // two and keeps 0.01; at most ten run per frame, and a backlog above one step is then dropped.
    for (int i = 0; fixed > 0 && fixedAccumulator_ + 1e-9 >= fixed && i < 10; ++i) {
        fixedAccumulator_ -= fixed;
        life.runFixedUpdate();
    }
    if (fixedAccumulator_ > fixed) fixedAccumulator_ = 0;  // do not spiral after a stall
    // Gathers again so that components added during the fixed steps get their Start before Update.
    life.gather(scenes.roots());
    life.runStarts();
    // Taken before Update, so a start queued from here on makes idleWait() return 0.
    startsSeen_ = life.startsQueued();
    life.runUpdate();
    ctx_.scheduler().runDue();
    ctx_.tweens().update(clock.deltaTime(), clock.unscaledDeltaTime());
    life.runLateUpdate();
    ctx_.scheduler().runEndOfFrame();
    life.runLayout();
    life.processDestroys();
    scenes.processPendingLoad();
    // Comes last so the frame finishes before quit() destroys the scenes.
    if (ctx_.input().quitRequested()) quit();
}

}  // namespace zintu::engine
