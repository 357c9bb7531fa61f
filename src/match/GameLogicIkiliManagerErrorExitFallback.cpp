// Until the table's own error exit is linked in, a failed resume at least takes the player back
// to the lobby (the full exit, with its refund and panel, replaces this definition).
#include "match/GameLogicIkiliManager.h"
#include "platform/engine/Context.h"

namespace zintu::match {

[[gnu::weak]] void GameLogicIkiliManager::onRoomErrorWhenNoMove(int error_code) {
    engine::ctx().log().error("match error " + std::to_string(error_code));
    rules.isGameStarted = false;
    if (neighbours.onBackToLobby) neighbours.onBackToLobby(true);
}

}  // namespace zintu::match
