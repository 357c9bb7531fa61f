#pragma once
// A card object on the offline table: its face picture and the values read from its name.
#include <array>
#include <string>
#include <vector>

#include "offline/Rules.h"
#include "platform/engine/Component.h"

namespace zintu::offline {

// The values read from the name (suit, rank number, points and the split name) are the rules'
// own CardValues, so the rules read them in place.
class Card : public engine::Cloneable<Card>, public CardValues {
  public:
    using _Color = CardColor;

    std::string cardSprite;  // face picture name
    std::array<std::string, 4> splitArray{"karo", "sinek", "kupa", "maca"};
    bool isRotating = false, isMoving = false, isPressed = false;
    // The card lies with its back up. Kept explicitly: the back picture can change while a
    // card lies face down.
    bool faceDown = true;
    int id = -1;  // card id 0..51, -1 when unknown

    void Start() override { ValuesWithName(); }
    void ValuesWithName();
    void TileGetValue();

    PlayCard playCard() const { return PlayCard{_cardnumber, cardPoint, faceDown}; }
};

}  // namespace zintu::offline
