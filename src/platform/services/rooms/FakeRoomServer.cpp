// The in-process room service: the same rules as zintu-server's room service, run on the
// calling thread. Frames to each client go through that client's Post, so callbacks stay
// asynchronous and every client sees the service's order.
#include "platform/services/rooms/FakeRoomServer.h"

#include <algorithm>
#include <cstdio>
#include <random>
#include <unordered_map>

namespace zintu::services::rooms {

namespace {

using Frame = std::shared_ptr<const std::string>;
inline Frame makeFrame(std::string s) {
    return std::make_shared<const std::string>(std::move(s));
}

class Peer {
  public:
    virtual ~Peer() = default;
    virtual void send(Frame frame) = 0;
    virtual void close() = 0;
};

using Verifier = std::function<std::optional<std::string>(const std::string& ticket)>;

struct HubOptions {
    int maxUsers = 10000;
    Verifier verify;
};

using Json = wire::json;

class FakeHub {
  public:
    explicit FakeHub(HubOptions options);

    std::uint64_t open(std::shared_ptr<Peer> peer);
    void receive(std::uint64_t id, std::string_view frame);
    void closed(std::uint64_t id);

    std::size_t connectedUsers() const;
    std::size_t roomCount() const;

  private:
    struct Client {
        std::shared_ptr<Peer> peer;
        bool welcomed = false;
        std::string userId;
        std::string version;
        Properties props;
        std::string room;  // empty when on the master server
        int actor = 0;
    };
    struct Member {
        std::uint64_t client = 0;
        int actor = 0;
    };
    struct Room {
        std::string name;
        std::string lobby;
        int maxPlayers = 0;
        Properties props;
        std::vector<std::string> listed;
        std::vector<Member> members;  // in join order
        int master = 0;
        int nextActor = 1;
        std::uint64_t created = 0;
        bool full() const {
            return maxPlayers > 0 && static_cast<int>(members.size()) >= maxPlayers;
        }
    };

    void sendTo(Client& c, const Json& j);
    void sendError(Client& c, std::string_view op, std::string_view code, std::string_view msg);
    void sendFailed(Client& c, std::string_view op, std::string_view code, std::string_view msg);
    void broadcast(Room& r, const Json& j, std::uint64_t except = 0);

    void hello(std::uint64_t id, Client& c, const Json& j);
    void create(std::uint64_t id, Client& c, const Json& j);
    void join(std::uint64_t id, Client& c, const Json& j);
    void joinRandom(std::uint64_t id, Client& c, const Json& j);
    void list(Client& c, const Json& j);
    void leave(std::uint64_t id, Client& c, bool reply);
    void setRoom(std::uint64_t id, Client& c, const Json& j);
    void setPlayer(Client& c, const Json& j);
    void rpc(std::uint64_t id, Client& c, const Json& j);

    void enter(std::uint64_t id, Client& c, Room& r);
    Json playerJson(const Client& c) const;
    Json listedProps(const Room& r) const;
    std::string roomKey(const std::string& version, const std::string& name) const {
        return version + '\n' + name;
    }
    std::string uniqueName(const std::string& version);

