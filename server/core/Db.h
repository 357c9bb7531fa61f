#pragma once
// The server's SQLite store in WAL mode. Every request runs its statements inside one
// transaction (or one read snapshot); every value is bound, never spliced into SQL.
#include <sqlite3.h>

#include <condition_variable>
#include <cstdint>
#include <exception>
#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <thread>
#include <unordered_map>
#include <utility>
#include <vector>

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

// One SQLite connection with its cached prepared statements. Used by one thread at a time.
class Conn {
  public:
    Conn(const std::filesystem::path& file, bool readOnly);
    ~Conn();
    Conn(const Conn&) = delete;
    Conn& operator=(const Conn&) = delete;

    // Binds args to ?1, ?2, ... in order.
    template <class... A>
    Stmt query(const char* sql, const A&... args) {
        Stmt s = prepare(sql);
        int i = 1;
        (s.bind(i++, args), ...);
        return s;
    }
    Stmt prepare(const char* sql);
    // Runs one statement from the cache (transaction control on every request: parsed once).
    void run(const char* sql) { prepare(sql).run(); }
    void exec(const char* sql);
    std::int64_t lastInsertId() const { return sqlite3_last_insert_rowid(db_); }
    sqlite3* handle() const { return db_; }

  private:
    // Looked up by the caller's text as it stands: no string is made per statement run.
    struct SqlHash {
        using is_transparent = void;
        std::size_t operator()(std::string_view s) const noexcept {
            return std::hash<std::string_view>{}(s);
        }
    };
    sqlite3* db_ = nullptr;
    std::unordered_map<std::string, sqlite3_stmt*, SqlHash, std::equal_to<>> cache_;
};

// The store: one writer connection and a few read-only ones. Writes waiting at the same time
// commit together in one transaction, each inside its own savepoint, so a busy server pays
// one commit for many requests and a failing request rolls back only its own statements.
// Reads run on their own connections beside the writer (WAL gives each a committed snapshot).
class Db {
  public:
    explicit Db(const std::filesystem::path& file, int readers = 8);
    ~Db();
    Db(const Db&) = delete;
    Db& operator=(const Db&) = delete;

    // Runs fn(conn) on the writer; returns once the transaction holding it has committed. An
    // exception rolls back fn's statements only and is rethrown here. Not reentrant.
    template <class F>
    auto transaction(F&& fn) -> decltype(fn(std::declval<Conn&>())) {
        using R = decltype(fn(std::declval<Conn&>()));
        if constexpr (std::is_void_v<R>) {
            runWrite(Work::of(fn));
        } else {
            std::optional<R> r;
            auto store = [&](Conn& c) { r.emplace(fn(c)); };
            runWrite(Work::of(store));
            return std::move(*r);
        }
    }

    // Queues fn(conn) for the writer and returns without waiting for the commit: done(error)
    // runs once the transaction holding it has committed (error empty) or fn failed or the
    // transaction was lost. When no batch is committing, this thread commits what is queued,
    // so done may run before this returns; otherwise on the committing thread. done must not
    // block, nor start a write and wait for it.
    void transactionThen(std::function<void(Conn&)> fn,
                         std::function<void(std::exception_ptr)> done);

    // Hands the commits of writes nobody waits for to later: defer(task) must run task soon on
    // another turn of the caller's threads. A server passes its io threads, so the requests
    // already read join a batch before it commits: fewer, larger commits. Before any request.
    void commitLaterWith(std::function<void(std::function<void()>)> defer) {
        defer_ = std::move(defer);
    }

    // Runs fn(conn) on a read-only connection in one snapshot; concurrent with other reads and
    // with the writer. A write attempted in fn throws.
    template <class F>
    auto read(F&& fn) -> decltype(fn(std::declval<Conn&>())) {
        if (readers_.empty()) return transaction(std::forward<F>(fn));
        Lease lease(*this);
        return fn(lease.conn());
    }

  private:
    // A call of a caller's function, without allocating.
    struct Work {
        void (*call)(void*, Conn&);
        void* fn;
        template <class F>
        static Work of(F& f) {
            return {[](void* p, Conn& c) { (*static_cast<F*>(p))(c); }, &f};
        }
    };
    struct Pending {
        Work work;
        std::exception_ptr error;
        bool done = false;
        // A write nobody waits for: it owns its function and hears of the commit.
        std::function<void(Conn&)> owned;
        std::function<void(std::exception_ptr)> then;
    };
    void runWrite(Work work);
    // With the queue's lock held, nothing committing and something queued: commits one batch
    // and tells its requests; returns with the lock held again.
    void commitQueued(std::unique_lock<std::mutex>& lock);
    // With the lock held: sees that what is queued gets committed, now or on a later turn.
    void commitLeftovers(std::unique_lock<std::mutex>& lock);
    void commitLater();
    std::function<void(std::function<void()>)> defer_;
    bool commitAsked_ = false;  // a later commit is on its way
    void commitBatch(std::vector<Pending*>& batch);

    // A reader connection held for one read transaction.
    class Lease {
      public:
        explicit Lease(Db& db);
        ~Lease();
        Lease(const Lease&) = delete;
        Lease& operator=(const Lease&) = delete;
        Conn& conn() { return *conn_; }

      private:
        Db& db_;
        Conn* conn_;
    };

    std::unique_ptr<Conn> writer_;
    std::mutex queueMutex_;
    std::condition_variable queueWake_;
    std::vector<Pending*> queue_;
    bool committing_ = false;

    std::vector<std::unique_ptr<Conn>> readers_;
    std::vector<Conn*> idle_;
    std::mutex readMutex_;
    std::condition_variable readWake_;

    std::unique_ptr<Conn> checkpointer_;
    std::thread checkpointThread_;
    std::mutex checkpointMutex_;
    std::condition_variable checkpointWake_;
    bool stopping_ = false;
};

}  // namespace zintu::server
