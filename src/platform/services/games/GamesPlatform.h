#pragma once
// The run's games service, made from the settings on first use and kept in the app context.
#include <memory>

#include "platform/services/games/GamesService.h"

namespace zintu::services::games {

GamesService& Games();
// The stand-in when that is what runs (nullptr when a test installed its own service). With
// create false, nothing is made when no service exists yet.
LocalGamesService* LocalGames(bool create = true);
void InstallGames(std::unique_ptr<GamesService> service);

}  // namespace zintu::services::games
