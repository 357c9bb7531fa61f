/*
 * Passes game events to the analytics service and logs them on the way. The public event methods
 * are static and end in send, either through fixedEvent with a name spelled out here or through
 * setFirebaseCustomEvent with a name from the caller. Neither path consults the registered
 * component. That registration sits in a slot of the app context: Awake fills it, OnDestroy
 * empties it and instance reads it back.
 */
#include "shared/FirebaseManager.h"

#include "platform/engine/Context.h"
#include "platform/services/analytics/Analytics.h"

namespace zintu {

namespace {

struct FirebaseSlot {
    FirebaseManager* instance = nullptr;
};

// Both callers run this inside a try block that catches everything. A new caller needs the same
// guard to keep a failure of the service away from game code.
void send(const std::string& event) {
    services::Analytics::current().logEvent(event);
}

}  // namespace

FirebaseManager* FirebaseManager::instance() {
    engine::AppContext* app = engine::currentContext();
    if (!app) return nullptr;
    FirebaseSlot* slot = app->find<FirebaseSlot>();
    // The result is null both when no slot is found and when the slot's component has been
    // destroyed.
    return slot ? slot->instance : nullptr;
}

void FirebaseManager::Awake() {
    context().get<FirebaseSlot>().instance = this;
}

void FirebaseManager::OnDestroy() {
    auto& slot = context().get<FirebaseSlot>();
    // If another component's Awake has already replaced the pointer, that newer registration must
    // survive the end of this one.
    if (slot.instance == this) slot.instance = nullptr;
}

void FirebaseManager::setFirebaseCustomEvent(const std::string& event_name) {
    try {
        // Logging comes before sending, so the event name is in the log even when send throws.
        engine::logInfo("Firebase error event -> " + event_name);
        send(event_name);
    } catch (...) {
        engine::logInfo("Firebase not init.");
    }
}

void FirebaseManager::fixedEvent(const std::string& line, const std::string& event) {
    try {
        engine::logWarning(line);
        send(event);
    } catch (...) {
        engine::logInfo("Firebase not init.");
    }
}

void FirebaseManager::SendEventWhenSingleGameStarts() {
    fixedEvent("start_new_game", "start_new_game");
}
void FirebaseManager::SendEventWhenSingleGameFinishedWithWin() {
    fixedEvent("game_finished_win", "game_finished_win");
}
void FirebaseManager::SendEventWhenSingleGameFinishedWithLose() {
    fixedEvent("game_finished_lose", "game_finished_lose");
}
void FirebaseManager::SendEventWhenSingleGameFinished() {
    fixedEvent("game_finished_draw", "game_finished_draw");
}
void FirebaseManager::SendEventWhenDortluGameEndsWithWin() {
    fixedEvent("game_finished_dortlu_win", "game_finished_dortlu_win");
}
void FirebaseManager::SendEventWhenDortluGameEndsWithLose() {
    fixedEvent("game_finished_dortlu_lose", "game_finished_dortlu_lose");
}
void FirebaseManager::SendEventWhenEsliGameEndsWithWin() {
    fixedEvent("game_finished_esli_win", "game_finished_esli_win");
}
void FirebaseManager::SendEventWhenEsliGameEndsWithLose() {
    fixedEvent("game_finished_esli_lose", "game_finished_esli_lose");
}
void FirebaseManager::SendEventWhenBlofOn() {
    fixedEvent("game_finished_blof_on", "game_finished_blof_on");
}
void FirebaseManager::SendEventWhenBlofOff() {
    fixedEvent("game_finished_blof_off", "game_finished_blof_off");
}
void FirebaseManager::SendEventWhenWrongMoveClick() {
    fixedEvent("wrong_move_clicked", "wrong_move_clicked");
}
void FirebaseManager::SendEventWhenWrongMoveRewardedClick() {
    fixedEvent("wrong_move_rewarded_clicked", "wrong_move_rewarded_clicked");
}
void FirebaseManager::SendEventWhenWrongMoveRewardedCompleted() {
    fixedEvent("wrong_move_rewarded_completed", "wrong_move_rewarded_completed");
}
void FirebaseManager::SendEventWhenMultipleCard() {
    fixedEvent("multiple_card_error", "multiple_card_error");
}
void FirebaseManager::SendEventWhenOnClickedNull() {
    fixedEvent("error_onclicked_null", "error_onclicked_null");
}
void FirebaseManager::SendEventWhenSelectedObjectNull() {
    fixedEvent("error_selected_object_null", "error_selected_object_null");
}
void FirebaseManager::SendEventWhenConsentDesided(bool tmp) {
    // Only here do the log line and the event name differ: true logs "Consent Agreed" and sends
    // consent_1.
    if (tmp) {
        fixedEvent("Consent Agreed", "consent_1");
    } else {
        fixedEvent("Consent Disagreed", "consent_0");
    }
}

}  // namespace zintu
