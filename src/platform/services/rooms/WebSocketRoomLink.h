#pragma once
// The room client's connection to zintu-server: a WebSocket to ws://host:port/rooms.
#include <cstdint>
#include <memory>
#include <string>

#include "platform/net/WebSocket.h"
#include "platform/services/rooms/RoomClient.h"

namespace zintu::services::rooms {

// `path` is "/rooms" for the room service; the chat client uses the same link on "/chat".
// `thread` may be shared between connections; null gives each its own.
Connector webSocketConnector(std::string host, std::uint16_t port, std::string path = "/rooms",
                             std::shared_ptr<net::NetThread> thread = nullptr);

}  // namespace zintu::services::rooms
