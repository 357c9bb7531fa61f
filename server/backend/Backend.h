#pragma once
// The game backend: "/Client/<Call>" JSON calls on the shared store.
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "server/backend/Context.h"

namespace zintu::server {

// The title data as logins send it, with the store's version it was read at.
struct TitleCopy {
    nlohmann::json data;
    std::string text;
    std::int64_t version = 0;
};

// One request in flight: the caller's account (empty before login) and work to run after the
// transaction committed (push delivery).
struct Call {
    Db& db;
    Context& ctx;
    std::string player;
    std::int64_t now;
    std::vector<std::function<void()>> afterCommit;
    // Set by a login that asked for title data: the reply gets the shared, already serialised
    // copy instead of escaping the same texts again for every login.
    bool withTitleData = false;
    std::shared_ptr<const TitleCopy> title = nullptr;
};

class Backend {
  public:
    explicit Backend(Context& ctx);
    // Registers "/Client/" on the server.
    void mount(Server& server);

    // The reply to one call: status and JSON body. Public for tests and the benchmark.
    HttpResponse handle(const HttpRequest& req);

    using Handler = std::function<nlohmann::json(Call&, const nlohmann::json& body)>;

  private:
    struct Route {
        bool needsTicket;
        Handler fn;
    };
    void add(std::string_view name, bool needsTicket, Handler fn);
    void addLogins();
    void addAccountCalls();
    void addSocialCalls();
    void addCloudFunctions();

    std::string withTitleData(const nlohmann::json& envelope, const TitleCopy& title) const;
    // Inside a transaction: the current copy, read again when another connection (the
    // operator's) changed the store since.
    std::shared_ptr<const TitleCopy> titleCopy(Db& db);

    Context& ctx_;
    std::mutex titleMutex_;
    std::shared_ptr<const TitleCopy> title_;
    std::map<std::string, Route, std::less<>> routes_;
    std::map<std::string, Handler, std::less<>> functions_;
};

// Store helpers used by several calls.
namespace store {
bool accountExists(Db& db, const std::string& id);
std::int64_t balance(Db& db, const std::string& id);
std::int64_t changeBalance(Db& db, const std::string& id, std::int64_t delta);
std::optional<std::string> userData(Db& db, const std::string& id, const std::string& key);
std::optional<std::string> titleData(Db& db, const std::string& key);
// Statistic value as of now (a weekly one from an earlier week reads as absent).
std::optional<std::int64_t> statistic(Db& db, const std::string& id, const std::string& name,
                                      std::int64_t now);
}  // namespace store

}  // namespace zintu::server
