#include "server/rooms/WsSession.h"

#include <iostream>

namespace zintu::server::rooms {

namespace asio = boost::asio;
namespace beast = boost::beast;
namespace websocket = beast::websocket;

namespace {
// The session whose frame the endpoint is handling on this thread, inside its strand.
thread_local const WsSession* tReceiving = nullptr;
}  // namespace

std::shared_ptr<WsSession> WsSession::start(beast::tcp_stream&& stream, Request&& req,
                                            std::shared_ptr<Endpoint> endpoint,
                                            SessionLimits limits,
                                            std::shared_ptr<PendingSlot> pending) {
    // Move the socket onto a strand of its own so the session's handlers never run at once.
    tcp::socket plain = stream.release_socket();
    boost::system::error_code ec;
    auto protocol = plain.local_endpoint(ec).protocol();
    if (ec) return nullptr;
    auto executor = plain.get_executor();
    auto fd = plain.release(ec);
    if (ec) return nullptr;
    tcp::socket socket(asio::make_strand(executor), protocol, fd);
    auto self = std::make_shared<WsSession>(std::move(socket), std::move(endpoint), limits);
    if (pending) {
        std::weak_ptr<WsSession> weak = self;
        pending->onEvict([weak] {
            if (auto s = weak.lock()) s->abort();
        });
        self->pending_ = std::move(pending);
    }
    asio::dispatch(self->ws_.get_executor(),
                   [self, req = std::move(req)]() mutable { self->accept(std::move(req)); });
    return self;
}

WsSession::WsSession(tcp::socket&& socket, std::shared_ptr<Endpoint> endpoint, SessionLimits limits)
    : ws_(std::move(socket)),
      helloTimer_(ws_.get_executor()),
      endpoint_(std::move(endpoint)),
      limits_(limits) {}

void WsSession::accept(Request req) {
    auto timeouts = websocket::stream_base::timeout::suggested(beast::role_type::server);
    timeouts.idle_timeout = std::chrono::seconds(30);
    timeouts.handshake_timeout = limits_.helloTimeout;
    ws_.set_option(timeouts);
    // Answering the service's pings is not signing in.
    helloTimer_.expires_after(limits_.helloTimeout);
    helloTimer_.async_wait([self = shared_from_this()](beast::error_code ec) {
        if (!ec && !self->signedIn_) self->finish();
    });
    ws_.read_message_max(limits_.hardFrameBytes);
    ws_.async_accept(req, [self = shared_from_this()](beast::error_code ec) {
        if (ec) return self->finish();
        self->opened_ = true;
        self->id_ = self->endpoint_->open(self);
        self->read();
    });
}

void WsSession::read() {
    ws_.async_read(buffer_, [self = shared_from_this()](beast::error_code ec, std::size_t) {
        if (ec) return self->finish();
        if (self->finished_) return;
        // A flat buffer is one piece: the endpoint reads the frame where it landed.
        auto data = self->buffer_.cdata();
        std::string_view frame(static_cast<const char*>(data.data()), data.size());
        try {
            tReceiving = self.get();
            bool in = self->endpoint_->receive(self->id_, frame);
            tReceiving = nullptr;
            self->buffer_.consume(self->buffer_.size());
            if (in && !self->signedIn_) self->signedIn();
        } catch (const std::exception& e) {
            tReceiving = nullptr;
            // One connection's fault ends that connection, never the service.
            std::cerr << "room service: frame failed, closing the connection: " << e.what() << "\n";
            return self->finish();
        }
        self->read();
    });
}

void WsSession::send(Frame frame) {
    // A reply to this connection's own frame is queued at once, without a hand-off to another
    // thread, unless frames handed off earlier still wait: they must go first. The endpoint
    // calls send under its lock, so the count is read in the endpoint's order.
    if (tReceiving == this && posted_.load(std::memory_order_acquire) == 0)
        return enqueue(std::move(frame), true);
    posted_.fetch_add(1, std::memory_order_acq_rel);
    asio::post(ws_.get_executor(), [self = shared_from_this(), frame = std::move(frame)]() mutable {
        self->posted_.fetch_sub(1, std::memory_order_acq_rel);
        self->enqueue(std::move(frame), false);
    });
}

void WsSession::enqueue(Frame frame, bool insideEndpoint) {
    if (finished_ || closing_) return;
    queued_ += frame->size();
    queue_.push_back(std::move(frame));
    if (queued_ > limits_.maxQueuedBytes) {
        // A client that stops reading must not hold the server's memory.
        beast::error_code ignored;
        beast::get_lowest_layer(ws_).socket().close(ignored);
        // The endpoint is in the middle of a call here and must hear of the close after it.
        if (insideEndpoint)
            return asio::post(ws_.get_executor(), [self = shared_from_this()] { self->finish(); });
        return finish();
    }
    if (queue_.size() == 1) write();
}

void WsSession::write() {
    ws_.text(true);
    ws_.async_write(asio::buffer(*queue_.front()),
                    [self = shared_from_this()](beast::error_code ec, std::size_t) {
                        if (ec || self->finished_) return self->finish();
                        self->queued_ -= self->queue_.front()->size();
                        self->queue_.pop_front();
                        if (!self->queue_.empty()) return self->write();
                        if (self->closing_) {
                            self->ws_.async_close(websocket::close_code::normal,
                                                  [self](beast::error_code) { self->finish(); });
                        }
                    });
}

void WsSession::close() {
    asio::post(ws_.get_executor(), [self = shared_from_this()] {
        if (self->finished_ || self->closing_) return;
        self->closing_ = true;
        if (!self->opened_) return self->finish();
        if (self->queue_.empty())
            self->ws_.async_close(websocket::close_code::normal,
                                  [self](beast::error_code) { self->finish(); });
    });
}

void WsSession::abort() {
    asio::post(ws_.get_executor(), [self = shared_from_this()] { self->finish(); });
}

void WsSession::signedIn() {
    signedIn_ = true;
    helloTimer_.cancel();
    pending_.reset();
}

void WsSession::finish() {
    if (finished_) return;
    finished_ = true;
    helloTimer_.cancel();
    pending_.reset();
    queue_.clear();
    queued_ = 0;
    beast::error_code ignored;
    beast::get_lowest_layer(ws_).socket().close(ignored);
    if (opened_) endpoint_->closed(id_);
}

}  // namespace zintu::server::rooms
