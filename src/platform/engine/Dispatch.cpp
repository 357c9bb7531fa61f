#include "platform/engine/Dispatch.h"

#include "platform/engine/Event.h"

namespace zintu::engine {

void Dispatch::post(std::function<void()> fn) {
    std::lock_guard lock(mu_);
    queue_.push_back(std::move(fn));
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
