#pragma once
// The scene "Offline": the table against the computer, laid out for 750 x 1334.
#include "offline/SceneParts.h"
#include "platform/engine/Context.h"

namespace zintu::app {

using offline::OfflineSceneParts;

// Fills a scene root with the table, its seats, texts and panels.
void buildOfflineScene(engine::Node& root);

// Registers "Offline" as build index 0.
void registerOfflineScene(engine::AppContext& ctx);

}  // namespace zintu::app
