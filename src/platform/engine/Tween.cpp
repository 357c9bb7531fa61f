/*
 * Runs time-based animations that move values from a start to an end, shaped by an ease. The
 * creation functions build a TweenCore and hand it to the current context's manager, whose update
 * advances it through gotoTotal; that captures the start state once, applies the eased state and
 * fires the callbacks. A sequence is a core that holds other cores and drives them with its own
 * time, so they leave the manager's list. Tween and Sequence are handles on a shared core, and a
 * killed core stays listed until an update removes it.
 */
#include "platform/engine/Tween.h"

#include <tweeny/easing.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <limits>

#include "platform/engine/Context.h"
#include "platform/engine/Event.h"
#include "platform/engine/Widgets.h"

namespace zintu::engine {

// ---- eases ----

namespace {
using E = tweeny::easing;
constexpr float kPi = 3.14159265358979323846f;

// Dips below 0 before rising: with s = 1.70158, t = 0.5 gives 0.25 * (1.35079 - 1.70158), about
// -0.088.
float backIn(float t, float s) {
    return t * t * ((s + 1) * t - s);
}
// The mirror of backIn: it passes 1 and comes back, with about 1.088 at t = 0.5.
float backOut(float t, float s) {
    t -= 1;
    return t * t * ((s + 1) * t + s) + 1;
}
float backInOut(float t, float s) {
    s *= 1.525f;
    // Doubling t gives each half its own 0..1 range. Both formulas give 0.5 at the middle, so the
    // halves join without a jump.
    t *= 2;
    if (t < 1) return 0.5f * (t * t * ((s + 1) * t - s));
    t -= 2;
    return 0.5f * (t * t * ((s + 1) * t + s) + 2);
}
// Flashes: `count` rises and falls ending on a rise (an even count gets one more step).
float flash(float t, float overshoot) {
    // The default overshoot of 1.70158 rounds to 2, which is even and becomes 3 steps: up, down,
    // up. At t = 0.4 the step is 1.2, so index is 1, local is 0.2 and the result is 0.8.
    int count = std::max(1, static_cast<int>(std::lround(overshoot)));
    if (count % 2 == 0) ++count;
    if (count == 1) return t;
    float step = t * static_cast<float>(count);
    // Keeps the index inside the last step if rounding brings step up to count.
    int index = std::min(count - 1, static_cast<int>(step));
    float local = step - static_cast<float>(index);
    return index % 2 == 0 ? local : 1 - local;
}
}  // namespace

// Maps progress t to an eased amount. The ends are returned exactly for each ease, so a tween
// starts and lands on its precise values; in between, back eases may leave the 0..1 range. An ease
// that was not set behaves as OutQuad.
float evaluateEase(Ease ease, float t, float overshoot) {
    if (t <= 0) return 0;
    if (t >= 1) return 1;
    switch (ease) {
        case Ease::Linear:
            return E::linear.run(t, 0.f, 1.f);
        case Ease::InQuad:
            return E::quadraticIn.run(t, 0.f, 1.f);
        case Ease::Unset:
        case Ease::OutQuad:
            return E::quadraticOut.run(t, 0.f, 1.f);
        case Ease::InOutQuad:
            return E::quadraticInOut.run(t, 0.f, 1.f);
        case Ease::InCubic:
            return E::cubicIn.run(t, 0.f, 1.f);
        case Ease::OutCubic:
            return E::cubicOut.run(t, 0.f, 1.f);
        case Ease::InOutCubic:
            return E::cubicInOut.run(t, 0.f, 1.f);
        case Ease::InQuart:
            return E::quarticIn.run(t, 0.f, 1.f);
        case Ease::OutQuart:
            return E::quarticOut.run(t, 0.f, 1.f);
        case Ease::InOutQuart:
            return E::quarticInOut.run(t, 0.f, 1.f);
        case Ease::InSine:
            return E::sinusoidalIn.run(t, 0.f, 1.f);
        case Ease::OutSine:
            return E::sinusoidalOut.run(t, 0.f, 1.f);
        case Ease::InOutSine:
            return E::sinusoidalInOut.run(t, 0.f, 1.f);
        case Ease::InExpo:
            return E::exponentialIn.run(t, 0.f, 1.f);
        case Ease::OutExpo:
            return E::exponentialOut.run(t, 0.f, 1.f);
        case Ease::InOutExpo:
            return E::exponentialInOut.run(t, 0.f, 1.f);
        case Ease::InCirc:
            return E::circularIn.run(t, 0.f, 1.f);
        case Ease::OutCirc:
            return E::circularOut.run(t, 0.f, 1.f);
        case Ease::InOutCirc:
            return E::circularInOut.run(t, 0.f, 1.f);
        // Back eases take the overshoot setting, so they are written out here.
        case Ease::InBack:
            return backIn(t, overshoot);
        case Ease::OutBack:
            return backOut(t, overshoot);
        case Ease::InOutBack:
            return backInOut(t, overshoot);
        case Ease::InBounce:
            return E::bounceIn.run(t, 0.f, 1.f);
        case Ease::OutBounce:
            return E::bounceOut.run(t, 0.f, 1.f);
        case Ease::InOutBounce:
            return E::bounceInOut.run(t, 0.f, 1.f);
        case Ease::InElastic:
            return E::elasticIn.run(t, 0.f, 1.f);
        case Ease::OutElastic:
            return E::elasticOut.run(t, 0.f, 1.f);
        case Ease::InOutElastic:
            return E::elasticInOut.run(t, 0.f, 1.f);
        case Ease::Flash:
            return flash(t, overshoot);
    }
    return t;
}

// ---- the tween core ----

namespace detail {
// The state behind the handles, for both property tweens and sequences. A property tween uses
// capture and apply, a sequence uses items; timing, loops, flags and callbacks are common to both.
// The core is shared by its handles, the manager's list and the sequence that holds it.
struct TweenCore {
    TweenManager* mgr = nullptr;
    bool isSequence = false;
    double delay = 0, duration = 0;
    // A negative count repeats without end; setLoops turns 0 into 1.
    int loops = 1;
    LoopType loopType = LoopType::Restart;
    Ease ease = Ease::Unset;
    float overshoot = 1.70158f;
    bool unscaled = false, relative = false, autoKill = true;

