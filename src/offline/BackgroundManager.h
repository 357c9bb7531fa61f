#pragma once
// The table's background: when its object loads it is scaled so that its sprite fills the view,
// whatever size the sprite was drawn at.
#include "platform/engine/Component.h"
#include "platform/engine/Math.h"

namespace zintu::offline {

class BackgroundManager : public engine::Cloneable<BackgroundManager> {
  public:
    void Awake() override;
};

// Scale that stretches a sprite of `sprite` size over a view of `view` size.
engine::Vec3 FillScale(engine::Vec2 view, engine::Vec2 sprite);

}  // namespace zintu::offline
