/*
 * Bounds the pending connections with a list of raw slot pointers guarded by the gate's mutex.
 * Admitting beyond the limit unlists the oldest slot and runs its callback; a destroyed slot
 * unlists itself.
 */
#include "server/core/Pending.h"

namespace zintu::server {

PendingSlot::~PendingSlot() {
    if (gate_) gate_->release(*this);
}

void PendingSlot::onEvict(std::function<void()> fn) {
    std::lock_guard lock(gate_->m_);
    evict_ = std::move(fn);
}

std::shared_ptr<PendingSlot> PendingGate::admit(std::function<void()> evict) {
    std::shared_ptr<PendingSlot> slot(new PendingSlot);
    slot->gate_ = shared_from_this();
    slot->evict_ = std::move(evict);
    std::function<void()> evicted;
    {
        std::lock_guard lock(m_);
        // A limit of 0 means no bound; with limit 2 and A, B listed, C displaces A.
        if (limit_ > 0 && slots_.size() >= limit_) {
            PendingSlot* oldest = slots_.front();
            slots_.pop_front();
            oldest->listed_ = false;
            evicted = std::move(oldest->evict_);
            oldest->evict_ = nullptr;
        }
        slot->at_ = slots_.insert(slots_.end(), slot.get());
        slot->listed_ = true;
    }
    // Outside the lock: it may post to the connection, which may drop its slot at once.
    if (evicted) evicted();
    return slot;
}

std::size_t PendingGate::size() const {
    std::lock_guard lock(m_);
    return slots_.size();
}

void PendingGate::release(PendingSlot& s) {
    std::lock_guard lock(m_);
    // An evicted slot has already left the list, so its iterator is no longer valid.
    if (s.listed_) slots_.erase(s.at_);
    s.listed_ = false;
    s.evict_ = nullptr;
}

}  // namespace zintu::server
