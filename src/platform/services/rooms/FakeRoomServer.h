#pragma once
// An in-process room service for tests: the rules of zintu-server's room service without a
// socket. Any number of RoomClients connect through connector(); each one's callbacks arrive
// through its own Post, so a test interleaves clients by the order it calls them and drains
// their queues. Tickets are ticketFor(userId).
#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "platform/services/rooms/RoomClient.h"

namespace zintu::services::rooms {

class FakeRoomServer {
  public:
    explicit FakeRoomServer(int maxUsers = 10000);
    ~FakeRoomServer();
    FakeRoomServer(const FakeRoomServer&) = delete;
    FakeRoomServer& operator=(const FakeRoomServer&) = delete;

    static std::string ticketFor(const std::string& userId);
    static std::optional<std::string> userOfTicket(const std::string& ticket);

    // For RoomClient(connector(), post).
    Connector connector();

    // The fake's clock: background time-outs that fall due drop their connections.
    void advance(double seconds);
    // While unreachable, new connections fail with ServerUnreachable.
    void setReachable(bool reachable);
    // Every open connection is lost at once, in the order they were opened.
    void dropAll();
    void setPing(int ms);
    // While not answering, connections stay open but what clients send is never handled.
    void setAnswering(bool answering);

    std::size_t connectedUsers() const;
    std::size_t roomCount() const;

  private:
    struct Impl;
    std::shared_ptr<Impl> impl_;  // shared with the links, which may outlive the fake
};

}  // namespace zintu::services::rooms
