#pragma once
// Timed steps, repeating steps and routines, all driven by the frame clock.
//
// Owners are any pointer (a component, a manager, a node); cancelling by owner stops that
// owner's steps. Steps are also addressed by name: cancel(owner, name) stops every step of
// that owner with that name.
//
// Timing: a step due at time T fires in the first frame whose game time is >= T (to within
// 1e-6 s); a repeating step's next due time is the previous due time + interval, so it never
// drifts (first 0.1, interval 1: fires at 0.1, 1.1, 2.1 ...). Late frames catch up in the same
// frame. Steps and routines run after Update and before the tweens.
//
// Routines are C++20 coroutines returning Routine:
//     Routine blink(Node* n) {
//         co_await WaitForSeconds(0.5);
//         co_await WaitUntil([n] { return n->activeSelf(); });
//         co_await NextFrame{};
//     }
// A routine runs synchronously up to its first co_await when started. WaitUntil is checked once
// per frame (the scheduler phase) and resumes on the first frame its predicate holds. A Routine
// may co_await another Routine (it runs as a child until it ends).
// Write routines as member functions or free functions taking parameters. A capturing lambda
// that is a coroutine dangles: its captures die with the temporary lambda, not with the routine.
#include <coroutine>
#include <cstdint>
#include <exception>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace zintu::engine {

class Clock;

// ---- routines ----
class Routine;
namespace detail {
struct RoutinePromise;
struct WaitState {
    enum Kind { None, Seconds, Realtime, Until, While, NextFrame, EndOfFrame, Child } kind = None;
    double until = 0;                 // Seconds / Realtime: due time on the matching clock
    std::function<bool()> predicate;  // Until / While
    std::coroutine_handle<RoutinePromise> child;
    std::uint64_t frame = 0;  // NextFrame / EndOfFrame: frame of the suspension
};
struct RoutinePromise {
    WaitState wait;
    std::exception_ptr error;
    std::coroutine_handle<RoutinePromise> parent;
    Routine get_return_object();
    std::suspend_always initial_suspend() noexcept { return {}; }
    std::suspend_always final_suspend() noexcept { return {}; }
    void return_void() {}
    void unhandled_exception() { error = std::current_exception(); }
};
}  // namespace detail

class Routine {
  public:
    using promise_type = detail::RoutinePromise;
    Routine() = default;
    explicit Routine(std::coroutine_handle<promise_type> h) : h_(h) {}
    Routine(Routine&& o) noexcept : h_(std::exchange(o.h_, {})) {}
    Routine& operator=(Routine&& o) noexcept;
    ~Routine();
    Routine(const Routine&) = delete;
    Routine& operator=(const Routine&) = delete;
    std::coroutine_handle<promise_type> release() { return std::exchange(h_, {}); }
    bool valid() const { return bool(h_); }
    // co_await another routine: runs it as a child.
    bool await_ready() const noexcept { return !h_; }
    std::coroutine_handle<> await_suspend(std::coroutine_handle<promise_type> parent);
    void await_resume() const noexcept {}

  private:
    std::coroutine_handle<promise_type> h_;
};

// Awaitables. Each is used as `co_await X(...)` inside a Routine.
struct WaitForSeconds {  // game (scaled) time
    double seconds;
    explicit WaitForSeconds(double s) : seconds(s) {}
    bool await_ready() const noexcept { return false; }
    void await_suspend(std::coroutine_handle<detail::RoutinePromise> h) const;
    void await_resume() const noexcept {}
};
struct WaitForSecondsRealtime {  // unscaled time
    double seconds;
    explicit WaitForSecondsRealtime(double s) : seconds(s) {}
    bool await_ready() const noexcept { return false; }
    void await_suspend(std::coroutine_handle<detail::RoutinePromise> h) const;
    void await_resume() const noexcept {}
};
struct WaitUntil {
    std::function<bool()> predicate;
    explicit WaitUntil(std::function<bool()> p) : predicate(std::move(p)) {}
    bool await_ready() const noexcept { return false; }
    void await_suspend(std::coroutine_handle<detail::RoutinePromise> h) const;
    void await_resume() const noexcept {}
};
struct WaitWhile {
    std::function<bool()> predicate;
    explicit WaitWhile(std::function<bool()> p) : predicate(std::move(p)) {}
    bool await_ready() const noexcept { return false; }
    void await_suspend(std::coroutine_handle<detail::RoutinePromise> h) const;
    void await_resume() const noexcept {}
};
// Resume in the next frame's scheduler phase.
struct NextFrame {
    bool await_ready() const noexcept { return false; }
    void await_suspend(std::coroutine_handle<detail::RoutinePromise> h) const;
    void await_resume() const noexcept {}
};
// Resume at the end of this frame (after LateUpdate, before destroys).
struct WaitForEndOfFrame {
    bool await_ready() const noexcept { return false; }
    void await_suspend(std::coroutine_handle<detail::RoutinePromise> h) const;
    void await_resume() const noexcept {}
};

struct RoutineHandle {
    std::uint64_t id = 0;
    explicit operator bool() const { return id != 0; }
    bool operator==(const RoutineHandle&) const = default;
};

class Scheduler {
  public:
    explicit Scheduler(Clock& clock);
    ~Scheduler();
    Scheduler(const Scheduler&) = delete;
    Scheduler& operator=(const Scheduler&) = delete;

    // One timed step after `delay` seconds of game time.
    void invoke(const void* owner, std::string name, double delay, std::function<void()> fn);
    // Repeating step: first after firstDelay, then every interval (interval <= 0: every frame).
    void invokeRepeating(const void* owner, std::string name, double firstDelay, double interval,
                         std::function<void()> fn);
    // Stops every step of owner with that name (all instances).
    void cancelInvoke(const void* owner, const std::string& name);
    // Stops every step of owner.
    void cancelInvoke(const void* owner);
    bool isInvoking(const void* owner, const std::string& name) const;
    bool isInvoking(const void* owner) const;

    // Starts a routine now (it runs to its first co_await before this returns).
    RoutineHandle startRoutine(const void* owner, Routine routine);
    void stopRoutine(RoutineHandle handle);
    void stopAllRoutines(const void* owner);
    bool isRunning(RoutineHandle handle) const;
    std::size_t routineCount(const void* owner) const;

    // Everything the owner has (steps and routines), e.g. when it is destroyed.
    void cancelOwner(const void* owner);
    void clear();

    // Frame phases, called by the engine.
    void runDue();         // timed steps due by now, then routines whose wait is over
    void runEndOfFrame();  // routines waiting for the end of the frame

    std::size_t pendingCount() const;  // timed steps waiting

    // The earliest moment anything here is due, for a loop that sleeps between frames.
    // Wait-until and wait-while routines are not counted: their predicates change only within
    // a frame (input, network, other steps), and they are checked in every frame that runs.
    struct Wake {
        bool nextFrame = false;  // a routine waits for the next frame, or a step is due now
        double gameTime;         // earliest due time on the game clock (infinity: none)
        double unscaledTime;     // earliest due time on the unscaled clock (infinity: none)
    };
    Wake nextWake() const;

  private:
    struct Step;
    struct RoutineEntry;
    Clock& clock_;
    std::vector<std::unique_ptr<Step>> steps_;
    std::vector<std::unique_ptr<RoutineEntry>> routines_;
    std::uint64_t nextId_ = 1;
    bool resumeReady(RoutineEntry& r, bool endOfFrame);
    void resume(RoutineEntry& r);
    void sweepRoutines();
};

}  // namespace zintu::engine
