#pragma once
// The Online scene's "+N" coin animation, shared by the store, the prize wheel, the rewarded
// video and the crediting of owed coins: the label shows "+N", fades in while it flies from the
// balance label to its target (1.5 s), fades out (1.5 s) and jumps back to the balance label.
#include "platform/engine/Component.h"
#include "platform/engine/Node.h"
#include "shared/WidgetRef.h"

namespace zintu::engine {
class Text;
}

namespace zintu::shop {

class CoinAnimation : public engine::Component {
  public:
    static constexpr double kFlyTime = 1.5;
    static constexpr double kFadeTime = 1.5;

    // The animation of the running Online scene, or nullptr.
    static CoinAnimation* instance();

    WidgetRef<engine::Text> earnedGoldFromScratchWheelText;
    engine::NodeRef WheelScratchPlusGoldTransform;  // where the label flies to
    engine::NodeRef playerGoldText;                 // the balance label it starts from

    void Awake() override;
    void Start() override { Home(); }
    void OnDestroy() override;

    // "+" and the amount with group separators; a running animation starts over.
    void Play(int amount);
    bool playing() const;

  private:
    void Home();
};

// The label and its target over everything else of the Online scene, starting at the balance
// label `balance`.
CoinAnimation& BuildCoinAnimation(engine::Node& root, engine::Node* balance);

}  // namespace zintu::shop
