#pragma once
// Push delivery: a signed-in client opens the WebSocket "/push?ticket=T&token=X" and receives,
// as JSON text frames, every push sent to its registered token X while it is connected.
#include <map>
#include <memory>
#include <mutex>
#include <set>

#include "server/backend/Context.h"

namespace zintu::server {

class PushConnection;

class PushService {
  public:
    explicit PushService(Context& ctx) : ctx_(ctx) {}
    void mount(Server& server);
    // Sends to the open connections of token, when the token belongs to their account.
    void deliver(const std::string& token, const nlohmann::json& message);
    void closeAll();
    // Open push connections (they keep a client here for the idle exit).
    std::size_t openConnections();
    void closePlayer(const std::string& playerId);

    void remove(PushConnection* c);

  private:
    Context& ctx_;
    std::mutex m_;
    std::multimap<std::string, std::weak_ptr<PushConnection>> byToken_;
};

}  // namespace zintu::server
