// Entering a room, the master's seating, the seat display, players entering and leaving, the
// two kicks.
#include <charconv>

#include "account/AccountDataScript.h"
#include "account/UIManagerIhaleliIhalesizEsli.h"
#include "match/GameLogicIkiliManager.h"
#include "platform/engine/Context.h"
#include "platform/engine/Widgets.h"
#include "shared/Localization.h"

namespace zintu::match {

using account::AccountDataScript;
using account::AccountRecord;
using account::UIManagerIhaleliIhalesizEsli;
using services::rooms::Player;
using services::rooms::Properties;
using services::rooms::RoomService;
using services::rooms::Target;
using services::rooms::Value;

namespace {

// Text properties come back as they are and 32-bit integers in decimal. An absent key and a value
// of another type both give an empty string, so a caller can't tell a missing property from an
// empty one.
std::string propText(const Properties& p, const std::string& key) {
    auto it = p.find(key);
    if (it == p.end()) return {};
    if (auto* s = std::get_if<std::string>(&it->second)) return *s;
    if (auto* i = std::get_if<std::int32_t>(&it->second)) return std::to_string(*i);
    return {};
}

// Zero stands for an absent key, another value type and text that doesn't begin with a number.
// Leading digits are enough here: "12a" gives 12, where parseOr0 would give 0.
int propInt(const Properties& p, const std::string& key) {
    auto it = p.find(key);
    if (it == p.end()) return 0;
    if (auto* i = std::get_if<std::int32_t>(&it->second)) return *i;
    if (auto* s = std::get_if<std::string>(&it->second)) {
        int v = 0;
        std::from_chars(s->data(), s->data() + s->size(), v);
        return v;
    }
    return 0;
}

// The whole string has to be one number, since the end of the parse is compared with the end of
// the text: "250" gives 250, while "", "12a" and a value too large for int give 0.
int parseOr0(const std::string& s) {
    int v = 0;
    auto [p, ec] = std::from_chars(s.data(), s.data() + s.size(), v);
    return ec == std::errc{} && p == s.data() + s.size() ? v : 0;
}

// A seat is free in two forms: no occupant ever written, which reads as empty text, or the "-1"
// that is marked when a player leaves.
bool emptySeat(const std::string& occupant) {
    return occupant.empty() || occupant == "-1";
}

void setRoomStatusStarting() {
    if (auto* ui = UIManagerIhaleliIhalesizEsli::instance(); ui && ui->roomStatusText)
        ui->roomStatusText->text = LocalizationManager::Text("OYUN BAŞLATILIYOR...");
}

}  // namespace

// The lower seat wins when both are free. An occupant property that isn't text counts as free too.
// The result 4 means no seat is left, so callers have to test for a value above 1 before using it
// as a seat.
int GameLogicIkiliManager::findEmptySeat(const RoomService& rooms) {
    auto occupant = [&](int n) -> std::string {
        const Value* v = rooms.roomProperty("SEAT" + std::to_string(n));
        if (!v) return {};
        if (auto* s = std::get_if<std::string>(v)) return *s;
        return {};
    };
    if (emptySeat(occupant(0))) return 0;
    if (emptySeat(occupant(1))) return 1;
    return 4;
}

// Runs on entering a room, on the master and the others alike. Everything up to the master check
// wipes what the last match left and reads the room options; after it the master alone takes a
// seat and publishes itself. The other devices leave here unseated and get their seat through
// onSeatUpdated.
void GameLogicIkiliManager::SetNewRoom() {
    attachRooms();
    if (!table_) {
        auto* ui = UIManagerIhaleliIhalesizEsli::instance();
        bindTable(ui && ui->panelZintuGame ? ui->panelZintuGame.get() : nullptr);
    }
    auto& sch = engine::ctx().scheduler();
    sch.cancelOwner(this);
    common.isReconnectedPlayer = false;
    common.isCardProcessing = false;
    common.isWaitingForNewHand = false;
    cleanNewHand(rules);
    canSendBotRpc = true;
    common.isReconnectedPlayerWaitingForGameState = false;
    cardQueue_.clear();
    errorExitTaken_ = false;
    rules.numOfPlayedGame = 0;
    // No seat yet. While this is negative, onSeatUpdated draws no other player, and ResumeTheGame
    // sends the kick to another room instead of playing on.
    common.PlayerSeatNumber = -1;
    common.isHandFinishScreen = common.isGameFinishScreen = false;
    clearTableObjects();
    common.isNewPlayersWaiting = true;
    rules.isGameStarted = false;
    common.isNewGameRequestSent = false;
    common.isBot = {};
    rules.claimPending = false;

    auto* r = rooms();
    if (!r) return;
    // Room options the rules read: the bluff switch and the target score.
    const Value* blof = r->roomProperty("BLOF_ENABLED");
    // Only a 32-bit integer of exactly 1 turns the bluff on; an absent option, or the text "1",
    // leaves it off.
    const auto* blofInt = blof ? std::get_if<std::int32_t>(blof) : nullptr;
    common.isBloflu = blofInt && *blofInt == 1 ? 1 : 0;
    rules.bluffRoom = common.isBloflu == 1;
    const Value* fin = r->roomProperty("FINISH_NUM");
    const auto* finInt = fin ? std::get_if<std::int32_t>(fin) : nullptr;
    // A target that is absent, of another type, zero or negative falls back to 51, so the rules
    // start with a positive score to reach.
    rules.finishNum = finInt && *finInt > 0 ? *finInt : 51;

    if (!r->isMasterClient()) return;
    int seat = findEmptySeat(*r);
    // The room made to play a snapshot on alone seats the player where it sat.
    if (alone && neighbours.isCreateNewRoomForResumeAlone &&
        neighbours.isCreateNewRoomForResumeAlone())
        seat = alone->alone_player_seat_number;
    common.PlayerSeatNumber = seat;
    const AccountRecord& acc = AccountDataScript::record();
    const Player me = r->localPlayer();
    const std::string key = "SEAT" + std::to_string(seat);
    const std::string displayName = propText(me.customProperties, "DisplayName");
    // Occupant, name and ids go out in one write. Coins and level are stored as decimal text
    // because onSeatUpdatedPlayerOwn reads them back through roomText and parseOr0.
    Properties props{{key, Value{me.userId}},
                     {key + "_DISPLAY_NAME", Value{displayName}},
                     {key + "_PLAYFAB_ID", Value{acc.PLAYFAB_ID.value_or("")}}};
    if (acc.LOGIN_TYPE == AccountRecord::LOGIN_FACEBOOK)
        props[key + "_FACEBOOK_ID"] = Value{propText(me.customProperties, "FACEBOOK_ID")};
    props[key + "_BC_COIN"] = Value{std::to_string(propInt(me.customProperties, "BC_COIN"))};
    props[key + "_LEVEL"] = Value{std::to_string(propInt(me.customProperties, "LEVEL"))};
    r->setRoomProperties(props);

    // Slot 0 is this device's own place on the screen whatever its seat number; the opponent is
    // drawn in slot 2.
    SeatSlot& own = slot(0);
    if (own.name) own.name->text = displayName;
    if (own.coin) UIManagerIhaleliIhalesizEsli::FormatBCoin(acc.BC_COIN, own.coin);
    if (own.level) own.level->text = std::to_string(propInt(me.customProperties, "LEVEL"));
    // A Facebook login without a stored id takes the last branch and gets the same default icon as
    // the other login types. A photo ban has an icon of its own.
    if (acc.LOGIN_TYPE == AccountRecord::LOGIN_FACEBOOK && acc.FBOOK_ID) {
        if (acc.IS_FBOOK_PHOTO_BAN) {
            if (own.picture) own.picture->sprite = "defaultLeaderBoardIcon";
        } else {
            showPhoto(0, *acc.FBOOK_ID);
        }
    } else if (own.picture) {
        own.picture->sprite = "defaultPlayerIcon";
    }
}

// Publishes another player's data under the given seat key, from the properties that player
// brought along. Without a Facebook id no such property is written, and the result is the text
// "null", which the seat display takes as having no photo.
std::string GameLogicIkiliManager::SetPlayerRoomCustomProperties(const Player& player,
                                                                 const std::string& seatText) {
    const auto& p = player.customProperties;
    Properties props{{seatText, Value{player.userId}},
                     {seatText + "_PLAYFAB_ID", Value{propText(p, "PLAYFAB_ID")}},
                     {seatText + "_DISPLAY_NAME", Value{propText(p, "DisplayName")}},
                     {seatText + "_BC_COIN", Value{std::to_string(propInt(p, "BC_COIN"))}},
                     {seatText + "_LEVEL", Value{std::to_string(propInt(p, "LEVEL"))}}};
    const std::string fb = propText(p, "FACEBOOK_ID");
    if (!fb.empty()) props[seatText + "_FACEBOOK_ID"] = Value{fb};
    if (auto* r = rooms()) r->setRoomProperties(props);
    return fb.empty() ? "null" : fb;
}

// Seats a newcomer on behalf of the room; OnPlayerEnteredRoom calls it on the master only, so two
// devices don't hand out seats at once. A player who already holds seat 0 or 1 is left there,
// which makes a repeated call harmless.
void GameLogicIkiliManager::SetPlayerSeatNumber(const Player& player) {
    auto* r = rooms();
    if (!r) return;
    if (roomText("SEAT0") == player.userId || roomText("SEAT1") == player.userId) return;
    const int seat = findEmptySeat(*r);
    // Both seats taken: nobody to seat, nothing to tell (receivers would drop seat 4).
    if (seat > 1) return;
    // The properties are written before the call is sent, because receivers take the level, and
    // for their own seat the whole display, from the room and not from the call.
    const std::string fb = SetPlayerRoomCustomProperties(player, "SEAT" + std::to_string(seat));
    const auto& p = player.customProperties;
    send(names::kSeatUpdated, Target::AllViaServer,
         seatUpdatedArgs(seat, player.userId, fb, propText(p, "DisplayName"), propInt(p, "BC_COIN"),
                         propInt(p, "LEVEL")));
}

void GameLogicIkiliManager::onSeatUpdated(const MatchCall& c) {
    auto* r = rooms();
    const std::string own = r ? r->localPlayer().userId : std::string();
    // The name in the call is a user id, not a display name. The device it belongs to learns its
    // seat here and draws both places from the room; the others draw only the newcomer, and only
    // once they have a seat themselves.
    if (c.name == own) {
        onSeatUpdatedPlayerOwn(c.seat, 0);
    } else if (common.PlayerSeatNumber >= 0) {
        onSeatUpdatedPlayerOtherPlayer(c.seat, c.name, c.coin, c.displayName, c.facebookID);
    }
    if (r && r->roomPlayerCount() == 2) setRoomStatusStarting();
    applied();
}

// Takes the seat as this device's own and redraws from the room properties. A loopStart of 0 draws
// both places, 1 only the opponent's.
void GameLogicIkiliManager::onSeatUpdatedPlayerOwn(int seatNumber, int loopStart) {
    if (seatNumber > 1 || seatNumber < 0) return;
    common.PlayerSeatNumber = seatNumber;
    for (int i = 0; i < 2; ++i)
        if (roomText("SEAT" + std::to_string(i)).empty()) markSeat(i, "-1");
    // Here p is the place as seen from this device, 0 for itself and 1 for the opponent;
    // getSeatPlanMap turns it into the real seat whose properties are read.
    for (int p = loopStart; p <= 1; ++p) {
        const int s = PhotonCommonGame::getSeatPlanMap(common.PlayerSeatNumber, p);
        const int index = p == 0 ? 0 : 2;
        const std::string key = "SEAT" + std::to_string(s);
        const std::string name = roomText(key + "_DISPLAY_NAME");
        if (p == 1 && (emptySeat(roomText(key)) || emptySeat(name))) {
            // A free opponent seat is blank while players are still awaited, but in a running
            // match the computer holds it, so its display goes there.
            if (common.isNewPlayersWaiting)
                resetSlot(2);
            else
                showBotSlot(2, s);
            continue;
        }
        SeatSlot& sl = slot(index);
        if (p == 1 && sl.root) sl.root->setActive(true);
        if (sl.name) sl.name->text = name;
        if (sl.coin)
            UIManagerIhaleliIhalesizEsli::FormatBCoin(parseOr0(roomText(key + "_BC_COIN")),
                                                      sl.coin);
        if (sl.level) sl.level->text = roomText(key + "_LEVEL");
        const std::string fb = roomText(key + "_FACEBOOK_ID");
        // The own picture is replaced only when there is a real id. The opponent's is requested in
        // every case, so the previous opponent's photo isn't simply left standing.
        if (index == 2 || !(fb.empty() || fb == "null" || fb == "?")) showPhoto(index, fb);
    }
}

void GameLogicIkiliManager::onSeatUpdatedPlayerOtherPlayer(int seatNumber,
                                                           const std::string& player_name,
                                                           int BC_COIN,
                                                           const std::string& player_display_name,
                                                           const std::string& facebookID) {
    if (seatNumber > 1 || seatNumber < 0) return;
    SeatSlot& sl = slot(2);
    // The quit mark clears the place only while players are awaited. In a running match it changes
    // nothing here, as UnsetPlayerSeatNumber puts the computer's display there itself.
    if (player_name != names::kPlayerQuit) {
        if (sl.name) sl.name->text = player_display_name;
        if (sl.coin) UIManagerIhaleliIhalesizEsli::FormatBCoin(BC_COIN, sl.coin);
        if (sl.level) sl.level->text = roomText("SEAT" + std::to_string(seatNumber) + "_LEVEL");
        showPhoto(2, facebookID);
        if (sl.root) sl.root->setActive(true);
    } else if (common.isNewPlayersWaiting) {
        resetSlot(2);
    }
}

void GameLogicIkiliManager::OnPlayerEnteredRoom(const Player& player) {
    if (!atTable()) return;
    if (rules.isGameStarted) {
        const int k = getReconnectedPlayerSeatID(player.userId);
        // Only a player of this match may come back, and not once its final screen is up; anyone
        // else is kicked by user id.
        if (k == -1 || common.isGameFinishScreen) {
            send(names::kKickPlayer, Target::All, kickArgs(player.userId));
            return;
        }
        onReturningPlayerEntered(player, k);
        return;
    }
    if (common.isGameFinishScreen) {
        send(names::kKickPlayer, Target::All, kickArgs(player.userId));
        return;
    }
    if (common.isReconnectedPlayer) {
        // Waiting for the state itself, this device draws another player of the match.
        if (const int k = getReconnectedPlayerSeatID(player.userId); k != -1)
            addReconnectedPlayerToScreen(player, k);
    }
    // Seating comes before the start check below, so the second player has a seat when the match
    // begins.
    if (isMaster() && common.isNewPlayersWaiting) SetPlayerSeatNumber(player);
    auto* r = rooms();
    const int count = r ? r->roomPlayerCount() : 0;
    const bool timerDone = neighbours.isNewGameTimerFinished && neighbours.isNewGameTimerFinished();
    // Two players start at once. The timer matters only for a larger count: with 3 in the room,
    // the start waits until it has run out.
    if ((count == 2 || (count > 1 && timerDone)) && common.isNewPlayersWaiting &&
        !rules.isGameStarted) {
        setRoomStatusStarting();
        InGameScriptStartNewGame();
    }
}

void GameLogicIkiliManager::OnPlayerLeftRoom(const Player& player) {
    if (!atTable()) return;
    if (player.userId == AccountDataScript::record().PLAYFAB_ID.value_or("")) return;
    if (auto* r = rooms()) {
        // If the same account is still listed in the room, for instance after coming back under a
        // new entry, its seat is kept and the computer doesn't take over.
        for (const auto& p : r->players())
            if (propText(p.customProperties, "PLAYFAB_ID") == player.userId) return;
    }
    UnsetPlayerSeatNumber(player);
}

void GameLogicIkiliManager::UnsetPlayerSeatNumber(const Player& player) {
    const int i = seatOf(player.userId);
    if (i < 0) return;
    // Set before ResumeTheGame, which reads it to decide whether to play for the seat. If seat 1
    // leaves on its turn with cards in hand and no claim waiting, the device in seat 0 then goes
    // on to CallThrowBotCard.
    common.isBot[i] = true;
    markSeat(i, "-1");
    if (common.isNewPlayersWaiting) {
        onSeatUpdatedPlayerOtherPlayer(i, names::kPlayerQuit, 0, names::kPlayerQuit, "null");
    } else if (rules.isGameStarted) {
        if (i == rules.throwCardPlayerSeatID) ResumeTheGame();
        showBotSlot(2, i);
        // The master plays the emptied seat from its next action on.
        if (i == rules.throwCardPlayerSeatID && !common.isSlidingActive &&
            !common.isDeliveringCards)
            afterTurnOpened(i);
    }
}

void GameLogicIkiliManager::onKickPlayer(const MatchCall& c) {
    auto* r = rooms();
    // The kick reaches every device in the room; the user id picks the one that obeys.
    if (!r || c.name != r->localPlayer().userId) return;
    if (alone_is_game_state_loaded()) {
        // A rejoin mark no room carries: the next landing fails to rejoin and plays on alone.
        auto& app = engine::ctx();
        const int n = app.random().range(100000, 999999);
        // Stored before the lobby callback, so that the landing it leads to already finds the new
        // mark.
        app.prefs().setString(
            "LastPlayedRoomName",
            AccountDataScript::record().PLAYFAB_ID.value_or("") + std::to_string(n));
        if (neighbours.onBackToLobby) neighbours.onBackToLobby(false);
        return;
    }
    // Ends the wait for a match state before leaving; while it is set, ResumeTheGame would treat
    // this device as a returner and give up the return.
    common.isReconnectedPlayer = false;
    if (neighbours.onBackToLobby) neighbours.onBackToLobby(true);
    if (neighbours.showRoomClosedNotification) neighbours.showRoomClosedNotification();
    if (neighbours.searchTable) neighbours.searchTable(0);
    if (neighbours.restartDiscountTimer) neighbours.restartDiscountTimer();
}

// Carries no user id, so each device that receives it goes back to the lobby. Unlike onKickPlayer
// it doesn't search for a new table.
void GameLogicIkiliManager::onKickToAnotherRoom() {
    if (neighbours.onBackToLobby) neighbours.onBackToLobby(true);
    if (neighbours.showRoomClosedNotification) neighbours.showRoomClosedNotification();
}

}  // namespace zintu::match
