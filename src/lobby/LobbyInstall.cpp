// Puts the lobby into the Online scene and points the account record's lobby hooks at it.
#include "account/AccountDataScript.h"
#include "account/LoginManager.h"
#include "account/Services.h"
#include "account/UIManagerIhaleliIhalesizEsli.h"
#include "lobby/LobbyScreen.h"
#include "lobby/PhotonLobbyScript.h"

namespace zintu::lobby {

PhotonLobbyScript& InstallLobby(SceneKit& kit) {
    engine::Node* n = kit.root->addChild("PhotonLobbyScript");
    auto& lobby = n->add<PhotonLobbyScript>();
    // Hooks already given (by a test, or by an earlier entry into the scene) stay; these reach
    // the lobby of whichever scene entry is running.
    auto& an = account::AccountNeighbours::current();
    if (!an.connectToPhotonNetwork)
        an.connectToPhotonNetwork = [] { PhotonLobbyScript::ConnectToPhotonNetwork(); };
    if (!an.landLobbyIfWaiting)
        an.landLobbyIfWaiting = [] {
            auto* l = PhotonLobbyScript::instance();
            if (!l || !l->isPanelWaiting) return;
            auto* login = account::LoginManager::instance();
            l->ShowPanel(login && login->isDailyWheelPrize);
        };
    if (!an.showLobbyPanel)
        an.showLobbyPanel = [](bool useWheelOfFortune) {
            if (auto* l = PhotonLobbyScript::instance()) l->ShowPanel(useWheelOfFortune);
        };
    return lobby;
}

void PhotonLobbyScript::Start() {
    ShowRateBox();
}

void PhotonLobbyScript::Update() {
    attachRooms();
    // A sign-out clears both load flags while the room connection may stay up; the next
    // sign-in then does not connect again, so it lands here as soon as its data is loaded.
    const auto& r = account::AccountDataScript::record();
    auto* room = roomsService();
    if (!r.isCoinLoaded && !r.isStatsLoaded && !isInGameScreen && room &&
        room->state() == services::rooms::ClientState::ConnectedToMaster)
        isPanelWaiting = true;
}

}  // namespace zintu::lobby
