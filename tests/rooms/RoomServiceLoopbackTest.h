#pragma once
// A zintu-server with the room and chat services on a free loopback port, and game clients
// that talk to it over WebSockets, each with its own main-thread queue.
// clang-format off
#include <utility>  // before Asio: its awaitable header needs std::exchange
// clang-format on
#include <gtest/gtest.h>
#include <sys/socket.h>

#include <boost/asio.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/websocket.hpp>
#include <chrono>
#include <functional>
#include <memory>
#include <nlohmann/json.hpp>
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
    using Tune = std::function<void(server::Options&, server::rooms::RoomOptions&)>;
    explicit LoopbackServer(int maxUsers = 10000, const Tune& tune = {}) {
        server::Options o;
        o.host = "127.0.0.1";
        o.port = 0;
        o.threads = 2;
        o.maxUsers = maxUsers;
        server::rooms::RoomOptions ro;
        ro.maxUsers = maxUsers;
        if (tune) tune(o, ro);
        server_ = std::make_unique<server::Server>(o);
        server_->setTickets(
            std::make_unique<server::Tickets>(std::string(32, 'k'), std::chrono::hours(1)));
        hub_ = server::rooms::mount(*server_, ro);
        port_ = server_->start();
    }
    ~LoopbackServer() { server_->stop(); }

    std::uint16_t port() const { return port_; }
    std::string ticket(const std::string& user) { return server_->tickets().issue(user); }
    server::rooms::RoomHub& hub() { return *hub_; }
    server::Server& core() { return *server_; }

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

// A raw WebSocket, for frames the game's client would never send.
struct RawSocket {
    using json = nlohmann::json;
    boost::asio::io_context io;
    boost::beast::websocket::stream<boost::asio::ip::tcp::socket> ws{io};
    RawSocket(std::uint16_t port, const std::string& path, int receiveBuffer = 0) {
        auto& s = ws.next_layer();
        s.open(boost::asio::ip::tcp::v4());
        if (receiveBuffer)
            s.set_option(boost::asio::socket_base::receive_buffer_size(receiveBuffer));
        timeval tv{10, 0};  // a stuck read fails the test instead of hanging it
        setsockopt(s.native_handle(), SOL_SOCKET, SO_RCVTIMEO, &tv, sizeof tv);
        s.connect({boost::asio::ip::make_address("127.0.0.1"), port});
        ws.handshake("127.0.0.1", path);
        ws.read_message_max(8 * 1024 * 1024);
    }
    void send(const std::string& s) {
        ws.text(true);
        ws.write(boost::asio::buffer(s));
    }
    json read() {
        boost::beast::flat_buffer b;
        boost::beast::error_code ec;
        ws.read(b, ec);
        if (ec) return json{{"ev", "closed"}, {"why", ec.message()}};
        return json::parse(boost::beast::buffers_to_string(b.data()), nullptr, false);
    }
    // Sends one frame and reads the next one.
    json say(const json& j) {
        send(j.dump());
        return read();
    }
    json readEvent(const std::string& ev) {
        for (int i = 0; i < 1000; ++i) {
            json j = read();
            if (j.value("ev", "") == ev || j.value("ev", "") == "closed") return j;
        }
        return {};
    }
};

}  // namespace zintu::test::rooms
