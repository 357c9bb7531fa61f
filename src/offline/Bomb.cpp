#include "offline/Bomb.h"

#include "platform/engine/Node.h"
#include "platform/engine/Tween.h"
#include "platform/engine/Widgets.h"

namespace zintu::offline {

void Bomb::Start() {
    invoke("Bomb", destroyTime, [this] {
        engine::Node& self = node();
        if (auto* img = self.get<engine::Image>()) engine::tween::fade(img, 0.f, 1.0);
        if (self.child(0))
            if (auto* label = self.child(0)->get<engine::Text>())
                engine::tween::fade(label, 0.f, 1.0);
        // Destroyed by its own timer, not by the fade's end: a new game kills every tween.
        invoke("BombDestroy", 1.0, [this] { engine::Destroy(&node()); });
    });
}

}  // namespace zintu::offline
