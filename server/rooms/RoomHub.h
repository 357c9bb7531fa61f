#pragma once
// The room service: connections, lobbies, rooms, properties and relayed calls. Relayed calls and
// property writes of different rooms run side by side, each under its room's lock; every other
// operation runs alone. Each queues its frames before its lock is released, so all members of a
// room see its events in one order and each sender's frames stay in the order it sent them.
// A connection's frames are handed in one at a time (its socket reads the next after).
#include <pthread.h>

#include <cstdint>
#include <memory>
#include <mutex>
#include <shared_mutex>
#include <string_view>

#include "platform/services/rooms/wire.h"
#include "platform/services/rooms/wire_rooms.h"
#include "server/rooms/Peer.h"

namespace zintu::server::rooms {

// A room's lock is held for a few microseconds at a time, almost always by the one socket
// thread its members live on: a waiter spins a little before it sleeps, so a short wait does
// not cost two trips through the kernel.
class RoomLock {
  public:
    RoomLock() {
        pthread_mutexattr_t attr;
        pthread_mutexattr_init(&attr);
        pthread_mutexattr_settype(&attr, PTHREAD_MUTEX_ADAPTIVE_NP);
        pthread_mutex_init(&m_, &attr);
        pthread_mutexattr_destroy(&attr);
    }
    ~RoomLock() { pthread_mutex_destroy(&m_); }
    RoomLock(const RoomLock&) = delete;
    RoomLock& operator=(const RoomLock&) = delete;
    void lock() { pthread_mutex_lock(&m_); }
    void unlock() { pthread_mutex_unlock(&m_); }

  private:
    pthread_mutex_t m_;
};

// The hub's lock: relayed calls and property writes of every socket thread share it, everything
// else (signing in, entering and leaving rooms, lists) holds it alone. A waiting writer stops
// new readers, so a join is never starved by a stream of calls.
class HubLock {
  public:
    HubLock() {
        pthread_rwlockattr_t attr;
        pthread_rwlockattr_init(&attr);
        pthread_rwlockattr_setkind_np(&attr, PTHREAD_RWLOCK_PREFER_WRITER_NONRECURSIVE_NP);
        pthread_rwlock_init(&m_, &attr);
        pthread_rwlockattr_destroy(&attr);
    }
    ~HubLock() { pthread_rwlock_destroy(&m_); }
    HubLock(const HubLock&) = delete;
    HubLock& operator=(const HubLock&) = delete;
    void lock() { pthread_rwlock_wrlock(&m_); }
    void unlock() { pthread_rwlock_unlock(&m_); }
    void lock_shared() { pthread_rwlock_rdlock(&m_); }
    void unlock_shared() { pthread_rwlock_unlock(&m_); }

  private:
    pthread_rwlock_t m_;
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
    services::rooms::wire::RoomRules<std::shared_ptr<Peer>, RoomLock> rules_;
};

}  // namespace zintu::server::rooms
