#pragma once
// Puts the room service on "/rooms" and the chat service on "/chat" of a zintu-server.
#include <memory>

#include "server/core/Server.h"
#include "server/rooms/RoomHub.h"
#include "server/rooms/WsSession.h"

namespace zintu::server::rooms {

struct RoomOptions {
    int maxUsers = 10000;  // connected users of the room service
    SessionLimits limits;
    // What one connection may make the service send to others at once, and per second.
    double relayBurstBytes = services::rooms::wire::kRelayBurstBytes;
    double relayBytesPerSecond = services::rooms::wire::kRelayBytesPerSecond;
    // Empty: the server's own session tickets.
    Verifier verify;
};

// Register before Server::start(). Returns the room hub (tests read its counters).
std::shared_ptr<RoomHub> mount(Server& server, const RoomOptions& options);

}  // namespace zintu::server::rooms
