// The rejoin of an interrupted match: the mark's expiry, the join by name at the lobby landing,
// the seat map rebuilt from the seats recorded at match start, and what every failed join by
// name (rejoin, searched table, invitation) comes back to.
#include <optional>
#include <string>

#include "account/AccountDataScript.h"
#include "account/RejoinMark.h"
#include "account/UIManagerIhaleliIhalesizEsli.h"
#include "lobby/LobbyNeighbours.h"
#include "lobby/PhotonLobbyScript.h"
#include "lobby/RoomCreator.h"
#include "platform/engine/Context.h"
#include "platform/engine/Prefs.h"
#include "platform/engine/Random.h"
#include "shared/PanelAnimator.h"

namespace zintu::lobby {

using account::AccountDataScript;
using account::kRejoinRoomKey;
namespace rooms = services::rooms;

namespace {

constexpr int kSeats = 4;

std::string seatKey(const char* prefix, int n) {
    return prefix + std::to_string(n);
}

// A room or player value as text; empty when absent or of another kind.
std::string textOf(const rooms::Value* v) {
    if (!v) return "";
    return ValueText(*v).value_or("");
}

// The first seat whose recorded first player is this id.
std::optional<int> recordedSeatOf(const rooms::RoomService& room, const std::string& id) {
    if (id.empty()) return std::nullopt;
    for (int n = 0; n < kSeats; ++n)
        if (textOf(room.roomProperty(seatKey("FIRST_ID_SEAT", n))) == id) return n;
    return std::nullopt;
}

}  // namespace

void sendDown(const engine::NodeRef& ref) {
    engine::Node* p = ref.get();
    if (!p || !p->activeSelf()) return;
    if (auto* a = p->get<PanelAnimator>())
        a->SendItDown();
    else
        p->setActive(false);
}

void PhotonLobbyScript::checkTimeForReconnecting() {
    account::DropExpiredRejoinMark();
}

bool PhotonLobbyScript::startRejoin() {
    checkTimeForReconnecting();
    auto* room = roomsService();
    if (!room) return false;
    // One join at a time: a second landing while it runs waits for its answer.
    if (isReconnecting && room->state() == rooms::ClientState::Joining) return true;
    // The mark is written at the table too; only a player on the master server rejoins.
    if (isInGameScreen || room->state() != rooms::ClientState::ConnectedToMaster) return false;
    auto& prefs = context().prefs();
    if (!prefs.hasKey(kRejoinRoomKey)) return false;
    showNode(view.panelReconnecting, true);
    isReconnecting = true;
    if (!room->joinRoom(prefs.getString(kRejoinRoomKey))) joinFailure();
    return true;
}

void PhotonLobbyScript::recoverSeat() {
    isReconnecting = false;
    auto* room = roomsService();
    if (!room) return;
    auto& n = LobbyNeighbours::current();
    const std::string own = AccountDataScript::record().PLAYFAB_ID.value_or("");
    const std::optional<int> seat = recordedSeatOf(*room, own);

    // This device's copy only: the seats as they were when the match started.
    for (int s = 0; s < kSeats; ++s)
        room->setLocalRoomProperty(seatKey("SEAT", s), rooms::Value{std::string("-1")});
    if (seat) room->setLocalRoomProperty(seatKey("SEAT", *seat), rooms::Value{own});
    for (const auto& other : room->otherPlayers()) {
        auto it = other.customProperties.find("PLAYFAB_ID");
        const std::string id = it == other.customProperties.end() ? "" : textOf(&it->second);
        if (const auto l = recordedSeatOf(*room, id))
            room->setLocalRoomProperty(seatKey("SEAT", *l), rooms::Value{id});
    }

    if (seat) {
        if (n.onPlayerReconnected) n.onPlayerReconnected(*seat);
        return;
    }
    // Not seated when the match started: a mark no room is named after, so that the next
    // landing's join fails and goes on alone or ends with the table-closed notice.
    if (n.clearGiftMarks) n.clearGiftMarks();
    context().prefs().setString(kRejoinRoomKey,
                                own + std::to_string(context().random().range(100000, 999999)));
    leaveToLobby(false);
}

void PhotonLobbyScript::OnJoinRoomFailed(const rooms::ErrorInfo& error) {
    context().log().info("join by name failed: " + error.code);
    joinFailure();
}

void PhotonLobbyScript::joinFailure() {
    auto& n = LobbyNeighbours::current();
    auto& prefs = context().prefs();
    const bool snapshot = n.aloneSnapshot && n.aloneSnapshot().has_value();
    if (isReconnecting || isCreateNewRoomForResumeAlone) isCreateNewRoomForResumeAlone = snapshot;
    const bool resume = isCreateNewRoomForResumeAlone;
    const bool fromSearch = isConnectedFromSearch;
    if (!resume && prefs.hasKey(kRejoinRoomKey)) prefs.deleteKey(kRejoinRoomKey);
    isReconnecting = false;
    if (n.clearReconnectedPlayer) n.clearReconnectedPlayer();

    // Out of a room the player will not play in, and off the table that was opened for it.
    auto* room = roomsService();
    if (room && room->inRoom())
        leaveToLobby(false);
    else if (isInGameScreen)
        backToLobby(false);
    isConnectedFromSearch = false;

    showNode(view.panelReconnecting, false);
    if (n.hideGameInvitationPanel) n.hideGameInvitationPanel();
    auto* creator = RoomCreator::instance();
    if (!resume) {
        // A searched table's notice shows over the search panel the player looks at.
        if (fromSearch && creator) {
            showNode(creator->tableClosedNotification, false);
            showNode(creator->tableClosedNotification, true);
        } else if (n.showFriendTableClosed) {
            n.showFriendTableClosed();
        }
    }
    if (auto* ui = account::UIManagerIhaleliIhalesizEsli::instance())
        sendDown(ui->areYouSureLeavePanel);
    if (creator && (fromSearch || nodeShown(creator->searchTablePanel)))
        creator->SearchTable(false);
    if (n.StopTimerForDiscount) n.StopTimerForDiscount();
    if (n.StartTimerForDiscount) n.StartTimerForDiscount();
    if (resume && creator) creator->CreateRoomForReconnectedAlone();
}

}  // namespace zintu::lobby
