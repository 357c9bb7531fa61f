#include "server/rooms/RoomHub.h"

#include <algorithm>
#include <cstdio>
#include <random>

namespace zintu::server::rooms {

namespace wire = services::rooms::wire;
using Json = wire::json;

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

RoomHub::RoomHub(HubOptions options) : options_(std::move(options)) {}

std::uint64_t RoomHub::open(std::shared_ptr<Peer> peer) {
    std::lock_guard lock(mu_);
    auto id = nextId_++;
    clients_[id].peer = std::move(peer);
    return id;
}

std::size_t RoomHub::connectedUsers() const {
    std::lock_guard lock(mu_);
    return welcomed_;
}

std::size_t RoomHub::roomCount() const {
    std::lock_guard lock(mu_);
    return rooms_.size();
}

void RoomHub::sendTo(Client& c, const Json& j) {
    c.peer->send(makeFrame(j.dump()));
}

void RoomHub::sendError(Client& c, std::string_view op, std::string_view code,
                        std::string_view msg) {
    sendTo(c, wire::errorFrame(op, code, msg));
}

void RoomHub::sendFailed(Client& c, std::string_view op, std::string_view code,
                         std::string_view msg) {
    sendTo(c, Json{{"ev", "failed"}, {"op", op}, {"code", code}, {"message", msg}});
}

void RoomHub::broadcast(Room& r, const Json& j, std::uint64_t except) {
    auto frame = makeFrame(j.dump());
    for (const auto& m : r.members) {
        if (m.client == except) continue;
        auto it = clients_.find(m.client);
        if (it != clients_.end()) it->second.peer->send(frame);
    }
}

void RoomHub::receive(std::uint64_t id, std::string_view frame) {
    // Parsing needs no shared state, so it happens before the lock.
    Json j;
    bool tooLarge = frame.size() > wire::kMaxFrameBytes;
    if (!tooLarge) j = Json::parse(frame, nullptr, false);

    std::lock_guard lock(mu_);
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

void RoomHub::hello(std::uint64_t id, Client& c, const Json& j) {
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

std::string RoomHub::uniqueName(const std::string& version) {
    for (;;) {
        char buf[40];
        std::snprintf(buf, sizeof buf, "R%llx-%08llx",
                      static_cast<unsigned long long>(++nameCounter_),
                      static_cast<unsigned long long>(rng_() & 0xffffffffULL));
        if (!rooms_.count(roomKey(version, buf))) return buf;
    }
}

Json RoomHub::playerJson(const Client& c) const {
    return Json{{"actor", c.actor}, {"userId", c.userId}, {"props", wire::propsToJson(c.props)}};
}

Json RoomHub::listedProps(const Room& r) const {
    Properties out;
    for (const auto& k : r.listed) {
        auto it = r.props.find(k);
        if (it != r.props.end()) out.insert(*it);
    }
    return wire::propsToJson(out);
}

void RoomHub::enter(std::uint64_t id, Client& c, Room& r) {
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

void RoomHub::create(std::uint64_t id, Client& c, const Json& j) {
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

void RoomHub::join(std::uint64_t id, Client& c, const Json& j) {
    if (!c.room.empty()) return sendFailed(c, "join", wire::kAlreadyInRoom, "already in a room");
    std::string name;
    if (!optString(j, "name", name) || name.empty())
        return sendFailed(c, "join", wire::kMalformed, "a room name is needed");
    auto it = rooms_.find(roomKey(c.version, name));
    if (it == rooms_.end()) return sendFailed(c, "join", wire::kGameDoesNotExist, name);
    if (it->second.full()) return sendFailed(c, "join", wire::kGameFull, name);
    enter(id, c, it->second);
}

void RoomHub::joinRandom(std::uint64_t id, Client& c, const Json& j) {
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

void RoomHub::list(Client& c, const Json& j) {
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

void RoomHub::leave(std::uint64_t id, Client& c, bool reply) {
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

void RoomHub::setRoom(std::uint64_t id, Client& c, const Json& j) {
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

void RoomHub::setPlayer(Client& c, const Json& j) {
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

void RoomHub::rpc(std::uint64_t id, Client& c, const Json& j) {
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

void RoomHub::closed(std::uint64_t id) {
    std::lock_guard lock(mu_);
    auto it = clients_.find(id);
    if (it == clients_.end()) return;
    leave(id, it->second, false);
    if (it->second.welcomed) --welcomed_;
    clients_.erase(it);
}

}  // namespace zintu::server::rooms
