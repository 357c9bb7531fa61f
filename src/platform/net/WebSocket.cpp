/*
 * Runs WebSocket clients with Boost.Beast on a background io thread. NetThread owns the io_context
 * and its thread, Socket does the protocol work, and Handle ties the two together for the caller.
 * Calls that change a Socket are posted to its strand, so its state needs no lock. A connection
 * goes through resolving, TCP connect and handshake to onOpen(), which starts the read loop, the
 * ping loop and any queued writes. Failures, time-outs and closing all end in finish(), which acts
 * once and reports the reason through Post.
 */
#include "platform/net/WebSocket.h"

// clang-format off
#include <utility>  // before Asio: its awaitable header needs std::exchange
// clang-format on

#include <boost/asio.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/websocket.hpp>
#include <chrono>
#include <deque>

namespace zintu::net {

namespace asio = boost::asio;
namespace beast = boost::beast;
namespace websocket = beast::websocket;
using tcp = asio::ip::tcp;

// The thread starts running io while the members are still being built, so it must be declared
// after io and guard. The guard keeps run() from returning while there is no work.
struct NetThread::Impl {
    asio::io_context io;
    asio::executor_work_guard<asio::io_context::executor_type> guard{io.get_executor()};
    std::thread thread{[this] { io.run(); }};
    ~Impl() {
        guard.reset();
        // stop() makes run() return without waiting for pending handlers. join() is why this must
        // not run on the io thread itself.
        io.stop();
        thread.join();
    }
};

NetThread::NetThread() : impl_(std::make_unique<Impl>()) {}
NetThread::~NetThread() = default;
void* NetThread::context() {
    return &impl_->io;
}

namespace {

constexpr auto kConnectTimeout = std::chrono::seconds(5);
constexpr auto kPingInterval = std::chrono::seconds(2);

// Pending operations and timers hold a shared_ptr to the socket, so it lives until the last of
// them has completed or been destroyed, even after the caller has let go.
class Socket : public WebSocket, public std::enable_shared_from_this<Socket> {
  public:
    // Resolver, stream and timers are all built on the strand, so their completion handlers never
    // run at the same time as each other or as posted calls.
    Socket(asio::io_context& io, WebSocketHandlers handlers, Post post)
        : io_(io),
          strand_(asio::make_strand(io_)),
          resolver_(strand_),
          ws_(strand_),
          pingTimer_(strand_),
          timeoutTimer_(strand_),
          handlers_(std::move(handlers)),
          post_(std::move(post)) {}

    // Separate from the constructor because shared_from_this() needs a shared_ptr that already
    // owns the object. The arguments are captured by value, as the work runs later on the io
    // thread.
    void start(std::string host, std::uint16_t port, std::string path) {
        asio::dispatch(strand_, [self = shared_from_this(), host, port, path] {
            self->resolver_.async_resolve(
                host, std::to_string(port),
                [self, host, port, path](beast::error_code ec, tcp::resolver::results_type r) {
                    if (ec) return self->finish(CloseReason::Unreachable);
                    self->onResolved(r, host + ":" + std::to_string(port), path);
                });
        });
    }

    void send(std::string text) override {
        asio::post(strand_, [self = shared_from_this(), text = std::move(text)]() mutable {
            if (self->finished_ || self->closing_) return;
            self->queue_.push_back(std::move(text));
            // A size of 1 means no write was under way, so one is started here; otherwise the
            // handler of the current write carries on with the queue. Before the connection opens
            // texts only collect, and onOpen() starts the first write.
            if (self->open_ && self->queue_.size() == 1) self->write();
        });
    }

    // Without an open connection there is no closing handshake to do, so this finishes at once.
    // Otherwise closing_ stops later sends and makes a failing read count as Closed, not Lost.
    void close() override {
        asio::post(strand_, [self = shared_from_this()] {
            if (self->finished_ || self->closing_) return;
            self->closing_ = true;
            if (!self->open_) return self->finish(CloseReason::Closed);
            self->ws_.async_close(websocket::close_code::normal,
                                  [self](beast::error_code) { self->finish(CloseReason::Closed); });
        });
    }

