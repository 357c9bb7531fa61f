#pragma once
// The offline table's class-wide references, one set per running app (a context slot).
namespace zintu::offline {

class GameManager;
class AIScript;
class AllCardsHolder;

struct TableRegistry {
    GameManager* gameManager = nullptr;
    AIScript* aiInstance = nullptr;  // the computer player registered last
    AllCardsHolder* allCards = nullptr;
};

}  // namespace zintu::offline