    double total = 0;  // time since creation, delay included
    // killed is final, while completed is cleared by a restart or by the rewind of an enclosing
    // sequence.
    bool started = false, killed = false, paused = false, completed = false;
    // Set by claim. From then on the manager skips this core and only the sequence moves it.
    bool inSequence = false;
    std::uint64_t createdFrame = 0;
    std::string id;
    // Only compared as an address by kill and isTweening, never dereferenced here; alive is what
    // tells whether the object still exists.
    const void* target = nullptr;
    std::function<void()> onComplete, onUpdate, onStart, onKill;

    // Property tweens: capture the start state, then apply an eased 0..1 (loop = completed
    // incremental loops).
    std::function<void(bool relative)> capture;
    std::function<void(float e, int loop)> apply;
    std::function<bool()> alive;  // false once the target is gone

    // Sequences.
    struct Item {
        // Seconds from the start of the sequence. An item holds either a tween or a callback.
        double at = 0;
        std::shared_ptr<TweenCore> tween;
        std::function<void()> callback;
        bool fired = false;
    };
    std::vector<Item> items;
    // Start of the last appended tween, which join reuses.
    double lastStart = 0;
    double seqDuration = 0;

    double loopDuration() const { return isSequence ? seqDuration : duration; }
    // One whole run (delay and all loops); infinite for -1 loops.
    double fullDuration() const {
        if (loops < 0) return std::numeric_limits<double>::infinity();
        // With a delay of 0.5, a duration of 1 and 2 loops this gives 2.5. The delay is counted
        // once, not for each loop.
        return delay + loopDuration() * std::max(1, loops);
    }

    bool lostTarget = false;  // stopped because its target died
    // A sequence dies with any target of what it holds, so its callbacks never reach the dead.
    bool targetGone() const {
        if (alive && !alive()) return true;
        if (!isSequence) return false;
        // A child that lost its target stops the whole sequence, even after that child was marked
        // killed. A child killed on request does not count, so the others play on.
        for (auto& it : items)
            if (it.tween && (it.tween->lostTarget || (!it.tween->killed && it.tween->targetGone())))
                return true;
        return false;
    }

    void fire(std::function<void()>& fn, const char* what) {
        if (fn) {
            // The callback may replace the stored function through its own handle, so a copy runs
            // and stays valid until it returns.
            auto copy = fn;
            guardedCall(what, copy);
        }
    }

    void begin() {
        // Runs once in the core's life, so looping, rewinding or restarting neither captures the
        // start state again nor repeats onStart.
        if (started) return;
        started = true;
        // Captured here and not at creation, so a delayed tween starts from the value its target
        // has once the delay is over.
        if (capture) capture(relative);
        fire(onStart, "tween start");
    }

    // Applies the state at `pos` seconds into the run (after the delay).
    void applyAt(double pos) {
        double d = loopDuration();
        int loopIndex = 0;
        double local = pos;
        bool finished = false;
        // With no length there is nothing to divide by: the end state is applied at once, and the
        // run finishes unless it loops without end.
        if (d <= 0) {
            finished = loops >= 0;
            local = 0;
            loopIndex = std::max(1, loops) - 1;
        } else {
            // With d = 2 and 3 loops, pos = 3 gives loopsDone 1 and local 1, halfway through the
            // second loop. At pos = 6 loopsDone is 3, so the run is finished in loop index 2.
            double loopsDone = std::floor(pos / d);
            if (loops >= 0 && loopsDone >= std::max(1, loops)) {
                finished = true;
                loopIndex = std::max(1, loops) - 1;
                // Pinned to the full length, since the remainder would be 0 at the exact end and
                // show the start of a loop instead.
                local = d;
            } else {
                loopIndex = static_cast<int>(loopsDone);
                local = pos - loopsDone * d;
            }
        }
        if (isSequence) {
            seqGoto(local, loopIndex, finished || (d <= 0));
        } else if (apply) {
            float t = d <= 0 ? 1.f : static_cast<float>(local / d);
            // Odd loops of a yoyo run the ease from its end to its start, so a yoyo with an even
            // loop count finishes at the start value.
            bool backwards = loopType == LoopType::Yoyo && (loopIndex % 2 == 1);
            float eased = evaluateEase(ease, backwards ? 1 - t : t, overshoot);
            // Only incremental loops build on each other; the other types apply each loop from the
            // same start.
            int inc = loopType == LoopType::Incremental ? loopIndex : 0;
            apply(eased, inc);
        }
        // Set after the state is applied and before gotoTotal fires onUpdate and onComplete, so
        // both callbacks see a completed tween.
        if (finished) completed = true;
    }