    void armTimeout(double seconds) override {
        asio::post(strand_, [self = shared_from_this(), seconds] {
            if (self->finished_) return;
            // Setting a new expiry cancels an earlier wait, whose handler then gets an error and
            // does nothing, so arming again restarts the countdown. Negative seconds count as 0.
            self->timeoutTimer_.expires_after(
                std::chrono::microseconds(static_cast<std::int64_t>(std::max(0.0, seconds) * 1e6)));
            self->timeoutTimer_.async_wait([self](beast::error_code ec) {
                if (!ec) self->finish(CloseReason::TimedOut);
            });
        });
    }

    void disarmTimeout() override {
        asio::post(strand_, [self = shared_from_this()] { self->timeoutTimer_.cancel(); });
    }

    // Read on the caller's thread while the strand writes it, hence the atomic.
    int rttMs() const override { return rtt_.load(); }

  private:
    void onResolved(const tcp::resolver::results_type& results, std::string hostHeader,
                    std::string path) {
        // close() or the armed time-out may have ended the socket while the name was being
        // resolved.
        if (finished_) return;
        // One deadline covers both the TCP connect and the handshake, as it is not renewed in
        // between. Resolving is not part of it.
        beast::get_lowest_layer(ws_).expires_after(kConnectTimeout);
        beast::get_lowest_layer(ws_).async_connect(
            results, [self = shared_from_this(), hostHeader, path](
                         beast::error_code ec, const tcp::resolver::results_type::endpoint_type&) {
                // If the socket is already finished, finish() returns at once and the reason given
                // here is ignored.
                if (ec || self->finished_) return self->finish(CloseReason::Unreachable);
                // Small frames must leave at once, not wait for the previous one's ACK.
                beast::error_code ignored;
                beast::get_lowest_layer(self->ws_).socket().set_option(tcp::no_delay(true),
                                                                       ignored);
                self->ws_.async_handshake(hostHeader, path, [self](beast::error_code ec2) {
                    if (ec2 || self->finished_) return self->finish(CloseReason::Unreachable);
                    self->onOpen();
                });
            });
    }

    void onOpen() {
        // The connect deadline would otherwise go on to end the open connection. From here the
        // WebSocket layer's own time-outs apply.
        beast::get_lowest_layer(ws_).expires_never();
        auto timeouts = websocket::stream_base::timeout::suggested(beast::role_type::client);
        // A server that stays silent despite keep-alive pings makes the pending read fail, and
        // read() then reports Lost.
        timeouts.idle_timeout = std::chrono::seconds(20);
        timeouts.keep_alive_pings = true;
        ws_.set_option(timeouts);
        // Beast calls this while a read is in progress, so the read loop must be running for pongs
        // to be seen. The plain this is enough because ws_ is a member; a shared_ptr here would
        // keep the socket alive for ever.
        ws_.control_callback([this](websocket::frame_type kind, beast::string_view) {
            if (kind != websocket::frame_type::pong || !pingOut_) return;
            pingOut_ = false;
            auto d = std::chrono::steady_clock::now() - pingSent_;
            rtt_ =
                static_cast<int>(std::chrono::duration_cast<std::chrono::milliseconds>(d).count());
        });
        open_ = true;
        if (closing_) {
            ws_.async_close(websocket::close_code::normal,
                            [self = shared_from_this()](beast::error_code) {
                                self->finish(CloseReason::Closed);
                            });
            return;
        }
        // Posted before the first read starts, so onOpen is queued ahead of any message. The
        // handler is copied, so the posted call does not need the socket.
        deliver([h = handlers_.onOpen] {
            if (h) h();
        });
        read();
        ping();
        if (!queue_.empty()) write();
    }

    void read() {
        ws_.async_read(buffer_, [self = shared_from_this()](beast::error_code ec, std::size_t) {
            if (ec) return self->finish(self->closing_ ? CloseReason::Closed : CloseReason::Lost);
            std::string text = beast::buffers_to_string(self->buffer_.data());
            // async_read appends to the buffer, so without this the next message would arrive with
            // the old one in front.
            self->buffer_.consume(self->buffer_.size());
            self->deliver([h = self->handlers_.onMessage, text = std::move(text)]() mutable {
                if (h) h(std::move(text));
            });
            self->read();
        });
    }

