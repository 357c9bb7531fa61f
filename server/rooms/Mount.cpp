/*
 * Connects the room and chat services to a server's WebSocket paths. Both paths turn an upgraded
 * stream into a WsSession feeding their own hub, and both record it in one shared Sessions list,
 * which the stop and connection count callbacks use. The registered callbacks share ownership of
 * the hubs and the list, so these outlive the call to mount().
 */
#include "server/rooms/Mount.h"

#include <algorithm>
#include <mutex>
#include <vector>

#include "server/chat/ChatHub.h"

namespace zintu::server::rooms {

namespace {

// Open sessions, so a stopping server can drop them.
struct Sessions {
    std::mutex m;
    std::vector<std::weak_ptr<WsSession>> list;
    void add(const std::shared_ptr<WsSession>& s) {
        std::lock_guard lock(m);
        // Sweeps dead entries only, so the list can stay above 256 while more sessions are live.
        // With 257 entries of which 200 have expired, 57 remain before the new one is added.
        if (list.size() > 256) std::erase_if(list, [](auto& w) { return w.expired(); });
        list.push_back(s);
    }
    std::size_t open() {
        std::lock_guard lock(m);
        return static_cast<std::size_t>(
            std::count_if(list.begin(), list.end(), [](auto& w) { return !w.expired(); }));
    }
    void abortAll() {
        std::lock_guard lock(m);
        for (auto& w : list)
            if (auto s = w.lock()) s->abort();
        list.clear();
    }
};

}  // namespace

std::shared_ptr<RoomHub> mount(Server& server, const RoomOptions& options) {
    Verifier verify = options.verify;
    if (!verify) {
        // Holds the server by reference, so it must outlive both hubs.
        verify = [&server](const std::string& ticket) {
            return server.tickets().verifyTicket(ticket);
        };
    }
    HubOptions ho;
    ho.maxUsers = options.maxUsers;
    ho.verify = verify;
    ho.relayBurstBytes = options.relayBurstBytes;
    ho.relayBytesPerSecond = options.relayBytesPerSecond;
    auto hub = std::make_shared<RoomHub>(std::move(ho));
    auto chat = std::make_shared<chat::ChatHub>(verify);
    auto sessions = std::make_shared<Sessions>();
    auto limits = options.limits;
    // Chat frames carry one short line.
    auto chatLimits = limits;
    chatLimits.maxFrameBytes = services::chat::wire::kMaxFrameBytes;
    // A message above this size (131072 bytes) fails the session's read, which ends the
    // connection.
    chatLimits.hardFrameBytes = 128 * 1024;
    server.registerWebSocket("/rooms",
                             [hub, sessions, limits](beast::tcp_stream&& stream, HttpRequest&& req,
                                                     std::shared_ptr<PendingSlot> pending) {
                                 // start() returns null when the socket cannot be moved to a
                                 // socket thread; there is then nothing to list.
                                 if (auto s = WsSession::start(std::move(stream), std::move(req),
                                                               hub, limits, std::move(pending)))
                                     sessions->add(s);
                             });
    server.registerWebSocket(
        "/chat", [chat, sessions, chatLimits](beast::tcp_stream&& stream, HttpRequest&& req,
                                              std::shared_ptr<PendingSlot> pending) {
            if (auto s = WsSession::start(std::move(stream), std::move(req), chat, chatLimits,
                                          std::move(pending)))
                sessions->add(s);
        });
    server.onStop([sessions] { sessions->abortAll(); });
    server.addConnectionCount([sessions] { return sessions->open(); });
    server.onBanned([hub, chat](const std::string& playerId) {
        hub->dropUser(playerId);
        chat->dropUser(playerId);
    });
    return hub;
}

}  // namespace zintu::server::rooms
