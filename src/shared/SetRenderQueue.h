#pragma once
#include "platform/engine/Component.h"

namespace zintu {

// Gives its object's material a fixed drawing order. The engine draws in tree order and has no
// renderer materials, so there is nothing to copy and the component leaves its object as it is.
class SetRenderQueue : public engine::Component {
  public:
    int renderQueue = 3000;
};

}  // namespace zintu
