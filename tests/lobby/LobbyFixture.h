#pragma once
// Clients with the Online scene open, signed in as guests and handed to the lobby the way the
// sign-in does it (the account data loaded, then the room-service connection).
#include <filesystem>
#include <memory>
#include <string>

#include "account/AccountDataScript.h"
#include "account/Services.h"
#include "app/App.h"
#include "lobby/LobbyNeighbours.h"
#include "lobby/PhotonLobbyScript.h"
#include "platform/services/OnlineServices.h"
#include "shared/FadeInFadeOutPanel.h"
#include "support/OnlineHarness.h"

namespace zintu::test {

class LobbyClients {
  public:
    using Client = OnlineClients::Client;
    explicit LobbyClients(std::unique_ptr<OnlineClients> n) : net(std::move(n)) {}

    // With a data folder the client finds what an earlier client of that folder stored.
    Client& open(const std::string& name, const std::string& language = "en",
                 const std::filesystem::path& dataDir = {}) {
        Client& c = net->add(name, dataDir);
        net->with(c, [&] {
            c.ctx().prefs().setString("Language", language);
            // The doubles are not an attached server: point the account at them.
            if (net->overFakes()) {
                account::OnlineServices::current().rooms = &services::online::Rooms();
                account::OnlineServices::current().backend = &services::online::Backend();
            }
            app::installScenes(c.ctx());
            EXPECT_TRUE(c.ctx().scenes().loadNow("Online"));
        });
        c.harness->advanceFrames(2);
        return c;
    }

    // The guest login's result in the record, then what the sign-in does after it, up to the
    // lobby landing.
    bool signIn(Client& c, int coins) {
        if (!startSignIn(c, coins)) return false;
        const bool ok = net->pumpUntil([&] { return landed(c); }, 20);
        if (!ok) {
            auto* l = net->with(c, [] { return lobby::PhotonLobbyScript::instance(); });
            ADD_FAILURE() << "not landed: lobby " << (l != nullptr) << " waiting "
                          << (l && l->isPanelWaiting) << " state "
                          << static_cast<int>(rooms(c).state()) << " screen "
                          << screenShown(c, "LobbyScreen");
        }
        return ok;
    }
    // The same without waiting: the landing may lead on at once (a rejoin).
    bool startSignIn(Client& c, int coins) {
        if (!net->loginAsGuest(c)) {
            ADD_FAILURE() << "guest login failed";
            return false;
        }
        net->with(c, [&] {
            auto& r = account::AccountDataScript::record();
            r.PLAYFAB_ID = c.playerId;
            r.PLAYFAB_SESSION_TICKET = c.ticket;
            r.LOGIN_TYPE = account::AccountRecord::LOGIN_GUEST;
            c.ctx().prefs().setInt("LOGIN_TYPE", r.LOGIN_TYPE);
            r.TRYING_LOGIN_TYPE = account::AccountRecord::LOGIN_GUEST;
            r.BC_COIN = coins;
            r.BC_WEEKLY = 0;
            r.isStatsLoaded = true;
            r.isCoinLoaded = true;
            account::AccountDataScript::CalculateLevelXpTarget();
            account::AccountDataScript::FindUserLevel(false);
            account::AccountDataScript::CheckAllDatasIsLoaded();
            lobby::PhotonLobbyScript::ConnectToPhotonNetwork();
        });
        return true;
    }

    lobby::PhotonLobbyScript& lobbyOf(Client& c) {
        return *net->with(c, [] { return lobby::PhotonLobbyScript::instance(); });
    }
    services::rooms::RoomService& rooms(Client& c) {
        return net->with(
            c, []() -> services::rooms::RoomService& { return services::online::Rooms(); });
    }
    bool screenShown(Client& c, const std::string& path) { return c.harness->isActive(path); }
    // On the master server with the lobby screen up and no landing owed.
    bool landed(Client& c) {
        auto* l = net->with(c, [] { return lobby::PhotonLobbyScript::instance(); });
        return l && !l->isPanelWaiting && !l->isInGameScreen &&
               rooms(c).state() == services::rooms::ClientState::ConnectedToMaster &&
               screenShown(c, "LobbyScreen");
    }
    bool inRoom(Client& c) { return rooms(c).inRoom(); }
    std::string roomOf(Client& c) { return rooms(c).roomName(); }
    // A tap on the play-now tile, as the player does it.
    bool tapPlay(Client& c) {
        return c.harness->tap("LobbyScreen/GameModesScrollView/Content/PlayNowTile");
    }
    // Both press play, one after the other, and sit at one table: the first makes it (or finds
    // one), the second is seated there.
    bool bothPlay(Client& first, Client& second) {
        if (!tapPlay(first) || !net->pumpUntil([&] { return inRoom(first); })) return false;
        if (!tapPlay(second) || !net->pumpUntil([&] { return inRoom(second); })) return false;
        return roomOf(first) == roomOf(second);
    }

    std::unique_ptr<OnlineClients> net;
};

}  // namespace zintu::test
