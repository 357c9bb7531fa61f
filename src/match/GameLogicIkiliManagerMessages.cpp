// Receiving the match calls: every call passes decode() and senderRefusal() here, the one
// boundary, before its handler runs. A refused call is dropped with one log line and changes
// nothing; nothing is sent back.
#include "account/AccountDataScript.h"
#include "match/GameLogicIkiliManager.h"
#include "platform/engine/Context.h"

namespace zintu::match {

using services::rooms::MessageInfo;

void GameLogicIkiliManager::OnRemoteCall(const std::string& channel, const std::string& method,
                                         const Args& args, const MessageInfo& info) {
    receive(channel, method, args, info);
}

// The call is judged against the table as it stands on arrival. Moves and answers that then wait
// in the queue are checked a second time against the rules when their turn comes, because calls
// ahead of them may change the state.
void GameLogicIkiliManager::receive(const std::string& channel, const std::string& method,
                                    const Args& args, const MessageInfo& info) {
    std::string why;
    auto call = decode(channel, method, args, &why);
    if (!call) {
        drop(nullptr, method, why);
        return;
    }
    auto* r = rooms();
    ArrivalView v;
    v.senderUserId = info.senderUserId;
    // A sender actor of 0 does not count as the master, even if masterActor() returns 0 as well.
    v.senderIsMaster = r && info.senderActor == r->masterActor() && info.senderActor != 0;
    v.senderSeat = seatOf(info.senderUserId);
    v.ownUserId = account::AccountDataScript::record().PLAYFAB_ID.value_or("");
    v.ownSeat = common.PlayerSeatNumber;
    v.atTable = atTable();
    v.matchRunning = rules.isGameStarted;
    // Both conditions are needed: the finish flag says a match has ended here, and isGameStarted
    // must be off so that a running match is not taken for one.
    v.matchEndPhase = !rules.isGameStarted && common.isGameFinishScreen;
    v.waitingAsReturner = common.isReconnectedPlayer;
    v.isBot = {common.isBot[0], common.isBot[1]};
    // Passed as a function, so the room property is read when a seat is asked about, for example
    // "SEAT1" for seat 1.
    v.seatName = [this](int seat) { return roomText("SEAT" + std::to_string(seat)); };
    v.roomFinishNum = rules.finishNum;
    v.giftCount = neighbours.giftCount;
    v.sentencesPerTab = neighbours.sentencesPerTab;
    if (auto refusal = senderRefusal(*call, v)) {
        drop(&*call, method, *refusal);
        return;
    }
    dispatch(*call, v.senderSeat, v.senderIsMaster);
}

// Moves, answers and later decks go through enqueueOrApply() and change the rules one at a time.
// The other kinds act at once, even while a queued step is still sliding cards.
void GameLogicIkiliManager::dispatch(const MatchCall& c, int senderSeat, bool senderIsMaster) {
    const bool inGame = atTable();
    switch (c.kind) {
        case CallKind::SeatUpdated:
            if (inGame) onSeatUpdated(c);
            return;
        case CallKind::StartNewGame:
            if (inGame) onStartNewGame(c);
            return;
        case CallKind::StartNewHand:
            if (inGame) onStartNewHand(c);
            return;
        case CallKind::CardReceived:
        case CallKind::CardReceivedToResume:
            if (!inGame) return;
            // onResumeCall() runs first, so the check below sees the state it leaves behind. When
            // it returns false the card that came with the call is not applied.
            if (c.kind == CallKind::CardReceivedToResume && !onResumeCall(c)) return;
            if (common.isReconnectedPlayer || common.PlayerSeatNumber < 0 || !rules.isGameStarted)
                return drop(&c, "", "not in a running match");
            enqueueOrApply({c, senderSeat, senderIsMaster});
            return;
        case CallKind::ResumeWithoutCard:
            if (inGame) onResumeCall(c);
            return;
        case CallKind::ArrangeCardsAgain:
            if (common.isReconnectedPlayer) return;
            enqueueOrApply({c, senderSeat, senderIsMaster});
            return;
        case CallKind::OkButton:
        case CallKind::ShowBlofCard:
            if (common.isReconnectedPlayer) return;
            enqueueOrApply({c, senderSeat, senderIsMaster});
            return;
        case CallKind::ReadyOnGameFinish:
            // Without a seat there is no match to get ready for, so the client goes back to the
            // lobby whatever the call's flag says.
            if (common.PlayerSeatNumber < 0) {
                if (neighbours.onBackToLobby) neighbours.onBackToLobby(true);
                return;
            }
            if (c.flag) onReadyCall(c);
            return;
        case CallKind::KickPlayer:
            onKickPlayer(c);
            return;
        case CallKind::KickToAnotherRoom:
            onKickToAnotherRoom();
            return;
        case CallKind::SendGift:
            if (neighbours.onGift) neighbours.onGift(c);
            return;
        case CallKind::SendChat:
            if (neighbours.onChat) neighbours.onChat(c);
            return;
    }
}

}  // namespace zintu::match
