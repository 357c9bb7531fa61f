#include "offline/BackgroundManager.h"

#include "platform/engine/Context.h"
#include "platform/engine/Node.h"
#include "platform/engine/Widgets.h"

namespace zintu::offline {

engine::Vec3 FillScale(engine::Vec2 view, engine::Vec2 sprite) {
    // Half the view's height and its aspect give the view's width and height.
    const float o = view.y / 2;
    const float a = view.y > 0 ? view.x / view.y : 1;
    const float sx = sprite.x > 0 ? 2 * o * a / sprite.x : 1;
    const float sy = sprite.y > 0 ? 2 * o / sprite.y : 1;
    return {sx, sy, 1};
}

void BackgroundManager::Awake() {
    engine::Node& n = node();
    // The view is the canvas the scene is drawn on: the top of the tree.
    engine::Node* view = &n;
    while (view->parent()) view = view->parent();
    const engine::Vec2 viewSize = view->rectSize();

    // The sprite's bounds at scale 1: its own size, or the node's when the art does not know it.
    engine::Vec2 bounds = n.rectSize();
    if (auto* img = n.get<engine::Image>())
        if (auto size = context().sprites().size(img->sprite)) bounds = *size;
    if (bounds.x <= 0 || bounds.y <= 0) return;
    n.setSize(bounds);
    n.setPosition(view->position());
    n.setLocalScale(FillScale(viewSize, bounds));
}

}  // namespace zintu::offline
