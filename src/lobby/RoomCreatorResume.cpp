// The resume room: when a rejoin finds its room gone and the match was saved for playing on
// alone, a private room of the same table is made, the player sits where he sat and the match
// goes on against the computer. A creation the service keeps refusing is given up after the
// third try.
#include <cstdint>
#include <string>

#include "account/AccountDataScript.h"
#include "account/LoginManager.h"
#include "account/UIManagerIhaleliIhalesizEsli.h"
#include "lobby/LobbyNeighbours.h"
#include "lobby/PhotonLobbyScript.h"
#include "lobby/RoomCreator.h"
#include "platform/engine/Context.h"
#include "platform/engine/Locale.h"
#include "platform/engine/Random.h"
#include "platform/engine/Widgets.h"
#include "shared/FirebaseManager.h"
#include "shared/Localization.h"

namespace zintu::lobby {

using account::AccountDataScript;
using account::UIManagerIhaleliIhalesizEsli;
namespace rooms = services::rooms;

namespace {

constexpr const char* kStarting = "OYUN BAŞLATILIYOR...";

void setText(const WidgetRef<engine::Text>& ref, const std::string& text) {
    if (auto* t = ref.get()) t->text = text;
}

}  // namespace

void RoomCreator::CreateRoomForReconnectedAlone() {
    resumeRoomTries_ = 0;
    if (resumeRoom_) stopCoroutine(resumeRoom_);
    resumeRoom_ = startCoroutine(resumeRoomRoutine());
}

engine::Routine RoomCreator::resumeRoomRoutine() {
    co_await engine::WaitUntil([this] {
        auto* room = roomsService();
        return room && room->state() == rooms::ClientState::ConnectedToMaster;
    });
    auto* lobby = PhotonLobbyScript::instance();
    auto* room = roomsService();
    if (!lobby || !room) co_return;
    auto& n = LobbyNeighbours::current();
    if (!lobby->isPhotonPlayerPropertiesSaved()) {
        FirebaseManager::setFirebaseCustomEvent(
            "error_photonPlayerPropertiesNotReady_reconnectedAlone");
        // The mark and the snapshot stay: the next sign-in's landing tries again.
        lobby->isCreateNewRoomForResumeAlone = false;
        if (auto* login = account::LoginManager::instance()) login->onFacebookLogout(false);
        co_return;
    }
    const auto saved = n.aloneSnapshot ? n.aloneSnapshot() : std::nullopt;
    if (!saved) {
        lobby->isCreateNewRoomForResumeAlone = false;
        co_return;
    }

    if (n.activateMatchLogic) n.activateMatchLogic(saved->kind);
    if (n.resetForResumeRoom) n.resetForResumeRoom();
    auto& sel = RoomCreatorState::current();
    sel.privateRoom = 1;
    sel.chat = 1;
    sel.blof = saved->bloflu ? 1 : 0;
    sel.selectedCoinCount = saved->stake;
    sel.selectedRoundCount = saved->finishNum;
    lobby->setRoomMode(saved->kind);
    sel.maxPlayersOnRoom = 2;

    auto& r = AccountDataScript::record();
    TableSpec spec;
    spec.stake = saved->stake;
    spec.kind = saved->kind;
    spec.isPrivate = true;
    spec.appVersion = r.APP_VERSION_NUMBER;
    spec.bluff = saved->bloflu;
    spec.gameModeName = LocalizationManager::Text("İKİLİ");
    spec.finishNum = saved->finishNum;
    spec.chat = true;
    lobby->roomOption = MakeRoomOptions(spec);

    auto* ui = UIManagerIhaleliIhalesizEsli::instance();
    if (ui) {
        for (auto* t : {ui->currentRoundText.get(), ui->currentRoundTextIphoneX.get()})
            if (t) t->text = " ";
        for (auto* t : {ui->totalGameRoundText.get(), ui->totalGameRoundTextIphoneX.get()})
            if (t) t->text = " ";
    }
    r.GAME_START_COIN = saved->stake;
    setText(lobby->view.coinForGameText, engine::formatNumber(std::int64_t{2} * saved->stake, "n0",
                                                              Venkor::Localization::Language()));
    lobby->openGamePanel(kStarting, false);
    if (ui && ui->gameTypeText) ui->gameTypeText->text = spec.gameModeName;
    lobby->isInGameScreen = true;

    const std::string name =
        r.PLAYFAB_ID.value_or("") + "_" + std::to_string(context().random().range(10000, 99999));
    showNode(openTablePanel, false);
    ++resumeRoomTries_;
    if (!room->createRoom(name, *lobby->roomOption, {kLobbyName})) resumeRoomCreationFailed();
}

void RoomCreator::resumeRoomCreationFailed() {
    auto* lobby = PhotonLobbyScript::instance();
    if (!lobby || !lobby->isCreateNewRoomForResumeAlone) return;
    if (resumeRoomTries_ < kResumeRoomTries) {
        // The last try's routine has ended with its creation request.
        resumeRoom_ = startCoroutine(resumeRoomRoutine());
        return;
    }
    // Given up: back in the lobby as after any failed creation, the mark gone with the room.
    context().log().warning("resume room refused " + std::to_string(resumeRoomTries_) + " times");
    lobby->isCreateNewRoomForResumeAlone = false;
    resumeRoomTries_ = 0;
    lobby->OnCreateRoomFailed({"create", "", "resume room given up"});
}

void RoomCreator::SeatInResumeRoom() {
    auto* lobby = PhotonLobbyScript::instance();
    auto* room = roomsService();
    auto& n = LobbyNeighbours::current();
    const auto saved = n.aloneSnapshot ? n.aloneSnapshot() : std::nullopt;
    if (!lobby || !room || !saved) return;
    resumeRoomTries_ = 0;
    const std::string own = AccountDataScript::record().PLAYFAB_ID.value_or("");
    rooms::Properties seats;
    for (int j = 0; j < room->roomMaxPlayers(); ++j) {
        const rooms::Value v{j == saved->seat ? own : std::string("-1")};
        seats["FIRST_ID_SEAT" + std::to_string(j)] = v;
        seats["SEAT" + std::to_string(j)] = v;
    }
    room->setRoomProperties(seats);
    if (n.showResumeOpponent) n.showResumeOpponent();
    if (n.onPlayerReconnected) n.onPlayerReconnected(saved->seat);
    if (n.sendAloneResumeGame) n.sendAloneResumeGame();
    // The match has taken over from here.
    lobby->isCreateNewRoomForResumeAlone = false;
}

}  // namespace zintu::lobby
