#pragma once
// Settings: the embedded assets/settings.json, overridden key by key by <user data>/settings.json
// when that file exists. Keys are dotted paths ("server.port").
#include <filesystem>
#include <nlohmann/json.hpp>
#include <string>

namespace zintu::engine {

class Log;

class Settings {
  public:
    Settings();  // embedded defaults only
    // Embedded defaults merged with the user's file (a broken user file is logged and ignored).
    void load(const std::filesystem::path& userDataDir, Log* log = nullptr);

    std::string getString(const std::string& key, const std::string& def = "") const;
    int getInt(const std::string& key, int def = 0) const;
    double getDouble(const std::string& key, double def = 0) const;
    bool getBool(const std::string& key, bool def = false) const;
    bool has(const std::string& key) const;
    // A secret (key, password, salt): also registered with the log so it is never printed.
    std::string getSecret(const std::string& key, const std::string& def, Log& log) const;
    // Overrides one value in memory (tests, command line).
    void set(const std::string& key, nlohmann::json value);
    const nlohmann::json& json() const { return data_; }

  private:
    nlohmann::json data_;
    const nlohmann::json* lookup(const std::string& key) const;
};

}  // namespace zintu::engine
