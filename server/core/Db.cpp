#include "server/core/Db.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <iostream>

namespace zintu::server {

namespace {
void check(sqlite3* db, int rc, const char* what) {
    if (rc != SQLITE_OK && rc != SQLITE_DONE && rc != SQLITE_ROW)
        throw DbError(std::string(what) + ": " + sqlite3_errmsg(db));
}
}  // namespace

Stmt& Stmt::bind(int i, std::int64_t v) {
    check(sqlite3_db_handle(s_), sqlite3_bind_int64(s_, i, v), "bind");
    return *this;
}

Stmt& Stmt::bind(int i, std::string_view v) {
    check(sqlite3_db_handle(s_),
          sqlite3_bind_text(s_, i, v.data(), static_cast<int>(v.size()), SQLITE_TRANSIENT), "bind");
    return *this;
}

Stmt& Stmt::bindNull(int i) {
    check(sqlite3_db_handle(s_), sqlite3_bind_null(s_, i), "bind");
    return *this;
}

bool Stmt::step() {
    int rc = sqlite3_step(s_);
    if (rc == SQLITE_ROW) return true;
    if (rc == SQLITE_DONE) return false;
    throw DbError(std::string("step: ") + sqlite3_errmsg(sqlite3_db_handle(s_)));
}

int Stmt::run() {
    while (step()) {
    }
    return sqlite3_changes(sqlite3_db_handle(s_));
}

std::string Stmt::text(int col) const {
    auto* p = reinterpret_cast<const char*>(sqlite3_column_text(s_, col));
    if (!p) return {};
    return std::string(p, static_cast<std::size_t>(sqlite3_column_bytes(s_, col)));
}

namespace {
// The store holds signing keys: owner only. SQLite gives its WAL and shared-memory files the
// mode of the database, so the database is made 0600 before it opens it, and files left
// readable by an older server are tightened.
void ownerOnly(const std::filesystem::path& file) {
    if (file.empty() || file == ":memory:") return;
    int fd = ::open(file.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
    if (fd >= 0) ::close(fd);
    for (const char* suffix : {"", "-wal", "-shm", "-journal"}) {
        std::filesystem::path p = file;
        p += suffix;
        ::chmod(p.c_str(), 0600);
    }
}
}  // namespace

Conn::Conn(const std::filesystem::path& file, bool readOnly) {
    int flags = (readOnly ? SQLITE_OPEN_READONLY : SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE) |
                SQLITE_OPEN_NOMUTEX;
    if (sqlite3_open_v2(file.string().c_str(), &db_, flags, nullptr) != SQLITE_OK) {
        std::string msg = db_ ? sqlite3_errmsg(db_) : "out of memory";
        sqlite3_close(db_);
        throw DbError("cannot open " + file.string() + ": " + msg);
    }
    sqlite3_busy_timeout(db_, 5000);
    // Every commit of the writer empties the readers' page caches; mapped pages make reading
    // them again a memory access instead of a copy per page.
    if (readOnly) exec("PRAGMA mmap_size=268435456");
}

Conn::~Conn() {
    for (auto& [sql, s] : cache_) sqlite3_finalize(s);
    sqlite3_close(db_);
}

Stmt Conn::prepare(const char* sql) {
    auto it = cache_.find(std::string_view(sql));
    if (it != cache_.end()) return Stmt(it->second);
    sqlite3_stmt* s = nullptr;
    check(db_, sqlite3_prepare_v2(db_, sql, -1, &s, nullptr), "prepare");
    cache_.emplace(sql, s);
    return Stmt(s);
}

void Conn::exec(const char* sql) {
    char* err = nullptr;
    int rc = sqlite3_exec(db_, sql, nullptr, nullptr, &err);
    if (rc != SQLITE_OK) {
        std::string msg = err ? err : "unknown";
        sqlite3_free(err);
        throw DbError(std::string("exec: ") + msg);
    }
}

Db::Db(const std::filesystem::path& file, int readers) {
    // SQLite's memory statistics take one process-wide mutex on every allocation, which the
    // connections of all threads then queue for; nothing reads them. Only possible before the
    // library starts, so a later store finds it done.
    static std::once_flag noMemoryStatistics;
    std::call_once(noMemoryStatistics, [] { sqlite3_config(SQLITE_CONFIG_MEMSTATUS, 0); });
    ownerOnly(file);
    writer_ = std::make_unique<Conn>(file, false);
    writer_->exec("PRAGMA journal_mode=WAL");
    // NORMAL in WAL mode: a committed transaction survives a killed process; only a power cut
    // can lose the last commits.
    writer_->exec("PRAGMA synchronous=NORMAL");
    writer_->exec("PRAGMA cache_size=-16000");
    writer_->exec("PRAGMA foreign_keys=ON");
    // An in-memory store is private to its connection: no readers beside the writer.
    bool shared = !file.empty() && file != ":memory:";
    for (int i = 0; shared && i < readers; ++i) {
        readers_.push_back(std::make_unique<Conn>(file, true));
        idle_.push_back(readers_.back().get());
    }
    // Checkpoints (the only fsyncs under NORMAL) run on their own connection and thread, so a
    // request never waits for one.
    if (!shared) return;
    sqlite3_wal_autocheckpoint(writer_->handle(), 0);
    try {
        checkpointer_ = std::make_unique<Conn>(file, false);
    } catch (const DbError&) {
        sqlite3_wal_autocheckpoint(writer_->handle(), 1000);  // fall back to SQLite's own
        return;
    }
    sqlite3_busy_timeout(checkpointer_->handle(), 1000);
    checkpointThread_ = std::thread([this] {
        std::unique_lock lock(checkpointMutex_);
        while (!stopping_) {
            checkpointWake_.wait_for(lock, std::chrono::milliseconds(200));
            if (stopping_) break;
            sqlite3_wal_checkpoint_v2(checkpointer_->handle(), nullptr, SQLITE_CHECKPOINT_PASSIVE,
                                      nullptr, nullptr);
        }
    });
}

Db::~Db() {
    if (checkpointThread_.joinable()) {
        {
            std::lock_guard lock(checkpointMutex_);
            stopping_ = true;
        }
        checkpointWake_.notify_all();
        checkpointThread_.join();
    }
    if (checkpointer_)
        sqlite3_wal_checkpoint_v2(checkpointer_->handle(), nullptr, SQLITE_CHECKPOINT_PASSIVE,
                                  nullptr, nullptr);
    checkpointer_.reset();
    readers_.clear();
    writer_.reset();
}

// The first waiting writer commits everything queued so far on behalf of the others; whoever
// arrives meanwhile waits for the next batch, which forms while this one commits.
void Db::runWrite(Work work) {
    Pending mine{work, nullptr, false, {}, {}};
    std::unique_lock lock(queueMutex_);
    queue_.push_back(&mine);
    while (!mine.done) {
        if (committing_) {
            queueWake_.wait(lock);
            continue;
        }
        commitQueued(lock);
    }
    // Writes that came after this batch's last look and wait for nobody's commit.
    commitLeftovers(lock);
    lock.unlock();
    if (mine.error) std::rethrow_exception(mine.error);
}

void Db::transactionThen(std::function<void(Conn&)> fn,
                         std::function<void(std::exception_ptr)> done) {
    auto* p = new Pending{{}, nullptr, false, std::move(fn), std::move(done)};
    p->work = Work::of(p->owned);
    std::unique_lock lock(queueMutex_);
    queue_.push_back(p);
    // Whoever commits now takes this along; otherwise it is committed here or on a later turn,
    // and the caller goes on serving its other connections meanwhile.
    commitLeftovers(lock);
}

void Db::commitLeftovers(std::unique_lock<std::mutex>& lock) {
    if (committing_ || queue_.empty()) return;
    if (!defer_) {
        while (!committing_ && !queue_.empty()) commitQueued(lock);
        return;
    }
    if (commitAsked_) return;
    commitAsked_ = true;
    lock.unlock();
    defer_([this] { commitLater(); });
    lock.lock();
}

namespace {
constexpr std::size_t kBusyQueue = 4;
}

void Db::commitLater() {
    std::unique_lock lock(queueMutex_);
    commitAsked_ = false;
    // A batch per turn, so the requests read meanwhile join the next; but while the writer
    // has more than a few waiting it is what holds them up, and it goes on at once.
    do {
        if (committing_ || queue_.empty()) return;
        commitQueued(lock);
    } while (queue_.size() >= kBusyQueue);
    commitLeftovers(lock);
}

void Db::commitQueued(std::unique_lock<std::mutex>& lock) {
    committing_ = true;
    std::vector<Pending*> batch;
    batch.swap(queue_);
    lock.unlock();
    commitBatch(batch);
    lock.lock();
    std::vector<Pending*> told;
    for (Pending* p : batch) {
        if (p->then)
            told.push_back(p);
        else
            p->done = true;
    }
    committing_ = false;
    queueWake_.notify_all();
    if (told.empty()) return;
    // Replies go out without the queue's lock: a batch may form and commit meanwhile.
    lock.unlock();
    for (Pending* p : told) {
        try {
            p->then(p->error);
        } catch (const std::exception& e) {
            // The request's own reply failed; the commit stands all the same.
            std::cerr << "after a write: " << e.what() << "\n";
        }
        delete p;
    }
    lock.lock();
}

namespace {
constexpr std::size_t kMaxBatch = 256;
}

void Db::commitBatch(std::vector<Pending*>& batch) {
    Conn& w = *writer_;
    std::size_t first = 0;  // the first request of the open transaction
    auto begin = [&](std::size_t from) {
        first = from;
        w.run("BEGIN IMMEDIATE");
    };
    // The transaction is gone (an I/O error, a full disk): none of its requests committed.
    auto lost = [&](std::size_t upTo, const std::exception_ptr& why) {
        for (std::size_t i = first; i < upTo; ++i)
            if (!batch[i]->error) batch[i]->error = why;
    };
    try {
        begin(0);
    } catch (...) {
        lost(batch.size(), std::current_exception());
        return;
    }
    // Writes that arrived while this batch ran join it before the commit, up to a bound that
    // keeps the first ones from waiting long.
    auto takeMore = [&] {
        std::lock_guard lock(queueMutex_);
        if (queue_.empty() || batch.size() >= kMaxBatch) return false;
        batch.insert(batch.end(), queue_.begin(), queue_.end());
        queue_.clear();
        return true;
    };
    for (std::size_t i = 0; i < batch.size() || takeMore(); ++i) {
        Pending& p = *batch[i];
        try {
            w.run("SAVEPOINT request");
            p.work.call(p.work.fn, w);
            w.run("RELEASE request");
        } catch (...) {
            p.error = std::current_exception();
            bool open = !sqlite3_get_autocommit(w.handle());
            if (open) {
                try {
                    w.run("ROLLBACK TO request");
                    w.run("RELEASE request");
                } catch (...) {
                    open = false;
                }
            }
            if (!open) {
                sqlite3_exec(w.handle(), "ROLLBACK", nullptr, nullptr, nullptr);
                lost(i, p.error);
                try {
                    begin(i + 1);
                } catch (...) {
                    lost(batch.size(), std::current_exception());
                    return;
                }
            }
        }
    }
    try {
        w.run("COMMIT");
    } catch (...) {
        sqlite3_exec(w.handle(), "ROLLBACK", nullptr, nullptr, nullptr);
        lost(batch.size(), std::current_exception());
    }
}

Db::Lease::Lease(Db& db) : db_(db) {
    {
        std::unique_lock lock(db_.readMutex_);
        db_.readWake_.wait(lock, [&] { return !db_.idle_.empty(); });
        conn_ = db_.idle_.back();
        db_.idle_.pop_back();
    }
    try {
        conn_->run("BEGIN");
    } catch (...) {
        std::lock_guard lock(db_.readMutex_);
        db_.idle_.push_back(conn_);
        db_.readWake_.notify_one();
        throw;
    }
}

Db::Lease::~Lease() {
    // Nothing to keep: ending the snapshot lets checkpoints move past it.
    try {
        conn_->run("ROLLBACK");
    } catch (const DbError&) {
        // the snapshot ends with the connection's next transaction all the same
    }
    std::lock_guard lock(db_.readMutex_);
    db_.idle_.push_back(conn_);
    db_.readWake_.notify_one();
}

}  // namespace zintu::server
