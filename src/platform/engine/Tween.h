#pragma once
// Tweens: a float-valued property driven from its value at start to a target over a duration.
//
//   auto t = tween::fade(image, 0.f, 0.5f).setEase(Ease::OutBack).onComplete([] { ... });
//   tween::kill(&image);          // stop where it stands, no completion
//   tween::kill(node, true);      // jump to the end, completion runs once
//
// The start value is read when the tween starts playing (after its delay), so a fade started on
// a half-faded image continues from where it stands. Two tweens on one property both run (the
// later-updated wins each frame); kills are explicit. A tween whose target is a node or a
// component that has been destroyed stops silently. Tweens advance after the scheduler phase.
// The default ease is OutQuad.
//
// Every creation function below uses the current AppContext's TweenManager.
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/engine/Math.h"
#include "platform/engine/Node.h"

namespace zintu::engine {

class Graphic;
class Image;
class Text;
class CanvasGroup;
class TweenManager;

enum class Ease {
    Unset,  // the default (OutQuad)
    Linear,
    InQuad,
    OutQuad,
    InOutQuad,
    InCubic,
    OutCubic,
    InOutCubic,
    InQuart,
    OutQuart,
    InOutQuart,
    InSine,
    OutSine,
    InOutSine,
    InExpo,
    OutExpo,
    InOutExpo,
    InCirc,
    OutCirc,
    InOutCirc,
    InBack,
    OutBack,
    InOutBack,
    InBounce,
    OutBounce,
    InOutBounce,
    InElastic,
    OutElastic,
    InOutElastic,
    Flash,  // steps of a flash; with the default setting a single rise (equal to Linear)
};
// Eased position 0..1 -> 0..1 (Back overshoots).
float evaluateEase(Ease ease, float t, float overshoot = 1.70158f);

enum class LoopType { Restart, Yoyo, Incremental };
enum class RotateMode { Fast, FastBeyond360 };  // Fast: each angle takes the shorter way

namespace detail {
struct TweenCore;
}

// A handle to a tween or a sequence. Copies refer to the same tween. Setters return *this for
// chaining and take effect when called before the tween starts (ease, loops) or at any time
// (callbacks).
class Tween {
  public:
    Tween() = default;
    explicit Tween(std::shared_ptr<detail::TweenCore> core) : core_(std::move(core)) {}

    Tween& setEase(Ease e, float overshoot = 1.70158f);
    Tween& setDelay(double seconds);
    Tween& setLoops(int count, LoopType type = LoopType::Restart);  // -1 infinite
    Tween& setId(std::string id);
    Tween& setTarget(const void* target);  // for kill(target); node/component tweens set it
    Tween& setUnscaled(bool on = true);    // advance with unscaled time
    Tween& setRelative(bool on = true);    // target value is an offset from the start value
    Tween& setAutoKill(bool on);           // default true; false keeps it alive (paused) at the end
    Tween& onComplete(std::function<void()> fn);
    Tween& onUpdate(std::function<void()> fn);
    Tween& onStart(std::function<void()> fn);
    Tween& onKill(std::function<void()> fn);

    // Stops it. complete=true first jumps to the end value and runs onComplete once.
    void kill(bool complete = false);
    void complete();  // kill(true)
    void pause();
    void play();
    // From the start again (a finished tween only when kept with setAutoKill(false)).
    void restart();
    // Jump to an elapsed time (seconds, without delay), optionally running callbacks crossed.
    void gotoTime(double seconds, bool andPlay = false);

    bool isActive() const;   // not killed and not finished-and-removed
    bool isPlaying() const;  // active and not paused
    bool isComplete() const;
    double duration() const;  // one loop, without delay
    double elapsed() const;   // within the current loop
    const std::string& id() const;
    const void* target() const;
    bool valid() const { return bool(core_); }
    explicit operator bool() const { return isActive(); }

    std::shared_ptr<detail::TweenCore> core() const { return core_; }

