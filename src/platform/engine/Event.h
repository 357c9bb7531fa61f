#pragma once
// A listener list like a UI event: add, remove, remove all, invoke.
// Each listener runs guarded: one that throws is logged and the rest still run.
#include <functional>
#include <utility>
#include <vector>

namespace zintu::engine {

// Runs fn; an exception is logged (with where) and swallowed. Returns false when it threw.
bool guardedCall(const char* where, const std::function<void()>& fn);

template <class... Args>
class Event {
  public:
    using Listener = std::function<void(Args...)>;
    // Returns an id for removeListener.
    int addListener(Listener fn) {
        listeners_.push_back({++lastId_, std::move(fn)});
        return lastId_;
    }
    void removeListener(int id) {
        std::erase_if(listeners_, [id](const Entry& e) { return e.id == id; });
    }
    void removeAllListeners() { listeners_.clear(); }
    std::size_t listenerCount() const { return listeners_.size(); }
    // Calls every listener in the order added; listeners added during the call wait for the next.
    void invoke(Args... args) const {
        auto copy = listeners_;
        for (auto& e : copy) {
            guardedCall("event listener", [&] { e.fn(args...); });
        }
    }

  private:
    struct Entry {
        int id;
        Listener fn;
    };
    std::vector<Entry> listeners_;
    int lastId_ = 0;
};

}  // namespace zintu::engine
