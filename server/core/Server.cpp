/*
 * Accepts HTTP connections on one io_context run by several threads and routes each request to a
 * registered handler. Every accepted socket gets a strand and a Session, which reads a request,
 * passes it to Server::handle, writes the reply and only then reads again. An upgrade request for
 * a known path instead moves the stream out of its Session into the WebSocket handler. Sessions
 * keep themselves alive through the shared_ptr in their pending callbacks; the server holds weak
 * references so that stop() can close them. Handler tables carry no lock, so they must be filled
 * before start().
 */
#include "server/core/Server.h"

#include <openssl/rand.h>
#include <sys/resource.h>

#include <array>
#include <atomic>
#include <boost/beast/websocket.hpp>
#include <future>
#include <iostream>
#include <nlohmann/json.hpp>
#include <set>

namespace zintu::server {

namespace {

// Decodes form style: "a+b%21" gives "a b!". A "%" without two hex digits after it is kept as it
// stands, so "100%" and "%zz" come out unchanged instead of failing.
std::string urlDecode(std::string_view s) {
    std::string out;
    out.reserve(s.size());
    for (std::size_t i = 0; i < s.size(); ++i) {
        char c = s[i];
        if (c == '+') {
            out += ' ';
        } else if (c == '%' && i + 2 < s.size()) {
            auto val = [](char h) -> int {
                if (h >= '0' && h <= '9') return h - '0';
                if (h >= 'a' && h <= 'f') return h - 'a' + 10;
                if (h >= 'A' && h <= 'F') return h - 'A' + 10;
                return -1;
            };
            int hi = val(s[i + 1]), lo = val(s[i + 2]);
            // Only the "%" is copied here; the two characters after it go through the loop as
            // ordinary input, so "%%41" still gives "%A".
            if (hi < 0 || lo < 0) {
                out += c;
                continue;
            }
            out += static_cast<char>(hi * 16 + lo);
            i += 2;
        } else {
            out += c;
        }
    }
    return out;
}

}  // namespace

namespace {
// Filled by Session::onRead just before a handler is called and cleared right after it returns.
thread_local std::string tCurrentAddress;
}

// The reference is to this thread's own string, which is emptied once the handler returns. A
// handler that answers later from another thread must copy the address first.
const std::string& requestAddress() {
    return tCurrentAddress;
}

// The path is not percent-decoded, so routes are matched against the raw text the client sent:
// "/a%62" does not reach a route "/ab".
std::string targetPath(const HttpRequest& req) {
    std::string_view t(req.target().data(), req.target().size());
    auto q = t.find('?');
    return std::string(q == std::string_view::npos ? t : t.substr(0, q));
}

// The first parameter with a matching name wins. Names are decoded before comparing, and "?x" and
// "?x=" both give an empty string, the same as an absent parameter.
std::string queryParam(const HttpRequest& req, const std::string& name) {
    std::string_view t(req.target().data(), req.target().size());
    auto q = t.find('?');
    if (q == std::string_view::npos) return {};
    std::string_view rest = t.substr(q + 1);
    while (!rest.empty()) {
        auto amp = rest.find('&');
        std::string_view pair = rest.substr(0, amp);
        auto eq = pair.find('=');
        // Without "=" eq is npos, and substr(0, npos) takes the whole pair as the key.
        std::string key = urlDecode(pair.substr(0, eq));
        if (key == name)
            return eq == std::string_view::npos ? std::string() : urlDecode(pair.substr(eq + 1));
        if (amp == std::string_view::npos) break;
        rest = rest.substr(amp + 1);
    }
    return {};
}

HttpResponse jsonReply(const HttpRequest& req, std::string body, http::status status) {
    return jsonReply(req.version(), req.keep_alive(), std::move(body), status);
}

HttpResponse jsonReply(unsigned version, bool keepAlive, std::string body, http::status status) {
    HttpResponse res{status, version};
    res.set(http::field::content_type, "application/json");
    res.keep_alive(keepAlive);
    res.body() = std::move(body);
    // Sets Content-Length from the body, so it has to come after the body is in place. Without a
    // length the client could find the end of the reply only by the connection closing.
    res.prepare_payload();
    return res;
}

HttpResponse errorReply(const HttpRequest& req, http::status status, const std::string& name,
                        const std::string& message) {
    // With no message the name stands in for it, so errorMessage is never left empty unless the
    // name is.
    nlohmann::json j{{"error", name}, {"errorMessage", message.empty() ? name : message}};
    return jsonReply(req, j.dump(), status);
}

// Open HTTP connections and when that last changed; shared with the sessions, which may end
// after their server.
struct ConnectionMeter {
    std::atomic<std::size_t> open{0};
    std::atomic<std::int64_t> lastChange{0};  // steady clock, nanoseconds
    // Stores raw steady-clock ticks, because an atomic integer can be read from other threads
    // without a lock; lastConnectionChange() turns them back into a time_point.
    void touch() { lastChange = std::chrono::steady_clock::now().time_since_epoch().count(); }
};

class Session;
// The connection whose request this thread is handling, while it does.
thread_local const Session* tAnswering = nullptr;

// One HTTP connection: keep-alive request loop until it closes or is upgraded.
class Session : public std::enable_shared_from_this<Session> {
  public:
    Session(tcp::socket&& socket, Server& server, std::shared_ptr<ConnectionMeter> meter)
        : stream_(std::move(socket)), server_(server), meter_(std::move(meter)) {
        ++meter_->open;
        meter_->touch();
        // The peer may already be gone, in which case the address stays empty and the first read
        // reports the error.
        beast::error_code ec;
        auto ep = stream_.socket().remote_endpoint(ec);
        if (!ec) address_ = ep.address().to_string();
    }
    ~Session() {
        --meter_->open;
        meter_->touch();
    }

