#pragma once
// The scene "Offline": the table against the computer, laid out for 750 x 1334.
#include <functional>
#include <vector>

#include "platform/engine/Context.h"

namespace zintu::offline {
class GameManager;
}

namespace zintu::app {

// Other parts of the scene (menus, settings, ads overlays) add themselves here; each runs after
// the table is built, before the scene comes to life. One list per app (a context slot).
struct OfflineSceneParts {
    std::vector<std::function<void(engine::Node& root, offline::GameManager& table)>> builders;
};

// Fills a scene root with the table, its seats, texts and panels.
void buildOfflineScene(engine::Node& root);

// Registers "Offline" as build index 0.
void registerOfflineScene(engine::AppContext& ctx);

}  // namespace zintu::app
