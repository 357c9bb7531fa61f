#pragma once
// Parts of the scene "Offline" besides the table (menus, settings, ads overlays) add themselves
// here; the scene assembly runs each after the table is built, before the scene comes to life.
// One list per app (a context slot).
#include <functional>
#include <vector>

#include "platform/engine/Node.h"

namespace zintu::offline {

class GameManager;

struct OfflineSceneParts {
    std::vector<std::function<void(engine::Node& root, GameManager& table)>> builders;
};

}  // namespace zintu::offline
