#pragma once
// One client connection as the room and chat services see it. The transport behind it is a
// WebSocket session in the server and a recording fake in tests.
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

namespace zintu::server::rooms {

using Frame = std::shared_ptr<const std::string>;

class Peer {
  public:
    virtual ~Peer() = default;
    // Queues one frame; never blocks. Frames leave in the order of the calls.
    virtual void send(Frame frame) = 0;
    // Ends the connection after the frames already queued; the owner then reports it closed.
    virtual void close() = 0;
    // This connection now shares a room with mate: serve it on mate's thread from here on.
    virtual void follow(const Peer& mate) { (void)mate; }
    // This connection opened a room of its own: its thread may be chosen afresh.
    virtual void lead() {}
};

// What a WebSocket session feeds: a service that takes frames from its connections.
class Endpoint {
  public:
    virtual ~Endpoint() = default;
    virtual std::uint64_t open(std::shared_ptr<Peer> peer) = 0;
    // True when the connection is signed in after this frame.
    virtual bool receive(std::uint64_t id, std::string_view frame) = 0;
    virtual void closed(std::uint64_t id) = 0;
    // Closes every connection of a user (a banned account).
    virtual void dropUser(const std::string& userId) = 0;
};

inline Frame makeFrame(std::string s) {
    return std::make_shared<const std::string>(std::move(s));
}

}  // namespace zintu::server::rooms
