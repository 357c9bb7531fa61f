#pragma once
// One WebSocket connection of the room or chat service. Reads frames into an Endpoint and
// writes the endpoint's frames in order. All of its work runs on one socket thread, its home;
// when it enters a room whose members live on another thread it moves there between two
// frames, so relaying within a room never hands a frame to another thread.
#include <atomic>
#include <deque>
#include <memory>
#include <mutex>
#include <optional>
#include <vector>

#include "server/core/Asio.h"
#include "server/core/Pending.h"
#include "server/core/Shards.h"
#include "server/rooms/HomedSocket.h"
#include "server/rooms/Peer.h"

namespace zintu::server::rooms {

struct SessionLimits {
    std::size_t maxFrameBytes = 64 * 1024;     // larger frames get an error reply
    std::size_t hardFrameBytes = 256 * 1024;   // larger still: the connection is closed
    std::size_t maxQueuedBytes = 1024 * 1024;  // a reader this far behind is dropped
    // From the upgrade to a signed-in hello; a socket that says nothing is closed then.
    std::chrono::milliseconds helloTimeout{10000};
    // Silence for half of it brings a ping; a connection that stays silent through all of it
    // is closed.
    std::chrono::milliseconds idleTimeout{30000};
};

class WsSession : public Peer, public std::enable_shared_from_this<WsSession> {
  public:
    using tcp = boost::asio::ip::tcp;
    using Request = boost::beast::http::request<boost::beast::http::string_body>;

    // Takes over an upgraded HTTP connection and starts the handshake on one of the socket
    // threads of the server that accepted it.
    static std::shared_ptr<WsSession> start(boost::beast::tcp_stream&& stream, Request&& req,
                                            std::shared_ptr<Endpoint> endpoint,
                                            SessionLimits limits = {},
                                            std::shared_ptr<PendingSlot> pending = nullptr);

    void send(Frame frame) override;
    void close() override;
    void follow(const Peer& mate) override;
    void lead() override;
    // Drops the connection at once (server shutdown).
    void abort();

    WsSession(HomedSocket::socket_type&& socket, std::shared_ptr<Endpoint> endpoint,
              SessionLimits limits, Shard& home);

  private:
    void accept(Request req);
    void read();
    void kick();
    void wrote(boost::beast::error_code ec);
    void enqueue(Frame frame, bool insideEndpoint);
    void drain();
    void beginClose();
    void closeNow();
    void relocate();
    void arrive();
    void armIdle();
    void idleTick();
    void finish();
    void signedIn();
    bool atHome() const;
    template <class F>
    void postHome(F f);
    // Starts the writes that frames queued during an endpoint call on this thread need.
    static void flushAfterEndpoint();

    boost::beast::websocket::stream<HomedSocket> ws_;
    boost::asio::steady_timer helloTimer_;
    std::optional<boost::asio::steady_timer> idleTimer_;
    std::shared_ptr<PendingSlot> pending_;
    std::shared_ptr<Endpoint> endpoint_;
    SessionLimits limits_;
    boost::beast::flat_buffer buffer_;

    // The thread serving the connection now, and the one it is to be served on (its room's).
    std::atomic<Shard*> home_;
    std::atomic<Shard*> destination_;

    // Frames from other threads, in the order sent; a null frame asks for the close.
    std::mutex inboxMutex_;
    std::vector<Frame> inbox_;

    // Touched on the home thread only.
    std::deque<Frame> queue_;
    std::size_t queued_ = 0;
    std::uint64_t id_ = 0;
    bool opened_ = false;
    bool signedIn_ = false;
    bool writing_ = false;
    bool flushing_ = false;  // on this thread's list of writes to start
    bool moving_ = false;    // no read or write is started until it has arrived
    bool pinging_ = false;
    bool heard_ = false;  // something arrived since the last idle check
    bool pinged_ = false;
    int closingTicks_ = 0;
    bool closing_ = false;
    bool finished_ = false;
};

}  // namespace zintu::server::rooms
