#pragma once
// The room service: connections, lobbies, rooms, properties and relayed calls. Every operation
// runs under one lock and queues its frames before the lock is released, so all members of a
// room see its events in one order and each sender's frames stay in the order it sent them.
#include <cstdint>
#include <memory>
#include <mutex>
#include <string_view>

#include "platform/services/rooms/wire.h"
#include "platform/services/rooms/wire_rooms.h"
#include "server/rooms/Peer.h"

namespace zintu::server::rooms {

using services::rooms::Properties;
using services::rooms::Value;
using services::rooms::wire::HubOptions;
using services::rooms::wire::Verifier;

class RoomHub : public Endpoint {
  public:
    explicit RoomHub(HubOptions options);

    std::uint64_t open(std::shared_ptr<Peer> peer) override;
    bool receive(std::uint64_t id, std::string_view frame) override;
    void closed(std::uint64_t id) override;
    void dropUser(const std::string& userId) override;

    std::size_t connectedUsers() const;
    std::size_t roomCount() const;

  private:
    mutable std::mutex mu_;
    services::rooms::wire::RoomRules<std::shared_ptr<Peer>> rules_;
};

}  // namespace zintu::server::rooms
