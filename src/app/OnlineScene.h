#pragma once
// The scene "Online": the shared services, the account record, the screen controller and the
// frames of its screens (sign-in, lobby, waiting overlay, table, chat, wheel, store), laid out
// for 750 x 1334. Later parts of the Online half fill the frames.
#include "platform/engine/Context.h"

namespace zintu::app {

// Fills a scene root with the Online shell.
void buildOnlineScene(engine::Node& root);

// Registers "Online" as build index 1.
void registerOnlineScene(engine::AppContext& ctx);

}  // namespace zintu::app