    void run() {
        // Until its first request is read the connection holds a pending place.
        std::weak_ptr<Session> weak = shared_from_this();
        // The strand is copied out so that the callback can post to it without first locking the
        // session, whose members belong to that strand.
        auto strand = stream_.get_executor();
        pending_ = server_.pending().admit([weak, strand] {
            asio::post(strand, [weak] {
                // On the strand, so a hand-over to a service cannot be half done.
                if (auto self = weak.lock(); self && !self->handedOver_) {
                    beast::error_code ec;
                    self->stream_.socket().close(ec);
                }
            });
        });
        // run() is called from the accept handler, which is not on this session's strand, so the
        // first read is moved there.
        asio::dispatch(stream_.get_executor(), [self = shared_from_this()] { self->doRead(); });
    }

    // Only called with no io thread running.
    void closeNow() {
        beast::error_code ec;
        stream_.socket().shutdown(tcp::socket::shutdown_both, ec);
        stream_.socket().close(ec);
    }

  private:
    void doRead() {
        // A Beast parser handles one message, so each request needs a new one. buffer_ is kept
        // instead, since it may already hold the start of the next request.
        parser_.emplace();
        parser_->body_limit(server_.options().maxBodyBytes);
        parser_->header_limit(16 * 1024);
        // While pending_ is set this is the first request and the handshake limit applies. Later
        // reads on a kept-alive connection may wait 60 seconds.
        stream_.expires_after(pending_ ? std::chrono::seconds(server_.options().handshakeSeconds)
                                       : std::chrono::seconds(60));
        http::async_read(
            stream_, buffer_, *parser_,
            [self = shared_from_this()](beast::error_code ec, std::size_t) { self->onRead(ec); });
    }

