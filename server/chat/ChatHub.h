#pragma once
// The chat service: private text messages between user ids, delivered live to every open
// connection of the target and never stored.
#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <unordered_map>

#include "server/rooms/Peer.h"
#include "server/rooms/RoomHub.h"

namespace zintu::server::chat {

class ChatHub : public rooms::Endpoint {
  public:
    explicit ChatHub(rooms::Verifier verify);

    std::uint64_t open(std::shared_ptr<rooms::Peer> peer) override;
    void receive(std::uint64_t id, std::string_view frame) override;
    void closed(std::uint64_t id) override;

    std::size_t connections(const std::string& userId) const;

  private:
    struct Client {
        std::shared_ptr<rooms::Peer> peer;
        std::string userId;  // empty until the ticket was accepted
    };

    rooms::Verifier verify_;
    mutable std::mutex mu_;
    std::uint64_t nextId_ = 1;
    std::unordered_map<std::uint64_t, Client> clients_;
    std::map<std::string, std::set<std::uint64_t>> byUser_;
};

}  // namespace zintu::server::chat
