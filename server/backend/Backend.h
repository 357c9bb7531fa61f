#pragma once
// The game backend: "/Client/<Call>" JSON calls on the shared store.
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <nlohmann/json.hpp>
#include <set>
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

// One request in flight: its connection (the writer, or a reader for a read-only call), the
// caller's account (empty before login) and work to run after the transaction committed (push
// delivery).
struct Call {
    Conn& db;
    Context& ctx;
    std::string player;
    std::int64_t now;
    std::vector<std::function<void()>> afterCommit;
    // Set by a login that asked for title data: the reply gets the shared, already serialised
    // copy instead of escaping the same texts again for every login.
    bool withTitleData = false;
    std::shared_ptr<const TitleCopy> title = nullptr;
    // The caller's address, taken on its own io thread: a write may run on another request's
    // thread, which commits the writes waiting beside it.
    std::string address;
    // The whole reply body, when the call wrote it itself.
    std::string replyText;
    // A read-only call's own write, run on the writer once the read is done; it returns the
    // reply body, which leaves when the write has committed.
    std::function<std::string(Conn& writer)> thenWrite;
};

class Backend {
  public:
    explicit Backend(Context& ctx);
    // Registers "/Client/" on the server.
    void mount(Server& server);

    // The reply to one call: status and JSON body; a write's reply leaves once its batch has
    // committed, from the thread that committed it.
    void handle(const HttpRequest& req, Respond respond);

    using Handler = std::function<nlohmann::json(Call&, const nlohmann::json& body)>;

  private:
    struct Route {
        bool needsTicket;
        bool readOnly;
        Handler fn;
    };
    // A call that writes: it runs on the writer and commits with the writes waiting beside it.
    void add(std::string_view name, bool needsTicket, Handler fn);
    // A call that only reads: it runs on a reader connection, beside the writer and other reads.
    void addRead(std::string_view name, bool needsTicket, Handler fn);
    struct InFlight;
    void answer(InFlight& call, std::exception_ptr error);
    void addLogins();
    void addAccountCalls();
    void addSocialCalls();
    void addCloudFunctions();

    std::string withTitleData(const nlohmann::json& envelope, const TitleCopy& title) const;
    // Inside a transaction on the writer: the current copy, read again when another connection
    // (the operator's) changed the store since. Only the writer's data version tells that: a
    // reader's moves with every commit of the writer.
    std::shared_ptr<const TitleCopy> titleCopy(Conn& writer);

    Context& ctx_;
    std::mutex titleMutex_;
    std::shared_ptr<const TitleCopy> title_;
    std::map<std::string, Route, std::less<>> routes_;
    std::map<std::string, Handler, std::less<>> functions_;
    // Cloud functions that only read: they run on a reader like addRead's calls.
    std::set<std::string, std::less<>> readFunctions_;
};

// Store helpers used by several calls.
namespace store {
bool accountExists(Conn& db, const std::string& id);
std::int64_t balance(Conn& db, const std::string& id);
std::int64_t changeBalance(Conn& db, const std::string& id, std::int64_t delta);
std::optional<std::string> userData(Conn& db, const std::string& id, const std::string& key);
std::optional<std::string> titleData(Conn& db, const std::string& key);
// Statistic value as of now (a weekly one from an earlier week reads as absent).
std::optional<std::int64_t> statistic(Conn& db, const std::string& id, const std::string& name,
                                      std::int64_t now);
}  // namespace store

}  // namespace zintu::server
