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
    std::lock_guard lock(mu_);
    rules_.handle(id, in);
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
