#include "server/rooms/RoomHub.h"

namespace zintu::server::rooms {

namespace wire = services::rooms::wire;

RoomHub::RoomHub(HubOptions options) : rules_(std::move(options)) {}

std::uint64_t RoomHub::open(std::shared_ptr<Peer> peer) {
    std::lock_guard lock(mu_);
    return rules_.open(std::move(peer));
}

bool RoomHub::receive(std::uint64_t id, std::string_view frame) {
    // Reading needs no shared state, so it happens before the lock. Most frames are calls
    // written the way the game writes them, read without building the object.
    if (auto call = wire::readRpc(frame)) {
        std::shared_lock lock(mu_);
        rules_.handleRpc(id, *call);
        return rules_.signedIn(id);
    }
    auto in = wire::readFrame(frame);
    if (decltype(rules_)::roomOnly(in)) {
        std::shared_lock lock(mu_);
        rules_.handle(id, in);
        return rules_.signedIn(id);
    }
    bool entering = false;
    if (in.j.is_object()) {
        auto op = in.j.find("op");
        entering = op != in.j.end() && (*op == "join" || *op == "joinRandom" || *op == "create");
    }
    std::lock_guard lock(mu_);
    rules_.handle(id, in);
    // A room's members are served on one thread: a new room's on the next one in turn, a
    // joiner's on its room's from its next frame on.
    if (entering)
        rules_.withRoomOf(id,
                          [](const std::shared_ptr<Peer>& self, const std::shared_ptr<Peer>* mate) {
                              if (mate)
                                  self->follow(**mate);
                              else
                                  self->lead();
                          });
    return rules_.signedIn(id);
}

void RoomHub::dropUser(const std::string& userId) {
    std::lock_guard lock(mu_);
    rules_.dropUser(userId);
}

void RoomHub::closed(std::uint64_t id) {
    std::lock_guard lock(mu_);
    rules_.closed(id);
}

std::size_t RoomHub::connectedUsers() const {
    std::lock_guard lock(mu_);
    return rules_.connectedUsers();
}

std::size_t RoomHub::roomCount() const {
    std::lock_guard lock(mu_);
    return rules_.roomCount();
}

}  // namespace zintu::server::rooms
