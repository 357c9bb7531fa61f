#include "server/rooms/RoomHub.h"

namespace zintu::server::rooms {

namespace wire = services::rooms::wire;

RoomHub::RoomHub(HubOptions options) : rules_(std::move(options)) {}

std::uint64_t RoomHub::open(std::shared_ptr<Peer> peer) {
    std::lock_guard lock(mu_);
    return rules_.open(std::move(peer));
}

bool RoomHub::receive(std::uint64_t id, std::string_view frame) {
    // Parsing needs no shared state, so it happens before the lock.
    auto in = wire::readFrame(frame);
    bool joining = false;
    if (in.j.is_object()) {
        auto op = in.j.find("op");
        joining = op != in.j.end() && (*op == "join" || *op == "joinRandom");
    }
    std::lock_guard lock(mu_);
    rules_.handle(id, in);
    // A joiner is served on the thread of the room's members from its next frame on.
    if (joining)
        rules_.withRoomMate(id, [](const std::shared_ptr<Peer>& self,
                                   const std::shared_ptr<Peer>& mate) { self->follow(*mate); });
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
