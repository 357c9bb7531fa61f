#include "server/core/Db.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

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

Db::Db(const std::filesystem::path& file) {
    ownerOnly(file);
    int rc =
        sqlite3_open_v2(file.string().c_str(), &db_,
                        SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_NOMUTEX, nullptr);
    if (rc != SQLITE_OK) {
        std::string msg = db_ ? sqlite3_errmsg(db_) : "out of memory";
        sqlite3_close(db_);
        throw DbError("cannot open " + file.string() + ": " + msg);
    }
    sqlite3_busy_timeout(db_, 5000);
    exec("PRAGMA journal_mode=WAL");
    // NORMAL in WAL mode: a committed transaction survives a killed process; only a power cut
    // can lose the last commits.
    exec("PRAGMA synchronous=NORMAL");
    exec("PRAGMA cache_size=-16000");
    exec("PRAGMA foreign_keys=ON");
    // Checkpoints (the only fsyncs under NORMAL) run on their own connection and thread, so a
    // request never waits for one.
    sqlite3_wal_autocheckpoint(db_, 0);
    if (sqlite3_open_v2(file.string().c_str(), &checkpointDb_,
                        SQLITE_OPEN_READWRITE | SQLITE_OPEN_NOMUTEX, nullptr) != SQLITE_OK) {
        sqlite3_close(checkpointDb_);
        checkpointDb_ = nullptr;
        sqlite3_wal_autocheckpoint(db_, 1000);  // fall back to SQLite's own
        return;
    }
    sqlite3_busy_timeout(checkpointDb_, 1000);
    checkpointer_ = std::thread([this] {
        std::unique_lock lock(checkpointMutex_);
        while (!stopping_) {
            checkpointWake_.wait_for(lock, std::chrono::milliseconds(200));
            if (stopping_) break;
            sqlite3_wal_checkpoint_v2(checkpointDb_, nullptr, SQLITE_CHECKPOINT_PASSIVE, nullptr,
                                      nullptr);
        }
    });
}

Db::~Db() {
    if (checkpointer_.joinable()) {
        {
            std::lock_guard lock(checkpointMutex_);
            stopping_ = true;
        }
        checkpointWake_.notify_all();
        checkpointer_.join();
    }
    if (checkpointDb_) {
        sqlite3_wal_checkpoint_v2(checkpointDb_, nullptr, SQLITE_CHECKPOINT_PASSIVE, nullptr,
                                  nullptr);
        sqlite3_close(checkpointDb_);
    }
    for (auto& [sql, s] : cache_) sqlite3_finalize(s);
    sqlite3_close(db_);
}

Stmt Db::prepare(const char* sql) {
    auto it = cache_.find(sql);
    if (it != cache_.end()) return Stmt(it->second);
    sqlite3_stmt* s = nullptr;
    check(db_, sqlite3_prepare_v2(db_, sql, -1, &s, nullptr), "prepare");
    cache_.emplace(sql, s);
    return Stmt(s);
}

void Db::exec(const char* sql) {
    char* err = nullptr;
    int rc = sqlite3_exec(db_, sql, nullptr, nullptr, &err);
    if (rc != SQLITE_OK) {
        std::string msg = err ? err : "unknown";
        sqlite3_free(err);
        throw DbError(std::string("exec: ") + msg);
    }
}

}  // namespace zintu::server
