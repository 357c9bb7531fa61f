#pragma once
// Threads for long-lived sockets (rooms, chat): one io_context per thread, so a connection's
// handlers always run on one thread, and connections that talk to each other can share it and
// hand frames over without waking another thread.
#include <atomic>
#include <cstddef>
#include <memory>
#include <thread>
#include <vector>

#include "server/core/Asio.h"

namespace zintu::server {

class Shards;

class Shard {
  public:
    boost::asio::io_context io{1};  // one thread runs it
    std::size_t index = 0;
    Shards* pool = nullptr;
    // The shard whose thread is running this code, or nullptr on any other thread.
    static Shard* current();
};

class Shards {
  public:
    explicit Shards(int count);
    ~Shards();
    Shards(const Shards&) = delete;
    Shards& operator=(const Shards&) = delete;

    void start();
    // Stops the threads, then runs what is left queued on each shard (as that shard) until all
    // are quiet, so every connection hears its end. Safe to call twice.
    void stop();
    // Where a new connection starts, in turn.
    Shard& next();
    std::size_t size() const { return shards_.size(); }

    // Makes these the socket threads of connections accepted on ctx, found again by of().
    void attachTo(boost::asio::execution_context& ctx);
    static Shards* of(boost::asio::execution_context& ctx);

  private:
    std::vector<std::unique_ptr<Shard>> shards_;
    std::vector<std::thread> threads_;
    std::vector<
        std::unique_ptr<boost::asio::executor_work_guard<boost::asio::io_context::executor_type>>>
        work_;
    std::atomic<std::size_t> next_{0};
};

}  // namespace zintu::server
