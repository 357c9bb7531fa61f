#pragma once
// A label that removes itself: `destroyTime` seconds after it starts, its picture and the text of
// its first child fade out together in 1 s, then the object is destroyed.
#include "platform/engine/Component.h"

namespace zintu::offline {

class Bomb : public engine::Cloneable<Bomb> {
  public:
    float destroyTime = 2;  // seconds shown before the fade (a scene value)

    void Start() override;
};

}  // namespace zintu::offline
