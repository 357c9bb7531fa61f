// The chat connection: opened after sign-in and whenever a sender finds none, pumped once a
// second, announced to the account's other devices by the device claim.
#include "account/AccountDataScript.h"
#include "account/LoginManager.h"
#include "account/Services.h"
#include "platform/services/OnlineServices.h"
#include "shared/Localization.h"
#include "social/ChatManager.h"
#include "social/FriendRules.h"
#include "social/SocialSlot.h"

namespace zintu::social {

namespace online = services::online;
using account::AccountDataScript;

SocialNeighbours& SocialNeighbours::current() {
    return socialSlot()->neighbours;
}

std::string Localized(const std::string& key) {
    return LocalizationManager::Text(key);
}

// A filled inRoom hook decides alone; the rooms service is asked only when the hook is empty. With
// neither, the answer is false.
bool InRoomNow() {
    auto& n = SocialNeighbours::current();
    if (n.inRoom) return n.inRoom();
    auto* rooms = account::OnlineServices::current().roomsInUse();
    return rooms && rooms->inRoom();
}

// Uses the same precedence as InRoomNow and gives an empty string when there is no rooms service.
std::string CurrentRoomName() {
    auto& n = SocialNeighbours::current();
    if (n.currentRoomName) return n.currentRoomName();
    auto* rooms = account::OnlineServices::current().roomsInUse();
    return rooms ? rooms->roomName() : std::string();
}

bool ChatSwitchOn() {
    return AccountDataScript::record().PHOTON_CHAT_MESSAGING_FOR_INVITE == 1;
}

ChatManager* ChatManager::instance() {
    auto* s = socialSlot();
    return s ? s->chat : nullptr;
}

// The first manager to wake takes the slot; a later one does not replace it.
void ChatManager::Awake() {
    if (auto* s = socialSlot(); s && !s->chat) s->chat = this;
}

// The event source holds a plain pointer to this object, so it has to be removed before the object
// goes. The slot is cleared only if it points here, so destroying a second manager leaves the
// first one registered.
void ChatManager::OnDestroy() {
    if (listening_ && online::Attached()) online::ChatEvents().remove(this);
    listening_ = false;
    if (auto* s = socialSlot(); s && s->chat == this) s->chat = nullptr;
}

// Needs the switch on and both the account id and the session ticket; otherwise it returns without
// touching the service.
void ChatManager::ConnectToChatServer() {
    if (!ChatSwitchOn()) return;
    auto& r = AccountDataScript::record();
    if (!r.PLAYFAB_ID || !r.PLAYFAB_SESSION_TICKET) return;
    try {
        auto& chat = online::Chat();
        // Registers once over all reconnects, since a second registration could deliver each
        // message twice. It comes before Connect so that no event of the new connection is missed.
        if (!listening_) {
            online::ChatEvents().add(this);
            listening_ = true;
        }
        // A new connection replaces the old one.
        if (chat.State() == services::chat::ChatState::Connecting ||
            chat.State() == services::chat::ChatState::ConnectedToFrontEnd)
            chat.Disconnect();
        hasClient = true;
        // Stops the earlier pump first, so a reconnect does not leave two running. The new one
        // first fires after 0.1 seconds, then once a second.
        cancelInvoke("ServiceClient");
        invokeRepeating("ServiceClient", 0.1, 1.0, [this] { ServiceClient(); });
        const std::string appId =
            context().settings().getString("chat.appId", "00000000-0000-0000-0000-000000000000");
        chat.Connect(appId, "1.0", {*r.PLAYFAB_ID, *r.PLAYFAB_SESSION_TICKET});
    } catch (const std::exception& e) {
        // A failure ends here as a warning, so sign-in and the senders that call this carry on.
        context().log().warning(std::string("chat connection not opened: ") + e.what());
    }
}

// The conditions are tested on every tick because the switch or the service can change while the
// timer runs.
void ChatManager::ServiceClient() {
    if (!ChatSwitchOn() || !hasClient || !online::Attached()) return;
    online::Chat().Service();
}

void ChatManager::Disconnect() {
    if (!ChatSwitchOn() || !hasClient) return;
    cancelInvoke("ServiceClient");
    if (online::Attached()) online::Chat().Disconnect();
}

bool ChatManager::SendPrivate(const std::string& target, const std::string& text) {
    if (!hasClient || target.empty() || !online::Attached()) return false;
    return online::Chat().SendPrivateMessage(target, text);
}

// The claim goes to the account's own id, so its other devices receive it. For example, when
// device B connects, device A gets B's device id, sees that it differs from its own and ends up in
// onOtherDevice.
void ChatManager::OnConnected() {
    if (!ChatSwitchOn()) return;
    isConnectedToServer = true;
    context().log().info("Chat connected!");
    auto& r = AccountDataScript::record();
    if (r.PLAYFAB_ID)
        SendPrivate(*r.PLAYFAB_ID, JoinMessage(DEVICE_ID, {account::DeviceUniqueIdentifier()}));
}

// The order is room, chat, then login: the table is left while the session still exists,
// preferably through the hook that returns to the lobby.
void ChatManager::onOtherDevice() {
    // The device that connected last with this account keeps it.
    if (InRoomNow()) {
        auto& n = SocialNeighbours::current();
        if (n.leaveRoomToLobby) {
            n.leaveRoomToLobby();
        } else if (auto* rooms = account::OnlineServices::current().roomsInUse()) {
            rooms->leaveRoom();
        }
    }
    Disconnect();
    if (auto* login = account::LoginManager::instance()) {
        login->onFacebookLogout(true);
        if (auto* n = login->explanationTxt_5.get()) n->setActive(false);
        // Written after the logout call so that this warning is the text left on the label.
        if (auto* t = login->LabelStatus.get()) t->text = Localized("FARKLI CİHAZ GİRİŞ UYARI");
    }
}

}  // namespace zintu::social
