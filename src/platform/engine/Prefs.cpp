/*
 * Keeps typed settings in one SQLite table, where a row records its kind and fills the value
 * column that goes with it. Getters, setters and deletes open the database on demand and run one
 * statement; a std::exception on the way is logged instead of reaching the caller, and getters
 * then return the default. They share the connection db_, which close() resets to null so that the
 * next call reopens the file.
 */
#include "platform/engine/Prefs.h"

#include <sqlite3.h>

#include <stdexcept>

#include "platform/engine/Log.h"
#include "platform/engine/Paths.h"

namespace zintu::engine {

namespace {
// These numbers are stored in the kind column, so renumbering them would make rows in existing
// files read as another type.
enum Kind { kInt = 1, kFloat = 2, kString = 3 };

// Owns a prepared statement for one scope. The destructor finalizes it even when a failed step
// throws; a statement left over would make sqlite3_close refuse with SQLITE_BUSY.
struct Stmt {
    sqlite3_stmt* s = nullptr;
    Stmt(sqlite3* db, const char* sql) {
        if (sqlite3_prepare_v2(db, sql, -1, &s, nullptr) != SQLITE_OK)
            throw std::runtime_error(std::string("prefs: ") + sqlite3_errmsg(db));
    }
    ~Stmt() { sqlite3_finalize(s); }
    Stmt(const Stmt&) = delete;
    Stmt& operator=(const Stmt&) = delete;
};
}  // namespace

Prefs::Prefs(std::filesystem::path dir) : dir_(std::move(dir)) {}

Prefs::~Prefs() {
    close();
}

void Prefs::close() {
    if (db_) {
        sqlite3_close(db_);
        db_ = nullptr;
    }
}

void Prefs::exec(const char* sql) {
    char* err = nullptr;
    if (sqlite3_exec(db_, sql, nullptr, nullptr, &err) != SQLITE_OK) {
        std::string msg = err ? err : "unknown";
        // The message is SQLite's own allocation, so it is copied into msg before being freed
        // here.
        sqlite3_free(err);
        throw std::runtime_error("prefs: " + msg);
    }
}

void Prefs::open() {
    if (db_) return;
    ensurePrivateDir(dir_);
    auto path = file();
    if (sqlite3_open_v2(path.c_str(), &db_, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr) !=
        SQLITE_OK) {
        // SQLite usually hands back a handle even when opening fails. Its message has to be read
        // before close() releases it, and db_ has to be null again or the next open() would return
        // early with the broken handle.
        std::string msg = db_ ? sqlite3_errmsg(db_) : "cannot open";
        close();
        throw std::runtime_error("prefs: " + msg);
    }
    sqlite3_busy_timeout(db_, 3000);
    // WAL with a full sync on every commit: a set that returned is on disk.
    exec("PRAGMA journal_mode=WAL");
    exec("PRAGMA synchronous=FULL");
    exec(
        "CREATE TABLE IF NOT EXISTS prefs (key TEXT PRIMARY KEY, kind INTEGER NOT NULL,"
        " ival INTEGER, fval REAL, sval TEXT)");
}

namespace {
template <class Bind>
void writeRow(sqlite3* db, const std::string& key, int kind, Bind bind) {
    // REPLACE swaps the whole row, so a key set as int 5 and then as string "x" keeps just the
    // string.
    Stmt st(db,
            "INSERT OR REPLACE INTO prefs (key, kind, ival, fval, sval) VALUES (?, ?, ?, ?, ?)");
    sqlite3_bind_text(st.s, 1, key.data(), static_cast<int>(key.size()), SQLITE_TRANSIENT);
    sqlite3_bind_int(st.s, 2, kind);
    // Parameters count from 1: 3 is ival, 4 is fval, 5 is sval. The three start as null and the
    // caller's bind then fills the one that fits kind.
    sqlite3_bind_null(st.s, 3);
    sqlite3_bind_null(st.s, 4);
    sqlite3_bind_null(st.s, 5);
    bind(st.s);
    if (sqlite3_step(st.s) != SQLITE_DONE)
        throw std::runtime_error(std::string("prefs: ") + sqlite3_errmsg(db));
}
}  // namespace

void Prefs::setInt(const std::string& key, int value) {
    try {
        open();
        writeRow(db_, key, kInt, [&](sqlite3_stmt* s) { sqlite3_bind_int64(s, 3, value); });
    } catch (const std::exception& e) {
        logError(e.what());
    }
}

void Prefs::setFloat(const std::string& key, float value) {
    try {
        open();
        writeRow(db_, key, kFloat, [&](sqlite3_stmt* s) { sqlite3_bind_double(s, 4, value); });
    } catch (const std::exception& e) {
        logError(e.what());
    }
}

void Prefs::setString(const std::string& key, const std::string& value) {
    try {
        open();
        writeRow(db_, key, kString, [&](sqlite3_stmt* s) {
            sqlite3_bind_text(s, 5, value.data(), static_cast<int>(value.size()), SQLITE_TRANSIENT);
        });
    } catch (const std::exception& e) {
        logError(e.what());
    }
}

namespace {
// Calls read(stmt) when the key exists with that kind.
template <class T, class Read>
T readRow(sqlite3* db, const std::string& key, int kind, T def, Read read) {
    // Result columns count from 0, unlike bind parameters: ival is 1 here but 3 in writeRow.
    Stmt st(db, "SELECT kind, ival, fval, sval FROM prefs WHERE key = ?");
    sqlite3_bind_text(st.s, 1, key.data(), static_cast<int>(key.size()), SQLITE_TRANSIENT);
    int rc = sqlite3_step(st.s);
    if (rc == SQLITE_ROW) {
        if (sqlite3_column_int(st.s, 0) != kind) return def;
        return read(st.s);
    }
    // SQLITE_DONE means there is no such key and yields the default; other codes throw, and the
    // getter logs them.
    if (rc != SQLITE_DONE) throw std::runtime_error(std::string("prefs: ") + sqlite3_errmsg(db));
    return def;
}
}  // namespace

int Prefs::getInt(const std::string& key, int def) {
    try {
        open();
        return readRow<int>(db_, key, kInt, def, [](sqlite3_stmt* s) {
            return static_cast<int>(sqlite3_column_int64(s, 1));
        });
    } catch (const std::exception& e) {
        logError(e.what());
        return def;
    }
}

float Prefs::getFloat(const std::string& key, float def) {
    try {
        open();
        return readRow<float>(db_, key, kFloat, def, [](sqlite3_stmt* s) {
            return static_cast<float>(sqlite3_column_double(s, 2));
        });
    } catch (const std::exception& e) {
        logError(e.what());
        return def;
    }
}

std::string Prefs::getString(const std::string& key, const std::string& def) {
    try {
        open();
        return readRow<std::string>(db_, key, kString, def, [](sqlite3_stmt* s) {
            const unsigned char* t = sqlite3_column_text(s, 3);
            // Asked for after the text, so the count matches its UTF-8 form. Building the string
            // from this length avoids relying on a terminator.
            int n = sqlite3_column_bytes(s, 3);
            return t ? std::string(reinterpret_cast<const char*>(t), static_cast<std::size_t>(n))
                     : std::string();
        });
    } catch (const std::exception& e) {
        logError(e.what());
        return def;
    }
}

// Ignores the kind: a key stored as a string gives true here although getInt returns its default.
bool Prefs::hasKey(const std::string& key) {
    try {
        open();
        Stmt st(db_, "SELECT 1 FROM prefs WHERE key = ?");
        sqlite3_bind_text(st.s, 1, key.data(), static_cast<int>(key.size()), SQLITE_TRANSIENT);
        return sqlite3_step(st.s) == SQLITE_ROW;
    } catch (const std::exception& e) {
        logError(e.what());
        return false;
    }
}

void Prefs::deleteKey(const std::string& key) {
    try {
        open();
        Stmt st(db_, "DELETE FROM prefs WHERE key = ?");
        sqlite3_bind_text(st.s, 1, key.data(), static_cast<int>(key.size()), SQLITE_TRANSIENT);
        sqlite3_step(st.s);
    } catch (const std::exception& e) {
        logError(e.what());
    }
}

void Prefs::deleteAll() {
    try {
        open();
        exec("DELETE FROM prefs");
    } catch (const std::exception& e) {
        logError(e.what());
    }
}

void Prefs::save() {
    try {
        open();
        // A passive checkpoint copies what it can from the WAL into the main file without waiting
        // for other readers or writers.
        exec("PRAGMA wal_checkpoint(PASSIVE)");
    } catch (const std::exception& e) {
        logError(e.what());
    }
}

}  // namespace zintu::engine
