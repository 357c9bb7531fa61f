// The room-service connection: connect, the bounded reconnect after a failure, the disconnect
// handling, the ping watch, the service's user limit, background and return, quit, and the
// rate-the-app prompt.
#include <chrono>
#include <exception>

#include "account/AccountDataScript.h"
#include "account/LoginManager.h"
#include "account/Services.h"
#include "account/UIManagerIhaleliIhalesizEsli.h"
#include "lobby/LobbyNeighbours.h"
#include "lobby/PhotonLobbyScript.h"
#include "platform/engine/Context.h"
#include "platform/engine/Widgets.h"
#include "platform/services/rate/RatePrompt.h"
#include "shared/FirebaseManager.h"
#include "shared/Localization.h"
#include "shared/PanelAnimator.h"

namespace zintu::lobby {

using account::AccountDataScript;
using account::AccountRecord;
using account::LoginManager;
using services::rooms::DisconnectCause;

namespace {

// Keeps one room client attached to the lobby component and turns its callbacks into lobby state.
// Awake puts the component into a per-context slot, which is how instance() and
// ConnectToPhotonNetwork find it. A failed connect starts a named retry tick that goes through
// disconnectHandling back to ConnectToPhotonNetwork, until OnConnectedToMaster stops it or the
// attempts run out. Pause, return and quit leave the room first, and gamePauseStatus blocks new
// connects in between. max_call_counter and isMaxCallFinished carry the retry state between these
// callbacks.
struct LobbySlot {
    PhotonLobbyScript* instance = nullptr;
};

// Timers are started, tested and cancelled by these names, so every use has to pass the same
// constant.
constexpr const char* kRetryTick = "InvokeOnDisconnectedFromPhoton";
constexpr const char* kPingCheck = "CheckPing";

}  // namespace

// Null without a current context, before Awake has filled the slot and after OnDestroy has cleared
// it, so callers test the result.
PhotonLobbyScript* PhotonLobbyScript::instance() {
    auto* app = engine::currentContext();
    auto* slot = app ? app->find<LobbySlot>() : nullptr;
    return slot ? slot->instance : nullptr;
}

RoomCreatorState& RoomCreatorState::current() {
    return engine::ctx().get<RoomCreatorState>();
}

LobbyNeighbours& LobbyNeighbours::current() {
    return engine::ctx().get<LobbyNeighbours>();
}

void PhotonLobbyScript::Awake() {
    context().get<LobbySlot>().instance = this;
    attachRooms();
}

void PhotonLobbyScript::OnDestroy() {
    auto& slot = context().get<LobbySlot>();
    // The slot is cleared only while it still names this component; a lobby that registered later
    // keeps its entry.
    if (slot.instance == this) slot.instance = nullptr;
    // Only the client still in use is known to be alive.
    if (attached_ && attached_ == account::OnlineServices::current().roomsInUse())
        attached_->removeListener(this);
    attached_ = nullptr;
}

// Looked up again on each call because the client in use can change; null when there is none.
services::rooms::RoomService* PhotonLobbyScript::roomsService() const {
    return account::OnlineServices::current().roomsInUse();
}

// The room client may be made or swapped after the scene started (the app attaches its
// server once the scene is loaded).
void PhotonLobbyScript::attachRooms() {
    auto* now = roomsService();
    // A client already attached is not added again, so calling this before every connect does not
    // double the callbacks.
    if (now == attached_) return;
    attached_ = now;
    if (now) now->addListener(this);
}

// ---- connect ----

void PhotonLobbyScript::ConnectToPhotonNetwork() {
    // Works through instance() instead of this, so a connect is possible with no lobby component;
    // only the attach step is then left out. Attaching comes before connect() so that the lobby
    // hears the outcome of this attempt.
    auto* lobby = instance();
    if (lobby && lobby->gamePauseStatus) return;
    if (lobby) lobby->attachRooms();
    auto* room = account::OnlineServices::current().roomsInUse();
    if (!room) return;
    const auto& r = AccountDataScript::record();
    room->setBackgroundTimeout(0.11);
    room->connect({kGameVersion, r.PLAYFAB_SESSION_TICKET.value_or("")});
}

// Ends a failure episode: the tick stops and both retry values are reset, so the next failure has
// the full number of attempts again. The landing follows whether or not the reconnecting panel was
// up.
void PhotonLobbyScript::OnConnectedToMaster() {
    isMaxCallFinished = false;
    cancelInvoke(kRetryTick);
    max_call_counter = 0;
    if (!nodeShown(view.panelReconnecting)) {
        // One ping watch per connection.
        cancelInvoke(kPingCheck);
        invokeRepeating(kPingCheck, 0.1, 10, [this] { CheckPing(); });
    } else {
        // While isInAppProcessing answers true the reconnecting panel stays up; an unset hook
        // counts as false.
        auto& n = LobbyNeighbours::current();
        if (!(n.isInAppProcessing && n.isInAppProcessing()))
            showNode(view.panelReconnecting, false);
    }
    landing();
}

// Lands a second time after OnConnectedToMaster, so everything landing() does has to bear being
// repeated.
void PhotonLobbyScript::OnJoinedLobby() {
    landing();
}

// Warns once: a ping of 801 opens the panel, 800 does not, and after that pingWarningShowed makes
// the repeating check return at once.
void PhotonLobbyScript::CheckPing() {
    auto* room = roomsService();
    if (!room || pingWarningShowed) return;
    if (room->ping() > 800) {
        showNode(view.pingWarningPanel, true);
        pingWarningShowed = true;
    }
}

// ---- failures and retries ----

void PhotonLobbyScript::OnConnectFailed(DisconnectCause) {
    // One retry tick per failure episode: a second failure while it runs adds nothing.
    if (isMaxCallFinished || isInvoking(kRetryTick)) return;
    invokeRepeating(kRetryTick, 0.25, 1, [this] { InvokeOnDisconnectedFromPhoton(); });
}

// Each tick is one attempt. With max_Call_For_Reconnect at 3, the first three ticks raise the
// counter to 3 and reconnect, and the fourth takes the lower path: panel hidden, logout, tick
// cancelled.
void PhotonLobbyScript::InvokeOnDisconnectedFromPhoton() {
    if (max_call_counter < max_Call_For_Reconnect) {
        ++max_call_counter;
        isMaxCallFinished = false;
        disconnectHandling();
        return;
    }
    showNode(view.panelReconnecting, false);
    if (auto* login = LoginManager::instance()) login->onFacebookLogout(false);
    max_call_counter = 0;
    // Stays true until the master server is reached, which keeps OnConnectFailed from starting a
    // new tick and disconnectHandling from connecting by itself.
    isMaxCallFinished = true;
    cancelInvoke(kRetryTick);
}

void PhotonLobbyScript::OnDisconnected(DisconnectCause) {
    disconnectHandling();
}

// Shared by a real disconnect and by the retry tick, so it can run several times in one episode.
void PhotonLobbyScript::disconnectHandling() {
    const auto& r = AccountDataScript::record();
    // Gives up only when neither coins nor stats are loaded; one of the two is enough to go on.
    if (!r.isCoinLoaded && !r.isStatsLoaded) return;
    auto& n = LobbyNeighbours::current();
    // During a change to the offline level only the panel is shown; no reconnect starts and the
    // table is not left from here.
    if (n.changingToOfflineLevel && n.changingToOfflineLevel()) {
        showNode(view.panelReconnecting, true);
        return;
    }
    try {
        isPanelWaiting = false;
        isConnectedFromSearch = false;
        if (!isMaxCallFinished) {
            auto* room = roomsService();
            // A retry tick may come while the last attempt still runs; that one goes on.
            if (!room || !room->connecting()) ConnectToPhotonNetwork();
            if (r.TRYING_LOGIN_TYPE != AccountRecord::LOGIN_FACEBOOK)
                showNode(view.panelReconnecting, true);
            if (r.PHOTON_CHAT_MESSAGING_FOR_INVITE == 1) {
                // The chat has its own handler: its failure is logged and the room reconnect goes
                // on, whereas an exception reaching the outer handler logs the player out.
                try {
                    auto& an = account::AccountNeighbours::current();
                    if (an.connectToChatServer) an.connectToChatServer();
                } catch (const std::exception& e) {
                    context().log().info(std::string("chat reconnect failed: ") + e.what());
                }
            }
        }
        // Done even when the attempts are used up, since the table cannot go on without its
        // connection.
        if (isInGameScreen) leaveToLobby(false);
    } catch (const std::exception& e) {
        context().log().error(std::string("disconnect handling failed: ") + e.what());
        if (auto* login = LoginManager::instance()) login->onFacebookLogout(true);
    }
}

void PhotonLobbyScript::OnServiceFull() {
    FirebaseManager::setFirebaseCustomEvent("error_max_ccu_reached_event");
    if (auto* login = LoginManager::instance()) {
        // The logout comes first, so the status text below is the last one written here.
        login->onFacebookLogout(false);
        if (login->LabelStatus)
            login->LabelStatus->text = LocalizationManager::Text(
                "TEŞEKKÜRLER! Sizi şimdi sunucumuza bağlayamıyoruz. Maksimum kullanıcı sayısına "
                "ulaştık, lütfen daha sonra tekrar deneyiniz.");
    }
}

// ---- background and return ----

void PhotonLobbyScript::OnApplicationPause(bool paused) {
    if (paused) {
        // gamePauseStatus pairs the two halves: a second pause in a row, or a return with no pause
        // before it, does nothing.
        if (!gamePauseStatus) backgroundHandling(true);
    } else if (gamePauseStatus) {
        returnHandling(true);
    }
}

// The match asks for a way out and back in while the app stays in front: both halves at once,
// so nothing stays paused.
void PhotonLobbyScript::onDebugApplicationPauseChange() {
    if (gamePauseStatus) return;  // the real return will follow
    backgroundHandling(false);
    returnHandling(false);
}

void PhotonLobbyScript::backgroundHandling(bool pauseClient) {
    // Set before the room is left, so that a disconnect reported meanwhile cannot start a connect.
    // The leave in turn is requested before setPaused(true), while the client still runs.
    gamePauseStatus = true;
    auto& n = LobbyNeighbours::current();
    if (n.cleanTimers) n.cleanTimers();
    if (n.StopTimerForDiscount) n.StopTimerForDiscount();
    auto* room = roomsService();
    if (room && room->inRoom()) leaveToLobby(false);
    lastPauseTime = context().wallClock().nowLocal();
    if (pauseClient && room) room->setPaused(true);
}

void PhotonLobbyScript::returnHandling(bool resumeClient) {
    auto& n = LobbyNeighbours::current();
    if (n.cleanTimers) n.cleanTimers();
    // Cleared before the client resumes: ConnectToPhotonNetwork returns early while it is set, and
    // a disconnect reported on resume would then not reconnect.
    gamePauseStatus = false;
    auto* room = roomsService();
    // What the service said meanwhile (a dropped connection) follows from here.
    if (resumeClient && room) room->setPaused(false);
    // A connect attempt left half done is dropped; an established connection is kept.
    if (room && !room->connected() && room->connecting()) room->disconnect();
    const auto now = context().wallClock().nowLocal();
    bool longAbsence = false;
    if (lastPauseTime) {
        const double hours =
            std::chrono::duration<double, std::ratio<3600>>(now - *lastPauseTime).count();
        // The calendar year needs the time cut to whole days. It guards against a clock that was
        // not set: a pause stamped 1970 never counts as a long absence, however many hours have
        // passed. With a plausible year, 90 minutes give 1.5 and the session goes on, while
        // exactly 120 minutes give 2.0 and end it.
        const auto days = std::chrono::floor<std::chrono::days>(*lastPauseTime);
        const int year = static_cast<int>(std::chrono::year_month_day{days}.year());
        longAbsence = hours >= 2.0 && year > 2017;
    }
    if (longAbsence) {
        if (auto* login = LoginManager::instance()) {
            login->onFacebookLogout(false);
            login->OpenLoginPanel();
        }
        // After the logout there is no account to restart the discount timer for.
        return;
    }
    const auto& r = AccountDataScript::record();
    if (r.PLAYFAB_ID && !r.PLAYFAB_ID->empty() && n.CalculateDiscountTimer)
        n.CalculateDiscountTimer();
}

void PhotonLobbyScript::OnApplicationQuit() {
    auto* room = roomsService();
    if (room && room->inRoom()) leaveToLobby(false);
}

// ---- rate prompt ----

void PhotonLobbyScript::RateBoxDefaults() {
    const std::string lang = Venkor::Localization::Language();
    struct Texts {
        const char *title, *message, *rate, *post, *reject;
    };
    // English stands for every language not matched exactly below. The struct holds pointers to
    // literals, which the RB_ fields take over as text.
    Texts t{"Do you like our game?", "Please support us by voting.", "Yes", "Later", "No"};
    if (lang == "tr")
        t = {"Oyunumuzu beğendiniz mi?", "Lütfen oy vererek bizi destekleyiniz.", "Evet",
             "Daha Sonra", "Hayır"};
    else if (lang == "de")
        t = {"Magst du unser Spiel?", "Bitte unterstützen Sie uns bei der Abstimmung.", "Ja",
             "Später", "Keine"};
    else if (lang == "es")
        t = {"¿Te gusta nuestro juego?", "Por favor apoyenos votando.", "Sí", "Más tarde", "No"};
    else if (lang == "fr")
        t = {"Aimez-vous notre jeu?", "S'il vous plaît, soutenez-nous en votant.", "Oui",
             "Plus tard", "Non"};
    RB_Title = t.title;
    RB_Message = t.message;
    RB_Rate = t.rate;
    RB_Post = t.post;
    RB_Reject = t.reject;
}

void PhotonLobbyScript::ShowRateBox() {
    // The texts are chosen when the delay has run out, so the language in force at that moment
    // counts.
    invoke("ShowRateBox", 0.3, [this] {
        RateBoxDefaults();
        auto& prompt = services::rate::Rate();
        prompt.SetTexts({RB_Title, RB_Message, RB_Rate, RB_Post, RB_Reject});
        prompt.Show();
    });
}

}  // namespace zintu::lobby
