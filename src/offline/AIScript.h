#pragma once
// A computer hand: picks its card, decides whether it goes face down and answers claims.
#include "platform/engine/Component.h"

namespace zintu::offline {

class GameManager;

class AIScript : public engine::Component {
  public:
    // The computer player registered last (at two seats, the opponent's).
    static AIScript* instance();

    int blofCount1 = 0;  // claims accepted in a row (partnership mode)
    int blofCount2 = 0;  // claims challenged in a row (partnership mode)

    void Awake() override;
    void OnDestroy() override;

    void AIThrow();
    void DesideBlof();

  private:
    GameManager* table() const;
};

}  // namespace zintu::offline
