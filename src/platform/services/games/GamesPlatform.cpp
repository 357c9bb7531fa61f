/*
 * Creates the local games service on the first lookup, from the app's profile and settings, and
 * shares it through one context slot. Installing a service replaces whatever the slot holds, and
 * later lookups return the new one.
 */
#include "platform/services/games/GamesPlatform.h"

#include "platform/engine/Context.h"

namespace zintu::services::games {

namespace {
struct GamesSlot {
    std::unique_ptr<GamesService> service;
};
}  // namespace

GamesService& Games() {
    auto& app = engine::ctx();
    auto& slot = app.get<GamesSlot>();
    if (!slot.service) {
        LocalGamesConfig c;
        c.folder = app.profileDir() / "games";
        c.playerId = app.profile();
        c.playerName = app.profile();
        c.signInFails = app.settings().getBool("games.sign_in_fails", false);
        // The service's post function keeps this pointer, so the dispatcher must outlive the
        // service.
        engine::Dispatch* d = &app.dispatch();
        slot.service = std::make_unique<LocalGamesService>(
            c, [d](std::function<void()> fn) { d->post(std::move(fn)); });
    }
    return *slot.service;
}

LocalGamesService* LocalGames(bool create) {
    if (!create) {
        auto* slot = engine::ctx().find<GamesSlot>();
        return slot ? dynamic_cast<LocalGamesService*>(slot->service.get()) : nullptr;
    }
    return dynamic_cast<LocalGamesService*>(&Games());
}

void InstallGames(std::unique_ptr<GamesService> service) {
    engine::ctx().get<GamesSlot>().service = std::move(service);
}

}  // namespace zintu::services::games
