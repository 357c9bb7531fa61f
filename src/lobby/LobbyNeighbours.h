#pragma once
// What the lobby reaches outside itself, per app (a context slot): the match, the rejoin and
// resume room, the special offer, the store, the chat and the panels of later parts. Every member
// may be empty; the lobby then does only its own part of the step.
#include <functional>
#include <string>

namespace zintu::lobby {

struct RoomValues;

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
    // The table's leave; true deletes the rejoin mark. Empty: the lobby's own leave.
    std::function<void(bool deleteMark)> onBackToLobby;
    // Matches played in the current room (the game counter).
    std::function<int()> numOfPlayedGame;
    // The switch to the offline scene is under way.
    std::function<bool()> changingToOfflineLevel;
    // The own player properties "DisplayName", "PLAYFAB_ID" and "BC_COIN" can be read. Empty:
    // the lobby reads them from the room client.
    std::function<bool()> isPhotonPlayerPropertiesSaved;

    // ---- rejoin and resume room ----
    // Drops an expired rejoin mark and starts a pending rejoin; true when one was started.
    std::function<bool()> startPendingRejoin;
    // The join-failure handling. Empty: the lobby takes the player back out of the room.
    std::function<void()> joinFailure;
    // Room entry's last step for a rejoin (seat recovery) and for the resume room (its seating).
    std::function<void()> continueRejoin;
    std::function<void()> continueResumeRoom;
    // The resume room's creation started again after a failed creation.
    std::function<void()> createResumeRoomAgain;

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
