#pragma once
// Key-value preferences (int, float, string), one SQLite file per profile.
// Every set is committed at once (WAL, synchronous=FULL): a value whose set returned survives a
// crash or a kill, and the file stays consistent.
#include <filesystem>
#include <memory>
#include <string>

struct sqlite3;

namespace zintu::engine {

class Prefs {
  public:
    // Opens (creating) <dir>/prefs.sqlite lazily at first use.
    explicit Prefs(std::filesystem::path dir);
    ~Prefs();
    Prefs(const Prefs&) = delete;
    Prefs& operator=(const Prefs&) = delete;

    void setInt(const std::string& key, int value);
    // A missing key, or one stored with another type, reads the default.
    int getInt(const std::string& key, int def = 0);
    void setFloat(const std::string& key, float value);
    float getFloat(const std::string& key, float def = 0);
    void setString(const std::string& key, const std::string& value);
    std::string getString(const std::string& key, const std::string& def = "");
    bool hasKey(const std::string& key);
    void deleteKey(const std::string& key);
    void deleteAll();
    // Every set is already durable; kept for callers that save explicitly (checkpoints the WAL).
    void save();

    std::filesystem::path file() const { return dir_ / "prefs.sqlite"; }
    // Closes the file (reopened on next use).
    void close();

  private:
    std::filesystem::path dir_;
    sqlite3* db_ = nullptr;
    void open();
    void exec(const char* sql);
};

}  // namespace zintu::engine
