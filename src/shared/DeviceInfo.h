#pragma once
// What the game asks of the device: its system language and the running platform. Kept per app
// (a context slot) so tests can pose as any device. The platform is the setting "platform"
// ("android" by default, or "ios"), so the iPhone paths run on the desktop too.
#include <string>

namespace zintu {

struct DeviceInfo {
    // Two-letter ISO 639-1 code of the system language ("tr", "en", "es" ...), empty if unknown.
    std::string systemLanguage;
    bool isAndroid = false;

    DeviceInfo();  // reads the process environment (LC_ALL, LC_MESSAGES, LANG)

    // The current app's device.
    static DeviceInfo& current();
    // The running platform of the current app, from the setting "platform".
    static bool isIPhone();
    // "tr_TR.UTF-8" -> "tr"; "C", "POSIX" and empty -> "".
    static std::string languageFromLocaleName(const std::string& name);
};

}  // namespace zintu
