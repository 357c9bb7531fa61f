/*
 * Runs timed steps and coroutine routines against the frame clock. runDue() fires due steps and
 * then resumes routines whose wait is over; runEndOfFrame() resumes those waiting for the end of
 * the frame. A co_await writes a WaitState into the suspended promise, resumeReady() tests that of
 * the innermost frame, and resume() continues it and returns to the parent once a child ends.
 * Cancelling by owner, name or handle only sets flags, because callbacks may cancel while the
 * lists are being walked; the entries are erased at the end of a phase.
 */
#include "platform/engine/Scheduler.h"

#include <algorithm>
#include <limits>

#include "platform/engine/Clock.h"
#include "platform/engine/Context.h"
#include "platform/engine/Event.h"
#include "platform/engine/Log.h"

namespace zintu::engine {

namespace {
// Slack in seconds for comparing times: at time 0.9999995 a step due at 1.0 fires now instead of a
// frame later.
constexpr double kEps = 1e-6;
}

// ---- Routine plumbing ----

Routine detail::RoutinePromise::get_return_object() {
    return Routine(std::coroutine_handle<RoutinePromise>::from_promise(*this));
}

Routine& Routine::operator=(Routine&& o) noexcept {
    if (this != &o) {
        if (h_) h_.destroy();
        // Emptying the source leaves one owner per coroutine frame, so it is destroyed once.
        h_ = std::exchange(o.h_, {});
    }
    return *this;
}

Routine::~Routine() {
    // Non-null only if the routine was neither handed to startRoutine() nor awaited; both take the
    // handle out of h_.
    if (h_) h_.destroy();
}

std::coroutine_handle<> Routine::await_suspend(std::coroutine_handle<promise_type> parent) {
    // Takes the frame away from the awaited Routine object. From here on the parent's wait.child
    // is the link through which resume() or destroyChain() frees it.
    auto child = std::exchange(h_, {});
    child.promise().parent = parent;
    parent.promise().wait = {};
    parent.promise().wait.kind = detail::WaitState::Child;
    parent.promise().wait.child = child;
    return child;  // start the child right away
}

namespace {
Clock& currentClock() {
    // Waits are stamped with the clock of the current context but tested against the scheduler's
    // clock_, so the context owning this scheduler must be current whenever a routine runs.
    return ctx().clock();
}
}  // namespace

void WaitForSeconds::await_suspend(std::coroutine_handle<detail::RoutinePromise> h) const {
    auto& w = h.promise().wait;
    // Resetting the whole state drops the predicate or child handle of an earlier wait.
    w = {};
    w.kind = detail::WaitState::Seconds;
    w.until = currentClock().time() + seconds;
    // The frame number stops a wait from ending in the frame it began: WaitForSeconds(0) in frame
    // 10 resumes in frame 11 at the earliest.
    w.frame = currentClock().frameCount();
}

void WaitForSecondsRealtime::await_suspend(std::coroutine_handle<detail::RoutinePromise> h) const {
    auto& w = h.promise().wait;
    w = {};
    w.kind = detail::WaitState::Realtime;
    w.until = currentClock().unscaledTime() + seconds;
    w.frame = currentClock().frameCount();
}

void WaitUntil::await_suspend(std::coroutine_handle<detail::RoutinePromise> h) const {
    auto& w = h.promise().wait;
    w = {};
    w.kind = detail::WaitState::Until;
    w.predicate = predicate;
    w.frame = currentClock().frameCount();
}

void WaitWhile::await_suspend(std::coroutine_handle<detail::RoutinePromise> h) const {
    auto& w = h.promise().wait;
    w = {};
    w.kind = detail::WaitState::While;
    w.predicate = predicate;
    w.frame = currentClock().frameCount();
}

void NextFrame::await_suspend(std::coroutine_handle<detail::RoutinePromise> h) const {
    auto& w = h.promise().wait;
    w = {};
    w.kind = detail::WaitState::NextFrame;
    w.frame = currentClock().frameCount();
}

void WaitForEndOfFrame::await_suspend(std::coroutine_handle<detail::RoutinePromise> h) const {
    auto& w = h.promise().wait;
    w = {};
    w.kind = detail::WaitState::EndOfFrame;
    w.frame = currentClock().frameCount();
}

// ---- Scheduler ----

struct Scheduler::Step {
    // Grows with each registration, so it also orders steps with equal due times and marks those
    // added during a phase. An every-frame step gets a new one each time it fires.
    std::uint64_t id;
    // Only compared by address, never dereferenced.
    const void* owner;
    std::string name;
    double due;
    double interval;
    bool repeating;
    bool cancelled = false;
    std::function<void()> fn;
};

struct Scheduler::RoutineEntry {
    std::uint64_t id;
    const void* owner;
    // Outermost frame, owned by this entry. The frame that is actually suspended is found by
    // following wait.child down from here.
    std::coroutine_handle<detail::RoutinePromise> top;
    bool done = false;
    bool cancelled = false;
    // Set while resume() is on the stack; it blocks re-entry and keeps clear() and sweepRoutines()
    // from freeing frames in use.
    bool running = false;
};

Scheduler::Scheduler(Clock& clock) : clock_(clock) {}

Scheduler::~Scheduler() {
    clear();
}

void Scheduler::invoke(const void* owner, std::string name, double delay,
                       std::function<void()> fn) {
    // A negative delay counts as due now. A step added by another step's callback still waits for
    // the next runDue().
    if (delay < 0) delay = 0;
    steps_.push_back(std::make_unique<Step>(Step{
        nextId_++, owner, std::move(name), clock_.time() + delay, 0, false, false, std::move(fn)}));
}

void Scheduler::invokeRepeating(const void* owner, std::string name, double firstDelay,
                                double interval, std::function<void()> fn) {
    if (firstDelay < 0) firstDelay = 0;
    steps_.push_back(
        std::make_unique<Step>(Step{nextId_++, owner, std::move(name), clock_.time() + firstDelay,
                                    interval, true, false, std::move(fn)}));
}

void Scheduler::cancelInvoke(const void* owner, const std::string& name) {
    // Flagged rather than erased, since runDue() still uses its step pointer after the callback
    // returns.
    for (auto& s : steps_)
        if (s->owner == owner && s->name == name) s->cancelled = true;
}

void Scheduler::cancelInvoke(const void* owner) {
    for (auto& s : steps_)
        if (s->owner == owner) s->cancelled = true;
}

bool Scheduler::isInvoking(const void* owner, const std::string& name) const {
    for (auto& s : steps_)
        if (!s->cancelled && s->owner == owner && s->name == name) return true;
    return false;
}

bool Scheduler::isInvoking(const void* owner) const {
    for (auto& s : steps_)
        if (!s->cancelled && s->owner == owner) return true;
    return false;
}

std::size_t Scheduler::pendingCount() const {
    std::size_t n = 0;
    for (auto& s : steps_)
        if (!s->cancelled) ++n;
    return n;
}

namespace {
void destroyChain(std::coroutine_handle<detail::RoutinePromise> top) {
    // Innermost first: a parent frame holds nothing that owns the child.
    std::vector<std::coroutine_handle<detail::RoutinePromise>> chain;
    for (auto h = top; h;) {
        chain.push_back(h);
        // A finished frame has no child to follow; a finished child still belongs to the chain and
        // is destroyed with it.
        auto& w = h.promise().wait;
        h = (w.kind == detail::WaitState::Child && !h.done()) ? w.child : nullptr;
    }
    for (auto it = chain.rbegin(); it != chain.rend(); ++it) it->destroy();
}
}  // namespace

RoutineHandle Scheduler::startRoutine(const void* owner, Routine routine) {
    // The entry now owns the frame, and an empty Routine gives an empty handle. Since ids start at
    // 1, that handle matches no routine.
    auto h = routine.release();
    if (!h) return {};
    auto entry = std::make_unique<RoutineEntry>(RoutineEntry{nextId_++, owner, h});
    RoutineEntry* raw = entry.get();
    routines_.push_back(std::move(entry));
    resume(*raw);
    // The id is valid even if the routine already ended in its first run; isRunning() then returns
    // false.
    return RoutineHandle{raw->id};
}

void Scheduler::stopRoutine(RoutineHandle handle) {
    // A routine that stops itself runs on to its next co_await or its end; resume() then leaves
    // its loop, and the frame is destroyed in a later sweep.
    for (auto& r : routines_)
        if (r->id == handle.id) r->cancelled = true;
}

void Scheduler::stopAllRoutines(const void* owner) {
    for (auto& r : routines_)
        if (r->owner == owner) r->cancelled = true;
}

bool Scheduler::isRunning(RoutineHandle handle) const {
    for (auto& r : routines_)
        if (r->id == handle.id) return !r->done && !r->cancelled;
    return false;
}

std::size_t Scheduler::routineCount(const void* owner) const {
    std::size_t n = 0;
    for (auto& r : routines_)
        if (r->owner == owner && !r->done && !r->cancelled) ++n;
    return n;
}

void Scheduler::cancelOwner(const void* owner) {
    cancelInvoke(owner);
    stopAllRoutines(owner);
}

void Scheduler::clear() {
    // Steps stay in the list, flagged, because clear() may be called from a step's own callback;
    // the next runDue() erases them.
    for (auto& s : steps_) s->cancelled = true;
    for (auto& r : routines_) r->cancelled = true;
    // Only safe to free when nothing is running.
    bool anyRunning =
        std::any_of(routines_.begin(), routines_.end(), [](auto& r) { return r->running; });
    if (!anyRunning) {
        for (auto& r : routines_)
            if (r->top) destroyChain(r->top);
        routines_.clear();
    }
}

// Tells whether the innermost wait is over in the given phase. Apart from a child that has ended,
// which is ready in both, each kind of wait belongs to exactly one phase.
bool Scheduler::resumeReady(RoutineEntry& r, bool endOfFrame) {
    auto h = r.top;
    while (h.promise().wait.kind == detail::WaitState::Child && !h.promise().wait.child.done())
        h = h.promise().wait.child;
    auto& w = h.promise().wait;
    if (w.kind == detail::WaitState::Child) return true;  // child finished: pop it
    std::uint64_t frame = clock_.frameCount();
    switch (w.kind) {
        case detail::WaitState::None:
            return !endOfFrame;
        case detail::WaitState::EndOfFrame:
            // Needs no frame check: runEndOfFrame() visits each entry once, so a routine that
            // waits for the end of the frame again resumes in the next one.
            return endOfFrame;
        case detail::WaitState::NextFrame:
            return !endOfFrame && frame > w.frame;
        case detail::WaitState::Seconds:
            return !endOfFrame && frame > w.frame && clock_.time() + kEps >= w.until;
        case detail::WaitState::Realtime:
            return !endOfFrame && frame > w.frame && clock_.unscaledTime() + kEps >= w.until;
        case detail::WaitState::Until:
        case detail::WaitState::While: {
            if (endOfFrame || frame <= w.frame) return false;
            bool v = false;
            if (!guardedCall("routine wait predicate",
                             [&] { v = w.predicate ? w.predicate() : true; })) {
                // A predicate call that fails ends the routine, so it is not tried again every
                // frame.
                r.cancelled = true;
                return false;
            }
            return w.kind == detail::WaitState::Until ? v : !v;
        }
        case detail::WaitState::Child:
            return true;
    }
    return false;
}

// Continues the innermost frame, then loops only while a child has just ended and its parent can
// go on at once. A new wait ends the loop, leaving the rest to a later phase.
void Scheduler::resume(RoutineEntry& r) {
    if (r.done || r.cancelled || r.running) return;
    r.running = true;
    // Each child that ends without suspending costs a pass, so a parent awaiting such children
    // endlessly is cut off here and carries on in the next phase.
    for (int guard = 0; guard < 10000 && !r.cancelled; ++guard) {
        auto h = r.top;
        while (h.promise().wait.kind == detail::WaitState::Child && !h.promise().wait.child.done())
            h = h.promise().wait.child;
        auto& w = h.promise().wait;
        if (w.kind == detail::WaitState::Child) {
            // The child ended: surface its failure, free it, continue the parent.
            auto child = w.child;
            // Copied before destroy(), because the exception pointer lives in the child's promise.
            auto err = child.promise().error;
            child.destroy();
            // Clears the handle of the freed child, which the walks down the chain would otherwise
            // follow.
            w = {};
            if (err) h.promise().error = err;
            if (err) {
                try {
                    std::rethrow_exception(err);
                } catch (const std::exception& e) {
                    logError(std::string("exception in routine: ") + e.what());
                } catch (...) {
                    logError("exception in routine: unknown");
                }
                // The parent is not resumed and cannot catch the child's exception: a failing
                // child ends the whole routine.
                r.cancelled = true;
                break;
            }
            h.resume();
        } else if (h.done()) {
            if (h.promise().error) {
                try {
                    std::rethrow_exception(h.promise().error);
                } catch (const std::exception& e) {
                    logError(std::string("exception in routine: ") + e.what());
                } catch (...) {
                    logError("exception in routine: unknown");
                }
            }
            if (h == r.top) {
                // A top routine that ended by an exception also counts as done, after the log
                // entry above.
                r.done = true;
                break;
            }
            // A child that ended with an error is handled above on the next pass.
            if (h.promise().error) {
                r.cancelled = true;
                break;
            }
            continue;
        } else {
            // Cleared first so that a body running to its end leaves no stale wait behind.
            w.kind = detail::WaitState::None;
            h.resume();
        }
        // After a resume: stop unless the new wait is already satisfied in this frame.
        auto in = r.top;
        while (in.promise().wait.kind == detail::WaitState::Child &&
               !in.promise().wait.child.done())
            in = in.promise().wait.child;
        if (in.done() || in.promise().wait.kind == detail::WaitState::Child) continue;
        break;
    }
    r.running = false;
}

void Scheduler::runDue() {
    // Timed steps: earliest due first; only steps that existed when the phase began.
    const std::uint64_t limitId = nextId_;
    const double now = clock_.time() + kEps;
    // The cap ends the phase if steps keep falling due; those still due remain for the next one.
    for (int fired = 0; fired < 100000; ++fired) {
        Step* best = nullptr;
        for (auto& s : steps_) {
            if (s->cancelled || s->id >= limitId || s->due > now) continue;
            if (!best || s->due < best->due || (s->due == best->due && s->id < best->id))
                best = s.get();
        }
        if (!best) break;
        std::function<void()> fn = best->fn;  // the step may cancel itself while running
        // Rescheduled before the call, so the callback can cancel the step or register the same
        // name anew. Adding to the old due time keeps missed firings: with due 0.1, interval 1 and
        // time 2.15 it fires for 0.1, 1.1 and 2.1 in this phase and is left at 3.1. An interval of
        // 0 or less parks the step at infinity until the block after the call.
        if (best->repeating) {
            best->due = best->interval > 0 ? best->due + best->interval
                                           : std::numeric_limits<double>::infinity();
        } else {
            best->cancelled = true;
        }
        guardedCall("timed step", fn);
        if (best->repeating && best->interval <= 0 && !best->cancelled) {
            // Every-frame step: due again next frame (kept out of this phase).
            best->due = clock_.time() + 1e-9;
            // The new id lies beyond limitId, which ends this step's turn. The tiny offset above
            // is below kEps, so it is due in the next phase even if game time stands still.
            best->id = nextId_++;
        }
    }
    std::erase_if(steps_, [](auto& s) { return s->cancelled; });

    // Routines (a routine started during this phase already ran its first part).
    const std::size_t count = routines_.size();
    // Indexing survives a routine starting another, which may reallocate the vector; the entries
    // themselves do not move. Newcomers lie beyond count.
    for (std::size_t i = 0; i < count && i < routines_.size(); ++i) {
        RoutineEntry& r = *routines_[i];
        if (r.done || r.cancelled || r.running) continue;
        if (resumeReady(r, false)) resume(r);
    }
    sweepRoutines();
}

void Scheduler::runEndOfFrame() {
    const std::size_t count = routines_.size();
    for (std::size_t i = 0; i < count && i < routines_.size(); ++i) {
        RoutineEntry& r = *routines_[i];
        if (r.done || r.cancelled || r.running) continue;
        if (resumeReady(r, true)) resume(r);
    }
    // Routines cancelled since the last sweep are freed here too, not only those that ended in
    // this phase.
    sweepRoutines();
}

// Reports absolute clock times, not delays. Steps count by due time and routines by the wait of
// their innermost frame.
Scheduler::Wake Scheduler::nextWake() const {
    constexpr double kNever = std::numeric_limits<double>::infinity();
    Wake w{false, kNever, kNever};
    for (auto& s : steps_)
        if (!s->cancelled) w.gameTime = std::min(w.gameTime, s->due);
    for (auto& r : routines_) {
        if (r->done || r->cancelled) continue;
        auto h = r->top;
        while (h.promise().wait.kind == detail::WaitState::Child && !h.promise().wait.child.done())
            h = h.promise().wait.child;
        const detail::WaitState& ws = h.promise().wait;
        switch (ws.kind) {
            case detail::WaitState::Seconds:
                w.gameTime = std::min(w.gameTime, ws.until);
                break;
            case detail::WaitState::Realtime:
                w.unscaledTime = std::min(w.unscaledTime, ws.until);
                break;
            case detail::WaitState::Until:
            case detail::WaitState::While:
                break;
            default:  // next frame, end of frame, a child that ended
                w.nextFrame = true;
                break;
        }
    }
    // Something already due cannot be slept for. This covers every-frame steps, whose due time is
    // within kEps of now, and WaitForSeconds(0), held back only by its frame number.
    if (w.gameTime <= clock_.time() + kEps) w.nextFrame = true;
    if (w.unscaledTime <= clock_.unscaledTime() + kEps) w.nextFrame = true;
    return w;
}

void Scheduler::sweepRoutines() {
    // A sweep can be reached from inside a running routine, so freeing is put off until none is
    // active.
    if (std::any_of(routines_.begin(), routines_.end(), [](auto& r) { return r->running; })) return;
    std::erase_if(routines_, [](auto& r) {
        if (!r->done && !r->cancelled) return false;
        destroyChain(r->top);
        return true;
    });
}

}  // namespace zintu::engine
