#pragma once
// An in-process chat service for tests: the rules of zintu-server's chat service without a
// socket. Clients connect through connector(); their events wait for their own Service().
// Tickets are ticketFor(userId).
#include <memory>
#include <optional>
#include <string>

#include "platform/services/chat/ChatClient.h"

namespace zintu::services::chat {

class FakeChatServer {
  public:
    FakeChatServer();
    ~FakeChatServer();
    FakeChatServer(const FakeChatServer&) = delete;
    FakeChatServer& operator=(const FakeChatServer&) = delete;

    static std::string ticketFor(const std::string& userId);
    Connector connector();
    // Every open connection is lost at once.
    void dropAll();
    std::size_t connections(const std::string& userId) const;

  private:
    struct Impl;
    std::shared_ptr<Impl> impl_;
};

}  // namespace zintu::services::chat
