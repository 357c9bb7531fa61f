#include "platform/engine/Dispatch.h"

#include "platform/engine/Event.h"

namespace zintu::engine {

void Dispatch::post(std::function<void()> fn) {
    std::lock_guard lock(mu_);
    queue_.push_back(std::move(fn));
    // Under the lock, so the loop that cleared the wake is never called after.
    if (wake_) wake_();
}

void Dispatch::setWake(std::function<void()> wake) {
    std::lock_guard lock(mu_);
    wake_ = std::move(wake);
}

int Dispatch::drain() {
    std::vector<std::function<void()>> batch;
    {
        std::lock_guard lock(mu_);
        batch.swap(queue_);
    }
    for (auto& fn : batch) guardedCall("dispatched callback", fn);
    return static_cast<int>(batch.size());
}

std::size_t Dispatch::pending() const {
    std::lock_guard lock(mu_);
    return queue_.size();
}

void Dispatch::clear() {
    std::lock_guard lock(mu_);
    queue_.clear();
}

}  // namespace zintu::engine
