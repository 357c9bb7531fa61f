/*
 * Refreshes a card's rule values from its picture name; an empty name leaves them unread.
 */
#include "offline/Card.h"

namespace zintu::offline {

void Card::ValuesWithName() {
    if (!cardSprite.empty()) valuesWithName(cardSprite, *this);
}

void Card::TileGetValue() {
    typeOfItem = _Color::NONE;
    _cardnumber = 0;
    ValuesWithName();
}

}  // namespace zintu::offline
