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
        verify = [&server](const std::string& ticket) {
            return server.tickets().verifyTicket(ticket);
        };
    }
    auto hub = std::make_shared<RoomHub>(HubOptions{options.maxUsers, verify});
    auto chat = std::make_shared<chat::ChatHub>(verify);
    auto sessions = std::make_shared<Sessions>();
    auto limits = options.limits;
    server.registerWebSocket(
        "/rooms", [hub, sessions, limits](beast::tcp_stream&& stream, HttpRequest&& req) {
            if (auto s = WsSession::start(std::move(stream), std::move(req), hub, limits))
                sessions->add(s);
        });
    server.registerWebSocket(
        "/chat", [chat, sessions, limits](beast::tcp_stream&& stream, HttpRequest&& req) {
            if (auto s = WsSession::start(std::move(stream), std::move(req), chat, limits))
                sessions->add(s);
        });
    server.onStop([sessions] { sessions->abortAll(); });
    server.addConnectionCount([sessions] { return sessions->open(); });
    return hub;
}

}  // namespace zintu::server::rooms