    int seqLoop = 0;
    // Moves the items to a time within one loop. Between loops local stays below seqDuration, so
    // items near the very end get their finish from the closing pass when the loop index changes.
    void seqGoto(double local, int loopIndex, bool finished) {
        if (loopIndex != seqLoop) {
            // Close the previous loop, then rewind to the first loop's start values (captured
            // once: capturing again would start the next loop from where this one ended).
            runItems(seqDuration);
            rewindItems();
            seqLoop = loopIndex;
        }
        // The finished case plays to the full length, so items placed at the very end still run.
        runItems(finished ? seqDuration : local);
    }

    // Puts what has played back at its start, latest first, ready to play again.
    void rewindItems() {
        // Reverse order matters when two tweens share a property: after 0 to 10 and then 10 to 20,
        // the rewind writes 10 first and 0 last, which is the true starting value.
        for (auto it = items.rbegin(); it != items.rend(); ++it) {
            it->fired = false;
            if (!it->tween) continue;
            auto& tw = *it->tween;
            if (tw.isSequence) {
                tw.rewindItems();
                tw.seqLoop = 0;
            } else if (tw.started && tw.apply && !tw.killed && !tw.targetGone()) {
                // Ease amount 0 writes back the captured start. A tween that has not started has
                // nothing captured and is left alone.
                tw.apply(evaluateEase(tw.ease, 0, tw.overshoot), 0);
            }
            // Without this reset runItems would skip the tween in the next loop. Its started flag
            // stays set, so the first capture is used again.
            tw.completed = false;
            tw.total = 0;
        }
    }

    // Brings each item up to t seconds into the loop, in the order the items were added and not by
    // start time. A long frame still plays an item that both began and ended inside it, because
    // its time passes its end and gotoTotal finishes it.
    void runItems(double t) {
        for (std::size_t i = 0; i < items.size(); ++i) {
            auto& it = items[i];
            // The small margin lets an item start on time despite rounding in the added-up times.
            if (t + 1e-9 < it.at) continue;
            if (it.callback) {
                if (!it.fired) {
                    // Marked before the call, so the callback cannot be fired again from within
                    // itself.
                    it.fired = true;
                    auto cb = it.callback;
                    guardedCall("sequence callback", cb);
                }
                continue;
            }
            auto& tw = *it.tween;
            // A completed child is not applied again; otherwise it would overwrite a later tween
            // on the same property.
            if (tw.killed || tw.completed) continue;
            // Children get their own time: at t = 1.6, an item placed at 1 is moved to 0.6, its
            // own delay included.
            tw.gotoTotal(t - it.at);
        }
    }

    // Moves to `t` seconds since creation (delay included); true when finished now.
    bool gotoTotal(double t) {
        // Takes an absolute time, not a step. A killed or completed core does not move, so a
        // caller that wants to replay it must clear completed first.
        if (killed || completed) return completed;
        total = t;
        if (total + 1e-12 < delay) return false;
        // Checked before begin, because capture reads the target. A lost target ends the tween
        // quietly, with neither onComplete nor onKill.
        if (targetGone()) {
            killed = lostTarget = true;
            return false;
        }
        begin();
        // The start callback may have killed this tween, and a sequence's callbacks may do the
        // same during applyAt, so killed is tested after both.
        if (killed) return false;
        applyAt(total - delay);
        if (killed) return false;
        fire(onUpdate, "tween update");
        if (completed) fire(onComplete, "tween completion");
        return completed;
    }

