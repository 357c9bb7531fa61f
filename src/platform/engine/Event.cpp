/*
 * Turns an exception thrown by a callback into an error log line and a false return; an empty
 * function does nothing and counts as success.
 */
#include "platform/engine/Event.h"

#include <exception>
#include <string>

#include "platform/engine/Log.h"

namespace zintu::engine {

bool guardedCall(const char* where, const std::function<void()>& fn) {
    if (!fn) return true;
    try {
        fn();
        return true;
    } catch (const std::exception& e) {
        log(LogLevel::Error, std::string("exception in ") + where + ": " + e.what());
    } catch (...) {
        log(LogLevel::Error, std::string("exception in ") + where + ": unknown");
    }
    return false;
}

}  // namespace zintu::engine
