#include "platform/services/chat/FakeChatServer.h"

#include <map>
#include <nlohmann/json.hpp>
#include <set>

#include "platform/services/chat/wire.h"

namespace zintu::services::chat {

using json = nlohmann::json;

struct FakeChatServer::Impl {
    class Link;
    struct Conn {
        std::uint64_t id = 0;
        rooms::LinkEvents events;
        std::string userId;
        bool open = true;
    };
    std::map<std::uint64_t, std::shared_ptr<Conn>> conns;
    std::uint64_t nextId = 1;
    bool alive = true;

    void reply(Conn& c, const json& j) { c.events.frame(j.dump()); }
    void drop(Conn& c, rooms::DisconnectCause cause) {
        if (!c.open) return;
        c.open = false;
        conns.erase(c.id);
        c.events.closed(cause);
    }
    void receive(Conn& c, const std::string& frame) {
        if (frame.size() > wire::kMaxFrameBytes)
            return reply(c, {{"ev", "error"}, {"op", ""}, {"code", wire::kFrameTooLarge}});
        auto j = json::parse(frame, nullptr, false);
        if (!j.is_object() || !j.contains("op") || !j["op"].is_string())
            return reply(c, {{"ev", "error"}, {"op", ""}, {"code", wire::kMalformed}});
        auto op = j["op"].get<std::string>();
        if (c.userId.empty()) {
            auto ticket = j.value("ticket", std::string());
            auto user = ticket.rfind("fake-ticket:", 0) == 0 ? ticket.substr(12) : std::string();
            if (op != "hello" || user.empty()) {
                reply(c, {{"ev", "refused"}, {"code", wire::kInvalidTicket}});
                return drop(c, rooms::DisconnectCause::InvalidTicket);
            }
            c.userId = user;
            return reply(c, {{"ev", "connected"}, {"userId", user}});
        }
        if (op != "send")
            return reply(c, {{"ev", "error"}, {"op", op}, {"code", wire::kUnknownOp}});
        if (!j.contains("to") || !j["to"].is_string() || !j.contains("text") ||
            !j["text"].is_string())
            return reply(c, {{"ev", "error"}, {"op", op}, {"code", wire::kMalformed}});
        auto out = json{{"ev", "message"}, {"from", c.userId}, {"text", j["text"]}}.dump();
        auto snapshot = conns;
        for (auto& [id, t] : snapshot)
            if (t->userId == j["to"].get<std::string>()) t->events.frame(out);
    }
};

class FakeChatServer::Impl::Link : public rooms::RoomLink {
  public:
    Link(std::shared_ptr<Impl> impl, std::shared_ptr<Conn> conn)
        : impl_(std::move(impl)), conn_(std::move(conn)) {}
    ~Link() override { close(); }
    void send(std::string frame) override {
        if (conn_->open && impl_->alive) impl_->receive(*conn_, frame);
    }
    void close() override {
        if (conn_->open && impl_->alive)
            impl_->drop(*conn_, rooms::DisconnectCause::ClientDisconnect);
    }
    void armBackgroundTimeout(double) override {}
    void disarmBackgroundTimeout() override {}

  private:
    std::shared_ptr<Impl> impl_;
    std::shared_ptr<Conn> conn_;
};

FakeChatServer::FakeChatServer() : impl_(std::make_shared<Impl>()) {}
FakeChatServer::~FakeChatServer() {
    impl_->alive = false;
}

std::string FakeChatServer::ticketFor(const std::string& userId) {
    return "fake-ticket:" + userId;
}

Connector FakeChatServer::connector() {
    return [impl = impl_](rooms::LinkEvents events) -> std::unique_ptr<rooms::RoomLink> {
        auto conn = std::make_shared<Impl::Conn>();
        conn->id = impl->nextId++;
        conn->events = std::move(events);
        impl->conns[conn->id] = conn;
        conn->events.opened();
        return std::make_unique<Impl::Link>(impl, conn);
    };
}

void FakeChatServer::dropAll() {
    auto snapshot = impl_->conns;
    for (auto& [id, c] : snapshot) impl_->drop(*c, rooms::DisconnectCause::ConnectionLost);
}

std::size_t FakeChatServer::connections(const std::string& userId) const {
    std::size_t n = 0;
    for (const auto& [id, c] : impl_->conns)
        if (c->userId == userId) ++n;
    return n;
}

}  // namespace zintu::services::chat
