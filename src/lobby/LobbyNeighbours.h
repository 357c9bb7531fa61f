#pragma once
// What the lobby reaches outside itself, per app (a context slot): the match (also its side of
// the rejoin and the resume room), the special offer, the store, the chat and the panels of
// later parts. Every member may be empty; the lobby then does only its own part of the step.
#include <functional>
#include <optional>
#include <string>

namespace zintu::lobby {

struct RoomValues;

// What the resume room is made from: the play-alone snapshot's table.
struct ResumeRoomValues {
    int stake = 0;  // alone_game_start_coin
    int kind = 0;   // alone_game_mode
    bool bloflu = false;
    int finishNum = 0;
    int seat = -1;  // alone_player_seat_number
};

struct LobbyNeighbours {
    // ---- match ----
    // The match logic of the table kind made active.
    std::function<void(int kind)> activateMatchLogic;
    // The match reset for the new room with its checked values (the master takes a seat).
    std::function<void(const RoomValues& room)> SetNewRoom;
    // The match starts (the lobby's start step).
    std::function<void()> InGameScriptStartNewGame;
    // The table view reset before a new table; its timers and routines stopped.
    std::function<void()> CleanGame;
    std::function<void()> cleanTimers;
    // The match's part of every leave (snapshot, unfinished game, the table cleaned), run by the
    // lobby's leave before it leaves the room; true: the player is done with this room.
    std::function<void(bool deleteMark)> onBackToLobby;
    // Matches played in the current room (the game counter).
    std::function<int()> numOfPlayedGame;
    // The switch to the offline scene is under way.
    std::function<bool()> changingToOfflineLevel;
    // The own player properties "DisplayName", "PLAYFAB_ID" and "BC_COIN" can be read. Empty:
    // the lobby reads them from the room client.
    std::function<bool()> isPhotonPlayerPropertiesSaved;

    // ---- rejoin and resume room: the match's side ----
    // The play-alone snapshot's table; nothing when no snapshot is held.
    std::function<std::optional<ResumeRoomValues>()> aloneSnapshot;
    // The returner takes its seat and waits for the state; the snapshot restored in the resume
    // room against the computer.
    std::function<void(int seat)> onPlayerReconnected;
    std::function<void()> sendAloneResumeGame;
    std::function<void()> clearGiftMarks;          // the four seat gift marks to -1
    std::function<void()> clearReconnectedPlayer;  // no return pending any more
    std::function<void()> resetForResumeRoom;      // no computer move in flight, table view reset
    std::function<void()> showResumeOpponent;      // "Bot1" with "100" coins at the other seat
    // The friends screen's invitation panel hidden, its table-closed notice shown.
    std::function<void()> hideGameInvitationPanel;
    std::function<void()> showFriendTableClosed;

    // ---- special offer ----
    std::function<void()> StopTimerForDiscount;
    std::function<void()> StartTimerForDiscount;
    std::function<void()> CalculateDiscountTimer;

    // ---- store ----
    std::function<bool()> isInAppProcessing;
    std::function<bool()> isStoreInitialised;
    std::function<void()> OnDiscountPanelOpened;

    // ---- chat, search panel ----
    // The game invitation for the new room to the friend chosen before its creation.
    std::function<void(const std::string& roomName)> PlayTogether;
    std::function<void()> closeSearchPanel;

    static LobbyNeighbours& current();
};

}  // namespace zintu::lobby
