/*
 * Keeps the push token, registers it with the backend and turns received messages into answers to
 * game invitations. A token comes in through the subscription or PushKey, RegisterForPush sends
 * it, and a successful registration opens the channel that feeds OnMessageReceived. That method
 * stores the message in the run state and picks one of two Plan functions, which decide from plain
 * data without side effects; answer then carries the plan out through the neighbours' hooks.
 * Callbacks that may run later capture the app context, not the component, and look the instance
 * up again.
 */
#include "account/CrashlyticsInit.h"

#include <nlohmann/json.hpp>

#include "account/AccountDataScript.h"
#include "account/Services.h"
#include "account/TitleData.h"
#include "platform/engine/Context.h"
#include "platform/engine/Widgets.h"
#include "platform/services/OnlineServices.h"
#include "platform/services/backend/Backend.h"
#include "platform/services/push/PushTokenSource.h"
#include "shared/Localization.h"

namespace zintu::account {

namespace {

// A text counts as an invitation only if it contains this marker, at whatever position.
constexpr const char* kInvitation = "GameInvitation";

// Keeps empty parts and returns at least one element: "a//b" gives "a", "", "b", and an empty text
// gives one empty string. Callers rely on this when they read element 0 without a size check.
std::vector<std::string> split(const std::string& s, char sep) {
    std::vector<std::string> out;
    std::size_t from = 0;
    for (;;) {
        auto at = s.find(sep, from);
        out.push_back(s.substr(from, at == std::string::npos ? std::string::npos : at - from));
        if (at == std::string::npos) return out;
        from = at + 1;
    }
}

// A sender who is not in the friends list gets an empty tag and so is not treated as blocked.
std::string tagOf(const InvitationContext& c, const std::string& id) {
    std::string tag;
    for (const auto& f : c.friends)
        if (f.PlayFabID == id) tag = f.friendTag;  // the last entry wins
    return tag;
}

// The instance pointer does not own the component: Awake sets it and OnDestroy clears it, while
// the other two members outlast both.
struct CrashlyticsSlot {
    CrashlyticsInit* instance = nullptr;
    PushRunState run;
    PushNeighbours neighbours;
};

}  // namespace

// "Ali Veli Can" becomes "Ali Veli", but "Ali Veli" becomes "Ali". A name containing "Misafir" is
// returned unchanged however many words it has.
std::string InvitationShownName(const std::string& name) {
    if (name.find("Misafir") != std::string::npos) return name;
    auto words = split(name, ' ');
    if (words.size() > 2) return words[0] + " " + words[1];
    return words[0];
}

// Sender "A1" with data "GameInvitation/R7/Ali Veli/12" splits into A1, GameInvitation, R7, Ali
// Veli and 12. The room is R7, and with app version 12 and no room joined the panel shows "Ali".
// Fields after the fifth are ignored.
InvitationPlan PlanGameInvitationCheck(const std::string& sender, const std::string& data,
                                       const InvitationContext& c) {
    InvitationPlan p;
    const std::string text = sender + "/" + data;
    const auto parts = split(text, '/');
    // One's own invitations and texts without the marker leave the plan at its default, Ignore.
    if (parts[0] == c.ownId || text.find(kInvitation) == std::string::npos) return p;
    const std::string tag = tagOf(c, parts[0]);
    if (parts.size() < 3) return p;
    p.roomName = parts[2];
    // With only three or four fields the room name is kept but the answer stays Ignore.
    if (parts.size() < 5) return p;
    const std::string name = parts[3];
    // An unreadable version counts as 0, which leads to the busy answer unless the app's own
    // number is 0 too.
    const int version = ReadTitleInteger(parts[4]).value_or(0);
    p.showThirdSeatLabel = true;
    // The block test comes first, so a blocked sender gets that answer even while the player is in
    // a room.
    if (tag == "Block") {
        p.answer = InvitationAnswer::RejectBlocked;
    } else if (c.inRoom || version != c.appVersionNumber) {
        p.answer = InvitationAnswer::RejectBusy;
    } else {
        p.answer = InvitationAnswer::ShowPanel;
        p.panelName = InvitationShownName(name);
    }
    return p;
}

// Here the room sits behind a dash in the sixth field: sender "A1" with data
// "GameInvitation/b/c/d/x-R7" gives room R7. No version is compared on this path, so only being in
// a room leads to the busy answer.
InvitationPlan PlanGameInvitationCheckWhenDataEmpty(const std::string& sender,
                                                    const std::string& data,
                                                    const std::string& titleData,
                                                    const InvitationContext& c) {
    InvitationPlan p;
    const std::string text = sender + "/" + data;
    const auto parts = split(text, '/');
    if (parts[0] == c.ownId || text.find(kInvitation) == std::string::npos) return p;
    const std::string tag = tagOf(c, parts[0]);
    if (parts.size() < 6) return p;
    const auto dashed = split(parts[5], '-');
    if (dashed.size() < 2) return p;
    p.roomName = dashed[1];
    // Only the first word of the title is taken, so the shown name is a single word here.
    const std::string name = split(titleData, ' ')[0];
    if (tag == "Block") {
        p.answer = InvitationAnswer::RejectBlocked;
    } else if (c.inRoom) {
        p.answer = InvitationAnswer::RejectBusy;
    } else {
        p.answer = InvitationAnswer::ShowPanel;
        p.panelName = InvitationShownName(name);
    }
    return p;
}

PushNeighbours& PushNeighbours::current() {
    return engine::ctx().get<CrashlyticsSlot>().neighbours;
}

// Gives null outside an app context or before the slot exists, so callers test the result.
CrashlyticsInit* CrashlyticsInit::instance() {
    auto* app = engine::currentContext();
    auto* slot = app ? app->find<CrashlyticsSlot>() : nullptr;
    return slot ? slot->instance : nullptr;
}

PushRunState& CrashlyticsInit::run() {
    return engine::ctx().get<CrashlyticsSlot>().run;
}

void CrashlyticsInit::Awake() {
    auto& slot = context().get<CrashlyticsSlot>();
    // The first component of the scene entry serves; another one does nothing.
    if (slot.instance) return;
    slot.instance = this;
    // Start checks this flag, which keeps a second component from subscribing.
    primary_ = true;
}

void CrashlyticsInit::OnDestroy() {
    auto& slot = context().get<CrashlyticsSlot>();
    // The comparison matters because a second component is destroyed too, and it must not clear
    // the first one's registration.
    if (slot.instance == this) slot.instance = nullptr;
}

void CrashlyticsInit::Start() {
    if (!primary_) return;
    auto& state = run();
    state.kept = true;
    if (state.subscribed) return;
    // Once a run: the handler stays subscribed across scene entries.
    state.subscribed = true;
    // The handler outlives this component, so it captures the context instead of this. A token
    // that arrives while no component exists goes straight into the run state.
    engine::AppContext* app = &context();
    services::push::PushTokens().Subscribe([app](const std::string& token) {
        engine::ContextScope use(*app);
        if (auto* c = instance())
            c->OnTokenReceived(token);
        else
            run().pushToken = token;
    });
}

void CrashlyticsInit::OnTokenReceived(const std::string& token) {
    run().pushToken = token;
}

void CrashlyticsInit::PushKey(const std::string& token) {
    // An empty token leaves the stored one in place, and registration goes on with that.
    if (!token.empty()) run().pushToken = token;
    RegisterForPush();
}

void CrashlyticsInit::RegisterForPush() {
    auto& r = AccountDataScript::record();
    const std::string token = run().pushToken;
    // Registration needs both a token and a signed-in player; when either is missing nothing is
    // sent and nothing is counted.
    if (token.empty() || !r.PLAYFAB_ID || r.PLAYFAB_ID->empty()) return;
    auto* b = OnlineServices::current().backendInUse();
    if (!b) return;
    engine::AppContext* app = &context();
    ++run().registrations;
    // Storing the key and registering the device are separate requests, and a failure of one does
    // not stop the other. Only the registration's success opens the channel.
    b->updateUserData(
        {{"PUSH_KEY", token}}, [app] { app->log().info("push key stored"); },
        [app](const backend::Error& e) { app->log().warning("push key not stored: " + e.name); });
    b->registerAndroidPush(
        token, true, "Push notifications registered successfully",
        [app] {
            engine::ContextScope use(*app);
            app->log().info("push registered");
            if (auto* c = instance()) c->openChannel();
        },
        [app](const backend::Error& e) {
            engine::ContextScope use(*app);
            app->log().warning("push registration failed: " + e.name);
        });
}

void CrashlyticsInit::openChannel() {
    const auto& r = AccountDataScript::record();
    // Checked here because this runs from a callback, after the request has completed.
    if (!r.PLAYFAB_SESSION_TICKET || run().pushToken.empty()) return;
    engine::AppContext* app = &context();
    try {
        services::online::Push().open(*r.PLAYFAB_SESSION_TICKET, run().pushToken,
                                      [app](const nlohmann::json& message) {
                                          engine::ContextScope use(*app);
                                          if (auto* c = instance()) c->OnMessageReceived(message);
                                      });
    } catch (const std::exception& e) {
        // No push channel in this app (no game server attached).
        app->log().warning(std::string("push channel: ") + e.what());
    }
}

void CrashlyticsInit::OnMessageReceived(const nlohmann::json& e) {
    try {
        auto& s = run();
        // Cleared first so that the text of an earlier push cannot be taken for this one's.
        s.messageData.clear();
        const nlohmann::json* notification = nullptr;
        if (auto it = e.find("notification"); it != e.end() && it->is_object()) notification = &*it;
        if (notification) s.notificationTitleData = notification->value("title", "");
        s.isDataFromCloudScriptFound = false;
        if (auto it = e.find("data"); it != e.end() && it->is_object()) {
            for (const auto& [key, value] : it->items()) {
                // Asking a non-string value for a string would throw and lose the whole push, so
                // such values are skipped. The marker is looked for under every key, and if
                // several values carry it the last one visited wins.
                if (!value.is_string()) continue;
                const std::string v = value.get<std::string>();
                if (v.find(kInvitation) != std::string::npos) {
                    s.messageData = v;
                    s.isDataFromCloudScriptFound = true;
                }
                if (key == "playerID") s.senderPlayfabID = v;
            }
        }
        if (!s.isDataFromCloudScriptFound && notification)
            s.messageData = notification->value("body", "");
        // A push with only a data part updates the stored fields but is not answered here.
        if (!notification) return;
        // The same push delivered again is answered once.
        const std::string seen = s.senderPlayfabID + "\n" + s.messageData;
        if (!s.handled.insert(seen).second) return;
        if (s.isDataFromCloudScriptFound)
            GameInvitationCheck(s.messageData);
        else
            GameInvitationCheckWhenDataEmpty(s.messageData, s.notificationTitleData);
    } catch (const std::exception&) {
        // An unreadable push shows nothing.
    }
}

namespace {

// Unset hooks have mild defaults: not in a room, and no friends, which means nobody counts as
// blocked.
InvitationContext invitationContext() {
    InvitationContext c;
    const auto& r = AccountDataScript::record();
    c.ownId = r.PLAYFAB_ID.value_or("");
    c.appVersionNumber = r.APP_VERSION_NUMBER;
    auto& n = PushNeighbours::current();
    c.inRoom = n.inRoom && n.inRoom();
    if (n.friendsList) c.friends = n.friendsList();
    return c;
}

}  // namespace

void CrashlyticsInit::GameInvitationCheck(const std::string& data) {
    try {
        answer(PlanGameInvitationCheck(run().senderPlayfabID, data, invitationContext()));
    } catch (const std::exception&) {
    }
}

void CrashlyticsInit::GameInvitationCheckWhenDataEmpty(const std::string& data,
                                                       const std::string& titleData) {
    try {
        auto plan = PlanGameInvitationCheckWhenDataEmpty(run().senderPlayfabID, data, titleData,
                                                         invitationContext());
        plan.showThirdSeatLabel = false;
        answer(plan);
    } catch (const std::exception&) {
    }
}

void CrashlyticsInit::answer(const InvitationPlan& plan) {
    auto& n = PushNeighbours::current();
    // Stored before any hook runs, and also for an ignored plan that got as far as the room, so a
    // reject hook can already read the room name from the run state.
    if (plan.roomName) run().friendRoomName = *plan.roomName;
    if (plan.showThirdSeatLabel && n.showThirdSeatNameLabel) n.showThirdSeatNameLabel();
    switch (plan.answer) {
        case InvitationAnswer::Ignore:
            break;
        case InvitationAnswer::RejectBlocked:
            if (n.RejectFriendsGame) n.RejectFriendsGame();
            break;
        case InvitationAnswer::RejectBusy:
            if (n.RejectBusyFriendsGame) n.RejectBusyFriendsGame();
            break;
        case InvitationAnswer::ShowPanel:
            if (auto* panel = n.gameInvitationPanel.get()) panel->setActive(true);
            if (auto* t = n.gameInvitationText.get())
                t->text = plan.panelName + " " + LocalizationManager::Text("DAVET MESAJI");
            break;
    }
}

// Makes the same choice between the two paths as OnMessageReceived, from the stored fields, but
// does not consult the set of handled invitations.
void CrashlyticsInit::CheckPendingGameInvitation() {
    const auto& s = run();
    if (!s.isGameInvitationPushReceived) return;
    if (s.isDataFromCloudScriptFound)
        GameInvitationCheck(s.messageData);
    else
        GameInvitationCheckWhenDataEmpty(s.messageData, s.notificationTitleData);
}

}  // namespace zintu::account
