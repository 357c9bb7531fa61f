/*
 * Builds the whole server over one data folder and runs up to two watch threads beside it. The
 * constructor opens the store, creates the listener, the push service and the backend around one
 * shared Context, and mounts the routes before anything is started. start() opens the listener,
 * then launches the ban watch, which copies the banned ids from the store to the listener, and the
 * idle watch if exitWhenIdle() was called before. stop() ends the watches first and the listener
 * last, and the destructor calls it too.
 */
#include "server/ZintuServer.h"

#include <algorithm>
#include <filesystem>
#include <iostream>
#include <set>

#include "server/backend/Backend.h"
#include "server/core/Db.h"
#include "server/files/Files.h"
#include "server/identity/Identity.h"
#include "server/push/Push.h"

#if __has_include("server/rooms/Mount.h")
#include "server/rooms/Mount.h"
#define ZINTU_HAS_ROOMS 1
#endif

namespace zintu::server {

ZintuServer::ZintuServer(Options options) : ctx_(std::make_unique<Context>()) {
    if (options.dataDir.empty()) throw std::invalid_argument("no data folder given");
    std::filesystem::create_directories(options.dataDir);
    // The store holds the signing keys: only the server's user may read the folder.
    namespace fs = std::filesystem;
    // Replacing the mode, rather than adding to it, also drops group and other rights an existing
    // folder had.
    fs::permissions(options.dataDir, fs::perms::owner_all, fs::perm_options::replace);
    for (const auto& entry : fs::directory_iterator(options.dataDir)) {
        // A file whose mode cannot be changed is passed over; a failure on the folder itself
        // throws.
        std::error_code ec;
        if (entry.is_regular_file(ec))
            fs::permissions(entry.path(), fs::perms::owner_read | fs::perms::owner_write,
                            fs::perm_options::replace, ec);
    }
    ctx_->options = options;
    // A reader for every io thread, and two for the ban watch and push deliveries beside them.
    db_ = std::make_unique<Db>(options.dataDir / "zintu.db", options.ioThreads() + 2);
    // The context holds plain pointers to what this object owns. They must be set before the
    // services are built, since the Backend constructor already runs a transaction through ctx_.
    ctx_->db = db_.get();
    ctx_->keys = openStore(*db_);
    seedTitleData(*db_, options.titleDataFile);

    server_ = std::make_unique<Server>(options);
    ctx_->server = server_.get();
    // A write nobody waits for commits on a later turn of the io threads, with the requests
    // read meanwhile; the server's stop runs what is still queued.
    db_->commitLaterWith([io = &server_->io()](std::function<void()> task) {
        boost::asio::post(*io, std::move(task));
    });
    server_->setTickets(std::make_unique<Tickets>(
        ctx_->keys.tickets, std::chrono::seconds(options.ticketLifetimeSeconds), options.now));

    push_ = std::make_unique<PushService>(*ctx_);
    ctx_->deliverPush = [p = push_.get()](const std::string& token, const nlohmann::json& msg) {
        p->deliver(token, msg);
    };
    backend_ = std::make_unique<Backend>(*ctx_);

    backend_->mount(*server_);
    push_->mount(*server_);
    mountIdentity(*server_, *ctx_);
    mountFiles(*server_, *ctx_);
#ifdef ZINTU_HAS_ROOMS
    rooms::RoomOptions ro;
    ro.maxUsers = options.maxUsers;
    rooms::mount(*server_, ro);
#endif
}

ZintuServer::~ZintuServer() {
    stop();
}

// The joinable() tests let a second call leave running watches alone; assigning over a joinable
// thread would terminate the process.
std::uint16_t ZintuServer::start() {
    auto port = server_->start();
    if (onIdle_ && !watch_.joinable()) watch_ = std::thread([this] { watchIdle(); });
    if (!banWatch_.joinable()) {
        stopping_ = false;
        banWatch_ = std::thread([this] { watchBans(); });
    }
    return port;
}

void ZintuServer::stop() {
    stopWatch();
    if (banWatch_.joinable()) {
        {
            // The flag changes under the mutex, so the watch cannot test it, miss the notification
            // and then sleep on.
            std::lock_guard lock(banMutex_);
            stopping_ = true;
        }
        banWake_.notify_all();
        banWatch_.join();
    }
    if (server_) server_->stop();
}

void ZintuServer::watchBans() {
    std::unique_lock lock(banMutex_);
    while (!stopping_) {
        // The store is read without the lock, so stop() can set its flag meanwhile.
        lock.unlock();
        try {
            auto banned = db_->read([](Conn& db) {
                std::set<std::string> ids;
                auto s = db.query("SELECT id FROM accounts WHERE banned != 0");
                while (s.step()) ids.insert(s.text(0));
                return ids;
            });
            // The full set goes over each time, so an account whose ban was lifted is simply
            // missing from the next one. If the read fails, the last set stays in place until the
            // next round.
            server_->setBanned(std::move(banned));
        } catch (const std::exception& e) {
            std::cerr << "ban watch: " << e.what() << "\n";
        }
        lock.lock();
        banWake_.wait_for(lock, std::chrono::milliseconds(250), [this] { return stopping_; });
    }
}

void ZintuServer::exitWhenIdle(std::chrono::milliseconds idle, std::function<void()> onIdle) {
    idleLimit_ = idle;
    onIdle_ = std::move(onIdle);
}

void ZintuServer::stopWatch() {
    {
        std::lock_guard lock(watchMutex_);
        watchStop_ = true;
    }
    watchWake_.notify_all();
    // onIdle_ runs on the watch thread and may itself call stop(); a thread cannot join itself, so
    // the join is left to a later call from another thread.
    if (watch_.joinable() && watch_.get_id() != std::this_thread::get_id()) watch_.join();
}

// Looks a few times per idle period; a connection that opened and closed in between still
// counts, through the time of the last change.
void ZintuServer::watchIdle() {
    using clock = std::chrono::steady_clock;
    // An idle limit of 800 ms is checked every 100 ms, one of 80 ms every 20 ms, and one of a
    // minute every second.
    const auto step =
        std::clamp(idleLimit_ / 8, std::chrono::milliseconds(20), std::chrono::milliseconds(1000));
    auto idleSince = clock::now();
    std::unique_lock lock(watchMutex_);
    while (!watchStop_) {
        watchWake_.wait_for(lock, step);
        if (watchStop_) return;
        const auto now = clock::now();
        if (server_->openConnections() > 0) {
            idleSince = now;
            continue;
        }
        idleSince = std::max(idleSince, server_->lastConnectionChange());
        if (now - idleSince >= idleLimit_) {
            // Released first because onIdle_ may call stop(), which takes this mutex in
            // stopWatch().
            lock.unlock();
            onIdle_();
            return;
        }
    }
}
std::uint16_t ZintuServer::port() const {
    return server_->port();
}

}  // namespace zintu::server
