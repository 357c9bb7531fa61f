// Quick play: a random join with the stake ceiling drawn from the coins, and when no room
// matches, a public table of its own; the room-created and creation-failed steps.
#include "account/AccountDataScript.h"
#include "account/LoginManager.h"
#include "account/Services.h"
#include "account/UIManagerIhaleliIhalesizEsli.h"
#include "lobby/LobbyNeighbours.h"
#include "lobby/PhotonLobbyScript.h"
#include "lobby/RoomCreator.h"
#include "platform/engine/Tween.h"
#include "platform/engine/Widgets.h"
#include "shared/FirebaseManager.h"
#include "shared/Localization.h"

namespace zintu::lobby {

using account::AccountDataScript;
using account::LoginManager;
using account::UIManagerIhaleliIhalesizEsli;
namespace rooms = services::rooms;

namespace {

// Takes a quick-play tap to a seat. PlayIkili starts a coroutine that waits for the master server,
// checks player properties and coins, opens the table view and asks for a random room. If none
// matches, OnJoinRandomFailed leads to quickPlayFallback, which creates a public room. The search
// ceiling and the fallback stake both come from the same copy of the account's numbers.
// isInGameScreen marks a running attempt, and an answer that arrives without it is ignored.
StakeRules stakeRules() {
    const auto& r = AccountDataScript::record();
    StakeRules s;
    s.coins = r.BC_COIN;
    s.MIN_START_COIN = r.MIN_START_COIN;
    s.MAX_SEARCH_ROOM_COIN = r.MAX_SEARCH_ROOM_COIN;
    s.ROOM_SEARCH_RATIO = r.ROOM_SEARCH_RATIO;
    s.CREATE_ROOM_MULTIPLIER = r.CREATE_ROOM_MULTIPLIER;
    return s;
}

std::string ikiliName() {
    return LocalizationManager::Text("İKİLİ");
}

}  // namespace

// A set hook decides alone. Otherwise all three keys must be present in the local player's
// properties, and a key holding an empty value (monostate) counts as missing.
bool PhotonLobbyScript::isPhotonPlayerPropertiesSaved() const {
    auto& n = LobbyNeighbours::current();
    if (n.isPhotonPlayerPropertiesSaved) return n.isPhotonPlayerPropertiesSaved();
    auto* room = roomsService();
    if (!room) return false;
    const auto own = room->localPlayer().customProperties;
    for (const char* key : {"DisplayName", "PLAYFAB_ID", "BC_COIN"}) {
        auto it = own.find(key);
        if (it == own.end() || std::holds_alternative<std::monostate>(it->second)) return false;
    }
    return true;
}

void PhotonLobbyScript::PlayIkili() {
    RoomCreatorState::current().currentGameType = kIkili;
    // A second tap replaces the first routine; two of them waiting together would both send a
    // join.
    if (quickPlay_) stopCoroutine(quickPlay_);
    quickPlay_ = startCoroutine(quickPlayRoutine());
}

engine::Routine PhotonLobbyScript::quickPlayRoutine() {
    // Waits without a time limit, so a tap during a reconnect is held until the master server is
    // reached.
    co_await engine::WaitUntil([this] {
        auto* room = roomsService();
        return room && room->state() == rooms::ClientState::ConnectedToMaster;
    });
    auto* room = roomsService();
    if (!room) co_return;
    if (!isPhotonPlayerPropertiesSaved()) {
        FirebaseManager::setFirebaseCustomEvent("error_photonPlayerPropertiesNotReady_random");
        // The properties are sent again and the attempt ends here; the player has to tap once
        // more.
        AccountDataScript::UpdatePhotonCustomProperties();
        co_return;
    }
    auto& n = LobbyNeighbours::current();
    // Cleared so that a failed creation takes the ordinary path in OnCreateRoomFailed and is not
    // handed to RoomCreator as a resume.
    isCreateNewRoomForResumeAlone = false;
    if (n.activateMatchLogic) n.activateMatchLogic(kIkili);

    const auto& r = AccountDataScript::record();
    // The minimum itself is enough: with MIN_START_COIN at 500, 499 coins bring up the panel and
    // 500 go on. The lobby is still in front at this point, so there is no table to leave.
    if (r.BC_COIN < r.MIN_START_COIN) {
        if (auto* t = view.moreCoinsNeededText.get())
            t->text = LocalizationManager::Text("YETERSIZAU");
        showNode(view.needMoreCoinPanel, true);
        co_return;
    }
    const int g = StakeCeiling(stakeRules());

    if (n.CleanGame) n.CleanGame();
    // Set before the join is sent: OnJoinRandomFailed drops its answer without it, and landing()
    // would bring the lobby back over the table.
    isInGameScreen = true;
    if (auto* stock = view.cardHolder.get()) {
        // A tween still running would overwrite the white set on the next line.
        engine::tween::kill(stock);
        stock->setColor(engine::Color::white());
    }
    if (auto* count = view.deckListCountText.get()) count->text = "52";
    openGamePanel("DİĞER OYUNCULAR \n BEKLENİYOR...", true);
    room->joinRandomRoom(QuickPlayExpected(ikiliName()), 0, rooms::MatchmakingMode::FillRoom,
                         {kLobbyName}, QuickPlayFilter(g, kIkili, r.APP_VERSION_NUMBER));
}

void PhotonLobbyScript::OnJoinRandomFailed(const rooms::ErrorInfo&) {
    // The player has left the table view in the meantime, so no room is created.
    if (!isInGameScreen) return;
    quickPlayFallback();
}

void PhotonLobbyScript::quickPlayFallback() {
    auto* room = roomsService();
    // An attempt to connect that is under way is left to finish; with none running, the player is
    // logged out.
    if (!room || !room->connectedAndReady()) {
        if (!(room && room->connecting()))
            if (auto* login = LoginManager::instance()) login->onFacebookLogout(true);
        return;
    }
    auto& r = AccountDataScript::record();
    auto& sel = RoomCreatorState::current();
    // One stake goes to the selection, the room's spec and GAME_START_COIN, and the three must
    // agree.
    const int s = FallbackStake(stakeRules());
    sel.selectedCoinCount = s;
    const TableSpec spec = QuickPlayTable(s, r.APP_VERSION_NUMBER, ikiliName());
    // Kept as a member because OnCreatedRoom writes the same properties to the room again.
    roomOption = MakeRoomOptions(spec);
    r.GAME_START_COIN = s;
    if (auto* ui = UIManagerIhaleliIhalesizEsli::instance(); ui && ui->gameTypeText)
        ui->gameTypeText->text = ikiliName();
    room->createRoom("", *roomOption, {kLobbyName});
}

void PhotonLobbyScript::OnCreatedRoom() {
    auto* room = roomsService();
    if (roomOption && room) room->setRoomProperties(roomOption->customRoomProperties);
    auto& sel = RoomCreatorState::current();
    // The invitation waits until here because the room's name is needed for it. The flag is then
    // cleared, so the next room created does not invite the friend again.
    if (sel.isFriendSelectedBeforeRoomCreation) {
        auto& n = LobbyNeighbours::current();
        if (n.PlayTogether && room) n.PlayTogether(room->roomName());
        sel.isFriendSelectedBeforeRoomCreation = false;
    }
}

void PhotonLobbyScript::OnCreateRoomFailed(const rooms::ErrorInfo&) {
    // A resume room has its own failure path in RoomCreator, so neither the notice nor the return
    // to the lobby below applies to it.
    if (isCreateNewRoomForResumeAlone) {
        if (auto* creator = RoomCreator::instance()) creator->resumeRoomCreationFailed();
        return;
    }
    showNotice(view.createRoomFailedNotification);
    FirebaseManager::setFirebaseCustomEvent("error_OnPhotonCreateRoomFailed");
    // Nothing will seat the player now: back to the lobby.
    if (isInGameScreen) leaveToLobby(true);
}

}  // namespace zintu::lobby
