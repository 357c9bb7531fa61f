#pragma once
// Session tickets: issued at login, carried by every backend call and by the room, chat and push
// connections. A ticket is self-contained and signed with the server's key, so any thread (or
// service) can check one without touching the database.
#include <openssl/types.h>

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <vector>

namespace zintu::server {

// Unix seconds; injectable so tests can expire tickets without waiting.
using NowFn = std::function<std::int64_t()>;
std::int64_t systemNow();

class Tickets {
  public:
    // key: raw secret bytes (at least 32); lifetime: how long a ticket stays valid.
    Tickets(std::string key, std::chrono::seconds lifetime, NowFn now = systemNow);

    // A fresh ticket for a backend player id.
    std::string issue(const std::string& playerId) const;

    // The backend player id of a valid, unexpired ticket of an account that is not banned;
    // nullopt for anything else.
    std::optional<std::string> verifyTicket(const std::string& ticket) const;

    // Replaces the banned accounts; returns the ones that were not banned before.
    std::vector<std::string> setBanned(std::set<std::string> playerIds);
    bool isBanned(const std::string& playerId) const;

    std::chrono::seconds lifetime() const { return lifetime_; }

  private:
    std::string sign(const std::string& body) const;

    std::string key_;
    // HMAC-SHA256 keyed once; each thread signs on a copy of its own, so threads sign at once
    // and the algorithm is not looked up again for every ticket.
    std::unique_ptr<EVP_MAC_CTX, void (*)(EVP_MAC_CTX*)> keyed_;
    std::chrono::seconds lifetime_;
    NowFn now_;
    std::uint64_t serial_;  // tells this key's thread copies from another Tickets' ones
    mutable std::mutex bannedMutex_;
    std::shared_ptr<const std::set<std::string>> banned_ =
        std::make_shared<std::set<std::string>>();
};

}  // namespace zintu::server
