#pragma once
// The social components of the current app, set when the scene builds them.
#include "platform/engine/Context.h"
#include "social/SocialNeighbours.h"

namespace zintu::social {

class ChatManager;
class FriendsAndLeaderBoard;
class FriendDetailsController;

struct SocialSlot {
    ChatManager* chat = nullptr;
    FriendsAndLeaderBoard* friends = nullptr;
    FriendDetailsController* details = nullptr;
    SocialNeighbours neighbours;
};

inline SocialSlot* socialSlot() {
    auto* app = engine::currentContext();
    return app ? &app->get<SocialSlot>() : nullptr;
}

// The localised text of a key of the Online tables.
std::string Localized(const std::string& key);
// Whether this client sits in a room, and its room's name (the match's word first).
bool InRoomNow();
std::string CurrentRoomName();

}  // namespace zintu::social
