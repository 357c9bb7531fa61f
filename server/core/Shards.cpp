#include "server/core/Shards.h"

#include <pthread.h>

#include <iostream>

namespace zintu::server {

namespace {
thread_local Shard* tCurrent = nullptr;

// Marks this thread as running the shard while in scope.
struct AsShard {
    Shard* before;
    explicit AsShard(Shard* s) : before(tCurrent) { tCurrent = s; }
    ~AsShard() { tCurrent = before; }
};
}  // namespace

// Ties a context (the HTTP threads') to the socket threads its upgrades go to.
struct ShardsLink : boost::asio::execution_context::service {
    static inline boost::asio::execution_context::id id;
    explicit ShardsLink(boost::asio::execution_context& ctx, Shards* s = nullptr)
        : boost::asio::execution_context::service(ctx), shards(s) {}
    void shutdown() override {}
    Shards* shards;
};

void Shards::attachTo(boost::asio::execution_context& ctx) {
    boost::asio::make_service<ShardsLink>(ctx, this);
}

Shards* Shards::of(boost::asio::execution_context& ctx) {
    return boost::asio::has_service<ShardsLink>(ctx)
               ? boost::asio::use_service<ShardsLink>(ctx).shards
               : nullptr;
}

Shard* Shard::current() {
    return tCurrent;
}

Shards::Shards(int count) {
    for (int i = 0; i < std::max(1, count); ++i) {
        shards_.push_back(std::make_unique<Shard>());
        shards_.back()->index = static_cast<std::size_t>(i);
        shards_.back()->pool = this;
    }
}

Shards::~Shards() {
    stop();
}

void Shards::start() {
    if (!threads_.empty()) return;
    for (auto& s : shards_) {
        s->io.restart();
        work_.push_back(std::make_unique<
                        boost::asio::executor_work_guard<boost::asio::io_context::executor_type>>(
            s->io.get_executor()));
    }
    for (auto& s : shards_) {
        threads_.emplace_back([shard = s.get()] {
            AsShard as(shard);
            pthread_setname_np(pthread_self(), "zintu-sockets");
            // A handler that throws must not end the process; its connection closes itself.
            for (;;) {
                try {
                    shard->io.run();
                    return;
                } catch (const std::exception& e) {
                    std::cerr << "socket thread: handler failed: " << e.what() << "\n";
                } catch (...) {
                    std::cerr << "socket thread: handler failed\n";
                }
            }
        });
    }
}

void Shards::stop() {
    if (threads_.empty()) return;
    work_.clear();
    for (auto& s : shards_) s->io.stop();
    for (auto& t : threads_) t.join();
    threads_.clear();
    // A handler may forward work to another shard (a connection that moved), so go round
    // until a whole round runs nothing.
    for (bool ran = true; ran;) {
        ran = false;
        for (auto& s : shards_) {
            AsShard as(s.get());
            s->io.restart();
            try {
                if (s->io.poll() > 0) ran = true;
            } catch (const std::exception& e) {
                std::cerr << "socket thread: handler failed at stop: " << e.what() << "\n";
                ran = true;
            }
        }
    }
}

Shard& Shards::next() {
    return *shards_[next_.fetch_add(1, std::memory_order_relaxed) % shards_.size()];
}

}  // namespace zintu::server
