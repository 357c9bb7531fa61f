#pragma once
// What a player's taps at the online table aim at, for tests that play as a person does.
#include <string>

#include "match/GameLogicIkiliManager.h"
#include "match/MatchRules.h"
#include "platform/engine/Widgets.h"

namespace zintu::test {

inline int cardsInHand(const match::RulesState& s, int seat) {
    int n = 0;
    for (int card : s.playerCards[static_cast<std::size_t>(seat)]) n += card != -1;
    return n;
}

// The first card of the own hand as drawn.
inline engine::Node* firstHandCard(match::GameLogicIkiliManager& g) {
    engine::Node* hand = g.ownHandHolder();
    if (!hand) return nullptr;
    for (int k = 0; k < 4; ++k)
        if (engine::Node* n = hand->find("Card_" + std::to_string(k)))
            if (!n->destroyPending()) return n;
    return nullptr;
}

// The clickable face of a side button, when it has slid in.
inline engine::Node* openFace(const engine::NodeRef& n) {
    if (!n || n->childCount() == 0) return nullptr;
    engine::Node* f = n->child(0);
    auto* b = f->get<engine::Button>();
    return b && b->interactable ? f : nullptr;
}

}  // namespace zintu::test
