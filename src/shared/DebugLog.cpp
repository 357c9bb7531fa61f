/*
 * Wraps a message in a colour tag picked by number and passes it to the engine's information log;
 * the message is inserted as it stands, so tags inside it are kept.
 */
#include "shared/DebugLog.h"

#include "platform/engine/Log.h"

namespace zintu::Venkor {

const char* Debug::ColorWord(int colorID) {
    switch (colorID) {
        case 0:
            return "red";
        case 1:
            return "blue";
        case 2:
            return "orange";
        case 3:
            return "yellow";
        case 4:
            return "green";
        case 5:
            return "black";
        default:
            return "white";
    }
}

void Debug::Log(const std::string& message, int colorID) {
    engine::logInfo(std::string("<color=") + ColorWord(colorID) + ">" + message + "</color>");
}

}  // namespace zintu::Venkor
