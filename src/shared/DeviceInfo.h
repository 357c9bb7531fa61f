#pragma once
// What the game asks of the device: its system language and whether it is an Android build.
// Kept per app (a context slot) so tests can pose as any device.
#include <string>

namespace zintu {

struct DeviceInfo {
    // Two-letter ISO 639-1 code of the system language ("tr", "en", "es" ...), empty if unknown.
    std::string systemLanguage;
    bool isAndroid = false;

    DeviceInfo();  // reads the process environment (LC_ALL, LC_MESSAGES, LANG)

    // The current app's device.
    static DeviceInfo& current();
    // "tr_TR.UTF-8" -> "tr"; "C", "POSIX" and empty -> "".
    static std::string languageFromLocaleName(const std::string& name);
};

}  // namespace zintu
