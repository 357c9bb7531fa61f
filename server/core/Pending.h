#pragma once
// Connections that have not proved who they are yet: accepted but without a request, or
// upgraded but without a signed-in hello. They are bounded so stalled ones cannot take every
// descriptor; when the bound is reached the oldest is let go, so a client that completes its
// handshake promptly always gets in.
#include <cstddef>
#include <functional>
#include <list>
#include <memory>
#include <mutex>

namespace zintu::server {

class PendingGate;

// Held while a connection is pending; dropping it frees the place.
class PendingSlot {
  public:
    ~PendingSlot();
    PendingSlot(const PendingSlot&) = delete;
    PendingSlot& operator=(const PendingSlot&) = delete;
    // What ends the connection when the gate needs the place; runs at most once.
    void onEvict(std::function<void()> fn);

  private:
    friend class PendingGate;
    PendingSlot() = default;
    std::shared_ptr<PendingGate> gate_;
    std::list<PendingSlot*>::iterator at_;
    std::function<void()> evict_;  // guarded by the gate's mutex
    bool listed_ = false;
};

class PendingGate : public std::enable_shared_from_this<PendingGate> {
  public:
    explicit PendingGate(std::size_t limit) : limit_(limit) {}
    // A place for a new connection; the oldest pending one is evicted when none is free.
    std::shared_ptr<PendingSlot> admit(std::function<void()> evict = {});
    std::size_t size() const;
    std::size_t limit() const { return limit_; }

  private:
    friend class PendingSlot;
    void release(PendingSlot& s);
    std::size_t limit_;
    mutable std::mutex m_;
    std::list<PendingSlot*> slots_;  // oldest first
};

}  // namespace zintu::server
