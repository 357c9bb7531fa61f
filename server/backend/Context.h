#pragma once
// What every service of zintu-server shares: options, the store, the keys and the clock.
#include <cstdint>
#include <functional>
#include <nlohmann/json.hpp>
#include <string>

#include "server/core/Db.h"
#include "server/core/Options.h"
#include "server/core/RateLimit.h"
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

// Request budgets, generous for play: a household behind one address making accounts, a
// match writing an event every few seconds, a report after a bad game.
struct Limits {
    RateLimit accountsPerAddress{100, 100};  // new accounts: 100, then 100 an hour
    RateLimit eventsPerAccount{600, 3600};   // player events: 600, then one a second
    RateLimit eventsPerAddress{3000, 36000};
    RateLimit reportsPerAccount{10, 10};  // reports: 10, then 10 an hour
    RateLimit reportsPerAddress{50, 50};
    RateLimit supportPerAddress{10, 10};  // support messages: 10, then 10 an hour
};

struct Context {
    Options options;
    Limits limits;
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
// Refuses with 429 when key has no budget left; in-process calls (no address) pass.
void limit(RateLimit& budget, const std::string& key, std::int64_t now, std::string_view what);

// A display name shows something: valid UTF-8, at least one visible character, and no control,
// format (zero-width, direction, byte-order mark) or line-separator character.
bool isShowableName(std::string_view utf8);

// Creates the tables and loads (or makes) the keys.
Keys openStore(Db& db);
// Seeds title data: every key of an explicit file replaces the stored one; without a file only
// the missing keys of the embedded default are added, so operator edits survive restarts.
void seedTitleData(Db& db, const std::filesystem::path& file);

}  // namespace zintu::server
