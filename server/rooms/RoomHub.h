#pragma once
// The room service: connections, lobbies, rooms, properties and relayed calls. Every operation
// runs under one lock and queues its frames before the lock is released, so all members of a
// room see its events in one order and each sender's frames stay in the order it sent them.
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <random>
#include <string>
#include <unordered_map>
#include <vector>

#include "platform/services/rooms/wire.h"
#include "server/rooms/Peer.h"

namespace zintu::server::rooms {

using services::rooms::Properties;
using services::rooms::Value;

// Ticket -> verified user id, or nothing.
using Verifier = std::function<std::optional<std::string>(const std::string& ticket)>;

struct HubOptions {
    int maxUsers = 10000;
    Verifier verify;
};

class RoomHub : public Endpoint {
  public:
    explicit RoomHub(HubOptions options);

    std::uint64_t open(std::shared_ptr<Peer> peer) override;
    void receive(std::uint64_t id, std::string_view frame) override;
    void closed(std::uint64_t id) override;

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
    using Json = services::rooms::wire::json;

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
    mutable std::mutex mu_;
    std::uint64_t nextId_ = 1;
    std::uint64_t nextRoomOrder_ = 1;
    std::uint64_t nameCounter_ = 0;
    std::mt19937_64 rng_{std::random_device{}()};  // room names nobody can guess ahead
    std::size_t welcomed_ = 0;
    std::unordered_map<std::uint64_t, Client> clients_;
    std::map<std::string, Room> rooms_;  // by version and name
};

}  // namespace zintu::server::rooms
