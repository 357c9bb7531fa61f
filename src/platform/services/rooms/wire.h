#pragma once
// What travels between the room client and zintu-server's room service: one JSON object per
// WebSocket text frame. Header-only so the server shares it without linking the game.
//
// Client to server: {"op": ...}. Server to client: {"ev": ...}. Typed values are tagged
// objects ({"i":5}, {"b":true}, {"f":0.5}, {"a":[1,2]}, {"s":"x"}) or null, so a receiver
// gets back exactly the type that was sent.
//
//   hello {ticket, version}         -> connected {userId, players} | refused {code} and close
//   create {name, maxPlayers, props, listed, lobby} -> created {name}, joined | failed
//   join {name}                      -> joined {room, actor, master, players} | failed
//   joinRandom {expected, maxPlayers, filter, lobby} -> joined | failed
//   list {lobby, filter}             -> roomList {rooms: [{name, players, maxPlayers, props}]}
//   leave                            -> left {players}; the others get playerLeft {actor, master}
//   setRoom {props}                  -> roomProps {props, sender} to every member | error
//   setPlayer {props}                -> playerProps {actor, props} to every member | error
//   rpc {channel, method, target: "server"|"direct", args} -> rpc {..., sender}
//   joinLobby {lobby} -> lobbyJoined;  ping {t} -> pong {t, players};  setName {name}
// Members also get entered {player}. Errors: error {op, code, message} or failed {op, ...}.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>
#include <map>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace zintu::services::rooms {

// A remote-call argument or a property value: null, int32, bool, float, int32 array, text.
using Value =
    std::variant<std::monostate, std::int32_t, bool, float, std::vector<std::int32_t>, std::string>;
using Properties = std::map<std::string, Value>;
using Args = std::vector<Value>;

