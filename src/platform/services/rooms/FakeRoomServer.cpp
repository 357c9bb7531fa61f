// The in-process room service: zintu-server's room rules, run on the calling thread. Frames to
// each client go through that client's Post, so callbacks stay asynchronous and every client
// sees the service's order.
#include "platform/services/rooms/FakeRoomServer.h"

#include <algorithm>
#include <unordered_map>

#include "platform/services/rooms/wire_rooms.h"

namespace zintu::services::rooms {

// State shared by the fake and its links, so a link that outlives the fake still finds valid
// memory and sees alive turned off. The hub applies the room rules and reaches a client through
// its Conn; conns holds the open connections by the hub's id, and entries leave it only through
// drop.
struct FakeRoomServer::Impl {
    struct Conn {
        Impl* owner = nullptr;
        std::uint64_t id = 0;
        LinkEvents events;
        Post post;
        bool open = true;
        bool closeRequested = false;  // the service hung up; done once its frame is handled
        double deadline = -1;         // armed background time-out, on the fake's clock
        void send(const wire::Frame& frame) {
            if (open) events.frame(*frame);
        }
        // Only sets a mark. Link::send acts on it after hub.receive has returned, so the hub is
        // not told of a closed connection while still working on that connection's frame.
        void close() { closeRequested = true; }
    };
    class Link : public RoomLink {
      public:
        Link(std::shared_ptr<Impl> impl, std::shared_ptr<Conn> conn)
            : impl_(std::move(impl)), conn_(std::move(conn)) {}
        ~Link() override { close(); }
        void send(std::string frame) override {
            if (!conn_->open || !impl_->alive || !impl_->answering) return;
            impl_->hub.receive(conn_->id, frame);
            if (conn_->closeRequested) impl_->drop(conn_->id, DisconnectCause::ConnectionLost);
        }
        void close() override {
            // drop clears open, so the destructor's close after an explicit one does nothing.
            if (conn_->open && impl_->alive)
                impl_->drop(conn_->id, DisconnectCause::ClientDisconnect);
        }
        int rttMs() const override { return impl_->rtt; }
        void armBackgroundTimeout(double seconds) override {
            // There is one deadline per connection: arming again replaces the earlier one, and
            // only advance checks it.
            conn_->deadline = impl_->now + seconds;
        }
        void disarmBackgroundTimeout() override { conn_->deadline = -1; }

      private:
        std::shared_ptr<Impl> impl_;
        std::shared_ptr<Conn> conn_;
    };

    explicit Impl(wire::HubOptions o) : hub(std::move(o)) {}

    void drop(std::uint64_t id, DisconnectCause cause) {
        auto it = conns.find(id);
        if (it == conns.end()) return;
        // This copy keeps the connection alive past the erase. It is off the map and marked closed
        // before the hub and the client hear of it, so a nested drop of the same id returns at
        // once and frames sent to it go nowhere.
        auto conn = it->second;
        conns.erase(it);
        conn->open = false;
        hub.closed(id);
        conn->events.closed(cause);
    }

    wire::RoomRules<std::shared_ptr<Conn>> hub;
    std::unordered_map<std::uint64_t, std::shared_ptr<Conn>> conns;
    double now = 0;
    int rtt = 0;
    bool reachable = true;
    bool answering = true;
    bool alive = true;
};

FakeRoomServer::FakeRoomServer(int maxUsers)
    : impl_(std::make_shared<Impl>(wire::HubOptions{
          maxUsers, [](const std::string& ticket) { return userOfTicket(ticket); }})) {}

FakeRoomServer::~FakeRoomServer() {
    // Links may still hold the state; from here on their send and close do nothing.
    impl_->alive = false;
}

std::string FakeRoomServer::ticketFor(const std::string& userId) {
    return "fake-ticket:" + userId;
}

std::optional<std::string> FakeRoomServer::userOfTicket(const std::string& ticket) {
    const std::string prefix = "fake-ticket:";
    // "fake-ticket:anna" gives "anna"; the bare prefix names no user and is refused.
    if (!ticket.starts_with(prefix) || ticket.size() == prefix.size()) return std::nullopt;
    return ticket.substr(prefix.size());
}

Connector FakeRoomServer::connector() {
    // The connector holds a plain `this`, so it must not be called after the fake is destroyed.
    return [this](LinkEvents events) -> std::unique_ptr<RoomLink> {
        auto conn = std::make_shared<Impl::Conn>();
        conn->owner = impl_.get();
        conn->events = std::move(events);
        // The caller gets a dead link, not null: RoomClient::connect then returns true and the
        // failure arrives as an event.
        if (!impl_->reachable) {
            conn->open = false;
            conn->events.closed(DisconnectCause::ServerUnreachable);
            return std::make_unique<Impl::Link>(impl_, conn);
        }
        conn->id = impl_->hub.open(conn);
        impl_->conns[conn->id] = conn;
        conn->events.opened();
        return std::make_unique<Impl::Link>(impl_, conn);
    };
}

void FakeRoomServer::advance(double seconds) {
    impl_->now += seconds;
    // Due ids are collected first because drop erases from the map being walked, and sorted
    // because that map has no order. Armed for 10 seconds at time 50, a connection is dropped once
    // the clock reaches 60.
    std::vector<std::uint64_t> due;
    for (const auto& [id, c] : impl_->conns)
        if (c->deadline >= 0 && c->deadline <= impl_->now) due.push_back(id);
    std::sort(due.begin(), due.end());
    for (auto id : due) impl_->drop(id, DisconnectCause::BackgroundTimeout);
}

void FakeRoomServer::setReachable(bool reachable) {
    impl_->reachable = reachable;
}

void FakeRoomServer::dropAll() {
    // Copied out first, since drop changes conns.
    std::vector<std::uint64_t> ids;
    for (const auto& kv : impl_->conns) ids.push_back(kv.first);
    std::sort(ids.begin(), ids.end());
    for (auto id : ids) impl_->drop(id, DisconnectCause::ConnectionLost);
}

void FakeRoomServer::setAnswering(bool answering) {
    impl_->answering = answering;
}

void FakeRoomServer::setPing(int ms) {
    impl_->rtt = ms;
}

std::size_t FakeRoomServer::connectedUsers() const {
    return impl_->hub.connectedUsers();
}

std::size_t FakeRoomServer::roomCount() const {
    return impl_->hub.roomCount();
}

}  // namespace zintu::services::rooms
