#pragma once
// The hidden developer panel: a tap target that opens a code entry on its eighth tap, and the
// code check. The access code is a setting of the build, never a constant here.
#include <string>

namespace zintu::offline {

class DeveloperGate {
  public:
    static constexpr int kTapsToOpen = 8;
    // Counts one tap; true on the tap that opens the code entry (the count starts over).
    bool Tap() {
        if (++count_ < kTapsToOpen) return false;
        count_ = 0;
        return true;
    }
    int count() const { return count_; }

  private:
    int count_ = 0;
};

// The whole typed text must equal the code, case and spaces included. An empty setting never
// opens the panel.
bool DeveloperCodeMatches(const std::string& typed, const std::string& accessCode);

}  // namespace zintu::offline