    HubOptions options_;
    std::uint64_t nextId_ = 1;
    std::uint64_t nextRoomOrder_ = 1;
    std::uint64_t nameCounter_ = 0;
    std::mt19937_64 rng_{std::random_device{}()};  // room names nobody can guess ahead
    std::size_t welcomed_ = 0;
    std::unordered_map<std::uint64_t, Client> clients_;
    std::map<std::string, Room> rooms_;  // by version and name
};

namespace {

bool optString(const Json& j, const char* key, std::string& out, std::size_t max = 128) {
    auto it = j.find(key);
    if (it == j.end() || it->is_null()) return true;
    if (!it->is_string()) return false;
    out = it->get<std::string>();
    return out.size() <= max;
}

bool optInt(const Json& j, const char* key, int& out, int lo, int hi) {
    auto it = j.find(key);
    if (it == j.end() || it->is_null()) return true;
    if (!it->is_number_integer()) return false;
    auto n = it->get<std::int64_t>();
    if (n < lo || n > hi) return false;
    out = static_cast<int>(n);
    return true;
}

}  // namespace

FakeHub::FakeHub(HubOptions options) : options_(std::move(options)) {}

std::uint64_t FakeHub::open(std::shared_ptr<Peer> peer) {
    auto id = nextId_++;
    clients_[id].peer = std::move(peer);
    return id;
}

std::size_t FakeHub::connectedUsers() const {
    return welcomed_;
}

std::size_t FakeHub::roomCount() const {
    return rooms_.size();
}

void FakeHub::sendTo(Client& c, const Json& j) {
    c.peer->send(makeFrame(j.dump()));
}

void FakeHub::sendError(Client& c, std::string_view op, std::string_view code,
                        std::string_view msg) {
    sendTo(c, wire::errorFrame(op, code, msg));
}

void FakeHub::sendFailed(Client& c, std::string_view op, std::string_view code,
                         std::string_view msg) {
    sendTo(c, Json{{"ev", "failed"}, {"op", op}, {"code", code}, {"message", msg}});
}

void FakeHub::broadcast(Room& r, const Json& j, std::uint64_t except) {
    auto frame = makeFrame(j.dump());
    for (const auto& m : r.members) {
        if (m.client == except) continue;
        auto it = clients_.find(m.client);
        if (it != clients_.end()) it->second.peer->send(frame);
    }
}

void FakeHub::receive(std::uint64_t id, std::string_view frame) {
    Json j;
    bool tooLarge = frame.size() > wire::kMaxFrameBytes;
    if (!tooLarge) j = Json::parse(frame, nullptr, false);

    auto it = clients_.find(id);
    if (it == clients_.end()) return;
    Client& c = it->second;
    if (tooLarge) return sendError(c, "", wire::kFrameTooLarge, "frame over 64 KiB");
    if (j.is_discarded() || !j.is_object() || !j.contains("op") || !j["op"].is_string())
        return sendError(c, "", wire::kMalformed, "not a JSON object with an op");
    const std::string op = j["op"].get<std::string>();
    if (!c.welcomed) {
        if (op == "hello") return hello(id, c, j);
        sendError(c, op, wire::kNotConnected, "hello first");
        return;
    }
    if (op == "create") return create(id, c, j);
    if (op == "join") return join(id, c, j);
    if (op == "joinRandom") return joinRandom(id, c, j);
    if (op == "list") return list(c, j);
    if (op == "leave") return leave(id, c, true);
    if (op == "setRoom") return setRoom(id, c, j);
    if (op == "setPlayer") return setPlayer(c, j);
    if (op == "rpc") return rpc(id, c, j);
    if (op == "setName") {
        std::string name;
        if (!optString(j, "name", name) || name != c.userId)
            return sendError(c, op, wire::kWriteRefused, "the player name is the user id");
        return;
    }
    if (op == "joinLobby") {
        std::string lobby;
        if (!optString(j, "lobby", lobby)) return sendError(c, op, wire::kMalformed, "lobby");
        return sendTo(c, Json{{"ev", "lobbyJoined"}, {"lobby", lobby}});
    }
    if (op == "ping") {
        Json t = j.contains("t") && j["t"].is_number() ? j["t"] : Json(0);
        return sendTo(c, Json{{"ev", "pong"}, {"t", t}, {"players", welcomed_}});
    }
    if (op == "hello") return sendError(c, op, wire::kMalformed, "already connected");
    sendError(c, op, wire::kUnknownOp, "unknown op");
}

void FakeHub::hello(std::uint64_t id, Client& c, const Json& j) {
    (void)id;
    std::string ticket, version;
    auto refuse = [&](const char* code, const char* msg) {
        sendTo(c, Json{{"ev", "refused"}, {"code", code}, {"message", msg}});
        c.peer->close();
    };
    if (!optString(j, "ticket", ticket, 4096) || !optString(j, "version", version, 64))
        return refuse(wire::kMalformed, "hello needs a ticket and a version");
    if (ticket.empty()) return refuse(wire::kNoTicket, "no session ticket");
    auto user = options_.verify ? options_.verify(ticket) : std::nullopt;
    if (!user || user->empty()) return refuse(wire::kInvalidTicket, "session ticket refused");
    if (static_cast<int>(welcomed_) >= options_.maxUsers)
        return refuse(wire::kServiceFull, "the service is full");
    c.welcomed = true;
    c.userId = *user;
    c.version = version;
    ++welcomed_;
    sendTo(c, Json{{"ev", "connected"}, {"userId", c.userId}, {"players", welcomed_}});
}

std::string FakeHub::uniqueName(const std::string& version) {
    for (;;) {
        char buf[40];
        std::snprintf(buf, sizeof buf, "R%llx-%08llx",
                      static_cast<unsigned long long>(++nameCounter_),
                      static_cast<unsigned long long>(rng_() & 0xffffffffULL));
        if (!rooms_.count(roomKey(version, buf))) return buf;
    }
}

Json FakeHub::playerJson(const Client& c) const {
    return Json{{"actor", c.actor}, {"userId", c.userId}, {"props", wire::propsToJson(c.props)}};
}

Json FakeHub::listedProps(const Room& r) const {
    Properties out;
    for (const auto& k : r.listed) {
        auto it = r.props.find(k);
        if (it != r.props.end()) out.insert(*it);
    }
    return wire::propsToJson(out);
}

void FakeHub::enter(std::uint64_t id, Client& c, Room& r) {
    c.room = r.name;
    c.actor = r.nextActor++;
    r.members.push_back({id, c.actor});
    if (r.master == 0) r.master = c.actor;
    Json players = Json::array();
    for (const auto& m : r.members) players.push_back(playerJson(clients_.at(m.client)));
    // The joiner's reply goes out before anything else of the room reaches it.
    sendTo(c, Json{{"ev", "joined"},
                   {"room",
                    {{"name", r.name},
                     {"maxPlayers", r.maxPlayers},
                     {"props", wire::propsToJson(r.props)},
                     {"listed", r.listed}}},
                   {"actor", c.actor},
                   {"master", r.master},
                   {"players", std::move(players)}});
    broadcast(r, Json{{"ev", "entered"}, {"player", playerJson(c)}}, id);
}

void FakeHub::create(std::uint64_t id, Client& c, const Json& j) {
    if (!c.room.empty()) return sendFailed(c, "create", wire::kAlreadyInRoom, "already in a room");
    std::string name, lobby;
    int maxPlayers = 0;
    if (!optString(j, "name", name) || !optString(j, "lobby", lobby) ||
        !optInt(j, "maxPlayers", maxPlayers, 0, wire::kMaxRoomPlayers))
        return sendFailed(c, "create", wire::kMalformed, "bad name, lobby or maxPlayers");
    Properties props;
    if (j.contains("props")) {
        auto p = wire::propsFromJson(j["props"]);
        if (!p) return sendFailed(c, "create", wire::kMalformed, "bad properties");
        props = std::move(*p);
    }
    std::vector<std::string> listed;
    if (j.contains("listed")) {
        if (!j["listed"].is_array())
            return sendFailed(c, "create", wire::kMalformed, "bad listed keys");
        for (const auto& k : j["listed"]) {
            if (!k.is_string() || !wire::validKey(k.get<std::string>()))
                return sendFailed(c, "create", wire::kMalformed, "bad listed keys");
            listed.push_back(k.get<std::string>());
        }
    }
    if (name.empty()) name = uniqueName(c.version);
    auto key = roomKey(c.version, name);
    if (rooms_.count(key)) return sendFailed(c, "create", wire::kGameIdAlreadyExists, name);
    // Null values mean "no such key" and are not stored.
    std::erase_if(props, [](const auto& kv) { return kv.second.index() == 0; });
    Room& r = rooms_[key];
    r.name = name;
    r.lobby = lobby;
    r.maxPlayers = maxPlayers;
    r.props = std::move(props);
    r.listed = std::move(listed);
    r.created = nextRoomOrder_++;
    sendTo(c, Json{{"ev", "created"}, {"name", name}});
    enter(id, c, r);
}

void FakeHub::join(std::uint64_t id, Client& c, const Json& j) {
    if (!c.room.empty()) return sendFailed(c, "join", wire::kAlreadyInRoom, "already in a room");
    std::string name;
    if (!optString(j, "name", name) || name.empty())
        return sendFailed(c, "join", wire::kMalformed, "a room name is needed");
    auto it = rooms_.find(roomKey(c.version, name));
    if (it == rooms_.end()) return sendFailed(c, "join", wire::kGameDoesNotExist, name);
    if (it->second.full()) return sendFailed(c, "join", wire::kGameFull, name);
    enter(id, c, it->second);
}

void FakeHub::joinRandom(std::uint64_t id, Client& c, const Json& j) {
    if (!c.room.empty())
        return sendFailed(c, "joinRandom", wire::kAlreadyInRoom, "already in a room");
    std::string lobby, filterText;
    int maxPlayers = 0;
    if (!optString(j, "lobby", lobby) ||
        !optString(j, "filter", filterText, wire::kMaxFilterLength) ||
        !optInt(j, "maxPlayers", maxPlayers, 0, wire::kMaxRoomPlayers)) {
        if (j.contains("filter") && j["filter"].is_string())
            return sendFailed(c, "joinRandom", wire::kBadFilter, "filter too long");
        return sendFailed(c, "joinRandom", wire::kMalformed, "bad lobby, filter or maxPlayers");
    }
    std::string why;
    auto filter = wire::parseFilter(filterText, &why);
    if (!filter) return sendFailed(c, "joinRandom", wire::kBadFilter, why);
    Properties expected;
    if (j.contains("expected")) {
        auto p = wire::propsFromJson(j["expected"]);
        if (!p) return sendFailed(c, "joinRandom", wire::kMalformed, "bad expected properties");
        expected = std::move(*p);
    }
    Room* best = nullptr;
    auto prefix = roomKey(c.version, "");
    for (auto it = rooms_.lower_bound(prefix); it != rooms_.end(); ++it) {
        if (!it->first.starts_with(prefix)) break;
        Room& r = it->second;
        if (r.lobby != lobby || r.full()) continue;
        if (maxPlayers != 0 && r.maxPlayers != maxPlayers) continue;
        if (!wire::hasAll(expected, r.props)) continue;
        Properties listed;
        for (const auto& k : r.listed)
            if (auto p = r.props.find(k); p != r.props.end()) listed.insert(*p);
        if (!wire::matches(*filter, listed)) continue;
        // Fill the oldest open room first.
        if (!best || r.created < best->created) best = &r;
    }
    if (!best) return sendFailed(c, "joinRandom", wire::kNoMatchFound, "no room matches");
    enter(id, c, *best);
}

void FakeHub::list(Client& c, const Json& j) {
    std::string lobby, filterText;
    if (!optString(j, "lobby", lobby) ||
        !optString(j, "filter", filterText, wire::kMaxFilterLength)) {
        if (j.contains("filter") && j["filter"].is_string())
            return sendError(c, "list", wire::kBadFilter, "filter too long");
        return sendError(c, "list", wire::kMalformed, "bad lobby or filter");
    }
    std::string why;
    auto filter = wire::parseFilter(filterText, &why);
    if (!filter) return sendError(c, "list", wire::kBadFilter, why);
    std::vector<const Room*> found;
    auto prefix = roomKey(c.version, "");
    for (auto it = rooms_.lower_bound(prefix); it != rooms_.end(); ++it) {
        if (!it->first.starts_with(prefix)) break;
        const Room& r = it->second;
        if (r.lobby != lobby || r.full()) continue;
        Properties listed;
        for (const auto& k : r.listed)
            if (auto p = r.props.find(k); p != r.props.end()) listed.insert(*p);
        if (wire::matches(*filter, listed)) found.push_back(&r);
    }
    std::sort(found.begin(), found.end(),
              [](const Room* a, const Room* b) { return a->created < b->created; });
    if (found.size() > wire::kMaxListedRooms) found.resize(wire::kMaxListedRooms);
    Json rooms = Json::array();
    for (const Room* r : found)
        rooms.push_back(Json{{"name", r->name},
                             {"players", r->members.size()},
                             {"maxPlayers", r->maxPlayers},
                             {"props", listedProps(*r)}});
    sendTo(c, Json{{"ev", "roomList"}, {"rooms", std::move(rooms)}});
}

void FakeHub::leave(std::uint64_t id, Client& c, bool reply) {
    if (c.room.empty()) {
        if (reply) sendError(c, "leave", wire::kNotInRoom, "not in a room");
        return;
    }
    auto it = rooms_.find(roomKey(c.version, c.room));
    c.room.clear();
    int actor = c.actor;
    c.actor = 0;
    if (reply) sendTo(c, Json{{"ev", "left"}, {"players", welcomed_}});
    if (it == rooms_.end()) return;
    Room& r = it->second;
    std::erase_if(r.members, [&](const Member& m) { return m.client == id; });
    if (r.members.empty()) {
        rooms_.erase(it);
        return;
    }
    // The next player in join order takes over; every member learns it with the leave.
    if (r.master == actor) r.master = r.members.front().actor;
    broadcast(r, Json{{"ev", "playerLeft"}, {"actor", actor}, {"master", r.master}});
}

void FakeHub::setRoom(std::uint64_t id, Client& c, const Json& j) {
    (void)id;
    if (c.room.empty()) return sendError(c, "setRoom", wire::kNotInRoom, "not in a room");
    auto p = j.contains("props") ? wire::propsFromJson(j["props"]) : std::nullopt;
    if (!p) return sendError(c, "setRoom", wire::kMalformed, "bad properties");
    Room& r = rooms_.at(roomKey(c.version, c.room));
    bool master = r.master == c.actor;
    Properties refused;
    for (const auto& [k, v] : *p) {
        if (!wire::mayWrite(k, master, c.userId, r.props)) {
            auto cur = r.props.find(k);
            refused[k] = cur == r.props.end() ? Value{} : cur->second;
        }
    }
    if (!refused.empty()) {
        // Nothing is applied; the writer gets the values in force back for its copy.
        auto e = wire::errorFrame("setRoom", wire::kWriteRefused,
                                  "only the master client writes " + refused.begin()->first);
        e["current"] = wire::propsToJson(refused);
        return sendTo(c, e);
    }
    for (const auto& [k, v] : *p) {
        if (v.index() == 0)
            r.props.erase(k);
        else
            r.props[k] = v;
    }
    broadcast(r, Json{{"ev", "roomProps"},
                      {"props", wire::propsToJson(*p)},
                      {"sender", {{"actor", c.actor}, {"userId", c.userId}}}});
}

void FakeHub::setPlayer(Client& c, const Json& j) {
    auto p = j.contains("props") ? wire::propsFromJson(j["props"]) : std::nullopt;
    if (!p) return sendError(c, "setPlayer", wire::kMalformed, "bad properties");
    for (const auto& [k, v] : *p)
        if (!wire::mayWritePlayer(k, v, c.userId))
            return sendError(c, "setPlayer", wire::kWriteRefused, k + " must be the user id");
    for (const auto& [k, v] : *p) {
        if (v.index() == 0)
            c.props.erase(k);
        else
            c.props[k] = v;
    }
    if (c.room.empty()) return;
    broadcast(rooms_.at(roomKey(c.version, c.room)),
              Json{{"ev", "playerProps"}, {"actor", c.actor}, {"props", wire::propsToJson(*p)}});
}

void FakeHub::rpc(std::uint64_t id, Client& c, const Json& j) {
    if (c.room.empty()) return sendError(c, "rpc", wire::kNotInRoom, "not in a room");
    std::string channel, method, target;
    if (!optString(j, "channel", channel, 64) || !optString(j, "method", method, 64) ||
        !optString(j, "target", target, 16) || method.empty() ||
        (target != "server" && target != "direct"))
        return sendError(c, "rpc", wire::kMalformed, "bad channel, method or target");
    auto args = j.contains("args") ? wire::argsFromJson(j["args"]) : std::nullopt;
    if (!args) return sendError(c, "rpc", wire::kMalformed, "bad arguments");
    // The sender is the one the server knows; nothing the client wrote names it.
    Json ev{{"ev", "rpc"},
            {"channel", channel},
            {"method", method},
            {"args", wire::argsToJson(*args)},
            {"sender", {{"actor", c.actor}, {"userId", c.userId}}}};
    Room& r = rooms_.at(roomKey(c.version, c.room));
    broadcast(r, ev, target == "direct" ? id : 0);
}

void FakeHub::closed(std::uint64_t id) {
    auto it = clients_.find(id);
    if (it == clients_.end()) return;
    leave(id, it->second, false);
    if (it->second.welcomed) --welcomed_;
    clients_.erase(it);
}

}  // namespace

// ---- the fake's connections ------------------------------------------------------------------

struct FakeRoomServer::Impl {
    struct Conn : Peer {
        Impl* owner = nullptr;
        std::uint64_t id = 0;
        LinkEvents events;
        Post post;
        bool open = true;
        bool closeRequested = false;  // the service hung up; done once its frame is handled
        double deadline = -1;         // armed background time-out, on the fake's clock
        void send(Frame frame) override {
            if (open) events.frame(*frame);
        }
        void close() override { closeRequested = true; }
    };
    class Link : public RoomLink {
      public:
        Link(std::shared_ptr<Impl> impl, std::shared_ptr<Conn> conn)
            : impl_(std::move(impl)), conn_(std::move(conn)) {}
        ~Link() override { close(); }
        void send(std::string frame) override {
            if (!conn_->open || !impl_->alive) return;
            impl_->hub.receive(conn_->id, frame);
            if (conn_->closeRequested) impl_->drop(conn_->id, DisconnectCause::ConnectionLost);
        }
        void close() override {
            if (conn_->open && impl_->alive)
                impl_->drop(conn_->id, DisconnectCause::ClientDisconnect);
        }
        int rttMs() const override { return impl_->rtt; }
        void armBackgroundTimeout(double seconds) override {
            conn_->deadline = impl_->now + seconds;
        }
        void disarmBackgroundTimeout() override { conn_->deadline = -1; }

