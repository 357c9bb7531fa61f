// The friend messages: the dispatcher of received texts and the senders. Every decision uses
// the chat service's verified sender; an id or name a text carries is only shown, never trusted.
#include "account/AccountDataScript.h"
#include "account/LoginManager.h"
#include "account/Services.h"
#include "account/UIManagerIhaleliIhalesizEsli.h"
#include "platform/services/backend/Backend.h"
#include "social/ChatManager.h"
#include "social/FriendDetailsController.h"
#include "social/FriendRules.h"
#include "social/FriendsAndLeaderBoard.h"
#include "social/SocialSlot.h"

namespace zintu::social {

using account::AccountDataScript;

namespace {

// Empty when no account is signed in; callers compare or test the result instead of handling a
// missing id.
std::string ownId() {
    const auto& id = AccountDataScript::record().PLAYFAB_ID;
    return id ? *id : std::string();
}
std::string ownName() {
    // A "/" in the name would shift the fields after it.
    const auto& n = AccountDataScript::record().LABEL_DISPLAY_NAME;
    return n ? backend::wire::recordSafe(*n) : std::string();
}

}  // namespace

// Classifies the text once and passes the split fields to one handler. Field 0 is the message tag,
// so the payload starts at 1: a friend request joined from {name, id} arrives as tag, name, id.
// The handlers check the field count before they index.
void ChatManager::OnPrivateMessage(const std::string& sender, const std::string& message,
                                   const std::string&) {
    if (!ChatSwitchOn()) return;
    const auto kind = ClassifyMessage(sender, ownId(), account::DeviceUniqueIdentifier(), message);
    const auto fields = SplitFields(message);
    switch (kind) {
        case MessageKind::OtherDeviceClaim:
            onOtherDevice();
            break;
        case MessageKind::Invitation:
            onInvitation(sender, fields);
            break;
        case MessageKind::GiftChip:
            onGiftChip(sender, fields);
            break;
        case MessageKind::RequestAccepted:
            onRequestAccepted(sender, fields);
            break;
        case MessageKind::RequestRejected:
            onRequestRejected(sender, fields);
            break;
        case MessageKind::Request:
            onRequest(sender, fields);
            break;
        case MessageKind::InvitationDeclined:
            if (auto* f = FriendsAndLeaderBoard::instance())
                if (auto* p = f->friendRejectedInvitationPanel.get()) p->setActive(true);
            break;
        // Texts of an unknown kind are dropped without a reply.
        default:
            break;
    }
}

// Only gathers facts: PlanInvitation decides from them and the screen carries the plan out. The
// blocked flag is looked up by the verified sender, and a sender without a friend record leaves it
// at its default.
void ChatManager::onInvitation(const std::string& sender, const std::vector<std::string>& fields) {
    auto* f = FriendsAndLeaderBoard::instance();
    if (!f) return;
    InvitationFacts facts;
    facts.verifiedSender = sender;
    facts.fields = fields;
    if (auto* d = FriendDetailsController::instance())
        if (auto* rec = d->find(sender)) facts.senderBlocked = rec->blocked();
    facts.inRoom = InRoomNow();
    facts.ownVersion = AccountDataScript::record().APP_VERSION_NUMBER;
    f->ApplyInvitationPlan(PlanInvitation(facts));
}

void ChatManager::onGiftChip(const std::string& sender, const std::vector<std::string>& fields) {
    auto* d = FriendDetailsController::instance();
    // Only a friend's notice is followed up, so a stranger cannot cause backend calls.
    if (fields.size() < 2 || !d || !d->find(sender)) return;
    // A notice only: the balance shown is the backend's, read again now.
    auto* backend = account::OnlineServices::current().backendInUse();
    const auto id = ownId();
    if (!backend || id.empty()) return;
    // The reply can arrive after this component is destroyed or after another account has signed
    // in. The token covers the first case and the captured id the second; either way the reply is
    // dropped. On an error the shown balance stays as it is.
    auto alive = lifeToken();
    backend->executeCloudFunction(
        std::string(backend::wire::fn::loadFriendStats), id,
        [alive, id](const nlohmann::json& result) {
            if (alive.expired() || ownId() != id) return;
            const auto* list = result.is_object() && result.contains("returnLogValue")
                                   ? &result["returnLogValue"]
                                   : nullptr;
            if (!list || !list->is_array()) return;
            // The reply is a list of strings, of which only the two-field "BC" entry matters. For
            // example, "BC/1500" splits into "BC" and "1500" and sets BC_COIN to 1500; other
            // entries are skipped.
            for (const auto& e : *list) {
                if (!e.is_string()) continue;
                auto f = SplitFields(e.get<std::string>());
                if (f.size() != 2 || f[0] != "BC") continue;
                auto& r = AccountDataScript::record();
                // The record is updated before the texts are refreshed, so they show the new
                // balance.
                r.BC_COIN = FieldAsInt(f[1]);
                AccountDataScript::RefreshCoinText();
                auto& n = account::AccountNeighbours::current();
                if (n.setTotalGoldText) n.setTotalGoldText();
            }
        },
        [](const backend::Error&) {});
}

void ChatManager::onRequestAccepted(const std::string& sender,
                                    const std::vector<std::string>& fields) {
    auto* f = FriendsAndLeaderBoard::instance();
    // An acceptance counts only if this player sent a request to that sender, as recorded by
    // SendFriendRequest. Otherwise anyone could add themselves as a friend with one message.
    if (!f || fields.size() < 3 || !f->sentFriendRequestIds.count(sender)) return;
    // Removing the entry first makes a repeated acceptance fail the check above.
    f->sentFriendRequestIds.erase(sender);
    f->AddFriendToPlayfabAccount(sender);
    f->ShowRequestResult(ShortenedName(fields[2]) + " " + Localized("İLE ARKADAŞ OLDUNUZ!"), true);
}

// Only shows a notice with the name from field 1; no friend data changes, so the sender is not
// needed.
void ChatManager::onRequestRejected(const std::string&, const std::vector<std::string>& fields) {
    auto* f = FriendsAndLeaderBoard::instance();
    if (!f || fields.size() < 2) return;
    f->ShowRequestResult(
        ShortenedName(fields[1]) + " " + Localized("ARKADAŞLIK İSTEĞİNİZİ REDDETTİ!"), false);
}

void ChatManager::onRequest(const std::string& sender, const std::vector<std::string>& fields) {
    auto* f = FriendsAndLeaderBoard::instance();
    // The id the request carries must be the sender's own.
    if (!f || fields.size() < 3 || fields[2] != sender) return;
    // Keeps the id for the answer the player gives later in the panel; the name in field 1 is used
    // for display only.
    f->requestSenderPlayfabID = sender;
    if (auto* p = f->friendRequestPanel.get()) p->setActive(true);
    if (auto* t = f->friendRequestText.get())
        t->text = ShortenedName(fields[1]) + " " + Localized("SİZİNLE ARKADAŞ OLMAK İSTİYOR!");
}

// ---- senders ----

void ChatManager::SelectFriendToPlay(int index) {
    auto* d = FriendDetailsController::instance();
    auto* f = FriendsAndLeaderBoard::instance();
    // The index comes from a row of the list, which may have changed since, so both ends of the
    // range are checked.
    if (!d || !f || index < 0 || index >= static_cast<int>(d->friendsList.size())) return;
    // Must be set before PlayTogether, which takes its target from the active friend and not from
    // an argument.
    d->activeFriend = index;
    if (d->friendsList[index].blocked()) {
        if (auto* p = f->warningYouAlreadyBlockedPanel.get()) p->setActive(true);
        return;
    }
    f->CloseFriendsScreen();
    // In a room the invitation goes out at once. Otherwise the table creation hook opens first,
    // and the chosen friend stays active for the invitation that follows.
    if (InRoomNow()) {
        PlayTogether();
    } else if (auto& n = SocialNeighbours::current(); n.openTableCreationForFriend) {
        n.openTableCreationForFriend();
    }
}

void ChatManager::PlayTogether() {
    auto& r = AccountDataScript::record();
    // Without a client this call only opens the connection; the invitation is neither sent nor
    // queued.
    if (!hasClient && ChatSwitchOn()) {
        ConnectToChatServer();
        return;
    }
    auto* d = FriendDetailsController::instance();
    auto* f = FriendsAndLeaderBoard::instance();
    auto* target = d ? d->active() : nullptr;
    if (!target || !f) return;
    // Checked again here because this method can also be called without going through
    // SelectFriendToPlay.
    if (target->blocked()) {
        if (auto* p = f->warningYouAlreadyBlockedPanel.get()) p->setActive(true);
        return;
    }
    // The room name is stored on the screen before either channel is used, and the chat text below
    // reads it from there.
    f->friendRoomName = CurrentRoomName();
    auto& n = SocialNeighbours::current();
    // Push takes precedence: when it is switched on, the chat is not used, even if the chat switch
    // is on too.
    if (r.FIREBASE_CLOUD_MESSAGING_FOR_INVITE == 1) {
        if (n.sendPushInvitation) n.sendPushInvitation(target->PlayFabID);
    } else if (ChatSwitchOn()) {
        // The chat text has five fields: tag, room name, sender name, version and game kind. The
        // version lets the receiver compare it with its own. Changing the order means changing
        // PlanInvitation as well.
        const std::string kind = n.gameKindName ? n.gameKindName() : std::string("Ikili");
        SendPrivate(target->PlayFabID,
                    JoinMessage(CHAT_INVITATION, {f->friendRoomName, ownName(),
                                                  std::to_string(r.APP_VERSION_NUMBER), kind}));
    }
}

void ChatManager::SendFriendRequest(const std::string& target) {
    if (!hasClient) {
        ConnectToChatServer();
        return;
    }
    auto* f = FriendsAndLeaderBoard::instance();
    // Requests to nobody, to oneself or to an existing friend are dropped silently.
    if (!f || target.empty() || target == ownId() || f->CheckAlreadyFriend(target) ||
        !ChatSwitchOn())
        return;
    // The target is remembered only when the send succeeded, because onRequestAccepted honours an
    // acceptance only from a remembered id.
    if (SendPrivate(target, JoinMessage(FRIEND_REQUEST, {ownName(), ownId()})))
        f->sentFriendRequestIds.insert(target);
}

// The id comes before the name here, the reverse of a request, so onRequestAccepted reads the name
// from field 2.
void ChatManager::SendIfRequestAccepted(const std::string& playFabId) {
    if (ChatSwitchOn() && hasClient)
        SendPrivate(playFabId, JoinMessage(FRIEND_REQUEST_ACCEPT, {ownId(), ownName()}));
}

// Carries the name alone, which onRequestRejected reads from field 1.
void ChatManager::SendIfFriendRequestRejected(const std::string& playFabId) {
    if (ChatSwitchOn() && hasClient)
        SendPrivate(playFabId, JoinMessage(FRIEND_REQUEST_REJECT, {ownName()}));
}

// The message names no amount: the receiver treats it as a cue to read its balance from the
// backend again.
void ChatManager::GiveInfoToFriendAboutGiftChip(const std::string& playFabId) {
    if (!hasClient) {
        ConnectToChatServer();
        return;
    }
    if (!ChatSwitchOn()) return;
    SendPrivate(playFabId,
                JoinMessage(GIFT_CHIP, {ownName(), AccountDataScript::record().APP_VERSION}));
}

}  // namespace zintu::social
