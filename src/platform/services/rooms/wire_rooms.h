#pragma once
// The room service's rules over the frames of wire.h: connections, lobbies, rooms, the master
// and its hand-over, properties and their writers, room lists and relayed calls. No sockets,
// locks or clocks: zintu-server's hub and the in-process fake both run these rules and differ
// only in how a frame reaches a connection. Header-only so the server shares it without linking
// the game.
//
// PeerPtr is anything with ->send(Frame) and ->close(). Every frame for one operation is handed
// to the peers before the call returns, in the order a member must see them: a joiner's reply
// before any event of its room, each sender's frames in the order it sent them.
//
// A server may run the frames that touch only their sender and its room (roomOnly) of several
// connections at once, while nothing else runs; each then holds its room's RoomLock while it
// changes or relays to that room. A connection's own frames are handed in one at a time.
#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <random>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

#include "platform/services/rooms/wire.h"

namespace zintu::services::rooms::wire {

using Frame = std::shared_ptr<const std::string>;

inline Frame makeFrame(std::string s) {
    return std::make_shared<const std::string>(std::move(s));
}

// Ticket -> verified user id, or nothing.
using Verifier = std::function<std::optional<std::string>(const std::string& ticket)>;

// Seconds on a steady clock, for the senders' budgets.
using Clock = std::function<double()>;

inline double steadySeconds() {
    return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

struct HubOptions {
    int maxUsers = 10000;
    Verifier verify;
    Clock now = steadySeconds;
    double relayBurstBytes = kRelayBurstBytes;
    double relayBytesPerSecond = kRelayBytesPerSecond;
};

// One frame as read off a connection; reading needs no shared state.
struct Incoming {
    json j;
    bool tooLarge = false;
};

inline Incoming readFrame(std::string_view frame, std::size_t maxBytes = kMaxFrameBytes) {
    Incoming in;
    in.tooLarge = frame.size() > maxBytes;
    if (!in.tooLarge) in.j = json::parse(frame, nullptr, false);
    return in;
}

// A relayed call read straight off its text: each piece exactly as the event built from the
// frame's JSON object would dump it, so the pieces go into the relayed frame as they stand.
struct RpcCall {
    std::string_view channel;  // the quoted text
    std::string_view method;   // the quoted text
    std::string_view args;     // the array
    bool direct = false;
};

namespace detail {

// One pass over a call written the way dump() writes one: no whitespace, strings with only
// the escapes dump() uses and valid UTF-8, tagged integers, booleans, integer arrays and texts.
class RpcScan {
  public:
    explicit RpcScan(std::string_view s) : p_(s.data()), end_(s.data() + s.size()) {}

    bool atEnd() const { return p_ == end_; }
    const char* at() const { return p_; }

    // A fixed word; its length is known here, so the comparison is a few instructions.
    template <std::size_t N>
    bool eat(const char (&w)[N]) {
        constexpr std::size_t n = N - 1;
        if (static_cast<std::size_t>(end_ - p_) < n || std::memcmp(p_, w, n) != 0) return false;
        p_ += n;
        return true;
    }

    // A string; n gets its length once unescaped.
    bool string(std::size_t& n) {
        n = 0;
        if (!eat("\"")) return false;
        while (p_ != end_) {
            auto c = static_cast<unsigned char>(*p_++);
            if (c == '"') return true;
            if (c < 0x20) return false;
            if (c == '\\') {
                if (!escape()) return false;
                ++n;
            } else if (c >= 0x80) {
                int tail = utf8Tail(c);
                if (tail == 0) return false;
                n += 1 + static_cast<std::size_t>(tail);
            } else {
                ++n;
            }
        }
        return false;
    }

    // An integer in int32 as dump() writes it: no sign on zero, no leading zeros.
    bool int32() {
        bool negative = eat("-");
        if (p_ == end_ || *p_ < '0' || *p_ > '9') return false;
        if (*p_ == '0') {
            ++p_;
            return !negative && (p_ == end_ || *p_ < '0' || *p_ > '9');
        }
        std::int64_t v = 0;
        int digits = 0;
        while (p_ != end_ && *p_ >= '0' && *p_ <= '9') {
            if (++digits > 10) return false;
            v = v * 10 + (*p_++ - '0');
        }
        if (negative) v = -v;
        return v >= std::numeric_limits<std::int32_t>::min() &&
               v <= std::numeric_limits<std::int32_t>::max();
    }

    // One tagged argument; floats and nulls are left to the full reader.
    bool value() {
        std::size_t n = 0;
        if (eat(R"({"i":)")) return int32() && eat("}");
        if (eat(R"({"b":)")) return (eat("true") || eat("false")) && eat("}");
        if (eat(R"({"s":)")) return string(n) && eat("}");
        if (eat(R"({"a":[)")) {
            if (eat("]")) return eat("}");
            do {
                if (!int32()) return false;
            } while (eat(","));
            return eat("]}");
        }
        return false;
    }

    bool args() {
        if (!eat("[")) return false;
        if (eat("]")) return true;
        do {
            if (!value()) return false;
        } while (eat(","));
        return eat("]");
    }

  private:
    bool escape() {
        if (p_ == end_) return false;
        char e = *p_++;
        if (e == '"' || e == '\\' || e == 'b' || e == 'f' || e == 'n' || e == 'r' || e == 't')
            return true;
        // dump() writes the other control bytes as "\\u00xx" in lower case, and only those.
        if (e != 'u' || !eat("00") || end_ - p_ < 2) return false;
        char hi = *p_++, lo = *p_++;
        bool loHex = (lo >= '0' && lo <= '9') || (lo >= 'a' && lo <= 'f');
        if ((hi != '0' && hi != '1') || !loHex) return false;
        return !(hi == '0' && (lo == '8' || lo == '9' || lo == 'a' || lo == 'c' || lo == 'd'));
    }

    // Skips the bytes after a lead byte c as the parser accepts them (RFC 3629): their count,
    // or 0 when they are no UTF-8.
    int utf8Tail(unsigned char c) {
        unsigned char lo = 0x80, hi = 0xbf;
        int tail = 0;
        if (c >= 0xc2 && c <= 0xdf) {
            tail = 1;
        } else if (c >= 0xe0 && c <= 0xef) {
            tail = 2;
            if (c == 0xe0) lo = 0xa0;
            if (c == 0xed) hi = 0x9f;
        } else if (c >= 0xf0 && c <= 0xf4) {
            tail = 3;
            if (c == 0xf0) lo = 0x90;
            if (c == 0xf4) hi = 0x8f;
        } else {
            return 0;
        }
        if (end_ - p_ < tail) return 0;
        for (int i = 0; i < tail; ++i) {
            auto b = static_cast<unsigned char>(p_[i]);
            if (b < lo || b > hi) return 0;
            lo = 0x80, hi = 0xbf;
        }
        p_ += tail;
        return tail;
    }

    const char* p_;
    const char* end_;
};

}  // namespace detail

// The call when the frame is a relayable rpc written exactly as dump() writes one: the keys op,
// channel, method, target and args each once, in any order, nothing else. Anything else,
// malformed or merely written another way, is left to readFrame and gets its reply there.
inline std::optional<RpcCall> readRpc(std::string_view frame,
                                      std::size_t maxBytes = kMaxFrameBytes) {
    if (frame.size() > maxBytes) return std::nullopt;
    detail::RpcScan s(frame);
    RpcCall call;
    unsigned seen = 0;
    auto once = [&](unsigned bit) {
        if (seen & bit) return false;
        seen |= bit;
        return true;
    };
    if (!s.eat("{")) return std::nullopt;
    do {
        std::size_t n = 0;
        const char* from = s.at();
        if (s.eat(R"("op":)")) {
            if (!once(1) || !s.eat(R"("rpc")")) return std::nullopt;
        } else if (s.eat(R"("channel":)")) {
            from = s.at();
            if (!once(2) || !s.string(n) || n > 64) return std::nullopt;
            call.channel = std::string_view(from, static_cast<std::size_t>(s.at() - from));
        } else if (s.eat(R"("method":)")) {
            from = s.at();
            if (!once(4) || !s.string(n) || n == 0 || n > 64) return std::nullopt;
            call.method = std::string_view(from, static_cast<std::size_t>(s.at() - from));
        } else if (s.eat(R"("target":)")) {
            if (!once(8)) return std::nullopt;
            if (s.eat(R"("direct")"))
                call.direct = true;
            else if (!s.eat(R"("server")"))
                return std::nullopt;
        } else if (s.eat(R"("args":)")) {
            from = s.at();
            if (!once(16) || !s.args()) return std::nullopt;
            call.args = std::string_view(from, static_cast<std::size_t>(s.at() - from));
        } else {
            return std::nullopt;
        }
    } while (s.eat(","));
    if (!s.eat("}") || !s.atEnd() || seen != 31) return std::nullopt;
    return call;
}

namespace detail {

inline bool optString(const json& j, const char* key, std::string& out, std::size_t max = 128) {
    auto it = j.find(key);
    if (it == j.end() || it->is_null()) return true;
    if (!it->is_string()) return false;
    out = it->get<std::string>();
    return out.size() <= max;
}

inline bool optInt(const json& j, const char* key, int& out, int lo, int hi) {
    auto it = j.find(key);
    if (it == j.end() || it->is_null()) return true;
    if (!it->is_number_integer()) return false;
    auto n = it->get<std::int64_t>();
    if (n < lo || n > hi) return false;
    out = static_cast<int>(n);
    return true;
}

}  // namespace detail

// A service's open connections by id; an id is never given out twice.
template <class Client>
class Connections {
  public:
    template <class PeerPtr>
    std::uint64_t open(PeerPtr peer) {
        auto id = nextId_++;
        clients_[id].peer = std::move(peer);
        return id;
    }
    Client* find(std::uint64_t id) {
        auto it = clients_.find(id);
        return it == clients_.end() ? nullptr : &it->second;
    }
    Client& at(std::uint64_t id) { return clients_.at(id); }
    void erase(std::uint64_t id) { clients_.erase(id); }

  private:
    std::uint64_t nextId_ = 1;
    std::unordered_map<std::uint64_t, Client> clients_;
};

// The lock of a room whose rules run on one thread only.
struct NoRoomLock {
    void lock() {}
    void unlock() {}
};

template <class PeerPtr, class RoomLock = NoRoomLock>
class RoomRules {
  public:
    explicit RoomRules(HubOptions options) : options_(std::move(options)) {}

    // Relayed calls and property writes: the frames that touch only their sender and its room.
    static bool roomOnly(const Incoming& in) {
        if (in.tooLarge || !in.j.is_object()) return false;
        auto op = in.j.find("op");
        return op != in.j.end() && (*op == "rpc" || *op == "setRoom" || *op == "setPlayer");
    }

    std::uint64_t open(PeerPtr peer) { return clients_.open(std::move(peer)); }

    void receive(std::uint64_t id, std::string_view frame) {
        if (auto call = readRpc(frame)) return handleRpc(id, *call);
        handle(id, readFrame(frame));
    }

    // True when the connection is signed in after the frame.
    bool signedIn(std::uint64_t id) {
        Client* c = clients_.find(id);
        return c && c->welcomed;
    }

    // Ends every connection of a user (a banned account): it is told why, then closed.
    void dropUser(const std::string& userId) {
        auto it = byUser_.find(userId);
        if (it == byUser_.end()) return;
        for (auto id : it->second) {
            Client& c = clients_.at(id);
            sendTo(
                c,
                json{{"ev", "refused"}, {"code", kAccountBanned}, {"message", "account banned"}});
            c.peer->close();
        }
    }

    void handle(std::uint64_t id, const Incoming& in) {
        Client* found = clients_.find(id);
        if (!found) return;
        Client& c = *found;
        const json& j = in.j;
        if (in.tooLarge) return sendError(c, "", kFrameTooLarge, "frame over 64 KiB");
        if (j.is_discarded() || !j.is_object() || !j.contains("op") || !j["op"].is_string())
            return sendError(c, "", kMalformed, "not a JSON object with an op");
        const std::string op = j["op"].template get<std::string>();
        if (!c.welcomed) {
            if (op == "hello") return hello(id, c, j);
            sendError(c, op, kNotConnected, "hello first");
            return;
        }
        if (op == "create") return create(id, c, j);
        if (op == "join") return join(id, c, j);
        if (op == "joinRandom") return joinRandom(id, c, j);
        if (op == "list") return list(c, j);
        if (op == "leave") return leave(id, c, true);
        if (op == "setRoom") return setRoom(c, j);
        if (op == "setPlayer") return setPlayer(c, j);
        if (op == "rpc") return rpc(id, c, j);
        if (op == "setName") {
            std::string name;
            if (!detail::optString(j, "name", name) || name != c.userId)
                return sendError(c, op, kWriteRefused, "the player name is the user id");
            return;
        }
        if (op == "joinLobby") {
            std::string lobby;
            if (!detail::optString(j, "lobby", lobby)) return sendError(c, op, kMalformed, "lobby");
            return sendTo(c, json{{"ev", "lobbyJoined"}, {"lobby", lobby}});
        }
        if (op == "ping") {
            json t = j.contains("t") && j["t"].is_number() ? j["t"] : json(0);
            return sendTo(c, json{{"ev", "pong"}, {"t", t}, {"players", welcomed_}});
        }
        if (op == "hello") return sendError(c, op, kMalformed, "already connected");
        sendError(c, op, kUnknownOp, "unknown op");
    }

    // A call readRpc read: the reply and relayed bytes handle() gives the same frame. It touches
    // only its sender and its room, as roomOnly frames do.
    void handleRpc(std::uint64_t id, const RpcCall& call) {
        Client* found = clients_.find(id);
        if (!found) return;
        Client& c = *found;
        if (!c.welcomed) return sendError(c, "rpc", kNotConnected, "hello first");
        if (c.room.empty()) return sendError(c, "rpc", kNotInRoom, "not in a room");
        relay(id, c, call.args, call.channel, call.method, call.direct);
    }

    // The connection is gone: it leaves its room without a reply of its own.
    void closed(std::uint64_t id) {
        Client* c = clients_.find(id);
        if (!c) return;
        leave(id, *c, false);
        if (c->welcomed) {
            --welcomed_;
            if (auto u = byUser_.find(c->userId); u != byUser_.end()) {
                std::erase(u->second, id);
                if (u->second.empty()) byUser_.erase(u);
            }
            if (auto t = byTicket_.find(c->ticket); t != byTicket_.end() && --t->second == 0)
                byTicket_.erase(t);
        }
        clients_.erase(id);
    }

    std::size_t connectedUsers() const { return welcomed_; }
    std::size_t roomCount() const { return rooms_.size(); }

    // Calls f(peer, mate) when the connection is in a room: mate points to the peer of the
    // first other member in join order, or is null when it is alone there (a server keeps a
    // room's connections together by it).
    template <class F>
    void withRoomOf(std::uint64_t id, F&& f) {
        Client* c = clients_.find(id);
        if (!c || c->room.empty()) return;
        auto it = rooms_.find(roomKey(c->version, c->room));
        if (it == rooms_.end()) return;
        for (const auto& m : it->second.members) {
            if (m.client == id) continue;
            if (Client* o = clients_.find(m.client)) return f(c->peer, &o->peer);
        }
        f(c->peer, static_cast<const PeerPtr*>(nullptr));
    }

  private:
    struct Room;
    struct Client {
        PeerPtr peer;
        bool welcomed = false;
        std::string userId;
        std::string ticket;
        std::string version;
        Properties props;
        SendBudget budget;
        std::string room;    // empty when on the master server
        Room* in = nullptr;  // that room's entry, while in one
        int actor = 0;
        std::string sender;  // {"actor","userId"} as relayed calls name it, while in a room
    };
    struct Member {
        std::uint64_t client = 0;
        int actor = 0;
        PeerPtr peer;
    };
    struct Room {
        std::string name;
        std::string lobby;
        int maxPlayers = 0;
        Properties props;
        std::vector<std::string> listed;
        std::vector<Member> members;  // in join order
        RoomLock lock;                // over props and relays while roomOnly frames run
        int master = 0;
        int nextActor = 1;
        std::uint64_t created = 0;
        bool full() const {
            return maxPlayers > 0 && static_cast<int>(members.size()) >= maxPlayers;
        }
        bool isPrivate = false;
        Properties listedProps() const {
            Properties out;
            for (const auto& k : listed)
                if (auto p = props.find(k); p != props.end()) out.insert(*p);
            return out;
        }
    };

    // Exact: a version and a name, never one text that another pair could also make.
    using RoomKey = std::pair<std::string, std::string>;
    static RoomKey roomKey(const std::string& version, const std::string& name) {
        return {version, name};
    }

    // What the sender may still make the service send to others; refused past its budget.
    bool spend(Client& c, std::size_t bytes) {
        return c.budget.take(static_cast<double>(bytes), options_.now ? options_.now() : 0,
                             options_.relayBurstBytes, options_.relayBytesPerSecond);
    }

    // Stored properties after changes, or nothing when they would pass the limits.
    static std::optional<Properties> withinLimits(const Properties& current,
                                                  const Properties& changes, std::size_t maxKeys,
                                                  std::size_t maxBytes) {
        Properties next = current;
        applyProps(next, changes);
        if (next.size() > maxKeys || propsBytes(next) > maxBytes) return std::nullopt;
        return next;
    }

    static bool listedWithinLimits(const Room& r) {
        return propsBytes(r.listedProps()) <= kMaxListedBytes;
    }

    void sendTo(Client& c, const json& j) { c.peer->send(makeFrame(j.dump())); }

    void sendError(Client& c, std::string_view op, std::string_view code, std::string_view msg) {
        sendTo(c, errorFrame(op, code, msg));
    }

    void sendFailed(Client& c, std::string_view op, std::string_view code, std::string_view msg) {
        sendTo(c, json{{"ev", "failed"}, {"op", op}, {"code", code}, {"message", msg}});
    }

    void broadcast(Room& r, const json& j, std::uint64_t except = 0) {
        broadcastFrame(r, makeFrame(j.dump()), except);
    }

    void broadcastFrame(Room& r, const Frame& frame, std::uint64_t except = 0) {
        for (const auto& m : r.members)
            if (m.client != except) m.peer->send(frame);
    }

    // The rooms of one game version, in name order.
    template <class F>
    void forEachRoom(const std::string& version, F&& f) {
        for (auto it = rooms_.lower_bound(roomKey(version, "")); it != rooms_.end(); ++it) {
            if (it->first.first != version) break;
            f(it->second);
        }
    }

    void hello(std::uint64_t id, Client& c, const json& j) {
        std::string ticket, version;
        auto refuse = [&](const char* code, const char* msg) {
            sendTo(c, json{{"ev", "refused"}, {"code", code}, {"message", msg}});
            c.peer->close();
        };
        if (!detail::optString(j, "ticket", ticket, 4096) ||
            !detail::optString(j, "version", version, 64) || !printableName(version))
            return refuse(kMalformed, "hello needs a ticket and a version");
        if (ticket.empty()) return refuse(kNoTicket, "no session ticket");
        auto user = options_.verify ? options_.verify(ticket) : std::nullopt;
        if (!user || user->empty()) return refuse(kInvalidTicket, "session ticket refused");
        if (static_cast<int>(welcomed_) >= options_.maxUsers)
            return refuse(kServiceFull, "the service is full");
        auto held = byUser_.find(*user);
        auto heldTicket = byTicket_.find(ticket);
        if ((held != byUser_.end() &&
             static_cast<int>(held->second.size()) >= kMaxConnectionsPerAccount) ||
            (heldTicket != byTicket_.end() && heldTicket->second >= kMaxConnectionsPerTicket))
            return refuse(kTooManyConnections, "too many connections of this account");
        c.welcomed = true;
        c.userId = *user;
        c.ticket = ticket;
        c.version = version;
        c.budget = SendBudget{options_.relayBurstBytes, options_.now ? options_.now() : 0};
        ++welcomed_;
        byUser_[c.userId].push_back(id);
        ++byTicket_[ticket];
        sendTo(c, json{{"ev", "connected"}, {"userId", c.userId}, {"players", welcomed_}});
    }

    std::string uniqueName(const std::string& version) {
        for (;;) {
            char buf[40];
            std::snprintf(buf, sizeof buf, "R%llx-%08llx",
                          static_cast<unsigned long long>(++nameCounter_),
                          static_cast<unsigned long long>(rng_() & 0xffffffffULL));
            if (!rooms_.count(roomKey(version, buf))) return buf;
        }
    }

    static json playerJson(const Client& c) {
        return json{{"actor", c.actor}, {"userId", c.userId}, {"props", propsToJson(c.props)}};
    }

    // The frame the others get when c enters; its size counts against c's budget.
    static json enteredFrame(const Client& c, int actor) {
        return json{
            {"ev", "entered"},
            {"player", {{"actor", actor}, {"userId", c.userId}, {"props", propsToJson(c.props)}}}};
    }

    void enter(std::uint64_t id, Client& c, Room& r) {
        c.room = r.name;
        c.in = &r;
        c.actor = r.nextActor++;
        r.members.push_back({id, c.actor, c.peer});
        c.sender = json{{"actor", c.actor}, {"userId", c.userId}}.dump();
        if (r.master == 0) r.master = c.actor;
        json players = json::array();
        for (const auto& m : r.members) players.push_back(playerJson(clients_.at(m.client)));
        // The joiner's reply goes out before anything else of the room reaches it.
        sendTo(c, json{{"ev", "joined"},
                       {"room",
                        {{"name", r.name},
                         {"maxPlayers", r.maxPlayers},
                         {"props", propsToJson(r.props)},
                         {"listed", r.listed}}},
                       {"actor", c.actor},
                       {"master", r.master},
                       {"players", std::move(players)}});
        broadcast(r, enteredFrame(c, c.actor), id);
    }

    void create(std::uint64_t id, Client& c, const json& j) {
        if (!c.room.empty()) return sendFailed(c, "create", kAlreadyInRoom, "already in a room");
        std::string name, lobby;
        int maxPlayers = 0;
        if (!detail::optString(j, "name", name) || !detail::optString(j, "lobby", lobby) ||
            !detail::optInt(j, "maxPlayers", maxPlayers, 0, kMaxRoomPlayers))
            return sendFailed(c, "create", kMalformed, "bad name, lobby or maxPlayers");
        Properties props;
        if (j.contains("props")) {
            auto p = propsFromJson(j["props"]);
            if (!p) return sendFailed(c, "create", kMalformed, "bad properties");
            props = std::move(*p);
        }
        std::vector<std::string> listed;
        if (j.contains("listed")) {
            if (!j["listed"].is_array())
                return sendFailed(c, "create", kMalformed, "bad listed keys");
            for (const auto& k : j["listed"]) {
                if (!k.is_string() || !validKey(k.template get<std::string>()))
                    return sendFailed(c, "create", kMalformed, "bad listed keys");
                listed.push_back(k.template get<std::string>());
            }
        }
        if (!printableName(name)) return sendFailed(c, "create", kMalformed, "bad room name");
        if (listed.size() > kMaxListedKeys)
            return sendFailed(c, "create", kPropertiesTooLarge, "too many listed keys");
        if (name.empty()) name = uniqueName(c.version);
        auto key = roomKey(c.version, name);
        if (rooms_.count(key)) return sendFailed(c, "create", kGameIdAlreadyExists, name);
        // Null values mean "no such key" and are not stored.
        std::erase_if(props, [](const auto& kv) { return kv.second.index() == 0; });
        if (props.size() > kMaxRoomProps || propsBytes(props) > kMaxRoomPropBytes)
            return sendFailed(c, "create", kPropertiesTooLarge, "room properties too large");
        Room probe;
        probe.props = props;
        probe.listed = listed;
        if (!listedWithinLimits(probe))
            return sendFailed(c, "create", kPropertiesTooLarge, "listed properties too large");
        Room& r = rooms_[key];
        r.name = name;
        r.lobby = lobby;
        r.maxPlayers = maxPlayers;
        r.props = std::move(props);
        r.listed = std::move(listed);
        r.isPrivate = isPrivateRoom(r.props);
        r.created = nextRoomOrder_++;
        sendTo(c, json{{"ev", "created"}, {"name", name}});
        enter(id, c, r);
    }

    void join(std::uint64_t id, Client& c, const json& j) {
        if (!c.room.empty()) return sendFailed(c, "join", kAlreadyInRoom, "already in a room");
        std::string name;
        if (!detail::optString(j, "name", name) || name.empty() || !printableName(name))
            return sendFailed(c, "join", kMalformed, "a room name is needed");
        auto it = rooms_.find(roomKey(c.version, name));
        if (it == rooms_.end()) return sendFailed(c, "join", kGameDoesNotExist, name);
        if (it->second.full()) return sendFailed(c, "join", kGameFull, name);
        if (!spendOnEntering(c, it->second))
            return sendFailed(c, "join", kRateLimited, "too much sent, wait a moment");
        enter(id, c, it->second);
    }

    bool spendOnEntering(Client& c, const Room& r) {
        if (r.members.empty()) return true;
        return spend(c, enteredFrame(c, r.nextActor).dump().size());
    }

    void joinRandom(std::uint64_t id, Client& c, const json& j) {
        if (!c.room.empty())
            return sendFailed(c, "joinRandom", kAlreadyInRoom, "already in a room");
        std::string lobby, filterText;
        int maxPlayers = 0;
        if (!detail::optString(j, "lobby", lobby) ||
            !detail::optString(j, "filter", filterText, kMaxFilterLength) ||
            !detail::optInt(j, "maxPlayers", maxPlayers, 0, kMaxRoomPlayers)) {
            if (j.contains("filter") && j["filter"].is_string())
                return sendFailed(c, "joinRandom", kBadFilter, "filter too long");
            return sendFailed(c, "joinRandom", kMalformed, "bad lobby, filter or maxPlayers");
        }
        std::string why;
        auto filter = parseFilter(filterText, &why);
        if (!filter) return sendFailed(c, "joinRandom", kBadFilter, why);
        Properties expected;
        if (j.contains("expected")) {
            auto p = propsFromJson(j["expected"]);
            if (!p) return sendFailed(c, "joinRandom", kMalformed, "bad expected properties");
            expected = std::move(*p);
        }
        Room* best = nullptr;
        forEachRoom(c.version, [&](Room& r) {
            if (r.lobby != lobby || r.full() || r.isPrivate) return;
            if (maxPlayers != 0 && r.maxPlayers != maxPlayers) return;
            if (!hasAll(expected, r.props)) return;
            if (!matches(*filter, r.listedProps())) return;
            // Fill the oldest open room first.
            if (!best || r.created < best->created) best = &r;
        });
        if (!best) return sendFailed(c, "joinRandom", kNoMatchFound, "no room matches");
        if (!spendOnEntering(c, *best))
            return sendFailed(c, "joinRandom", kRateLimited, "too much sent, wait a moment");
        enter(id, c, *best);
    }

    void list(Client& c, const json& j) {
        std::string lobby, filterText;
        if (!detail::optString(j, "lobby", lobby) ||
            !detail::optString(j, "filter", filterText, kMaxFilterLength)) {
            if (j.contains("filter") && j["filter"].is_string())
                return sendError(c, "list", kBadFilter, "filter too long");
            return sendError(c, "list", kMalformed, "bad lobby or filter");
        }
        std::string why;
        auto filter = parseFilter(filterText, &why);
        if (!filter) return sendError(c, "list", kBadFilter, why);
        std::vector<const Room*> found;
        forEachRoom(c.version, [&](const Room& r) {
            if (r.lobby != lobby || r.full() || r.isPrivate) return;
            if (matches(*filter, r.listedProps())) found.push_back(&r);
        });
        std::sort(found.begin(), found.end(),
                  [](const Room* a, const Room* b) { return a->created < b->created; });
        if (found.size() > kMaxListedRooms) found.resize(kMaxListedRooms);
        json rooms = json::array();
        for (const Room* r : found)
            rooms.push_back(json{{"name", r->name},
                                 {"players", r->members.size()},
                                 {"maxPlayers", r->maxPlayers},
                                 {"props", propsToJson(r->listedProps())}});
        sendTo(c, json{{"ev", "roomList"}, {"rooms", std::move(rooms)}});
    }

    void leave(std::uint64_t id, Client& c, bool reply) {
        if (c.room.empty()) {
            if (reply) sendError(c, "leave", kNotInRoom, "not in a room");
            return;
        }
        auto it = rooms_.find(roomKey(c.version, c.room));
        c.room.clear();
        c.in = nullptr;
        int actor = c.actor;
        c.actor = 0;
        c.sender.clear();
        if (reply) sendTo(c, json{{"ev", "left"}, {"players", welcomed_}});
        if (it == rooms_.end()) return;
        Room& r = it->second;
        std::erase_if(r.members, [&](const Member& m) { return m.client == id; });
        if (r.members.empty()) {
            rooms_.erase(it);
            return;
        }
        // The next player in join order takes over; every member learns it with the leave.
        if (r.master == actor) r.master = r.members.front().actor;
        broadcast(r, json{{"ev", "playerLeft"}, {"actor", actor}, {"master", r.master}});
    }

    void setRoom(Client& c, const json& j) {
        if (c.room.empty()) return sendError(c, "setRoom", kNotInRoom, "not in a room");
        auto p = j.contains("props") ? propsFromJson(j["props"]) : std::nullopt;
        if (!p) return sendError(c, "setRoom", kMalformed, "bad properties");
        Room& r = *c.in;
        std::lock_guard lock(r.lock);
        bool master = r.master == c.actor;
        Properties refused;
        for (const auto& [k, v] : *p) {
            if (!mayWrite(k, master, c.userId, r.props)) {
                auto cur = r.props.find(k);
                refused[k] = cur == r.props.end() ? Value{} : cur->second;
            }
        }
        if (!refused.empty()) {
            // Nothing is applied; the writer gets the values in force back for its copy.
            auto e = errorFrame("setRoom", kWriteRefused,
                                "only the master client writes " + refused.begin()->first);
            e["current"] = propsToJson(refused);
            return sendTo(c, e);
        }
        auto refuseAll = [&](const char* code, const std::string& why) {
            Properties current;
            for (const auto& kv : *p) {
                auto cur = r.props.find(kv.first);
                current[kv.first] = cur == r.props.end() ? Value{} : cur->second;
            }
            auto e = errorFrame("setRoom", code, why);
            e["current"] = propsToJson(current);
            sendTo(c, e);
        };
        auto next = withinLimits(r.props, *p, kMaxRoomProps, kMaxRoomPropBytes);
        if (!next) return refuseAll(kPropertiesTooLarge, "room properties too large");
        Room probe;
        probe.props = *next;
        probe.listed = r.listed;
        if (!listedWithinLimits(probe))
            return refuseAll(kPropertiesTooLarge, "listed properties too large");
        json ev{{"ev", "roomProps"},
                {"props", propsToJson(*p)},
                {"sender", {{"actor", c.actor}, {"userId", c.userId}}}};
        auto frame = makeFrame(ev.dump());
        if (!spend(c, frame->size()))
            return refuseAll(kRateLimited, "too much sent, wait a moment");
        r.props = std::move(*next);
        r.isPrivate = isPrivateRoom(r.props);
        broadcastFrame(r, frame);
    }

    void setPlayer(Client& c, const json& j) {
        auto p = j.contains("props") ? propsFromJson(j["props"]) : std::nullopt;
        if (!p) return sendError(c, "setPlayer", kMalformed, "bad properties");
        for (const auto& [k, v] : *p) {
            if (mayWritePlayer(k, v, c.userId)) continue;
            // Nothing is applied; the writer gets the values in force back for its copy.
            Properties current;
            for (const auto& kv : *p) {
                auto cur = c.props.find(kv.first);
                current[kv.first] = cur == c.props.end() ? Value{} : cur->second;
            }
            auto e = errorFrame("setPlayer", kWriteRefused, k + " must be the user id");
            e["current"] = propsToJson(current);
            return sendTo(c, e);
        }
        auto refuseAll = [&](const char* code, const std::string& why) {
            Properties current;
            for (const auto& kv : *p) {
                auto cur = c.props.find(kv.first);
                current[kv.first] = cur == c.props.end() ? Value{} : cur->second;
            }
            auto e = errorFrame("setPlayer", code, why);
            e["current"] = propsToJson(current);
            sendTo(c, e);
        };
        auto next = withinLimits(c.props, *p, kMaxPlayerProps, kMaxPlayerPropBytes);
        if (!next) return refuseAll(kPropertiesTooLarge, "player properties too large");
        if (c.room.empty()) {
            c.props = std::move(*next);
            return;
        }
        auto frame = makeFrame(
            json{{"ev", "playerProps"}, {"actor", c.actor}, {"props", propsToJson(*p)}}.dump());
        if (!spend(c, frame->size()))
            return refuseAll(kRateLimited, "too much sent, wait a moment");
        std::lock_guard lock(c.in->lock);
        c.props = std::move(*next);
        broadcastFrame(*c.in, frame);
    }

    void rpc(std::uint64_t id, Client& c, const json& j) {
        if (c.room.empty()) return sendError(c, "rpc", kNotInRoom, "not in a room");
        std::string channel, method, target;
        if (!detail::optString(j, "channel", channel, 64) ||
            !detail::optString(j, "method", method, 64) ||
            !detail::optString(j, "target", target, 16) || method.empty() ||
            (target != "server" && target != "direct"))
            return sendError(c, "rpc", kMalformed, "bad channel, method or target");
        auto args = j.contains("args") ? argsFromJson(j["args"]) : std::nullopt;
        if (!args) return sendError(c, "rpc", kMalformed, "bad arguments");
        relay(id, c, argsToJson(*args).dump(), json(channel).dump(), json(method).dump(),
              target == "direct");
    }

    // Relays a call whose pieces are JSON texts as dump() writes them. The sender is the one
    // the service knows; nothing the client wrote names it. The frame is written as the object
    // {args, channel, ev, method, sender} dumps, in one piece.
    void relay(std::uint64_t id, Client& c, std::string_view args, std::string_view channel,
               std::string_view method, bool direct) {
        constexpr std::string_view head = R"({"args":)", afterArgs = R"(,"channel":)",
                                   afterChannel = R"(,"ev":"rpc","method":)",
                                   afterMethod = R"(,"sender":)";
        std::string text;
        text.reserve(head.size() + args.size() + afterArgs.size() + channel.size() +
                     afterChannel.size() + method.size() + afterMethod.size() + c.sender.size() +
                     1);
        text += head;
        text += args;
        text += afterArgs;
        text += channel;
        text += afterChannel;
        text += method;
        text += afterMethod;
        text += c.sender;
        text += '}';
        auto frame = makeFrame(std::move(text));
        if (!spend(c, frame->size()))
            return sendError(c, "rpc", kRateLimited, "too much sent, wait a moment");
        std::lock_guard lock(c.in->lock);
        broadcastFrame(*c.in, frame, direct ? id : 0);
    }

    HubOptions options_;
    std::uint64_t nextRoomOrder_ = 1;
    std::uint64_t nameCounter_ = 0;
    std::mt19937_64 rng_{std::random_device{}()};  // room names nobody can guess ahead
    std::size_t welcomed_ = 0;
    Connections<Client> clients_;
    std::map<RoomKey, Room> rooms_;
    std::unordered_map<std::string, std::vector<std::uint64_t>> byUser_;  // signed-in connections
    std::unordered_map<std::string, int> byTicket_;
};

}  // namespace zintu::services::rooms::wire