namespace wire {

using json = nlohmann::json;

constexpr std::size_t kMaxFrameBytes = 64 * 1024;
constexpr std::size_t kMaxFilterLength = 512;
constexpr std::size_t kMaxFilterClauses = 16;
constexpr std::size_t kMaxKeyLength = 64;
constexpr int kMaxRoomPlayers = 64;
// A room list names at most this many rooms, the oldest first, so the reply stays small.
constexpr std::size_t kMaxListedRooms = 100;
constexpr std::size_t kMaxNameLength = 128;  // room names and game versions (64)

// What one connection may store on the service. A table's own keys (seats, coins, options)
// take a few dozen entries of a few bytes; these leave ample room and keep the reply to a
// join of a full room (room plus every player) well under a reader's send queue.
constexpr std::size_t kMaxPlayerProps = 32;
constexpr std::size_t kMaxPlayerPropBytes = 8 * 1024;
constexpr std::size_t kMaxRoomProps = 128;
constexpr std::size_t kMaxRoomPropBytes = 32 * 1024;
// The listed keys of one room, as a room list carries them (the lobby's C0..C9 integers):
// a full list of kMaxListedRooms stays around 100 KiB.
constexpr std::size_t kMaxListedKeys = 16;
constexpr std::size_t kMaxListedBytes = 1024;

// What one connection may make the service send to others: a bucket of bytes that refills
// at a steady rate. A match sends a few hundred bytes a second; one sender alone cannot fill
// a reader's send queue faster than a working connection drains it.
constexpr double kRelayBurstBytes = 256 * 1024;
constexpr double kRelayBytesPerSecond = 64 * 1024;

// Connections one account (and one of its tickets) may hold on a service: the game keeps
// one per device and reconnects after a drop.
constexpr int kMaxConnectionsPerAccount = 4;
constexpr int kMaxConnectionsPerTicket = 2;

// Error codes named in replies.
inline constexpr const char* kMalformed = "Malformed";
inline constexpr const char* kUnknownOp = "UnknownOp";
inline constexpr const char* kFrameTooLarge = "FrameTooLarge";
inline constexpr const char* kNotConnected = "NotConnected";
inline constexpr const char* kNoTicket = "NoTicket";
inline constexpr const char* kInvalidTicket = "InvalidTicket";
inline constexpr const char* kServiceFull = "ServiceFull";
inline constexpr const char* kBadFilter = "BadFilter";
inline constexpr const char* kNotInRoom = "NotInRoom";
inline constexpr const char* kAlreadyInRoom = "AlreadyInRoom";
inline constexpr const char* kGameFull = "GameFull";
inline constexpr const char* kGameDoesNotExist = "GameDoesNotExist";
inline constexpr const char* kGameIdAlreadyExists = "GameIdAlreadyExists";
inline constexpr const char* kNoMatchFound = "NoMatchFound";
inline constexpr const char* kWriteRefused = "WriteRefused";
inline constexpr const char* kPropertiesTooLarge = "PropertiesTooLarge";
inline constexpr const char* kRateLimited = "RateLimited";
inline constexpr const char* kTooManyConnections = "TooManyConnections";
inline constexpr const char* kAccountBanned = "AccountBanned";

inline json valueToJson(const Value& v) {
    switch (v.index()) {
        case 1:
            return json{{"i", std::get<std::int32_t>(v)}};
        case 2:
            return json{{"b", std::get<bool>(v)}};
        case 3:
            return json{{"f", static_cast<double>(std::get<float>(v))}};
        case 4:
            return json{{"a", std::get<std::vector<std::int32_t>>(v)}};
        case 5:
            return json{{"s", std::get<std::string>(v)}};
        default:
            return nullptr;
    }
}

inline bool fitsInt32(const json& j) {
    if (j.is_number_unsigned()) return j.get<std::uint64_t>() <= 0x7fffffffULL;
    if (j.is_number_integer()) {
        auto n = j.get<std::int64_t>();
        return n >= std::numeric_limits<std::int32_t>::min() &&
               n <= std::numeric_limits<std::int32_t>::max();
    }
    return false;
}

inline std::optional<Value> valueFromJson(const json& j) {
    if (j.is_null()) return Value{};
    if (!j.is_object() || j.size() != 1) return std::nullopt;
    auto first = j.begin();
    const std::string& tag = first.key();
    const json& x = first.value();
    if (tag == "i") {
        if (!fitsInt32(x)) return std::nullopt;
        return Value{static_cast<std::int32_t>(x.get<std::int64_t>())};
    }
    if (tag == "b") {
        if (!x.is_boolean()) return std::nullopt;
        return Value{x.get<bool>()};
    }
    if (tag == "f") {
        if (!x.is_number()) return std::nullopt;
        double d = x.get<double>();
        if (!std::isfinite(d) || std::fabs(d) > std::numeric_limits<float>::max())
            return std::nullopt;
        return Value{static_cast<float>(d)};
    }
    if (tag == "a") {
        if (!x.is_array()) return std::nullopt;
        std::vector<std::int32_t> out;
        out.reserve(x.size());
        for (const auto& e : x) {
            if (!fitsInt32(e)) return std::nullopt;
            out.push_back(static_cast<std::int32_t>(e.get<std::int64_t>()));
        }
        return Value{std::move(out)};
    }
    if (tag == "s") {
        if (!x.is_string()) return std::nullopt;
        return Value{x.get<std::string>()};
    }
    return std::nullopt;
}

// Floats that JSON cannot carry are refused before sending.
inline bool isSendable(const Value& v) {
    if (auto* f = std::get_if<float>(&v)) return std::isfinite(*f);
    return true;
}

inline json propsToJson(const Properties& props) {
    json o = json::object();
    for (const auto& [k, v] : props) o[k] = valueToJson(v);
    return o;
}

inline bool validKey(const std::string& k) {
    return !k.empty() && k.size() <= kMaxKeyLength;
}

// Game versions and room names are printable: no control bytes, so none can pass for a
// separator or end a line in a log.
inline bool printableName(std::string_view s, std::size_t max = kMaxNameLength) {
    if (s.size() > max) return false;
    for (unsigned char c : s)
        if (c < 0x20 || c == 0x7f) return false;
    return true;
}

// What a stored property costs: its key and its value as JSON would carry it, roughly.
inline std::size_t propBytes(const std::string& key, const Value& v) {
    std::size_t n = key.size() + 8;
    if (const auto* s = std::get_if<std::string>(&v)) n += s->size();
    if (const auto* a = std::get_if<std::vector<std::int32_t>>(&v)) n += 11 * a->size();
    return n;
}

inline std::size_t propsBytes(const Properties& props) {
    std::size_t n = 0;
    for (const auto& [k, v] : props) n += propBytes(k, v);
    return n;
}

// Applies changes to props: a null value removes its key.
inline void applyProps(Properties& props, const Properties& changes) {
    for (const auto& [k, v] : changes) {
        if (v.index() == 0)
            props.erase(k);
        else
            props[k] = v;
    }
}

// A private table is joined by its name only (an invitation), never found in a list.
inline bool isPrivateRoom(const Properties& props) {
    auto it = props.find("PRIVATE");
    if (it == props.end()) return false;
    if (const auto* b = std::get_if<bool>(&it->second)) return *b;
    if (const auto* i = std::get_if<std::int32_t>(&it->second)) return *i != 0;
    if (const auto* s = std::get_if<std::string>(&it->second))
        return !s->empty() && *s != "0" && *s != "false" && *s != "False";
    return false;
}

// A bucket of bytes refilled at a steady rate; seconds come from the caller's clock.
struct SendBudget {
    double tokens = kRelayBurstBytes;
    double last = 0;
    bool take(double bytes, double now, double burst = kRelayBurstBytes,
              double perSecond = kRelayBytesPerSecond) {
        if (now > last) {
            tokens = std::min(burst, tokens + (now - last) * perSecond);
            last = now;
        }
        if (bytes > tokens) return false;
        tokens -= bytes;
        return true;
    }
};

inline std::optional<Properties> propsFromJson(const json& j) {
    if (!j.is_object()) return std::nullopt;
    Properties out;
    for (const auto& [k, x] : j.items()) {
        if (!validKey(k)) return std::nullopt;
        auto v = valueFromJson(x);
        if (!v) return std::nullopt;
        out.emplace(k, std::move(*v));
    }
    return out;
}

inline json argsToJson(const Args& args) {
    json a = json::array();
    for (const auto& v : args) a.push_back(valueToJson(v));
    return a;
}

inline std::optional<Args> argsFromJson(const json& j) {
    if (!j.is_array()) return std::nullopt;
    Args out;
    out.reserve(j.size());
    for (const auto& x : j) {
        auto v = valueFromJson(x);
        if (!v) return std::nullopt;
        out.push_back(std::move(*v));
    }
    return out;
}

// ---- lobby filters --------------------------------------------------------------------------
// The one grammar a lobby filter may use: clauses "Cn op integer" joined by "AND", n a digit,
// op one of = <> < > <= >=. It is matched here, never handed to an SQL engine.

enum class Op { Eq, Ne, Lt, Gt, Le, Ge };

struct Clause {
    std::string key;  // "C0" .. "C9"
    Op op = Op::Eq;
    std::int32_t value = 0;
};

using Filter = std::vector<Clause>;

// An empty (or blank) text is the filter that matches every room. On failure error names why.
inline std::optional<Filter> parseFilter(std::string_view text, std::string* error = nullptr) {
    auto fail = [&](const char* why) -> std::optional<Filter> {
        if (error) *error = why;
        return std::nullopt;
    };
    if (text.size() > kMaxFilterLength) return fail("filter too long");
    std::size_t i = 0;
    auto skipSpaces = [&] {
        while (i < text.size() && text[i] == ' ') ++i;
    };
    Filter out;
    skipSpaces();
    if (i == text.size()) return out;
    for (;;) {
        skipSpaces();
        if (i + 1 >= text.size() || text[i] != 'C' || text[i + 1] < '0' || text[i + 1] > '9')
            return fail("expected a key C0 to C9");
        Clause c;
        c.key = std::string(text.substr(i, 2));
        i += 2;
        skipSpaces();
        auto rest = text.substr(i);
        if (rest.starts_with("<>")) {
            c.op = Op::Ne, i += 2;
        } else if (rest.starts_with("<=")) {
            c.op = Op::Le, i += 2;
        } else if (rest.starts_with(">=")) {
            c.op = Op::Ge, i += 2;
        } else if (rest.starts_with("<")) {
            c.op = Op::Lt, i += 1;
        } else if (rest.starts_with(">")) {
            c.op = Op::Gt, i += 1;
        } else if (rest.starts_with("=")) {
            c.op = Op::Eq, i += 1;
        } else {
            return fail("expected an operator");
        }
        skipSpaces();
        bool negative = false;
        if (i < text.size() && text[i] == '-') negative = true, ++i;
        std::size_t digits = 0;
        std::int64_t n = 0;
        while (i < text.size() && text[i] >= '0' && text[i] <= '9') {
            n = n * 10 + (text[i] - '0');
            ++i;
            if (++digits > 10) return fail("number out of range");
        }
        if (digits == 0) return fail("expected an integer");
        if (negative) n = -n;
        if (n < std::numeric_limits<std::int32_t>::min() ||
            n > std::numeric_limits<std::int32_t>::max())
            return fail("number out of range");
        c.value = static_cast<std::int32_t>(n);
        out.push_back(std::move(c));
        if (out.size() > kMaxFilterClauses) return fail("too many clauses");
        // A clause ends at the end of the text or at " AND ".
        std::size_t before = i;
        skipSpaces();
        if (i == text.size()) return out;
        if (i == before || !text.substr(i).starts_with("AND") || i + 3 >= text.size() ||
            text[i + 3] != ' ')
            return fail("expected AND");
        i += 3;
    }
}

// A key that is missing, or not an integer, makes its clause false.
inline bool matches(const Filter& filter, const Properties& props) {
    for (const auto& c : filter) {
        auto it = props.find(c.key);
        if (it == props.end()) return false;
        const auto* v = std::get_if<std::int32_t>(&it->second);
        if (!v) return false;
        bool ok = false;
        switch (c.op) {
            case Op::Eq:
                ok = *v == c.value;
                break;
            case Op::Ne:
                ok = *v != c.value;
                break;
            case Op::Lt:
                ok = *v < c.value;
                break;
            case Op::Gt:
                ok = *v > c.value;
                break;
            case Op::Le:
                ok = *v <= c.value;
                break;
            case Op::Ge:
                ok = *v >= c.value;
                break;
        }
        if (!ok) return false;
    }
    return true;
}

// Expected values of a random join: each must be present in the room with the same type and value.
inline bool hasAll(const Properties& expected, const Properties& props) {
    for (const auto& [k, v] : expected) {
        auto it = props.find(k);
        if (it == props.end() || it->second != v) return false;
    }
    return true;
}

// ---- who may write which room key ----------------------------------------------------------

// "SEAT"n with its suffixes, "FIRST_ID_SEAT"n and the keys that describe the table.
inline bool isStructuralKey(std::string_view k) {
    static const char* fixed[] = {"C0",         "C1",           "C2",      "C3",   "C4",
                                  "FINISH_NUM", "BLOF_ENABLED", "PRIVATE", "TIER", "GAME_MODE"};
    for (const char* f : fixed)
        if (k == f) return true;
    auto seatPrefix = [&](std::string_view prefix) {
        if (!k.starts_with(prefix)) return false;
        auto rest = k.substr(prefix.size());
        return !rest.empty() && rest[0] >= '0' && rest[0] <= '9';
    };
    return seatPrefix("SEAT") || seatPrefix("FIRST_ID_SEAT");
}

// For "SEAT<n>_BC_COIN" the seat key "SEAT<n>", else empty.
inline std::string seatOfCoinKey(std::string_view k) {
    constexpr std::string_view suffix = "_BC_COIN";
    if (!k.starts_with("SEAT") || !k.ends_with(suffix)) return {};
    auto digits = k.substr(4, k.size() - 4 - suffix.size());
    if (digits.empty() || digits.size() > 2) return {};
    for (char c : digits)
        if (c < '0' || c > '9') return {};
    return "SEAT" + std::string(digits);
}

// A non-master member may write a structural key only when it is its own seat's coins.
inline bool mayWrite(std::string_view key, bool isMaster, const std::string& userId,
                     const Properties& room) {
    if (isMaster || !isStructuralKey(key)) return true;
    auto seat = seatOfCoinKey(key);
    if (seat.empty()) return false;
    auto it = room.find(seat);
    if (it == room.end()) return false;
    const auto* s = std::get_if<std::string>(&it->second);
    return s && *s == userId;
}

// Player properties that name the player must name the verified user.
inline bool mayWritePlayer(const std::string& key, const Value& v, const std::string& userId) {
    if (key != "PLAYFAB_ID") return true;
    const auto* s = std::get_if<std::string>(&v);
    return s && *s == userId;
}

// ---- frames -----------------------------------------------------------------------------------

inline json errorFrame(std::string_view op, std::string_view code, std::string_view message) {
    return json{{"ev", "error"}, {"op", op}, {"code", code}, {"message", message}};
}

}  // namespace wire
}  // namespace zintu::services::rooms
