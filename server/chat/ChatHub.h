#pragma once
// The chat service: private text messages between user ids, delivered live to every open
// connection of the target and never stored. The rules are shared; this adds the lock.
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>

#include "platform/services/chat/wire_chat.h"
#include "server/rooms/Peer.h"
#include "server/rooms/RoomHub.h"

namespace zintu::server::chat {

class ChatHub : public rooms::Endpoint {
  public:
    explicit ChatHub(rooms::Verifier verify);

    std::uint64_t open(std::shared_ptr<rooms::Peer> peer) override;
    bool receive(std::uint64_t id, std::string_view frame) override;
    void closed(std::uint64_t id) override;
    void dropUser(const std::string& userId) override;

    std::size_t connections(const std::string& userId) const;

  private:
    mutable std::mutex mu_;
    services::chat::wire::ChatRules<std::shared_ptr<rooms::Peer>> rules_;
};

}  // namespace zintu::server::chat
