#include "server/rooms/WsSession.h"

#include <unistd.h>

#include <iostream>

namespace zintu::server::rooms {

namespace asio = boost::asio;
namespace beast = boost::beast;
namespace websocket = beast::websocket;

namespace {
// Sessions of this thread that got frames during an endpoint call: their writes start once the
// call is over, so no socket call runs under the endpoint's lock.
thread_local std::vector<std::shared_ptr<WsSession>> tFlush;
}  // namespace

std::shared_ptr<WsSession> WsSession::start(beast::tcp_stream&& stream, Request&& req,
                                            std::shared_ptr<Endpoint> endpoint,
                                            SessionLimits limits,
                                            std::shared_ptr<PendingSlot> pending) {
    tcp::socket plain = stream.release_socket();
    auto& context = asio::query(plain.get_executor(), asio::execution::context);
    Shards* shards = Shards::of(context);
    if (!shards) return nullptr;
    Shard& home = shards->next();
    // The descriptor moves onto the socket thread; the HTTP threads are done with it.
    boost::system::error_code ec;
    auto protocol = plain.local_endpoint(ec).protocol();
    if (ec) return nullptr;
    auto fd = plain.release(ec);
    if (ec) return nullptr;
    HomedSocket::socket_type socket(home.io);
    socket.assign(protocol, fd, ec);
    if (ec) {
        ::close(fd);
        return nullptr;
    }
    auto self = std::make_shared<WsSession>(std::move(socket), std::move(endpoint), limits, home);
    if (pending) {
        std::weak_ptr<WsSession> weak = self;
        pending->onEvict([weak] {
            if (auto s = weak.lock()) s->abort();
        });
        self->pending_ = std::move(pending);
    }
    asio::post(home.io, [self, req = std::move(req)]() mutable { self->accept(std::move(req)); });
    return self;
}

WsSession::WsSession(HomedSocket::socket_type&& socket, std::shared_ptr<Endpoint> endpoint,
                     SessionLimits limits, Shard& home)
    : ws_(HomedSocket(std::move(socket))),
      helloTimer_(home.io),
      endpoint_(std::move(endpoint)),
      limits_(limits),
      home_(&home),
      destination_(&home) {}

bool WsSession::atHome() const {
    return Shard::current() == home_.load(std::memory_order_acquire);
}

// Runs f on the home thread, following the session if it moves meanwhile.
template <class F>
void WsSession::postHome(F f) {
    asio::post(home_.load(std::memory_order_acquire)->io,
               [self = shared_from_this(), f = std::move(f)]() mutable {
                   if (!self->atHome()) return self->postHome(std::move(f));
                   f(*self);
               });
}

void WsSession::accept(Request req) {
    // Beast times the handshake only; its idle timer would stay on this thread if the
    // connection moves, so idleness is watched by a timer of the session's own.
    websocket::stream_base::timeout timeouts{};
    timeouts.handshake_timeout = limits_.helloTimeout;
    timeouts.idle_timeout = websocket::stream_base::none();
    timeouts.keep_alive_pings = false;
    ws_.set_option(timeouts);
    ws_.control_callback([this](websocket::frame_type, beast::string_view) { heard_ = true; });
    // Answering the service's pings is not signing in.
    helloTimer_.expires_after(limits_.helloTimeout);
    helloTimer_.async_wait([self = shared_from_this()](beast::error_code ec) {
        if (!ec && self->atHome() && !self->signedIn_) self->finish();
    });
    ws_.read_message_max(limits_.hardFrameBytes);
    ws_.async_accept(req, [self = shared_from_this()](beast::error_code ec) {
        if (ec) return self->finish();
        if (self->finished_) return;
        websocket::stream_base::timeout none{};
        none.handshake_timeout = websocket::stream_base::none();
        none.idle_timeout = websocket::stream_base::none();
        none.keep_alive_pings = false;
        self->ws_.set_option(none);
        self->opened_ = true;
        self->id_ = self->endpoint_->open(self);
        self->idleTimer_.emplace(self->home_.load()->io);
        self->armIdle();
        self->read();
    });
}

void WsSession::read() {
    ws_.async_read(buffer_, [self = shared_from_this()](beast::error_code ec, std::size_t) {
        if (ec) return self->finish();
        if (self->finished_) return;
        self->heard_ = true;
        // A flat buffer is one piece: the endpoint reads the frame where it landed.
        auto data = self->buffer_.cdata();
        std::string_view frame(static_cast<const char*>(data.data()), data.size());
        bool in = false;
        try {
            in = self->endpoint_->receive(self->id_, frame);
        } catch (const std::exception& e) {
            flushAfterEndpoint();
            // One connection's fault ends that connection, never the service.
            std::cerr << "room service: frame failed, closing the connection: " << e.what() << "\n";
            return self->finish();
        }
        flushAfterEndpoint();
        self->buffer_.consume(self->buffer_.size());
        if (in && !self->signedIn_) self->signedIn();
        if (self->destination_.load() != self->home_.load() && !self->closing_) {
            // The next frame is read on the room's thread.
            self->moving_ = true;
            if (!self->writing_ && !self->pinging_) self->relocate();
            return;
        }
        self->read();
    });
}

void WsSession::send(Frame frame) {
    // On the home thread with nothing waiting before it, the frame joins the write queue at
    // once; otherwise it waits in the inbox, whose first frame brings the home thread in.
    std::unique_lock lock(inboxMutex_);
    if (inbox_.empty() && frame && atHome()) {
        lock.unlock();
        return enqueue(std::move(frame), true);
    }
    inbox_.push_back(std::move(frame));
    if (inbox_.size() == 1) {
        lock.unlock();
        postHome([](WsSession& s) { s.drain(); });
    }
}

void WsSession::close() {
    // Through the inbox, so the frames sent before it leave first.
    send(nullptr);
}

void WsSession::drain() {
    std::vector<Frame> batch;
    {
        std::lock_guard lock(inboxMutex_);
        batch.swap(inbox_);
    }
    for (auto& f : batch) {
        if (f)
            enqueue(std::move(f), false);
        else
            beginClose();
    }
}

void WsSession::enqueue(Frame frame, bool insideEndpoint) {
    if (finished_ || closing_) return;
    queued_ += frame->size();
    queue_.push_back(std::move(frame));
    if (queued_ > limits_.maxQueuedBytes) {
        // A client that stops reading must not hold the server's memory.
        beast::error_code ignored;
        ws_.next_layer().socket().close(ignored);
        // The endpoint is in the middle of a call here and must hear of the close after it.
        if (insideEndpoint) return postHome([](WsSession& s) { s.finish(); });
        return finish();
    }
    if (!insideEndpoint) return kick();
    if (!writing_ && !flushing_) {
        flushing_ = true;
        tFlush.push_back(shared_from_this());
    }
}

void WsSession::flushAfterEndpoint() {
    if (tFlush.empty()) return;
    // Starting a write never runs a handler, so the list cannot grow meanwhile.
    for (auto& s : tFlush) {
        s->flushing_ = false;
        s->kick();
    }
    tFlush.clear();
}

void WsSession::kick() {
    if (writing_ || moving_ || finished_ || queue_.empty()) return;
    writing_ = true;
    ws_.text(true);
    ws_.async_write(
        asio::buffer(*queue_.front()),
        [self = shared_from_this()](beast::error_code ec, std::size_t) { self->wrote(ec); });
}

void WsSession::wrote(beast::error_code ec) {
    writing_ = false;
    if (ec || finished_) return finish();
    queued_ -= queue_.front()->size();
    queue_.pop_front();
    if (moving_) {
        if (!pinging_) relocate();
        return;
    }
    if (!queue_.empty()) return kick();
    if (closing_) closeNow();
}

void WsSession::beginClose() {
    if (finished_ || closing_) return;
    closing_ = true;
    if (!opened_) return finish();
    if (queue_.empty() && !writing_ && !moving_) closeNow();
}

void WsSession::closeNow() {
    ws_.async_close(websocket::close_code::normal,
                    [self = shared_from_this()](beast::error_code) { self->finish(); });
}

void WsSession::follow(const Peer& mate) {
    auto* other = dynamic_cast<const WsSession*>(&mate);
    if (!other || other == this) return;
    destination_.store(other->destination_.load());
}

void WsSession::lead() {
    // Rooms are spread over the threads in turn, whatever thread their creator started on.
    if (auto* pool = home_.load()->pool) destination_.store(&pool->next());
}

// With nothing outstanding on the socket: hands the descriptor to the destination's thread.
void WsSession::relocate() {
    if (finished_) return;
    Shard* to = destination_.load();
    if (closing_ || to == home_.load()) {
        // Ending anyway, or nowhere to go: carry on here.
        moving_ = false;
        destination_.store(home_.load());
        read();
        if (closing_ && queue_.empty()) return closeNow();
        return kick();
    }
    beast::error_code ec;
    ws_.next_layer().rehome(to->io, ec);
    if (ec) return finish();
    // A tick already due here finds the session gone and does nothing.
    idleTimer_.reset();
    home_.store(to, std::memory_order_release);
    asio::post(to->io, [self = shared_from_this()] { self->arrive(); });
}

void WsSession::arrive() {
    if (finished_) return;
    moving_ = false;
    idleTimer_.emplace(home_.load()->io);
    armIdle();
    read();
    // A close asked for on the way waited for the arrival.
    if (closing_ && queue_.empty()) return closeNow();
    kick();
}

void WsSession::armIdle() {
    // Two quiet periods in a row, or a close the other side never answers, end the connection.
    idleTimer_->expires_after(limits_.idleTimeout / 2);
    idleTimer_->async_wait([self = shared_from_this()](beast::error_code ec) {
        if (!ec && self->atHome()) self->idleTick();
    });
}

void WsSession::idleTick() {
    if (finished_ || !idleTimer_) return;
    if (closing_) {
        if (++closingTicks_ >= 2) return finish();
        return armIdle();
    }
    if (heard_ || moving_) {
        heard_ = false;
        pinged_ = false;
        return armIdle();
    }
    if (pinged_) return finish();
    pinged_ = true;
    pinging_ = true;
    ws_.async_ping({}, [self = shared_from_this()](beast::error_code ec) {
        self->pinging_ = false;
        if (ec) return self->finish();
        if (self->moving_ && !self->writing_) self->relocate();
    });
    armIdle();
}

void WsSession::abort() {
    postHome([](WsSession& s) { s.finish(); });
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
    if (idleTimer_) idleTimer_->cancel();
    pending_.reset();
    queue_.clear();
    queued_ = 0;
    {
        std::lock_guard lock(inboxMutex_);
        inbox_.clear();
    }
    beast::error_code ignored;
    ws_.next_layer().socket().close(ignored);
    if (opened_) {
        endpoint_->closed(id_);
        flushAfterEndpoint();
    }
}

}  // namespace zintu::server::rooms
