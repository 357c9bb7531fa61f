#pragma once
// Analytics events. Every operation is class-wide and needs no component in the scene; the
// component only registers itself as `instance`. A failing analytics service never reaches the
// caller: the failure is logged and the game goes on.
#include <string>

#include "platform/engine/Component.h"

namespace zintu {

class FirebaseManager : public engine::Component {
  public:
    // The component of the running scene, or nullptr.
    static FirebaseManager* instance();

    void Awake() override;
    void OnDestroy() override;

    static void SendEventWhenSingleGameStarts();
    static void SendEventWhenSingleGameFinishedWithWin();
    static void SendEventWhenSingleGameFinishedWithLose();
    static void SendEventWhenSingleGameFinished();  // a draw
    static void SendEventWhenDortluGameEndsWithWin();
    static void SendEventWhenDortluGameEndsWithLose();
    static void SendEventWhenEsliGameEndsWithWin();
    static void SendEventWhenEsliGameEndsWithLose();
    static void SendEventWhenBlofOn();
    static void SendEventWhenBlofOff();
    static void SendEventWhenWrongMoveClick();
    static void SendEventWhenWrongMoveRewardedClick();
    static void SendEventWhenWrongMoveRewardedCompleted();
    static void SendEventWhenMultipleCard();
    static void SendEventWhenOnClickedNull();
    static void SendEventWhenSelectedObjectNull();
    static void SendEventWhenConsentDesided(bool tmp);

    // Any event whose name is not fixed above ("error_" plus the place, and so on).
    static void setFirebaseCustomEvent(const std::string& event_name);

  private:
    // Logs `line` at warning level, then sends `event`; guarded like setFirebaseCustomEvent.
    static void fixedEvent(const std::string& line, const std::string& event);
};

}  // namespace zintu
