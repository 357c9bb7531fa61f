#pragma once
// A zintu-server with the room and chat services on a free loopback port, and game clients
// that talk to it over WebSockets, each with its own main-thread queue.
// clang-format off
#include <utility>  // before Asio: its awaitable header needs std::exchange
// clang-format on
#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "platform/engine/Dispatch.h"
#include "platform/net/WebSocket.h"
#include "platform/services/rooms/RoomClient.h"
#include "platform/services/rooms/WebSocketRoomLink.h"
#include "server/core/Server.h"
#include "server/rooms/Mount.h"

namespace zintu::test::rooms {

class LoopbackServer {
  public:
    explicit LoopbackServer(int maxUsers = 10000) {
        server::Options o;
        o.host = "127.0.0.1";
        o.port = 0;
        o.threads = 2;
        o.maxUsers = maxUsers;
        server_ = std::make_unique<server::Server>(o);
        server_->setTickets(
            std::make_unique<server::Tickets>(std::string(32, 'k'), std::chrono::hours(1)));
        server::rooms::RoomOptions ro;
        ro.maxUsers = maxUsers;
        hub_ = server::rooms::mount(*server_, ro);
        port_ = server_->start();
    }
    ~LoopbackServer() { server_->stop(); }

    std::uint16_t port() const { return port_; }
    std::string ticket(const std::string& user) { return server_->tickets().issue(user); }
    server::rooms::RoomHub& hub() { return *hub_; }

  private:
    std::unique_ptr<server::Server> server_;
    std::shared_ptr<server::rooms::RoomHub> hub_;
    std::uint16_t port_ = 0;
};

// Drains queues until the condition holds; false after ten seconds (a hang, not a timing).
inline bool pumpUntil(const std::vector<engine::Dispatch*>& queues,
                      const std::function<bool()>& done) {
    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (std::chrono::steady_clock::now() < deadline) {
        for (auto* q : queues) q->drain();
        if (done()) return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return false;
}

}  // namespace zintu::test::rooms
