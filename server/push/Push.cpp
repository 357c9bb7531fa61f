/*
 * Delivers JSON pushes to clients over WebSockets. An upgrade request on /push is checked first
 * (ticket, token, connections already held), then becomes a connection entered in byToken_ under
 * its token; deliver() looks tokens up there and queues text on the matching connections. The map,
 * guarded by m_, holds weak pointers: a connection is kept alive by its own outstanding handlers
 * and takes itself out through remove() when an accept, read or write fails. Its queue and open_
 * flag are touched only on its executor, so send() and close() post their work there.
 */
#include "server/push/Push.h"

#include <deque>

#include "platform/services/backend/wire.h"

namespace zintu::server {

namespace websocket = beast::websocket;
using nlohmann::json;

constexpr std::size_t kMaxClientMessage = 128;
// Push connections one account may hold: one per device of the player.
constexpr std::size_t kMaxPushPerAccount = 4;

// Must be held by a shared_ptr before start(), send() or close() is called, since each takes
// shared_from_this().
class PushConnection : public std::enable_shared_from_this<PushConnection> {
  public:
    PushConnection(beast::tcp_stream&& stream, PushService& service, std::string player,
                   std::string token)
        : ws_(std::move(stream)),
          service_(service),
          player_(std::move(player)),
          token_(std::move(token)) {}

    const std::string& player() const { return player_; }

    void start(HttpRequest req, std::shared_ptr<PendingSlot> pending) {
        auto timeouts = websocket::stream_base::timeout::suggested(beast::role_type::server);
        timeouts.handshake_timeout = std::chrono::seconds(10);
        ws_.set_option(timeouts);
        // Clients send nothing here; anything over a control frame's size is an abuse.
        ws_.read_message_max(kMaxClientMessage);
        if (pending) {
            // Weak, so the slot's eviction callback does not keep a finished connection alive.
            std::weak_ptr<PushConnection> weak = shared_from_this();
            pending->onEvict([weak] {
                if (auto c = weak.lock()) c->close();
            });
        }
        ws_.async_accept(req, [self = shared_from_this(), pending](beast::error_code ec) mutable {
            // The handshake is over, failed or not, so this handler gives up its hold on the slot.
            pending.reset();
            if (ec) return self->service_.remove(self.get());
            // Pushes that came during the handshake wait until it is written.
            self->open_ = true;
            if (!self->queue_.empty()) self->writeNext();
            self->read();
        });
    }

    void send(std::string text) {
        asio::post(ws_.get_executor(),
                   [self = shared_from_this(), text = std::move(text)]() mutable {
                       self->queue_.push_back(std::move(text));
                       // The text being written stays at the front until its write ends, so a size
                       // of 1 means no write is running. Two quick sends: the first makes the size
                       // 1 and starts writing, the second makes it 2 and is picked up by the first
                       // one's completion handler.
                       if (self->open_ && self->queue_.size() == 1) self->writeNext();
                   });
    }

    // Sends no close frame: closing the socket makes the outstanding accept, read or write fail,
    // and that handler calls remove().
    void close() {
        asio::post(ws_.get_executor(), [self = shared_from_this()] {
            beast::error_code ec;
            beast::get_lowest_layer(self->ws_).socket().close(ec);
        });
    }

  private:
    void read() {
        // A read stays outstanding although its data is dropped: it is how a disconnect is
        // noticed, and Beast handles pings and close frames only while reading.
        ws_.async_read(buffer_, [self = shared_from_this()](beast::error_code ec, std::size_t) {
            if (ec) return self->service_.remove(self.get());
            self->buffer_.consume(self->buffer_.size());  // clients have nothing to say
            self->read();
        });
    }

    void writeNext() {
        ws_.text(true);
        // The buffer only points at the front string. push_back on a deque leaves references to
        // its elements valid, so sends may queue behind it, but the pop must wait for the
        // completion.
        ws_.async_write(asio::buffer(queue_.front()),
                        [self = shared_from_this()](beast::error_code ec, std::size_t) {
                            if (ec) return self->service_.remove(self.get());
                            self->queue_.pop_front();
                            if (!self->queue_.empty()) self->writeNext();
                        });
    }