  protected:
    std::shared_ptr<detail::TweenCore> core_;
};

// A timeline of tweens, intervals and callbacks. A tween added to a sequence is driven by it
// (it no longer runs on its own). Killing the sequence kills what it holds.
class Sequence : public Tween {
  public:
    Sequence() = default;
    explicit Sequence(std::shared_ptr<detail::TweenCore> core) : Tween(std::move(core)) {}
    Sequence& append(const Tween& t);             // after everything so far
    Sequence& join(const Tween& t);               // at the start of the last appended item
    Sequence& insert(double at, const Tween& t);  // at a fixed time
    Sequence& appendInterval(double seconds);
    Sequence& prependInterval(double seconds);
    Sequence& appendCallback(std::function<void()> fn);
    Sequence& insertCallback(double at, std::function<void()> fn);
};

class TweenManager {
  public:
    TweenManager();
    ~TweenManager();
    TweenManager(const TweenManager&) = delete;
    TweenManager& operator=(const TweenManager&) = delete;

    // A tween of any float: getter reads the start value, setter applies each frame.
    Tween to(std::function<float()> getter, std::function<void(float)> setter, float endValue,
             double duration);
    // From a fixed start value.
    Tween value(float from, float to, double duration, std::function<void(float)> setter);
    Sequence sequence();

    // Kills every tween with that target (or id); returns how many. complete: see Tween::kill.
    int kill(const void* target, bool complete = false);
    int killById(const std::string& id, bool complete = false);
    int killAll(bool complete = false);
    int complete(const void* target) { return kill(target, true); }
    bool isTweening(const void* target) const;
    int playingCount() const;

    // Called by the engine once a frame.
    void update(double scaledDt, double unscaledDt);

    // Internal: registers a new core (creation functions call it).
    Tween adopt(std::shared_ptr<detail::TweenCore> core);

  private:
    std::vector<std::shared_ptr<detail::TweenCore>> active_;
    std::vector<std::shared_ptr<detail::TweenCore>> added_;  // created during update
    bool updating_ = false;
};

// Creation functions on the current context. Node tweens target the node; widget tweens target
// the widget (kill(&image) stops a fade; kill(node) stops moves, scales and rotations).
namespace tween {
TweenManager& manager();

Tween move(Node* n, Vec3 world, double duration);  // world position
Tween moveX(Node* n, float worldX, double duration);
Tween moveY(Node* n, float worldY, double duration);
Tween moveLocal(Node* n, Vec3 local, double duration);
Tween moveLocalX(Node* n, float x, double duration);
Tween moveLocalY(Node* n, float y, double duration);
Tween moveAnchored(Node* n, Vec2 pos, double duration);
Tween moveAnchoredX(Node* n, float x, double duration);
Tween moveAnchoredY(Node* n, float y, double duration);
Tween scale(Node* n, Vec3 scale, double duration);
Tween scale(Node* n, float uniform, double duration);  // x and y (z kept)
Tween scaleX(Node* n, float x, double duration);
Tween scaleY(Node* n, float y, double duration);
// Local Euler angles (x, y, z); Fast takes each angle the shorter way round.
Tween rotate(Node* n, Vec3 euler, double duration, RotateMode mode = RotateMode::Fast);
Tween rotateZ(Node* n, float z, double duration, RotateMode mode = RotateMode::Fast);
Tween sizeDelta(Node* n, Vec2 size, double duration);

Tween fade(Graphic* g, float alpha, double duration);  // Image, Text or any Graphic
Tween fade(CanvasGroup* g, float alpha, double duration);
Tween color(Graphic* g, Color c, double duration);  // rgb and alpha
Tween fill(Image* img, float amount, double duration);

Tween to(std::function<float()> getter, std::function<void(float)> setter, float endValue,
         double duration);
Tween value(float from, float to, double duration, std::function<void(float)> setter);
Sequence sequence();

int kill(const void* target, bool complete = false);
int killById(const std::string& id, bool complete = false);
int killAll(bool complete = false);
bool isTweening(const void* target);
}  // namespace tween

}  // namespace zintu::engine