    void onRead(beast::error_code ec) {
        // The client left, went silent or was cut off, so there is nobody to answer.
        if (ec == http::error::end_of_stream || ec == asio::error::operation_aborted ||
            ec == beast::error::timeout || ec == asio::error::connection_reset ||
            ec == asio::error::eof) {
            shutdown();
            return;
        }
        if (ec) {
            // Too large or unparsable: answer once and hang up, nothing was handled.
            HttpRequest dummy;
            // There is no complete request to take version and keep-alive from, so the reply is
            // made as HTTP/1.1 (11) with the connection closing.
            dummy.version(11);
            dummy.keep_alive(false);
            // Just the body limit and a full buffer give 413; other parse errors, an oversized
            // header among them, give 400.
            auto status = ec == http::error::body_limit || ec == http::error::buffer_overflow
                              ? http::status::payload_too_large
                              : http::status::bad_request;
            auto name =
                status == http::status::payload_too_large ? "RequestTooLarge" : "InvalidRequest";
            send(errorReply(dummy, status, name), true);
            return;
        }
        HttpRequest req = parser_->release();
        if (beast::websocket::is_upgrade(req)) {
            if (auto* handler = server_.findWebSocket(targetPath(req))) {
                // The read deadline set in doRead() would otherwise go with the stream and cut off
                // the WebSocket later.
                stream_.expires_never();
                // Set before the stream is moved away, so that an eviction callback arriving later
                // on the strand leaves the moved-from socket alone.
                handedOver_ = true;
                try {
                    (*handler)(std::move(stream_), std::move(req), std::move(pending_));
                } catch (const std::exception& e) {
                    std::cerr << "websocket handler failed: " << e.what() << "\n";
                }
                return;
            }
            send(errorReply(req, http::status::not_found, "NotFound", "no such endpoint"), true);
            return;
        }
        // A complete plain request frees the pending place, and from here doRead() uses the longer
        // idle limit.
        pending_.reset();
        // Copied now because req ends with this function, while the reply may come later from
        // another thread.
        bool keep = req.keep_alive();
        tCurrentAddress = address_;
        // Holds the session rather than a flag: a thread busy with one connection may complete the
        // reply of another, and that reply must still go through the other's strand.
        tAnswering = this;
        server_.handle(req, [self = shared_from_this(), keep](HttpResponse res) {
            // Answered while being handled: sent at once. Answered later by the thread that
            // committed a batch: queued to this connection's strand, so the batch's replies
            // leave from every io thread while that one commits the next batch.
            if (tAnswering == self.get()) return self->send(std::move(res), !keep);
            asio::post(self->stream_.get_executor(), [self, keep, res = std::move(res)]() mutable {
                self->send(std::move(res), !keep);
            });
        });
        tAnswering = nullptr;
        tCurrentAddress.clear();
    }

    // Runs on the session's strand. The next read starts only after the write completes, so a
    // client that sends several requests at once gets its replies in order.
    void send(HttpResponse res, bool closeAfter) {
        if (closeAfter) res.keep_alive(false);
        // async_write keeps only a reference to the message, so the completion handler shares
        // ownership until the write is done.
        auto sp = std::make_shared<HttpResponse>(std::move(res));
        stream_.expires_after(std::chrono::seconds(30));
        http::async_write(
            stream_, *sp,
            [self = shared_from_this(), sp, closeAfter](beast::error_code ec, std::size_t) {
                // need_eof() is true when the reply itself says the connection ends after it, for
                // instance because the client did not ask for keep-alive.
                if (ec || closeAfter || sp->need_eof()) {
                    self->shutdown();
                    return;
                }
                self->doRead();
            });
    }

    // Half-close, then read what the client still sends until it closes: closing with unread
    // bytes (an oversized body) would reset the connection before the client read our reply.
    void shutdown() {
        beast::error_code ec;
        stream_.socket().shutdown(tcp::socket::shutdown_send, ec);
        // The socket is no longer connected. With no new operation started, the last shared_ptr
        // goes and the session is destroyed.
        if (ec) return;
        // Set once and not renewed in drain(), so a client that keeps sending still gets five
        // seconds in total.
        stream_.expires_after(std::chrono::seconds(5));
        drain();
    }

    // Reads and discards until an error, the close or the deadline; then no handler holds the
    // session any more and its destructor closes the socket.
    void drain() {
        stream_.async_read_some(asio::buffer(drain_),
                                [self = shared_from_this()](beast::error_code ec, std::size_t) {
                                    if (!ec) self->drain();
                                });
    }

