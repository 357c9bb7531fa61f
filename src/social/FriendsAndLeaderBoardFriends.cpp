// Invitations and friend requests: taking an invitation's decision, the accept and decline
// buttons, and the backend's add-friend call.
#include "account/Services.h"
#include "platform/services/backend/Backend.h"
#include "platform/services/rooms/RoomService.h"
#include "social/ChatManager.h"
#include "social/FriendDetailsController.h"
#include "social/FriendsAndLeaderBoard.h"
#include "social/SocialSlot.h"

namespace zintu::social {

// Carries out a decision already made in the plan. Ignore returns before the stored room and
// inviter are touched, so an earlier invitation still waiting for an answer keeps its data.
void FriendsAndLeaderBoard::ApplyInvitationPlan(const InvitationPlan& plan) {
    if (plan.answer == InvitationAnswer::Ignore) return;
    // Both fields are stored before the switch because the reject methods read friendInviterId
    // straight away, and JoinFriendsGame reads friendRoomName when the player accepts.
    friendRoomName = plan.roomName;
    friendInviterId = plan.replyTo;
    switch (plan.answer) {
        case InvitationAnswer::RejectBlocked:
            RejectFriendsGame();
            break;
        case InvitationAnswer::RejectBusy:
            RejectBusyFriendsGame();
            break;
        case InvitationAnswer::ShowPanel:
            if (auto* p = gameInvitationPanel.get()) p->setActive(true);
            if (auto* t = gameInvitationText.get())
                t->text = plan.inviterName + " " + Localized("DAVET MESAJI");
            break;
        case InvitationAnswer::Ignore:
            break;
    }
}

// Closes the invitation even when no room name is stored. The joinRoomByName hook takes
// precedence, and the room service is used only when that hook is not set.
void FriendsAndLeaderBoard::JoinFriendsGame() {
    if (auto* p = gameInvitationPanel.get()) p->setActive(false);
    if (friendRoomName.empty()) return;
    auto& n = SocialNeighbours::current();
    if (n.closeRoomPanels) n.closeRoomPanels();
    if (n.joinRoomByName) {
        n.joinRoomByName(friendRoomName);
    } else if (auto* rooms = account::OnlineServices::current().roomsInUse()) {
        rooms->joinRoom(friendRoomName);
    }
}

// Declines go to the player who sent the invitation, whatever the room is called.
void FriendsAndLeaderBoard::RejectFriendsGame() {
    // The panel closes before the chat checks, so declining dismisses it even when no message can
    // be sent.
    if (auto* p = gameInvitationPanel.get()) p->setActive(false);
    auto* chat = ChatManager::instance();
    if (!chat || !chat->isConnectedToServer || friendInviterId.empty() || !ChatSwitchOn()) return;
    context().log().warning("Friend rejected.");
    chat->SendPrivate(friendInviterId, std::string(CHAT_REJECT));
}

// Leaves the invitation panel alone, since the busy answer in ApplyInvitationPlan does not raise
// it.
void FriendsAndLeaderBoard::RejectBusyFriendsGame() {
    auto* chat = ChatManager::instance();
    if (!chat || !chat->hasClient || friendInviterId.empty() || !ChatSwitchOn()) return;
    context().log().warning("Friend rejected.");
    chat->SendPrivate(friendInviterId, std::string(CHAT_REJECT_BUSY));
}

void FriendsAndLeaderBoard::ApplyFriendRequest() {
    if (auto* p = friendRequestPanel.get()) p->setActive(false);
    if (requestSenderPlayfabID.empty()) return;
    AddFriendToPlayfabAccount(requestSenderPlayfabID);
    // The sender is told right after the add call is made, without waiting for its result.
    if (auto* chat = ChatManager::instance()) chat->SendIfRequestAccepted(requestSenderPlayfabID);
}

// Tells only the sender over chat; no backend call is made.
void FriendsAndLeaderBoard::RejectFriendRequest() {
    if (auto* p = friendRequestPanel.get()) p->setActive(false);
    if (requestSenderPlayfabID.empty()) return;
    if (auto* chat = ChatManager::instance())
        chat->SendIfFriendRequestRejected(requestSenderPlayfabID);
}

// A true result has already shown the notice, so the caller need not show another. Without a
// details controller the answer is false.
bool FriendsAndLeaderBoard::CheckAlreadyFriend(const std::string& playFabId) {
    auto* d = FriendDetailsController::instance();
    if (!d || !d->find(playFabId)) return false;
    ShowRequestResult(Localized("BU KİŞİ İLE ZATEN ARKADAŞSINIZ!"), true);
    return true;
}

// Both callbacks are empty, so neither success nor failure reaches the player from here, and
// without a backend nothing happens.
void FriendsAndLeaderBoard::AddFriendToPlayfabAccount(const std::string& playFabId) {
    if (auto* b = account::OnlineServices::current().backendInUse())
        b->addFriend(
            playFabId, [] {}, [](const backend::Error&) {});
}

// Without a result panel the text is dropped. Passing toFront moves the panel above its siblings,
// so that others do not cover it.
void FriendsAndLeaderBoard::ShowRequestResult(const std::string& text, bool toFront) {
    auto* p = friendRequestResultPanel.get();
    if (!p) return;
    p->setActive(true);
    if (toFront) p->setAsLastSibling();
    if (auto* t = friendRequestResultText.get()) t->text = text;
}

}  // namespace zintu::social
