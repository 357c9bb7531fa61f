#pragma once
// The server's SQLite store: one connection in WAL mode, serialised by a mutex. Every request
// runs its statements inside one transaction; every value is bound, never spliced into SQL.
#include <sqlite3.h>

#include <condition_variable>
#include <cstdint>
#include <filesystem>
#include <mutex>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <thread>
#include <unordered_map>

namespace zintu::server {

struct DbError : std::runtime_error {
    using std::runtime_error::runtime_error;
};

// A cached prepared statement, reset when this handle goes away.
class Stmt {
  public:
    explicit Stmt(sqlite3_stmt* s) : s_(s) {}
    ~Stmt() {
        if (s_) {
            sqlite3_reset(s_);
            sqlite3_clear_bindings(s_);
        }
    }
    Stmt(Stmt&& o) noexcept : s_(o.s_), col_(o.col_) { o.s_ = nullptr; }
    Stmt(const Stmt&) = delete;
    Stmt& operator=(const Stmt&) = delete;

    Stmt& bind(int i, std::int64_t v);
    Stmt& bind(int i, int v) { return bind(i, static_cast<std::int64_t>(v)); }
    Stmt& bind(int i, std::string_view v);
    Stmt& bind(int i, const std::string& v) { return bind(i, std::string_view(v)); }
    Stmt& bind(int i, const char* v) { return bind(i, std::string_view(v)); }
    Stmt& bindNull(int i);
    Stmt& bind(int i, const std::optional<std::string>& v) { return v ? bind(i, *v) : bindNull(i); }

    // True while a row is available.
    bool step();
    // Runs to completion (for writes); returns the changed row count.
    int run();

    std::int64_t i64(int col) const { return sqlite3_column_int64(s_, col); }
    std::string text(int col) const;
    bool isNull(int col) const { return sqlite3_column_type(s_, col) == SQLITE_NULL; }

  private:
    sqlite3_stmt* s_;
    int col_ = 0;
};

class Db {
  public:
    explicit Db(const std::filesystem::path& file);
    ~Db();
    Db(const Db&) = delete;
    Db& operator=(const Db&) = delete;

    // Runs fn(db) in BEGIN IMMEDIATE ... COMMIT; an exception rolls everything back and is
    // rethrown. Not reentrant.
    template <class F>
    auto transaction(F&& fn) -> decltype(fn(*this)) {
        std::lock_guard lock(mutex_);
        exec("BEGIN IMMEDIATE");
        try {
            if constexpr (std::is_void_v<decltype(fn(*this))>) {
                fn(*this);
                exec("COMMIT");
            } else {
                auto r = fn(*this);
                exec("COMMIT");
                return r;
            }
        } catch (...) {
            sqlite3_exec(db_, "ROLLBACK", nullptr, nullptr, nullptr);
            throw;
        }
    }

    // Binds args to ?1, ?2, ... in order.
    template <class... A>
    Stmt query(const char* sql, const A&... args) {
        Stmt s = prepare(sql);
        int i = 1;
        (s.bind(i++, args), ...);
        return s;
    }
    Stmt prepare(const char* sql);
    void exec(const char* sql);
    std::int64_t lastInsertId() const { return sqlite3_last_insert_rowid(db_); }

  private:
    sqlite3* db_ = nullptr;
    std::mutex mutex_;
    std::unordered_map<std::string, sqlite3_stmt*> cache_;

    sqlite3* checkpointDb_ = nullptr;
    std::thread checkpointer_;
    std::mutex checkpointMutex_;
    std::condition_variable checkpointWake_;
    bool stopping_ = false;
};

}  // namespace zintu::server
