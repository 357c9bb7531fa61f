#pragma once
// Sound effects by name. The game calls play/stop; the renderer's mixer installs a backend.
// Without a backend (headless, tests) calls are only recorded.
#include <functional>
#include <string>
#include <vector>

namespace zintu::engine {

class Audio {
  public:
    struct Backend {
        std::function<void(const std::string& name, float volume, bool loop)> play;
        std::function<void(const std::string& name)> stop;
        std::function<void()> stopAll;
    };
    void setBackend(Backend b) { backend_ = std::move(b); }
    void play(const std::string& name, float volume = 1, bool loop = false);
    void stop(const std::string& name);
    void stopAll();
    // Names played so far (tests).
    const std::vector<std::string>& played() const { return played_; }
    void clearPlayed() { played_.clear(); }

  private:
    Backend backend_;
    std::vector<std::string> played_;
};

}  // namespace zintu::engine
