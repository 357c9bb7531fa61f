/*
 * Keeps one set of card pictures and points, indexed by card id and reachable through the
 * TableRegistry of the current context. Awake claims the registry entry, or destroys its own node
 * when another holder has it. OnDestroy gives the entry up only if it still points to this holder,
 * so a rejected duplicate cannot unregister the first one.
 */
#include "offline/AllCardsHolder.h"

#include "offline/Rules.h"
#include "offline/TableRegistry.h"
#include "platform/engine/Context.h"

namespace zintu::offline {

AllCardsHolder* AllCardsHolder::instance() {
    auto* c = engine::currentContext();
    if (!c) return nullptr;
    auto* reg = c->find<TableRegistry>();
    return reg ? reg->allCards : nullptr;
}

void AllCardsHolder::FillDefaults() {
    // Emptying the lists first keeps index and card id equal when this runs a second time.
    cardPointsHolder.clear();
    cards_spriteSheet.clear();
    karoSprites.clear();
    kupaSprites.clear();
    macaSprites.clear();
    sinekSprites.clear();
    for (int id = 0; id < kDeckSize; ++id) {
        cardPointsHolder.push_back(cardPointOfId(id));
        const std::string name = pictureNameOf(id);
        cards_spriteSheet.push_back(name);
        switch (suitIndexOf(id)) {
            case 0:
                karoSprites.push_back(name);
                break;
            case 1:
                kupaSprites.push_back(name);
                break;
            case 2:
                macaSprites.push_back(name);
                break;
            default:
                sinekSprites.push_back(name);
                break;
        }
    }
}

void AllCardsHolder::Awake() {
    auto& reg = context().get<TableRegistry>();
    if (reg.allCards && reg.allCards != this) {
        // A scene that brings its own holder again: the first one stays.
        engine::Destroy(&node());
        return;
    }
    reg.allCards = this;
    // Only a holder placed directly under the active scene's root is marked to survive loads.
    if (node().parent() && node().parent() == &context().scenes().activeRoot())
        engine::DontDestroyOnLoad(&node());
}

void AllCardsHolder::OnDestroy() {
    if (auto* reg = context().find<TableRegistry>(); reg && reg->allCards == this)
        reg->allCards = nullptr;
}

}  // namespace zintu::offline