      private:
        std::shared_ptr<Impl> impl_;
        std::shared_ptr<Conn> conn_;
    };

    explicit Impl(HubOptions o) : hub(std::move(o)) {}

    void drop(std::uint64_t id, DisconnectCause cause) {
        auto it = conns.find(id);
        if (it == conns.end()) return;
        auto conn = it->second;
        conns.erase(it);
        conn->open = false;
        hub.closed(id);
        conn->events.closed(cause);
    }

    FakeHub hub;
    std::unordered_map<std::uint64_t, std::shared_ptr<Conn>> conns;
    double now = 0;
    int rtt = 0;
    bool reachable = true;
    bool alive = true;
};

FakeRoomServer::FakeRoomServer(int maxUsers)
    : impl_(std::make_shared<Impl>(
          HubOptions{maxUsers, [](const std::string& ticket) { return userOfTicket(ticket); }})) {}

FakeRoomServer::~FakeRoomServer() {
    impl_->alive = false;
}

std::string FakeRoomServer::ticketFor(const std::string& userId) {
    return "fake-ticket:" + userId;
}

std::optional<std::string> FakeRoomServer::userOfTicket(const std::string& ticket) {
    const std::string prefix = "fake-ticket:";
    if (!ticket.starts_with(prefix) || ticket.size() == prefix.size()) return std::nullopt;
    return ticket.substr(prefix.size());
}

Connector FakeRoomServer::connector() {
    return [this](LinkEvents events) -> std::unique_ptr<RoomLink> {
        auto conn = std::make_shared<Impl::Conn>();
        conn->owner = impl_.get();
        conn->events = std::move(events);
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
    std::vector<std::uint64_t> ids;
    for (const auto& kv : impl_->conns) ids.push_back(kv.first);
    std::sort(ids.begin(), ids.end());
    for (auto id : ids) impl_->drop(id, DisconnectCause::ConnectionLost);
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
