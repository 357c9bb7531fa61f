#pragma once
// A spinner: while enabled it turns its object about z by speedMultiplier x turnSpeed degrees
// every 0.05 s (first after 0.01 s). Disabled, it keeps its last angle.
#include "platform/engine/Component.h"

namespace zintu {

class HourGlass : public engine::Component {
  public:
    float turnSpeed = 0;
    float speedMultiplier = 1;

    void OnEnable() override;
    void OnDisable() override;
};

}  // namespace zintu
