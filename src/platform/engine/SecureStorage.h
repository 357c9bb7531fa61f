#pragma once
// Tokens and other secrets: a 0600 file inside a 0700 folder of the profile. Never the
// preference store; values are never logged.
#include <filesystem>
#include <map>
#include <optional>
#include <string>

namespace zintu::engine {

class SecureStorage {
  public:
    // Files live in <dir>/secure/store.json.
    explicit SecureStorage(std::filesystem::path dir);
    std::optional<std::string> get(const std::string& key);
    // Written atomically (temp file, fsync, rename) with mode 0600.
    void set(const std::string& key, const std::string& value);
    void erase(const std::string& key);
    bool has(const std::string& key) { return get(key).has_value(); }
    void clear();
    std::filesystem::path file() const { return dir_ / "secure" / "store.json"; }

  private:
    std::filesystem::path dir_;
    bool loaded_ = false;
    std::map<std::string, std::string> values_;
    void load();
    void write();
};

}  // namespace zintu::engine
