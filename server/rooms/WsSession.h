#pragma once
// One WebSocket connection of the room or chat service. Reads frames into an Endpoint and
// writes the endpoint's frames in order; all of its work runs on its own strand.
// clang-format off
#include <utility>  // before Asio: its awaitable header needs std::exchange
// clang-format on
#include <atomic>
#include <boost/asio.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/http.hpp>
#include <boost/beast/websocket.hpp>
#include <deque>
#include <memory>

#include "server/core/Pending.h"
#include "server/rooms/Peer.h"

namespace zintu::server::rooms {

struct SessionLimits {
    std::size_t maxFrameBytes = 64 * 1024;     // larger frames get an error reply
    std::size_t hardFrameBytes = 256 * 1024;   // larger still: the connection is closed
    std::size_t maxQueuedBytes = 1024 * 1024;  // a reader this far behind is dropped
    // From the upgrade to a signed-in hello; a socket that says nothing is closed then.
    std::chrono::milliseconds helloTimeout{10000};
};

class WsSession : public Peer, public std::enable_shared_from_this<WsSession> {
  public:
    using tcp = boost::asio::ip::tcp;
    using Request = boost::beast::http::request<boost::beast::http::string_body>;

    // Takes over an upgraded HTTP connection and starts the handshake.
    static std::shared_ptr<WsSession> start(boost::beast::tcp_stream&& stream, Request&& req,
                                            std::shared_ptr<Endpoint> endpoint,
                                            SessionLimits limits = {},
                                            std::shared_ptr<PendingSlot> pending = nullptr);

    void send(Frame frame) override;
    void close() override;
    // Drops the connection at once (server shutdown).
    void abort();

    WsSession(tcp::socket&& socket, std::shared_ptr<Endpoint> endpoint, SessionLimits limits);

  private:
    void accept(Request req);
    void read();
    void write();
    void enqueue(Frame frame, bool insideEndpoint);
    void finish();

    void signedIn();

    boost::beast::websocket::stream<boost::beast::tcp_stream> ws_;
    boost::asio::steady_timer helloTimer_;
    std::shared_ptr<PendingSlot> pending_;
    std::shared_ptr<Endpoint> endpoint_;
    SessionLimits limits_;
    boost::beast::flat_buffer buffer_;
    std::deque<Frame> queue_;
    std::size_t queued_ = 0;
    std::uint64_t id_ = 0;
    bool opened_ = false;
    bool signedIn_ = false;
    std::atomic<int> posted_{0};  // frames handed to the strand and not yet queued
    bool closing_ = false;
    bool finished_ = false;
};

}  // namespace zintu::server::rooms
