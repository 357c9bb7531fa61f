#include "offline/Card.h"

namespace zintu::offline {

void Card::ValuesWithName() {
    if (cardSprite.empty()) return;
    CardValues v;
    v.typeOfItem = typeOfItem;
    v.cardTypeNumber = cardTypeNumber;
    v._cardnumber = _cardnumber;
    v.cardPoint = cardPoint;
    v.result = result;
    v._array = _array;
    valuesWithName(cardSprite, v);
    typeOfItem = v.typeOfItem;
    cardTypeNumber = v.cardTypeNumber;
    _cardnumber = v._cardnumber;
    cardPoint = v.cardPoint;
    result = v.result;
    _array = v._array;
}

void Card::TileGetValue() {
    typeOfItem = _Color::NONE;
    _cardnumber = 0;
    ValuesWithName();
}

}  // namespace zintu::offline
