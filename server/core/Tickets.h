#pragma once
// Session tickets: issued at login, carried by every backend call and by the room, chat and push
// connections. A ticket is self-contained and signed with the server's key, so any thread (or
// service) can check one without touching the database.
#include <chrono>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>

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

    // The backend player id of a valid, unexpired ticket; nullopt for anything else.
    std::optional<std::string> verifyTicket(const std::string& ticket) const;

    std::chrono::seconds lifetime() const { return lifetime_; }

  private:
    std::string sign(const std::string& body) const;

    std::string key_;
    std::chrono::seconds lifetime_;
    NowFn now_;
};

}  // namespace zintu::server
