/*
 * Remembers the names played and passes each call on to the matching backend function, if that one
 * is set.
 */
#include "platform/engine/Audio.h"

namespace zintu::engine {

void Audio::play(const std::string& name, float volume, bool loop) {
    played_.push_back(name);
    // At 1001 names the oldest 500 go, leaving 501.
    if (played_.size() > 1000) played_.erase(played_.begin(), played_.begin() + 500);
    if (backend_.play) backend_.play(name, volume, loop);
}

void Audio::stop(const std::string& name) {
    if (backend_.stop) backend_.stop(name);
}

void Audio::stopAll() {
    if (backend_.stopAll) backend_.stopAll();
}

}  // namespace zintu::engine