    beast::tcp_stream stream_;
    beast::flat_buffer buffer_;
    std::optional<http::request_parser<http::string_body>> parser_;
    Server& server_;
    std::shared_ptr<ConnectionMeter> meter_;
    std::string address_;
    // Non-null until the first plain request is read or an upgrade handler takes it over; doRead()
    // picks its timeout by this.
    std::shared_ptr<PendingSlot> pending_;
    bool handedOver_ = false;
    std::array<char, 4096> drain_;
};

namespace {
// Live sessions, so stop() can close them; weak so a finished session just disappears.
struct SessionRegistry {
    std::mutex m;
    std::vector<std::weak_ptr<Session>> list;
    // Expired entries are swept only once the list exceeds 256, so small servers skip the scan and
    // the list cannot grow far beyond the number of live sessions.
    void add(const std::shared_ptr<Session>& s) {
        std::lock_guard lock(m);
        if (list.size() > 256) {
            std::erase_if(list, [](auto& w) { return w.expired(); });
        }
        list.push_back(s);
    }
};
std::mutex gRegistriesMutex;
std::map<const Server*, std::shared_ptr<SessionRegistry>> gRegistries;

// Creates the registry on first use, so a call after dropRegistry() would bring the entry back.
std::shared_ptr<SessionRegistry> registryFor(const Server* s) {
    std::lock_guard lock(gRegistriesMutex);
    auto& r = gRegistries[s];
    if (!r) r = std::make_shared<SessionRegistry>();
    return r;
}
// The map is keyed by address; a stale entry would be picked up by a later Server built at the
// same place.
void dropRegistry(const Server* s) {
    std::lock_guard lock(gRegistriesMutex);
    gRegistries.erase(s);
}
}  // namespace

namespace {
// A quarter of the descriptor limit at most, so signed-in clients and the store keep room.
std::size_t pendingLimit(std::size_t wanted) {
    rlimit rl{};
    // With a soft limit of 1024 and 1000 wanted the result is 256. The floor of 8 keeps a very low
    // limit usable: 20 / 4 = 5 becomes 8. If the limit is unknown or infinite, the wanted number
    // stands.
    if (getrlimit(RLIMIT_NOFILE, &rl) == 0 && rl.rlim_cur != RLIM_INFINITY)
        wanted = std::min<std::size_t>(wanted, std::max<rlim_t>(rl.rlim_cur / 4, 8));
    return wanted;
}
}  // namespace

Server::Server(Options options)
    : options_(std::move(options)),
      shards_(std::make_unique<Shards>(options_.socketThreadCount())),
      meter_(std::make_shared<ConnectionMeter>()),
      pending_(std::make_shared<PendingGate>(pendingLimit(options_.maxPendingConnections))) {
    // Counts construction as a change, so lastConnectionChange() is meaningful before the first
    // client connects.
    meter_->touch();
    // Lets code that knows only the io_context of an accepted stream find the socket threads
    // through Shards::of().
    shards_->attachTo(io_);
    // A key of its own until the backend installs the stored one, so tickets() always works.
    unsigned char raw[32];
    if (RAND_bytes(raw, sizeof raw) != 1) throw std::runtime_error("no randomness");
    tickets_ = std::make_unique<Tickets>(std::string(reinterpret_cast<char*>(raw), sizeof raw),
                                         std::chrono::seconds(options_.ticketLifetimeSeconds),
                                         options_.now);
}

Server::~Server() {
    // stop() looks up the registry, so it has to run before the registry is dropped.
    stop();
    dropRegistry(this);
}

void Server::registerWebSocket(const std::string& path, WebSocketHandler handler) {
    // Registering the same path again replaces the earlier handler.
    sockets_[path] = std::move(handler);
}

namespace {
// Adapts a synchronous handler to the async form. It answers before returning, so the reply is
// still sent from inside onRead(); if the handler throws, respond has not been called and
// Server::handle gives the 500.
AsyncHttpHandler answeringNow(HttpHandler handler) {
    return [handler = std::move(handler)](const HttpRequest& req, Respond respond) {
        respond(handler(req));
    };
}
}  // namespace

void Server::registerHttp(const std::string& path, HttpHandler handler) {
    routes_[path] = answeringNow(std::move(handler));
}

void Server::registerHttpPrefix(const std::string& prefix, HttpHandler handler) {
    registerHttpPrefixAsync(prefix, answeringNow(std::move(handler)));
}

void Server::registerHttpPrefixAsync(const std::string& prefix, AsyncHttpHandler handler) {
    prefixes_.emplace_back(prefix, std::move(handler));
    // Longest prefix first.
    std::stable_sort(prefixes_.begin(), prefixes_.end(),
                     [](auto& a, auto& b) { return a.first.size() > b.first.size(); });
}

void Server::onStop(std::function<void()> fn) {
    stopHooks_.push_back(std::move(fn));
}

void Server::addConnectionCount(std::function<std::size_t()> count) {
    connectionCounts_.push_back(std::move(count));
}

std::size_t Server::openConnections() const {
    std::size_t n = meter_->open;
    // The hooks are called one after another, so the sum is not a snapshot of a single moment.
    for (const auto& count : connectionCounts_) n += count();
    return n;
}

std::chrono::steady_clock::time_point Server::lastConnectionChange() const {
    return std::chrono::steady_clock::time_point(
        std::chrono::steady_clock::duration(meter_->lastChange.load()));
}

void Server::onBanned(std::function<void(const std::string&)> fn) {
    banHooks_.push_back(std::move(fn));
}

void Server::setBanned(std::set<std::string> playerIds) {
    // The tickets are refused first and the connections closed after, so a client dropped by a
    // hook cannot return with its old ticket. Only newly banned ids come back: going from {a} to
    // {a, b} calls the hooks for b alone.
    auto fresh = tickets_->setBanned(std::move(playerIds));
    for (const auto& id : fresh)
        for (auto& fn : banHooks_) fn(id);
}

// Returns a pointer into the map, valid as long as that path is not registered anew.
const WebSocketHandler* Server::findWebSocket(const std::string& path) const {
    auto it = sockets_.find(path);
    return it == sockets_.end() ? nullptr : &it->second;
}

// An exact route beats any prefix, however long. The handler may answer on this thread before it
// returns or later on another one.
void Server::handle(const HttpRequest& req, Respond respond) const {
    std::string path = targetPath(req);
    const AsyncHttpHandler* h = nullptr;
    if (auto it = routes_.find(path); it != routes_.end()) {
        h = &it->second;
    } else {
        for (auto& [prefix, handler] : prefixes_) {
            if (path.compare(0, prefix.size(), prefix) == 0) {
                h = &handler;
                break;
            }
        }
    }
    if (!h)
        return respond(errorReply(req, http::status::not_found, "NotFound", "no such endpoint"));
    // A handler that throws has not answered: the reply is ours to give.
    auto answered = std::make_shared<std::atomic<bool>>(false);
    // The first answer wins and later ones are dropped. This covers a handler that responds and
    // then throws, and the atomic exchange covers an answer from another thread racing with the
    // error reply.
    Respond once = [answered, respond](HttpResponse res) {
        if (!answered->exchange(true)) respond(std::move(res));
    };
    try {
        (*h)(req, once);
    } catch (const std::exception& e) {
        std::cerr << "handler for " << path << " failed: " << e.what() << "\n";
        once(errorReply(req, http::status::internal_server_error, "InternalError"));
    }
}

// Blocks in get() until the handler answers, which is why the lambda may refer to the promise on
// this stack.
HttpResponse Server::handle(const HttpRequest& req) const {
    std::promise<HttpResponse> reply;
    auto future = reply.get_future();
    handle(req, [&reply](HttpResponse res) { reply.set_value(std::move(res)); });
    return future.get();
}

std::uint16_t Server::start() {
    // A second call while running changes nothing and returns the port already bound.
    if (running_) return port_;
    auto address = asio::ip::make_address(options_.host);
    acceptor_ = std::make_unique<tcp::acceptor>(io_);
    tcp::endpoint ep(address, options_.port);
    acceptor_->open(ep.protocol());
    // Allows binding again soon after a restart, while old connections on the port are still in
    // TIME_WAIT.
    acceptor_->set_option(asio::socket_base::reuse_address(true));
    acceptor_->bind(ep);
    acceptor_->listen(asio::socket_base::max_listen_connections);
    // With port 0 the system picks one, so the real number has to be read back from the socket.
    port_ = acceptor_->local_endpoint().port();
    // After an earlier stop() the context stays stopped and run() would return at once; restart()
    // clears that.
    io_.restart();
    // Keeps run() from returning while nothing is queued.
    work_ = std::make_unique<asio::executor_work_guard<asio::io_context::executor_type>>(
        io_.get_executor());
    doAccept();
    // Started before the HTTP threads, so the socket threads are already running when the first
    // upgrade is handed over.
    shards_->start();
    int n = options_.ioThreads();
    for (int i = 0; i < n; ++i)
        threads_.emplace_back([this] {
            // A handler that throws must not end the process; the connections that threw
            // close themselves, this only keeps the thread serving.
            for (;;) {
                try {
                    // After an exception run() may simply be called again, without restart(). It
                    // returns normally once the context is stopped, and the thread ends.
                    io_.run();
                    return;
                } catch (const std::exception& e) {
                    std::cerr << "io thread: handler failed: " << e.what() << "\n";
                } catch (...) {
                    std::cerr << "io thread: handler failed\n";
                }
            }
        });
    running_ = true;
    return port_;
}

void Server::doAccept() {
    // Each connection gets its own strand, so the handlers of one session never overlap although
    // several threads run the context.
    acceptor_->async_accept(asio::make_strand(io_), [this](beast::error_code ec,
                                                           tcp::socket socket) {
        if (ec) {
            if (ec == asio::error::operation_aborted || !acceptor_->is_open()) return;
            // Out of descriptors or similar: wait a little instead of spinning.
            auto timer = std::make_shared<asio::steady_timer>(io_, std::chrono::milliseconds(50));
            timer->async_wait([this, timer](beast::error_code e) {
                if (!e && acceptor_ && acceptor_->is_open()) doAccept();
            });
            return;
        } else {
            beast::error_code ignored;
            // Sends small replies at once instead of letting Nagle's algorithm hold them back. A
            // failure costs only latency.
            socket.set_option(tcp::no_delay(true), ignored);
            auto s = std::make_shared<Session>(std::move(socket), *this, meter_);
            // Listed before it runs, so that stop() can find it from its first read on.
            registryFor(this)->add(s);
            s->run();
        }
        doAccept();
    });
}

void Server::stop() {
    // A second caller waits here until the first has finished, then sees running_ false and
    // returns. Since the io threads are joined below, stop() must not be called from one of them.
    std::lock_guard lock(stopMutex_);
    if (!running_) return;
    running_ = false;
    for (auto& fn : stopHooks_) {
        // One failing hook must not keep the others, or the rest of the shutdown, from running.
        try {
            fn();
        } catch (const std::exception& e) {
            std::cerr << "stop hook failed: " << e.what() << "\n";
        }
    }
    work_.reset();
    io_.stop();
    for (auto& t : threads_) t.join();
    threads_.clear();
    // No thread runs now: close what is left directly, then let the aborted handlers finish so
    // the sessions they hold are released.
    beast::error_code ec;
    // Closed before the poll below, so the aborted accept handler finds the acceptor closed and
    // does not accept again.
    acceptor_->close(ec);
    {
        auto reg = registryFor(this);
        std::lock_guard l(reg->m);
        for (auto& w : reg->list)
            if (auto s = w.lock()) s->closeNow();
        reg->list.clear();
    }
    // poll() runs nothing on a stopped context, so the stop is cleared first. It then runs what is
    // ready, without waiting.
    io_.restart();
    io_.poll();
    // The socket threads last: their connections hear their end while the services exist.
    shards_->stop();
    // Kept until now because the accept handler run by poll() still looks at the acceptor.
    acceptor_.reset();
}

}  // namespace zintu::server
