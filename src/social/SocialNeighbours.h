#pragma once
// What the friends screen and the friend messages reach outside themselves, per app (a context
// slot): the lobby, the table-creation panel, the match and the stats card fill these when
// they exist. Every member may be empty; each user checks it first and falls back as noted.
#include <functional>
#include <string>

namespace zintu::social {

struct SocialNeighbours {
    // Lobby: join the room of that name (an accepted invitation). Empty: the room service's
    // joinRoom.
    std::function<void(const std::string& roomName)> joinRoomByName;
    // Match: this client sits in a room now (invitations are answered busy, the play button
    // invites at once). Empty: the room service says whether it is in a room.
    std::function<bool()> inRoom;
    // Rooms: the current room's name. Empty: the room service's.
    std::function<std::string()> currentRoomName;
    // Table creation: open the panel with its two-player defaults and invite the chosen friend
    // once the new room exists (call PlayTogether then).
    std::function<void()> openTableCreationForFriend;
    // Table creation / search: slide those panels down when open (an accepted invitation).
    std::function<void()> closeRoomPanels;
    // Stats card: open it for that friend.
    std::function<void(const std::string& playFabId)> openStatsCard;
    // Match: leave the room to the lobby (a second device took the account over).
    // Empty: the room service's leaveRoom.
    std::function<void()> leaveRoomToLobby;
    // Table creation: the current table kind's name ("Ikili" when empty).
    std::function<std::string()> gameKindName;
    // Push: send an invitation by push (when the push switch is on).
    std::function<void(const std::string& playFabId)> sendPushInvitation;
    // Push: the push quota is not used up (true when empty).
    std::function<bool()> canSendPushNotification;

    static SocialNeighbours& current();
};

}  // namespace zintu::social
