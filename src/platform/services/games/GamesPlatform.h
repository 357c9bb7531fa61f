#pragma once
// The run's games service, made from the settings on first use and kept in the app context.
#include <memory>

#include "platform/services/games/GamesService.h"

namespace zintu::services::games {

GamesService& Games();
// The stand-in when that is what runs (nullptr when a test installed its own service).
LocalGamesService* LocalGames();
void InstallGames(std::unique_ptr<GamesService> service);

}  // namespace zintu::services::games
