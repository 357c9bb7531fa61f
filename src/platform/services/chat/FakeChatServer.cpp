/*
 * Runs ChatRules in memory, with direct calls in place of a network. The connector registers a
 * Conn with the rules, reports opened and returns a Link; a frame sent on that Link goes through
 * the rules, and the answers reach the connection's events before send returns. Links share
 * ownership of Impl, so it outlives the server object while they exist, and the alive flag then
 * turns their calls into no-ops.
 */
#include "platform/services/chat/FakeChatServer.h"

#include <map>
#include <optional>

#include "platform/services/chat/wire_chat.h"

namespace zintu::services::chat {

struct FakeChatServer::Impl {
    class Link;
    struct Conn {
        std::uint64_t id = 0;
        rooms::LinkEvents events;
        bool open = true;
        bool closeRequested = false;  // the service hung up; done once its frame is handled
        void send(const wire::Frame& frame) {
            if (open) events.frame(*frame);
        }
        // Only marks the connection: the rules are still using its entry, which drop would erase.
        // receive does the drop once they return.
        void close() { closeRequested = true; }
    };
    // "fake-ticket:ann" signs in as "ann"; the bare prefix gives an empty id, which the rules
    // refuse.
    wire::ChatRules<std::shared_ptr<Conn>> rules{[](const std::string& ticket) {
        const std::string prefix = "fake-ticket:";
        if (!ticket.starts_with(prefix)) return std::optional<std::string>();
        return std::optional<std::string>(ticket.substr(prefix.size()));
    }};
    std::map<std::uint64_t, std::shared_ptr<Conn>> conns;
    bool alive = true;

    // The caller must hold its own shared_ptr to c, because conns and the rules both let go of
    // theirs here. Clearing open first makes closed fire at most once.
    void drop(Conn& c, rooms::DisconnectCause cause) {
        if (!c.open) return;
        c.open = false;
        conns.erase(c.id);
        rules.closed(c.id);
        c.events.closed(cause);
    }
    void receive(Conn& c, const std::string& frame) {
        rules.receive(c.id, frame);
        // Only a refused hello hangs up.
        if (c.closeRequested) drop(c, rooms::DisconnectCause::InvalidTicket);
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
    // Links that remain send nothing from here on and get no closed event.
    impl_->alive = false;
}

std::string FakeChatServer::ticketFor(const std::string& userId) {
    return "fake-ticket:" + userId;
}

Connector FakeChatServer::connector() {
    return [impl = impl_](rooms::LinkEvents events) -> std::unique_ptr<rooms::RoomLink> {
        auto conn = std::make_shared<Impl::Conn>();
        conn->events = std::move(events);
        conn->id = impl->rules.open(conn);
        impl->conns[conn->id] = conn;
        // Runs before the Link exists, so the receiver must put off its hello, as ChatClient does
        // with its inbox.
        conn->events.opened();
        return std::make_unique<Impl::Link>(impl, conn);
    };
}

void FakeChatServer::dropAll() {
    // A copy, because drop erases from conns during the loop; it also keeps each Conn alive.
    auto snapshot = impl_->conns;
    for (auto& [id, c] : snapshot) impl_->drop(*c, rooms::DisconnectCause::ConnectionLost);
}

std::size_t FakeChatServer::connections(const std::string& userId) const {
    return impl_->rules.connections(userId);
}

}  // namespace zintu::services::chat
