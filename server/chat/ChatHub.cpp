/*
 * Serialises access to the chat rules with one mutex, so calls from different threads never
 * interleave inside them. The id that open returns names the connection in receive and closed.
 */
#include "server/chat/ChatHub.h"

namespace zintu::server::chat {

ChatHub::ChatHub(rooms::Verifier verify) : rules_(std::move(verify)) {}

std::uint64_t ChatHub::open(std::shared_ptr<rooms::Peer> peer) {
    std::lock_guard lock(mu_);
    return rules_.open(std::move(peer));
}

std::size_t ChatHub::connections(const std::string& userId) const {
    std::lock_guard lock(mu_);
    return rules_.connections(userId);
}

bool ChatHub::receive(std::uint64_t id, std::string_view frame) {
    // Parsing needs no shared state, so it happens before the lock.
    auto in = services::chat::wire::readFrame(frame);
    std::lock_guard lock(mu_);
    rules_.handle(id, in);
    // Asked under the same lock, so the answer reflects this frame's handling.
    return rules_.signedIn(id);
}

void ChatHub::dropUser(const std::string& userId) {
    std::lock_guard lock(mu_);
    rules_.dropUser(userId);
}

void ChatHub::closed(std::uint64_t id) {
    std::lock_guard lock(mu_);
    rules_.closed(id);
}

}  // namespace zintu::server::chat