    websocket::stream<beast::tcp_stream> ws_;
    beast::flat_buffer buffer_;
    // A plain reference: the service has to outlive its connections.
    PushService& service_;
    std::string player_, token_;
    std::deque<std::string> queue_;
    bool open_ = false;  // touched only on the connection's strand
};

void PushService::mount(Server& server) {
    server.registerWebSocket("/push", [this](beast::tcp_stream&& stream, HttpRequest&& req,
                                             std::shared_ptr<PendingSlot> pending) {
        std::string ticket = queryParam(req, "ticket");
        if (ticket.empty()) {
            auto h = req.find(std::string(backend::wire::kTicketHeader));
            if (h != req.end()) ticket = std::string(h->value());
        }
        auto player = ticket.empty() ? std::nullopt : ctx_.server->tickets().verifyTicket(ticket);
        std::string token = queryParam(req, "token");
        bool crowded = false;
        if (player) {
            std::lock_guard lock(m_);
            std::size_t held = 0;
            // Counts live connections of the player across all tokens; expired entries are
            // skipped. With 3 held a fourth is let in, with 4 the next one gets too_many_requests.
            for (auto& [t, w] : byToken_)
                if (auto c = w.lock(); c && c->player() == *player) ++held;
            crowded = held >= kMaxPushPerAccount;
        }
        if (!player || token.empty() || token.size() > 512 || crowded) {
            // Refused before the upgrade: a plain error and the connection closes.
            auto s = std::make_shared<beast::tcp_stream>(std::move(stream));
            auto res = std::make_shared<HttpResponse>(
                crowded ? errorReply(req, http::status::too_many_requests, "TooManyConnections",
                                     "too many push connections of this account")
                        : errorReply(req, http::status::unauthorized,
                                     std::string(backend::wire::err::NotAuthenticated)));
            res->keep_alive(false);
            // The write refers to both stream and response, so the handler holds them until it has
            // ended.
            http::async_write(*s, *res, [s, res](beast::error_code, std::size_t) {
                beast::error_code ec;
                s->socket().shutdown(tcp::socket::shutdown_both, ec);
            });
            return;
        }
        auto conn = std::make_shared<PushConnection>(std::move(stream), *this, *player, token);
        {
            // Entered before start(), so pushes arriving during the handshake find the connection
            // and a failed accept has an entry to remove.
            std::lock_guard lock(m_);
            byToken_.emplace(token, conn);
        }
        conn->start(std::move(req), std::move(pending));
    });
    server.onStop([this] { closeAll(); });
    server.onBanned([this](const std::string& playerId) { closePlayer(playerId); });
    server.addConnectionCount([this] { return openConnections(); });
}

std::size_t PushService::openConnections() {
    std::lock_guard lock(m_);
    std::size_t n = 0;
    for (auto& [t, w] : byToken_)
        if (!w.expired()) ++n;
    return n;
}

void PushService::deliver(const std::string& token, const json& message) {
    // The owner is looked up before m_ is taken, so the database read does not hold up the map. An
    // unregistered token ends the delivery here.
    auto owner = ctx_.db->read([&](Conn& db) -> std::optional<std::string> {
        auto s = db.query("SELECT account_id FROM push_tokens WHERE token = ?1", token);
        if (s.step()) return s.text(0);
        return std::nullopt;
    });
    if (!owner) return;
    std::string text = message.dump();
    std::lock_guard lock(m_);
    auto [b, e] = byToken_.equal_range(token);
    // Several connections may share a token and each gets the text; one opened by another account
    // under this token is passed over.
    for (auto it = b; it != e; ++it)
        if (auto c = it->second.lock(); c && c->player() == *owner) c->send(text);
}

void PushService::remove(PushConnection* c) {
    std::lock_guard lock(m_);
    for (auto it = byToken_.begin(); it != byToken_.end();) {
        auto p = it->second.lock();
        // Expired entries met on the way are dropped too. Finding no entry for c is fine, as
        // happens after closeAll() has cleared the map.
        if (!p || p.get() == c)
            it = byToken_.erase(it);
        else
            ++it;
    }
}

void PushService::closePlayer(const std::string& playerId) {
    std::vector<std::shared_ptr<PushConnection>> theirs;
    {
        std::lock_guard lock(m_);
        // Entries stay in the map here; each connection removes its own once its socket is closed.
        for (auto& [t, w] : byToken_)
            if (auto c = w.lock(); c && c->player() == playerId) theirs.push_back(c);
    }
    for (auto& c : theirs) c->close();
}

void PushService::closeAll() {
    std::vector<std::shared_ptr<PushConnection>> all;
    {
        std::lock_guard lock(m_);
        for (auto& [t, w] : byToken_)
            if (auto c = w.lock()) all.push_back(c);
        byToken_.clear();
    }
    for (auto& c : all) c->close();
}

}  // namespace zintu::server
