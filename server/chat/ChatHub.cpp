#include "server/chat/ChatHub.h"

#include <nlohmann/json.hpp>

#include "platform/services/chat/wire.h"

namespace zintu::server::chat {

namespace wire = services::chat::wire;
using json = nlohmann::json;

namespace {

void reply(rooms::Peer& p, const json& j) {
    p.send(rooms::makeFrame(j.dump()));
}

void error(rooms::Peer& p, std::string_view op, std::string_view code, std::string_view msg) {
    reply(p, json{{"ev", "error"}, {"op", op}, {"code", code}, {"message", msg}});
}

const std::string* stringField(const json& j, const char* key) {
    auto it = j.find(key);
    if (it == j.end() || !it->is_string()) return nullptr;
    return it->get_ptr<const std::string*>();
}

}  // namespace

ChatHub::ChatHub(rooms::Verifier verify) : verify_(std::move(verify)) {}

std::uint64_t ChatHub::open(std::shared_ptr<rooms::Peer> peer) {
    std::lock_guard lock(mu_);
    auto id = nextId_++;
    clients_[id].peer = std::move(peer);
    return id;
}

std::size_t ChatHub::connections(const std::string& userId) const {
    std::lock_guard lock(mu_);
    auto it = byUser_.find(userId);
    return it == byUser_.end() ? 0 : it->second.size();
}

void ChatHub::receive(std::uint64_t id, std::string_view frame) {
    json j;
    bool tooLarge = frame.size() > wire::kMaxFrameBytes;
    if (!tooLarge) j = json::parse(frame, nullptr, false);

    std::lock_guard lock(mu_);
    auto it = clients_.find(id);
    if (it == clients_.end()) return;
    Client& c = it->second;
    if (tooLarge) return error(*c.peer, "", wire::kFrameTooLarge, "frame over 64 KiB");
    const std::string* op = j.is_object() ? stringField(j, "op") : nullptr;
    if (!op) return error(*c.peer, "", wire::kMalformed, "not a JSON object with an op");

    if (c.userId.empty()) {
        if (*op != "hello") return error(*c.peer, *op, wire::kNotConnected, "hello first");
        const std::string* ticket = stringField(j, "ticket");
        auto refuse = [&](const char* code, const char* msg) {
            reply(*c.peer, json{{"ev", "refused"}, {"code", code}, {"message", msg}});
            c.peer->close();
        };
        if (!ticket || ticket->empty()) return refuse(wire::kNoTicket, "no session ticket");
        auto user = verify_ ? verify_(*ticket) : std::nullopt;
        if (!user || user->empty()) return refuse(wire::kInvalidTicket, "session ticket refused");
        c.userId = *user;
        byUser_[c.userId].insert(id);
        return reply(*c.peer, json{{"ev", "connected"}, {"userId", c.userId}});
    }
    if (*op != "send") return error(*c.peer, *op, wire::kUnknownOp, "unknown op");
    const std::string* to = stringField(j, "to");
    const std::string* text = stringField(j, "text");
    if (!to || to->empty() || to->size() > wire::kMaxUserIdLength || !text)
        return error(*c.peer, *op, wire::kMalformed, "send needs a target id and a text");
    auto targets = byUser_.find(*to);
    if (targets == byUser_.end()) return;  // live only: nobody there, nothing kept
    // The sender is the verified user of this connection, whatever the message says.
    auto out =
        rooms::makeFrame(json{{"ev", "message"}, {"from", c.userId}, {"text", *text}}.dump());
    for (auto target : targets->second) clients_.at(target).peer->send(out);
}

void ChatHub::closed(std::uint64_t id) {
    std::lock_guard lock(mu_);
    auto it = clients_.find(id);
    if (it == clients_.end()) return;
    if (!it->second.userId.empty()) {
        auto u = byUser_.find(it->second.userId);
        if (u != byUser_.end()) {
            u->second.erase(id);
            if (u->second.empty()) byUser_.erase(u);
        }
    }
    clients_.erase(it);
}

}  // namespace zintu::server::chat