    // Stops the core for good. With complete set it first jumps to the end state and fires
    // onComplete, unless the target is gone; a second call does nothing.
    void killNow(bool complete) {
        if (killed) return;
        if (complete && !completed) {
            if (!targetGone()) {
                // A tween killed during its delay has no start state yet, and apply needs one.
                begin();
                if (isSequence) {
                    // Plays what is left, including callbacks that have not fired, before the
                    // children are finished and killed one by one.
                    runItems(seqDuration);
                    for (auto& it : items)
                        if (it.tween) it.tween->killNow(true);
                } else if (apply) {
                    // Must land where a normal run would: an even yoyo ends at its start, and 3
                    // incremental loops end at the start plus 3 times the change.
                    bool evenYoyo = loopType == LoopType::Yoyo && loops > 0 && loops % 2 == 0;
                    int inc = loopType == LoopType::Incremental ? std::max(1, loops) - 1 : 0;
                    apply(evenYoyo ? evaluateEase(ease, 0, overshoot) : 1.f, inc);
                }
                completed = true;
                fire(onComplete, "tween completion");
            }
        }
        killed = true;
        // Children are marked too, so handles to them held elsewhere no longer report them as
        // active.
        for (auto& it : items)
            if (it.tween && !it.tween->killed) it.tween->killed = true;
        fire(onKill, "tween kill");
    }
};
}  // namespace detail

using detail::TweenCore;

// ---- Tween handle ----

Tween& Tween::setEase(Ease e, float overshoot) {
    // An empty handle has no core. The creation functions return one for a null node or component,
    // so the setters and controls check for it and a chain of calls works without a test by the
    // caller.
    if (core_) {
        core_->ease = e;
        core_->overshoot = overshoot;
    }
    return *this;
}
Tween& Tween::setDelay(double s) {
    if (core_) core_->delay = std::max(0.0, s);
    return *this;
}
Tween& Tween::setLoops(int count, LoopType type) {
    if (core_) {
        // A negative count is kept as it is and means endless.
        core_->loops = count == 0 ? 1 : count;
        core_->loopType = type;
    }
    return *this;
}
Tween& Tween::setId(std::string id) {
    if (core_) core_->id = std::move(id);
    return *this;
}
// Sets the key used by kill and isTweening. It does not tie the tween to the object's lifetime;
// that is the job of alive.
Tween& Tween::setTarget(const void* target) {
    if (core_) core_->target = target;
    return *this;
}
// Counts only for a core the manager drives itself; inside a sequence the sequence's time is used.
Tween& Tween::setUnscaled(bool on) {
    if (core_) core_->unscaled = on;
    return *this;
}
// Read once, when the start state is captured, so it has to be set before the tween starts. Tweens
// made by value have no capture and ignore it.
Tween& Tween::setRelative(bool on) {
    if (core_) core_->relative = on;
    return *this;
}
// When off, a completed tween stays in the manager's list, so it can be restarted until it is
// killed.
Tween& Tween::setAutoKill(bool on) {
    if (core_) core_->autoKill = on;
    return *this;
}
Tween& Tween::onComplete(std::function<void()> fn) {
    if (core_) core_->onComplete = std::move(fn);
    return *this;
}
Tween& Tween::onUpdate(std::function<void()> fn) {
    if (core_) core_->onUpdate = std::move(fn);
    return *this;
}
Tween& Tween::onStart(std::function<void()> fn) {
    if (core_) core_->onStart = std::move(fn);
    return *this;
}
Tween& Tween::onKill(std::function<void()> fn) {
    if (core_) core_->onKill = std::move(fn);
    return *this;
}

void Tween::kill(bool complete) {
    if (core_) core_->killNow(complete);
}
void Tween::complete() {
    kill(true);
}
void Tween::pause() {
    if (core_) core_->paused = true;
}
void Tween::play() {
    if (core_) core_->paused = false;
}
void Tween::restart() {
    if (!core_ || core_->killed) return;
    // Cleared first, because gotoTotal returns at once while it is set.
    core_->completed = false;
    core_->paused = false;
    core_->gotoTotal(0);
}
void Tween::gotoTime(double seconds, bool andPlay) {
    if (!core_ || core_->killed) return;
    // The time is counted after the delay: with a delay of 1, gotoTime(0.5) moves to 1.5 seconds
    // in all.
    core_->gotoTotal(core_->delay + seconds);
    if (andPlay) core_->paused = false;
}
bool Tween::isActive() const {
    // A completed tween with auto-kill already counts as inactive, even before update has removed
    // it.
    return core_ && !core_->killed && !(core_->completed && core_->autoKill);
}
bool Tween::isPlaying() const {
    return isActive() && !core_->paused && !core_->completed;
}
bool Tween::isComplete() const {
    return core_ && core_->completed;
}
// Length of one loop, without the delay and the repeats.
double Tween::duration() const {
    return core_ ? core_->loopDuration() : 0;
}
double Tween::elapsed() const {
    if (!core_) return 0;
    double d = core_->loopDuration();
    double p = std::max(0.0, core_->total - core_->delay);
    if (d <= 0) return 0;
    // At the exact end fmod would give 0, so a completed tween reports the full loop. Otherwise
    // this is the time within the current loop: 5 seconds into loops of 2 gives 1.
    if (core_->completed) return d;
    return std::fmod(p, d);
}
const std::string& Tween::id() const {
    // Gives the returned reference something lasting to point at when there is no core.
    static const std::string empty;
    return core_ ? core_->id : empty;
}
const void* Tween::target() const {
    return core_ ? core_->target : nullptr;
}

// ---- Sequence ----

namespace {
double itemLength(const TweenCore& t) {
    double f = t.fullDuration();
    if (std::isinf(f)) return t.delay + t.loopDuration();  // infinite loops play once inside
    return f;
}
// A tween taken into a sequence is driven by it; endless loops play once there.
void claim(const Tween& t) {
    auto c = t.core();
    // Drops the tween from the manager's own updates; the sequence's item keeps it alive.
    c->inSequence = true;
    if (c->loops < 0) c->loops = 1;
}
}  // namespace

// Places the tween at the current end. Appending A (1 s) and B (2 s), then joining C (3 s), puts B
// and C at 1 and makes the sequence 4 s long. The child's length is read here, so its delay and
// loops must be set before it is added.
Sequence& Sequence::append(const Tween& t) {
    // A sequence must not hold itself: it would own itself, and targetGone would recurse without
    // end.
    if (!core_ || !t.core() || t.core() == core_) return *this;
    claim(t);
    double at = core_->seqDuration;
    core_->items.push_back({at, t.core(), nullptr, false});
    core_->lastStart = at;
    core_->seqDuration = std::max(core_->seqDuration, at + itemLength(*t.core()));
    return *this;
}
Sequence& Sequence::join(const Tween& t) {
    if (!core_ || !t.core() || t.core() == core_) return *this;
    claim(t);
    double at = core_->lastStart;
    core_->items.push_back({at, t.core(), nullptr, false});
    core_->seqDuration = std::max(core_->seqDuration, at + itemLength(*t.core()));
    return *this;
}
// Leaves lastStart alone, so a later join still lines up with the last appended tween.
Sequence& Sequence::insert(double at, const Tween& t) {
    if (!core_ || !t.core() || t.core() == core_) return *this;
    claim(t);
    at = std::max(0.0, at);
    core_->items.push_back({at, t.core(), nullptr, false});
    core_->seqDuration = std::max(core_->seqDuration, at + itemLength(*t.core()));
    return *this;
}
// Adds only length; the next appended tween starts after the gap.
Sequence& Sequence::appendInterval(double s) {
    if (core_) core_->seqDuration += std::max(0.0, s);
    return *this;
}
Sequence& Sequence::prependInterval(double s) {
    if (!core_) return *this;
    s = std::max(0.0, s);
    for (auto& it : core_->items) it.at += s;
    // Shifted along with the items, or a later join would start too early.
    core_->lastStart += s;
    core_->seqDuration += s;
    return *this;
}
Sequence& Sequence::appendCallback(std::function<void()> fn) {
    // Takes no time of its own and fires when the sequence reaches the end it has now.
    if (core_) core_->items.push_back({core_->seqDuration, nullptr, std::move(fn), false});
    return *this;
}
Sequence& Sequence::insertCallback(double at, std::function<void()> fn) {
    if (core_) {
        at = std::max(0.0, at);
        core_->items.push_back({at, nullptr, std::move(fn), false});
        // A callback past the end lengthens the sequence, otherwise its time would not be reached.
        core_->seqDuration = std::max(core_->seqDuration, at);
    }
    return *this;
}

// ---- manager ----

TweenManager::TweenManager() = default;
TweenManager::~TweenManager() = default;

Tween TweenManager::adopt(std::shared_ptr<TweenCore> core) {
    core->mgr = this;
    // Lets update skip the tween during the frame in which it was made.
    if (AppContext* c = currentContext()) core->createdFrame = c->clock().frameCount();
    // Callbacks may create tweens while update walks active_, so those wait in added_ and the list
    // does not grow under the loop.
    if (updating_)
        added_.push_back(core);
    else
        active_.push_back(core);
    return Tween(core);
}

Tween TweenManager::to(std::function<float()> getter, std::function<void(float)> setter,
                       float endValue, double duration) {
    auto core = std::make_shared<TweenCore>();
    core->duration = std::max(0.0, duration);
    // Shared, because capture writes these values and apply reads them later from a separate
    // function object.
    auto start = std::make_shared<float>(0.f);
    auto end = std::make_shared<float>(endValue);
    core->capture = [getter, start, end, endValue](bool relative) {
        *start = getter ? getter() : 0.f;
        *end = relative ? *start + endValue : endValue;
    };
    core->apply = [setter, start, end](float e, int loop) {
        // In the third incremental loop (loop = 2) from 0 to 10, e = 0.5 gives 0 + 20 + 5 = 25.
        float change = *end - *start;
        if (setter) setter(*start + change * static_cast<float>(loop) + change * e);
    };
    return adopt(core);
}

Tween TweenManager::value(float from, float to, double duration,
                          std::function<void(float)> setter) {
    auto core = std::make_shared<TweenCore>();
    core->duration = std::max(0.0, duration);
    // Both ends are fixed at creation, so there is nothing to capture at the start.
    core->apply = [setter, from, to](float e, int loop) {
        float change = to - from;
        if (setter) setter(from + change * static_cast<float>(loop) + change * e);
    };
    return adopt(core);
}

Sequence TweenManager::sequence() {
    auto core = std::make_shared<TweenCore>();
    core->isSequence = true;
    // Listed like any other tween, so it plays by itself unless it is added to another sequence.
    adopt(core);
    return Sequence(core);
}

int TweenManager::kill(const void* target, bool complete) {
    // Tweens without a target store null, so a null argument would match them all.
    if (!target) return 0;
    int n = 0;
    auto scan = [&](std::vector<std::shared_ptr<TweenCore>>& list) {
        // Works on a copy because kill callbacks may create tweens, and that can grow the list.
        auto copy = list;
        for (auto& c : copy) {
            if (c->killed || c->inSequence) continue;
            if (c->target == target) {
                c->killNow(complete);
                ++n;
            } else if (c->isSequence) {
                // Tweens of that target inside a sequence stop too; the rest play on.
                for (auto& it : c->items)
                    if (it.tween && !it.tween->killed && it.tween->target == target) {
                        it.tween->killNow(complete);
                        ++n;
                    }
            }
        }
    };
    scan(active_);
    scan(added_);
    return n;
}

int TweenManager::killById(const std::string& id, bool complete) {
    int n = 0;
    for (auto* list : {&active_, &added_}) {
        auto copy = *list;
        for (auto& c : copy)
            if (!c->killed && !c->inSequence && c->id == id) {
                c->killNow(complete);
                ++n;
            }
    }
    return n;
}

int TweenManager::killAll(bool complete) {
    int n = 0;
    for (auto* list : {&active_, &added_}) {
        auto copy = *list;
        for (auto& c : copy)
            if (!c->killed && !c->inSequence) {
                // Children are not counted; they stop with the sequence that holds them.
                c->killNow(complete);
                ++n;
            }
    }
    return n;
}

// Paused and delayed tweens count as well, but one that plays inside a sequence does not.
bool TweenManager::isTweening(const void* target) const {
    for (auto* list : {&active_, &added_})
        for (auto& c : *list)
            if (!c->killed && !c->completed && !c->inSequence && c->target == target) return true;
    return false;
}

int TweenManager::playingCount() const {
    int n = 0;
    for (auto* list : {&active_, &added_})
        for (auto& c : *list)
            if (!c->killed && !c->completed && !c->inSequence && !c->paused) ++n;
    return n;
}

// Advances the running tweens by one frame, then removes the finished and killed ones, and last
// takes in those created meanwhile. The scaled or the unscaled step is chosen for each tween.
void TweenManager::update(double scaledDt, double unscaledDt) {
    updating_ = true;
    std::uint64_t frame = 0;
    if (AppContext* c = currentContext()) frame = c->clock().frameCount();
    for (std::size_t i = 0; i < active_.size(); ++i) {
        auto core = active_[i];  // keep it alive through its callbacks
        if (core->killed || core->inSequence || core->paused) continue;
        if (core->completed) continue;
        // A tween made during this frame starts counting from the next one.
        if (core->createdFrame == frame && frame != 0) continue;
        double dt = core->unscaled ? unscaledDt : scaledDt;
        core->gotoTotal(core->total + dt);
    }
    // A finished tween is killed by the end of its run: its kill callback fires then too.
    std::vector<std::shared_ptr<TweenCore>> finished;
    // Collected after the loop, so a tween restarted by its own completion callback is no longer
    // completed and keeps running.
    for (auto& c : active_)
        if (!c->killed && !c->inSequence && c->completed && c->autoKill) finished.push_back(c);
    std::erase_if(active_, [](const std::shared_ptr<TweenCore>& c) {
        return c->killed || c->inSequence || (c->completed && c->autoKill);
    });
    for (auto& c : finished) {
        // Set before the callback, so a kill made from inside it does nothing.
        c->killed = true;
        c->fire(c->onKill, "tween kill");
    }
    // Cleared only after the kill callbacks, so tweens they create also go through added_ and are
    // taken in below.
    updating_ = false;
    for (auto& c : added_) active_.push_back(std::move(c));
    added_.clear();
}

// ---- creation on the current context ----

namespace tween {

TweenManager& manager() {
    return ctx().tweens();
}

namespace {
// The test holds a NodeRef instead of the raw pointer, so it can be asked after the node has died.
std::function<bool()> aliveNode(Node* n) {
    NodeRef ref(n);
    return [ref] { return bool(ref); };
}
std::function<bool()> aliveComponent(Component* c) {
    // The token is held weakly: it shows whether the component still lives without keeping it
    // alive or touching its memory.
    std::weak_ptr<void> token = c->lifeToken();
    return [token] { return !token.expired(); };
}
// A float tween on a node property; the node may die: the getter/setter check it.
Tween nodeFloat(Node* n, float (*get)(Node&), void (*set)(Node&, float), float end, double d) {
    if (!n) return Tween();
    NodeRef ref(n);
    Tween t = manager().to([ref, get] { return ref ? get(*ref.get()) : 0.f; },
                           [ref, set](float v) {
                               if (Node* x = ref.get()) set(*x, v);
                           },
                           end, d);
    // Stops the tween once the node is gone. The checks in the getter and setter cover a node
    // destroyed in between, for example by the start callback.
    t.core()->alive = aliveNode(n);
    t.setTarget(n);
    return t;
}
// A tween of several floats at once (vectors, colours).
template <std::size_t N>
Tween multi(std::function<std::array<float, N>()> get,
            std::function<void(const std::array<float, N>&)> set, std::array<float, N> end,
            double d, std::function<bool()> alive, const void* target,
            std::array<bool, N> shortestAngle = {}) {
    // One core drives all the components, so they share one timeline and callbacks such as
    // onComplete fire once for the whole vector.
    auto core = std::make_shared<TweenCore>();
    core->duration = std::max(0.0, d);
    auto start = std::make_shared<std::array<float, N>>();
    auto stop = std::make_shared<std::array<float, N>>(end);
    core->capture = [get, start, stop, end, shortestAngle](bool relative) {
        *start = get();
        for (std::size_t i = 0; i < N; ++i) {
            (*stop)[i] = relative ? (*start)[i] + end[i] : end[i];
            if (shortestAngle[i] && !relative) {
                // Brings the turn into the range above -180 up to 180. From 350 to 10 the
                // difference is -340, which becomes 20, so the stop is 370 and not a long way
                // back.
                float diff = std::fmod((*stop)[i] - (*start)[i], 360.f);
                if (diff > 180.f) diff -= 360.f;
                if (diff <= -180.f) diff += 360.f;
                (*stop)[i] = (*start)[i] + diff;
            }
        }
    };
    // On landing, the asked angle replaces the equivalent one that was used for the turn. Back
    // eases can pass 1 in mid-run, so the value must also be close to the stop, and later
    // incremental loops have to keep turning.
    core->apply = [set, start, stop, end, shortestAngle](float e, int loop) {
        std::array<float, N> v;
        for (std::size_t i = 0; i < N; ++i) {
            float change = (*stop)[i] - (*start)[i];
            v[i] = (*start)[i] + change * static_cast<float>(loop) + change * e;
            // A short-way turn lands on the angle as asked (270, not -90).
            if (shortestAngle[i] && e >= 1.f && loop == 0 && std::fabs(v[i] - (*stop)[i]) < 1e-3f)
                v[i] = end[i];
        }
        set(v);
    };
    core->alive = std::move(alive);
    core->target = target;
    return manager().adopt(core);
}
}  // namespace

// Writes all three coordinates on each step, so it should not overlap another move of the same
// node; use moveX and moveY to animate the axes apart.
Tween move(Node* n, Vec3 world, double d) {
    if (!n) return Tween();
    NodeRef ref(n);
    return multi<3>(
        [ref] {
            Vec3 p = ref ? ref->position() : Vec3{};
            return std::array<float, 3>{p.x, p.y, p.z};
        },
        [ref](const std::array<float, 3>& v) {
            if (Node* x = ref.get()) x->setPosition({v[0], v[1], v[2]});
        },
        {world.x, world.y, world.z}, d, aliveNode(n), n);
}
Tween moveX(Node* n, float x, double d) {
    return nodeFloat(
        n, [](Node& k) { return k.position().x; },
        [](Node& k, float v) {
            // The other axes are read anew at each step, so moveX and moveY can run side by side.
            Vec3 p = k.position();
            k.setPosition({v, p.y, p.z});
        },
        x, d);
}
Tween moveY(Node* n, float y, double d) {
    return nodeFloat(
        n, [](Node& k) { return k.position().y; },
        [](Node& k, float v) {
            Vec3 p = k.position();
            k.setPosition({p.x, v, p.z});
        },
        y, d);
}
Tween moveLocal(Node* n, Vec3 local, double d) {
    if (!n) return Tween();
    NodeRef ref(n);
    return multi<3>(
        [ref] {
            Vec3 p = ref ? ref->localPosition() : Vec3{};
            return std::array<float, 3>{p.x, p.y, p.z};
        },
        [ref](const std::array<float, 3>& v) {
            if (Node* x = ref.get()) x->setLocalPosition({v[0], v[1], v[2]});
        },
        {local.x, local.y, local.z}, d, aliveNode(n), n);
}
Tween moveLocalX(Node* n, float x, double d) {
    return nodeFloat(
        n, [](Node& k) { return k.localPosition().x; },
        [](Node& k, float v) {
            Vec3 p = k.localPosition();
            k.setLocalPosition({v, p.y, p.z});
        },
        x, d);
}
Tween moveLocalY(Node* n, float y, double d) {
    return nodeFloat(
        n, [](Node& k) { return k.localPosition().y; },
        [](Node& k, float v) {
            Vec3 p = k.localPosition();
            k.setLocalPosition({p.x, v, p.z});
        },
        y, d);
}
Tween moveAnchored(Node* n, Vec2 pos, double d) {
    if (!n) return Tween();
    NodeRef ref(n);
    return multi<2>(
        [ref] {
            Vec2 p = ref ? ref->anchoredPosition() : Vec2{};
            return std::array<float, 2>{p.x, p.y};
        },
        [ref](const std::array<float, 2>& v) {
            if (Node* x = ref.get()) x->setAnchoredPosition({v[0], v[1]});
        },
        {pos.x, pos.y}, d, aliveNode(n), n);
}
Tween moveAnchoredX(Node* n, float x, double d) {
    return nodeFloat(
        n, [](Node& k) { return k.anchoredPosition().x; },
        [](Node& k, float v) {
            k.setAnchoredPosition({v, k.anchoredPosition().y});
        },
        x, d);
}
Tween moveAnchoredY(Node* n, float y, double d) {
    return nodeFloat(
        n, [](Node& k) { return k.anchoredPosition().y; },
        [](Node& k, float v) {
            k.setAnchoredPosition({k.anchoredPosition().x, v});
        },
        y, d);
}
Tween scale(Node* n, Vec3 s, double d) {
    if (!n) return Tween();
    NodeRef ref(n);
    return multi<3>(
        [ref] {
            // The fallback for a dead node is a scale of 1, not 0.
            Vec3 p = ref ? ref->localScale() : Vec3{1, 1, 1};
            return std::array<float, 3>{p.x, p.y, p.z};
        },
        [ref](const std::array<float, 3>& v) {
            if (Node* x = ref.get()) x->setLocalScale({v[0], v[1], v[2]});
        },
        {s.x, s.y, s.z}, d, aliveNode(n), n);
}
Tween scale(Node* n, float uniform, double d) {
    if (!n) return Tween();
    // Only x and y become uniform; z keeps the value it has at this call.
    return scale(n, Vec3{uniform, uniform, n->localScale().z}, d);
}
Tween scaleX(Node* n, float x, double d) {
    return nodeFloat(
        n, [](Node& k) { return k.localScale().x; },
        [](Node& k, float v) {
            Vec3 s = k.localScale();
            k.setLocalScale({v, s.y, s.z});
        },
        x, d);
}
Tween scaleY(Node* n, float y, double d) {
    return nodeFloat(
        n, [](Node& k) { return k.localScale().y; },
        [](Node& k, float v) {
            Vec3 s = k.localScale();
            k.setLocalScale({s.x, v, s.z});
        },
        y, d);
}
Tween rotate(Node* n, Vec3 euler, double d, RotateMode mode) {
    if (!n) return Tween();
    NodeRef ref(n);
    // Fast takes the short way on each axis separately, so a turn from 0 to 720 does not move. The
    // other modes go through the whole difference, here two full turns.
    bool fast = mode == RotateMode::Fast;
    return multi<3>(
        [ref] {
            Vec3 e = ref ? ref->localEulerAngles() : Vec3{};
            return std::array<float, 3>{e.x, e.y, e.z};
        },
        [ref](const std::array<float, 3>& v) {
            if (Node* x = ref.get()) x->setLocalEulerAngles({v[0], v[1], v[2]});
        },
        {euler.x, euler.y, euler.z}, d, aliveNode(n), n, {fast, fast, fast});
}
Tween rotateZ(Node* n, float z, double d, RotateMode mode) {
    if (!n) return Tween();
    // Read when the tween is created, not when it starts, so x and y head for the angles the node
    // has now.
    Vec3 e = n->localEulerAngles();
    return rotate(n, {e.x, e.y, z}, d, mode);
}
Tween sizeDelta(Node* n, Vec2 size, double d) {
    if (!n) return Tween();
    NodeRef ref(n);
    return multi<2>(
        [ref] {
            Vec2 p = ref ? ref->sizeDelta() : Vec2{};
            return std::array<float, 2>{p.x, p.y};
        },
        [ref](const std::array<float, 2>& v) {
            if (Node* x = ref.get()) x->setSizeDelta({v[0], v[1]});
        },
        {size.x, size.y}, d, aliveNode(n), n);
}

Tween fade(Graphic* g, float alpha, double d) {
    if (!g) return Tween();
    // The lambdas keep the raw pointer and must test this token before they use it.
    auto token = g->lifeToken();
    Tween t = manager().to([g, token] { return token.expired() ? 0.f : g->alpha(); },
                           [g, token](float v) {
                               if (!token.expired()) g->setAlpha(v);
                           },
                           alpha, d);
    t.core()->alive = aliveComponent(g);
    // The target is the component and not its node, so a kill by node does not stop this fade.
    t.setTarget(g);
    return t;
}
Tween fade(CanvasGroup* g, float alpha, double d) {
    if (!g) return Tween();
    auto token = g->lifeToken();
    Tween t = manager().to([g, token] { return token.expired() ? 0.f : g->alpha; },
                           [g, token](float v) {
                               if (!token.expired()) g->alpha = v;
                           },
                           alpha, d);
    t.core()->alive = aliveComponent(g);
    t.setTarget(g);
    return t;
}
Tween color(Graphic* g, Color c, double d) {
    if (!g) return Tween();
    auto token = g->lifeToken();
    // The alpha is animated together with the three colour channels.
    return multi<4>(
        [g, token] {
            Color k = token.expired() ? Color{} : g->color();
            return std::array<float, 4>{k.r, k.g, k.b, k.a};
        },
        [g, token](const std::array<float, 4>& v) {
            if (!token.expired()) g->setColor({v[0], v[1], v[2], v[3]});
        },
        {c.r, c.g, c.b, c.a}, d, aliveComponent(g), g);
}
Tween fill(Image* img, float amount, double d) {
    if (!img) return Tween();
    auto token = img->lifeToken();
    Tween t = manager().to([img, token] { return token.expired() ? 0.f : img->fillAmount(); },
                           [img, token](float v) {
                               if (!token.expired()) img->setFillAmount(v);
                           },
                           amount, d);
    t.core()->alive = aliveComponent(img);
    t.setTarget(img);
    return t;
}

// Sets neither a target nor a life check, so the objects used by the getter and setter must
// outlive the tween; call setTarget to be able to kill it by target.
Tween to(std::function<float()> getter, std::function<void(float)> setter, float endValue,
         double duration) {
    return manager().to(std::move(getter), std::move(setter), endValue, duration);
}
// Has no target or life check either, so the same rule holds for the setter.
Tween value(float from, float to, double duration, std::function<void(float)> setter) {
    return manager().value(from, to, duration, std::move(setter));
}
Sequence sequence() {
    return manager().sequence();
}
// Returns how many tweens were stopped. With complete set they jump to their end state first.
int kill(const void* target, bool complete) {
    return manager().kill(target, complete);
}
int killById(const std::string& id, bool complete) {
    return manager().killById(id, complete);
}
int killAll(bool complete) {
    return manager().killAll(complete);
}
bool isTweening(const void* target) {
    return manager().isTweening(target);
}

}  // namespace tween

}  // namespace zintu::engine
