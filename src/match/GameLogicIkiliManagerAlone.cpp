// Playing on alone: the snapshot a leave takes of the running match, and its restore into the
// private room the lobby makes when the old room or seat is gone.
#include "account/AccountDataScript.h"
#include "match/GameLogicIkiliManager.h"
#include "platform/engine/Context.h"

namespace zintu::match {

void GameLogicIkiliManager::saveGameStateForPlayingAlone() {
    AloneSnapshot s;
    s.rules = rules;
    for (int i = 0; i < 2; ++i) s.alone_playerGiftIndex[i] = common.playerGiftIndex[i];
    s.alone_player_seat_number = common.PlayerSeatNumber;
    s.alone_game_start_coin = account::AccountDataScript::record().GAME_START_COIN;
    s.alone_game_mode = neighbours.roomKind ? neighbours.roomKind() : 0;
    s.alone_is_bloflu_game = common.isBloflu == 1;
    s.alone_isHandFinishScreen = common.isHandFinishScreen;
    s.alone_isGameFinishScreen = common.isGameFinishScreen;
    // Only a claim that was applied and not answered waits; a locally armed card does not.
    s.alone_is_blof_on_reconnect = rules.claimPending;
    s.alone_is_blof_on_reconnect_id = rules.claimPending ? rules.throwCardPlayerSeatID : -1;
    if (auto* r = rooms()) s.roomName = r->roomName();
    s.matchNumber = matchNumber_;
    s.stakeTaken = stakeTakenForMatch_ == matchNumber_ && matchNumber_ != 0;
    alone = std::move(s);
}

}  // namespace zintu::match
