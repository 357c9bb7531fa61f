#pragma once
// The lobby's daily prize wheel: opened once when the sign-in found a prize due, one spin with
// a random start speed and deceleration from the engine's random source, the slice under the
// pointer names the prize, and the prize is paid once both "the wheel stopped" and "the backend
// accepted the new prize time" have happened, in either order. A refused prize time re-arms the
// wheel. The wheel is armed only by a reset, so it never pays outside a due day.
//
//   WheelOfFortune.cpp        arming, spin, turning, result, payment, leaving
//   WheelOfFortuneScreen.cpp  the wheel panel and its slices as scene nodes
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "platform/engine/Component.h"
#include "platform/engine/Math.h"
#include "platform/engine/Node.h"
#include "shared/WidgetRef.h"

namespace zintu::engine {
class Image;
class Text;
}  // namespace zintu::engine

namespace zintu::shop {

// An angle in degrees brought into [0, 360).
float NormalizeAngle(float degrees);
// The slice at a wheel angle: the first range [x, y) holding the normalised angle; 0 when none.
int SliceAt(float degrees, const std::vector<engine::Vec2>& itemsrotation);

class WheelOfFortune : public engine::Component {
  public:
    using NodeRef = engine::NodeRef;
    template <class T>
    using Ref = WidgetRef<T>;

    static constexpr int kReminderSeconds = 86520;  // a day and two minutes

    static WheelOfFortune* instance();

    // ---- scene ----
    NodeRef wheelpanel;
    std::vector<NodeRef> items;               // the first child label of each holds its prize
    std::vector<engine::Vec2> itemsrotation;  // per slice, the wheel angles [x, y)
    Ref<engine::Text> textText;
    Ref<engine::Image> rectangle, resumeBtn;
    Ref<engine::Text> resumeText;
    Ref<engine::Image> startButton;
    Ref<engine::Image> closeWheelOfFortunePanel;
    NodeRef InnerRing;
    NodeRef WheelParentPanel;
    // The daily reminder (the local notifications' PostDailyPrizeWheelNotification).
    std::function<void(int executeAfterSeconds)> PostDailyPrizeWheelNotification;

    // ---- state ----
    bool started = false;
    float rotationspeed = 0;
    float a = 0;
    float time = 0;
    float z_rotation = 0;
    float waittime = 0.2f;
    bool isWheelOfFortuneStarted = false;
    bool canGiveWheelBonus = false;  // this spin's prize time was accepted
    int resultvalue = 0;

    void Awake() override;
    void Start() override;
    void FixedUpdate() override;
    void Update() override;
    void OnDestroy() override;

    // The lobby landing: when the sign-in found a prize due, arms the wheel, shows its screen
    // and clears the flag (so it opens once per sign-in). True when it opened.
    bool OpenIfDue();
    void ResetWheelOfFortune();
    void StartWheelOfFortune();
    void InitWheelOfFortune();
    void AfterFinishResultEvent();
    void OnWheelOfFortuneClosed();
    void DofadeToZeroSpecificItems();
    // The account record's answers to this spin's prize-time write.
    void WheelTimeAccepted();
    void WheelTimeRefused();

    bool stopped() const { return stopped_; }
    bool paid() const { return paid_; }

  private:
    void TakeResult();
    void PayIfDue();
    void OfferDiscount();
    void FadeResult(float alpha, double seconds);

    bool stopped_ = false;
    bool paid_ = false;
    bool awaitingWrite_ = false;
    std::optional<std::string> payee_;  // the account that spun
};

}  // namespace zintu::shop
