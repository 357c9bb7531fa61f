#pragma once
// A modal panel that opens when its object is shown (backdrop darkens, body slides in) and
// closes through SendItDown (backdrop clears, body slides away, then the object hides itself).
// The panel object's own Image is the backdrop.
#include "platform/engine/Component.h"
#include "platform/engine/Math.h"
#include "platform/engine/Node.h"

namespace zintu::engine {
class Image;
}

namespace zintu {

class PanelAnimator : public engine::Component {
  public:
    engine::NodeRef child;          // the sliding body
    engine::Vec3 referancePos;      // local position of the open body
    engine::Vec3 sendDownPosition;  // local position it slides to when closing
    float panelAnimationTime = 0.5f;
    engine::Vec3 firstPos;  // local rest position while hidden
    bool useHandGlass = false;
    engine::Image* shadow = nullptr;  // taken from the panel object when needed
    float shadowOpenAlpha = 204;      // 0..255

    void OnEnable() override;
    void OnDisable() override;
    void SendItDown();
};

}  // namespace zintu
