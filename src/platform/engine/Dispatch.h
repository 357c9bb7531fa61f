#pragma once
// The main-thread dispatch queue. post() from any thread; the engine drains it once per frame
// (after input, before Update). A post made while draining runs in the next frame, so a
// callback is always later than the call that caused it. Each item runs guarded.
// Background threads must capture the Dispatch they post to (not the current context).
#include <functional>
#include <mutex>
#include <vector>

namespace zintu::engine {

class Dispatch {
  public:
    void post(std::function<void()> fn);
    // Runs what was posted before the call; returns how many ran.
    int drain();
    std::size_t pending() const;
    void clear();
    // Called after every post, on the posting thread (a sleeping loop wakes up to drain).
    // Must be safe to call from any thread; empty: nothing is called.
    void setWake(std::function<void()> wake);

  private:
    mutable std::mutex mu_;
    std::function<void()> wake_;
    std::vector<std::function<void()>> queue_;
};

}  // namespace zintu::engine