    // Needs a non-empty queue and no other write under way, since Beast allows one at a time. The
    // text stays at the front of the deque during the write because asio::buffer only refers to
    // it; push_back() on a deque does not move it.
    void write() {
        ws_.text(true);
        ws_.async_write(asio::buffer(queue_.front()),
                        [self = shared_from_this()](beast::error_code ec, std::size_t) {
                            // finish() empties the queue, so finished_ has to be checked before
                            // pop_front().
                            if (ec || self->finished_) return self->finish(CloseReason::Lost);
                            self->queue_.pop_front();
                            if (!self->queue_.empty()) self->write();
                        });
    }

    // One ping at a time; its pong gives the round trip.
    void ping() {
        if (finished_ || closing_) return;
        auto now = std::chrono::steady_clock::now();
        // A ping unanswered for more than 10 seconds is given up; otherwise one lost pong would
        // stop the measuring for good.
        if (pingOut_ && now - pingSent_ > std::chrono::seconds(10)) pingOut_ = false;
        if (!pingOut_) {
            pingOut_ = true;
            pingSent_ = now;
            ws_.async_ping({}, [](beast::error_code) {});
        }
        pingTimer_.expires_after(kPingInterval);
        pingTimer_.async_wait([self = shared_from_this()](beast::error_code ec) {
            if (!ec) self->ping();
        });
    }

    // The first reason wins. Cancelling the timers and the resolver and closing the socket makes
    // pending operations complete with errors; their handlers release the socket, and any further
    // finish() call returns on the first line.
    void finish(CloseReason reason) {
        if (finished_) return;
        finished_ = true;
        queue_.clear();
        pingTimer_.cancel();
        timeoutTimer_.cancel();
        resolver_.cancel();
        beast::error_code ignored;
        beast::get_lowest_layer(ws_).socket().close(ignored);
        deliver([h = handlers_.onClose, reason] {
            if (h) h(reason);
        });
    }

    void deliver(std::function<void()> fn) {
        if (post_) post_(std::move(fn));
    }

    asio::io_context& io_;
    asio::strand<asio::io_context::executor_type> strand_;
    tcp::resolver resolver_;
    websocket::stream<beast::tcp_stream> ws_;
    asio::steady_timer pingTimer_;
    asio::steady_timer timeoutTimer_;
    WebSocketHandlers handlers_;
    Post post_;
    beast::flat_buffer buffer_;
    std::deque<std::string> queue_;
    // The flags below are touched on the strand only. open_ is set after the handshake and not
    // cleared; finished_ is final.
    bool open_ = false;
    bool closing_ = false;
    bool finished_ = false;
    bool pingOut_ = false;
    std::chrono::steady_clock::time_point pingSent_;
    std::atomic<int> rtt_{0};
};

// What the caller holds: the socket and the thread it runs on. The socket's own handlers never
// own the thread, so the thread is always stopped from outside it.
class Handle : public WebSocket {
  public:
    Handle(std::shared_ptr<NetThread> thread, std::shared_ptr<Socket> socket)
        : thread_(std::move(thread)), socket_(std::move(socket)) {}
    // Dropping the handle closes the connection. close() only posts, and the posted handler keeps
    // the Socket alive, so on a shared thread the closing handshake can go on after the handle is
    // gone.
    ~Handle() override {
        socket_->close();
        socket_.reset();
    }
    void send(std::string text) override { socket_->send(std::move(text)); }
    void close() override { socket_->close(); }
    void armTimeout(double seconds) override { socket_->armTimeout(seconds); }
    void disarmTimeout() override { socket_->disarmTimeout(); }
    int rttMs() const override { return socket_->rttMs(); }

  private:
    std::shared_ptr<NetThread> thread_;  // destroyed after the socket is let go
    std::shared_ptr<Socket> socket_;
};

}  // namespace

// Returns at once, before anything is connected; success or failure is known only through the
// handlers.
std::shared_ptr<WebSocket> WebSocket::connect(const std::string& host, std::uint16_t port,
                                              const std::string& path, WebSocketHandlers handlers,
                                              Post post, std::shared_ptr<NetThread> thread) {
    if (!thread) thread = std::make_shared<NetThread>();
    // context() hands out the io_context as void*, so the cast must name exactly that type. The
    // Socket keeps just a reference to it, and the Handle is what keeps the thread alive.
    auto s = std::make_shared<Socket>(*static_cast<asio::io_context*>(thread->context()),
                                      std::move(handlers), std::move(post));
    s->start(host, port, path);
    return std::make_shared<Handle>(std::move(thread), std::move(s));
}

}  // namespace zintu::net
