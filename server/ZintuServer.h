#pragma once
// The whole zintu-server: backend, identity stand-ins, push, files, and the room and chat
// services, on one listener. Used by main.cpp, by the game's embedded default and by tests.
#include <chrono>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>

#include "server/core/Options.h"
#include "server/core/Server.h"

namespace zintu::server {

class Db;
class Backend;
class PushService;
struct Context;

class ZintuServer {
  public:
    // Opens (or creates) <dataDir>/zintu.db and seeds the title data; throws on failure.
    explicit ZintuServer(Options options);
    ~ZintuServer();

    // Returns the bound port.
    std::uint16_t start();
    void stop();

    // Once no client has been connected for `idle` (HTTP or WebSocket), calls onIdle once,
    // from a thread of its own. Call before start(); the server keeps running until stopped.
    void exitWhenIdle(std::chrono::milliseconds idle, std::function<void()> onIdle);

    Server& core() { return *server_; }
    Db& db() { return *db_; }
    Backend& backend() { return *backend_; }
    std::uint16_t port() const;

  private:
    void watchIdle();
    void stopWatch();

    std::chrono::milliseconds idleLimit_{0};
    std::function<void()> onIdle_;
    std::mutex watchMutex_;
    std::condition_variable watchWake_;
    bool watchStop_ = false;
    std::thread watch_;

    // Reads the banned accounts every quarter second, so a ban set by the operator reaches
    // every service at once.
    void watchBans();

    std::thread banWatch_;
    std::mutex banMutex_;
    std::condition_variable banWake_;
    bool stopping_ = false;
    std::unique_ptr<Context> ctx_;
    std::unique_ptr<Db> db_;
    std::unique_ptr<PushService> push_;
    std::unique_ptr<Backend> backend_;
    std::unique_ptr<Server> server_;  // last: its io threads stop before the services go
};

}  // namespace zintu::server
