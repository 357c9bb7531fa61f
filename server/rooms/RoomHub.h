#pragma once
// The room service: connections, lobbies, rooms, properties and relayed calls. Every operation
// runs under one lock and queues its frames before the lock is released, so all members of a
// room see its events in one order and each sender's frames stay in the order it sent them.
#include <pthread.h>

#include <cstdint>
#include <memory>
#include <mutex>
#include <string_view>

#include "platform/services/rooms/wire.h"
#include "platform/services/rooms/wire_rooms.h"
#include "server/rooms/Peer.h"

namespace zintu::server::rooms {

// The hub's lock is held for a few microseconds at a time by every socket thread: a waiter
// spins a little before it sleeps, so a short wait does not cost two trips through the kernel.
class HubLock {
  public:
    HubLock() {
        pthread_mutexattr_t attr;
        pthread_mutexattr_init(&attr);
        pthread_mutexattr_settype(&attr, PTHREAD_MUTEX_ADAPTIVE_NP);
        pthread_mutex_init(&m_, &attr);
        pthread_mutexattr_destroy(&attr);
    }
    ~HubLock() { pthread_mutex_destroy(&m_); }
    HubLock(const HubLock&) = delete;
    HubLock& operator=(const HubLock&) = delete;
    void lock() { pthread_mutex_lock(&m_); }
    void unlock() { pthread_mutex_unlock(&m_); }

  private:
    pthread_mutex_t m_;
};

using services::rooms::Properties;
using services::rooms::Value;
using services::rooms::wire::HubOptions;
using services::rooms::wire::Verifier;

class RoomHub : public Endpoint {
  public:
    explicit RoomHub(HubOptions options);

    std::uint64_t open(std::shared_ptr<Peer> peer) override;
    bool receive(std::uint64_t id, std::string_view frame) override;
    void closed(std::uint64_t id) override;
    void dropUser(const std::string& userId) override;

    std::size_t connectedUsers() const;
    std::size_t roomCount() const;

  private:
    mutable HubLock mu_;
    services::rooms::wire::RoomRules<std::shared_ptr<Peer>> rules_;
};

}  // namespace zintu::server::rooms
