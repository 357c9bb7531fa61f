#pragma once
// What every service of zintu-server shares: options, the store, the keys and the clock.
#include <cstdint>
#include <functional>
#include <nlohmann/json.hpp>
#include <string>

#include "server/core/Db.h"
#include "server/core/Options.h"
#include "server/core/Server.h"

namespace zintu::server {

// Secrets generated at the first start and kept in the database, never logged.
struct Keys {
    std::string tickets;
    std::string social;
    std::string apple;
    std::string store;
};

// A reply the client can tell apart: HTTP status plus an error name.
struct ApiError {
    http::status status;
    std::string name;
    std::string message;
};

struct Context {
    Options options;
    Server* server = nullptr;
    Db* db = nullptr;
    Keys keys;
    std::int64_t now() const { return options.now(); }
    // "http://127.0.0.1:PORT": the address clients use for this server's files and pictures.
    std::string baseUrl() const;
    // Set by the push service: deliver a message to the connected clients of a push token.
    std::function<void(const std::string& token, const nlohmann::json& message)> deliverPush;
};

// Helpers shared by the request handlers.
std::string isoTime(std::int64_t unixSeconds);
std::string randomHex(std::size_t bytes, bool upper);
// Monday-based week number, the restart unit of "BC_WEEKLY".
std::int64_t weekOf(std::int64_t unixSeconds);
std::int32_t clampInt32(std::int64_t v);

// Typed access to a request object; a missing field or a wrong type throws InvalidParams.
const nlohmann::json& field(const nlohmann::json& body, const char* key,
                            nlohmann::json::value_t type);
std::string stringField(const nlohmann::json& body, const char* key, std::size_t maxLen = 1024);
std::optional<std::string> optStringField(const nlohmann::json& body, const char* key,
                                          std::size_t maxLen = 1024);
std::int64_t intField(const nlohmann::json& body, const char* key);
bool optBoolField(const nlohmann::json& body, const char* key, bool fallback);
[[noreturn]] void fail(http::status status, std::string_view name, std::string message = {});

// Creates the tables and loads (or makes) the keys.
Keys openStore(Db& db);
// Seeds title data: every key of an explicit file replaces the stored one; without a file only
// the missing keys of the embedded default are added, so operator edits survive restarts.
void seedTitleData(Db& db, const std::filesystem::path& file);

}  // namespace zintu::server
