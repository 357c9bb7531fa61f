#pragma once
// The zintu-server process: one io_context served by N threads, an HTTP listener on Beast that
// routes plain requests to registered handlers and hands WebSocket upgrades over by path.
#include <chrono>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "server/core/Asio.h"
#include "server/core/Options.h"
#include "server/core/Pending.h"
#include "server/core/Shards.h"
#include "server/core/Tickets.h"

namespace zintu::server {

namespace asio = boost::asio;
namespace beast = boost::beast;
namespace http = beast::http;
using tcp = asio::ip::tcp;

using HttpRequest = http::request<http::string_body>;
using HttpResponse = http::response<http::string_body>;

// Runs on an io thread; may block briefly (database), never for long.
using HttpHandler = std::function<HttpResponse(const HttpRequest&)>;
// Sends the reply of one request; callable once, from any thread.
using Respond = std::function<void(HttpResponse)>;
// Answers through respond, now or later from another thread (after a commit), so the io
// thread serves its other connections meanwhile.
using AsyncHttpHandler = std::function<void(const HttpRequest&, Respond)>;

// Takes over the connection of an upgrade request to a registered path. The stream has no
// timeout set; the handler typically wraps it in websocket::stream and calls async_accept(req).
// The connection keeps its pending place until it drops the slot (once it is signed in);
// the handler sets what ends it when the place is needed.
using WebSocketHandler =
    std::function<void(beast::tcp_stream&&, HttpRequest&&, std::shared_ptr<PendingSlot>)>;

// A JSON error reply: {"error": name, "errorMessage": message}.
HttpResponse errorReply(const HttpRequest& req, http::status status, const std::string& name,
                        const std::string& message = {});
HttpResponse jsonReply(const HttpRequest& req, std::string body, http::status = http::status::ok);
// The same for a request already gone: its HTTP version and keep-alive.
HttpResponse jsonReply(unsigned version, bool keepAlive, std::string body,
                       http::status = http::status::ok);

class Server {
  public:
    explicit Server(Options options);
    ~Server();
    Server(const Server&) = delete;
    Server& operator=(const Server&) = delete;

    // Binds options().host:port (port 0 = any free one), starts the threads; returns the bound
    // port. Throws std::system_error when the port cannot be bound.
    std::uint16_t start();
    // Stops accepting, closes every connection, joins the threads. Safe to call twice.
    void stop();
    bool running() const { return running_; }
    std::uint16_t port() const { return port_; }

    // Register before start(). Paths are exact ("/rooms"); the query string is ignored for routing.
    void registerWebSocket(const std::string& path, WebSocketHandler handler);
    // Handles every method on that exact path.
    void registerHttp(const std::string& path, HttpHandler handler);
    // Handles every path starting with prefix (e.g. "/graph/"), when no exact route matches.
    void registerHttpPrefix(const std::string& prefix, HttpHandler handler);
    void registerHttpPrefixAsync(const std::string& prefix, AsyncHttpHandler handler);

    asio::io_context& io() { return io_; }
    // The threads of long-lived sockets (rooms, chat), apart from the HTTP threads.
    Shards& shards() { return *shards_; }
    const Options& options() const { return options_; }
    Tickets& tickets() { return *tickets_; }
    PendingGate& pending() { return *pending_; }
    // Installed by the backend once its key is loaded (before start()).
    void setTickets(std::unique_ptr<Tickets> tickets) { tickets_ = std::move(tickets); }

    // Called by stop() before the io_context is stopped, so services can close their sockets.
    void onStop(std::function<void()> fn);

    // Connections that keep a client here (the idle exit waits for none): open HTTP
    // connections plus what each registered count reports (the WebSocket services).
    void addConnectionCount(std::function<std::size_t()> count);
    std::size_t openConnections() const;
    // Steady-clock time of the last HTTP connection opened or closed.
    std::chrono::steady_clock::time_point lastConnectionChange() const;
    // Accounts marked banned: their tickets stop verifying and every service closes their
    // connections. Register hooks before start().
    void onBanned(std::function<void(const std::string& playerId)> fn);
    void setBanned(std::set<std::string> playerIds);

    // Routing, used by the connection code.
    const WebSocketHandler* findWebSocket(const std::string& path) const;
    void handle(const HttpRequest& req, Respond respond) const;
    // The same, waiting for the reply. Not on an io thread for a call that writes: its commit
    // may wait for a turn of those threads.
    HttpResponse handle(const HttpRequest& req) const;

  private:
    void doAccept();

    Options options_;
    // Declared before the routes: the services the routes hold may keep sockets of these
    // threads, which must be released while the threads' contexts still exist.
    std::unique_ptr<Shards> shards_;
    asio::io_context io_;
    std::unique_ptr<tcp::acceptor> acceptor_;
    std::vector<std::thread> threads_;
    std::map<std::string, WebSocketHandler> sockets_;
    std::map<std::string, AsyncHttpHandler> routes_;
    std::vector<std::pair<std::string, AsyncHttpHandler>> prefixes_;
    std::vector<std::function<void()>> stopHooks_;
    std::vector<std::function<std::size_t()>> connectionCounts_;
    std::shared_ptr<struct ConnectionMeter> meter_;
    std::vector<std::function<void(const std::string&)>> banHooks_;
    std::unique_ptr<Tickets> tickets_;
    std::shared_ptr<PendingGate> pending_;
    std::unique_ptr<asio::executor_work_guard<asio::io_context::executor_type>> work_;
    std::uint16_t port_ = 0;
    bool running_ = false;
    std::mutex stopMutex_;
};

// The path part of a request target ("/a/b?x=1" -> "/a/b").
std::string targetPath(const HttpRequest& req);
// Value of a query parameter, URL-decoded; empty when absent.
std::string queryParam(const HttpRequest& req, const std::string& name);
// The peer address of the request being handled on this thread ("" outside a handler).
const std::string& requestAddress();

}  // namespace zintu::server
