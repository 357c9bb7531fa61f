#pragma once
// The card art of the whole run: pictures and card points by card id. The online table reads it
// too, so one holder is kept across scene loads.
#include <string>
#include <vector>

#include "platform/engine/Component.h"

namespace zintu::offline {

class AllCardsHolder : public engine::Component {
  public:
    // The holder of the running app, or nullptr.
    static AllCardsHolder* instance();

    std::vector<int> cardPointsHolder;           // card points by card id
    std::vector<std::string> cards_spriteSheet;  // face picture by card id
    std::vector<std::string> karoSprites, macaSprites, sinekSprites, kupaSprites;

    // Fills the lists from the card naming (what a scene sets up).
    void FillDefaults();

    void Awake() override;
    void OnDestroy() override;
};

}  // namespace zintu::offline
