/*
 * Takes the system language from the environment when the object is built, and the platform from
 * the app's settings. current() sets isAndroid again on each call, so a test must change the
 * setting, not the field.
 */
#include "shared/DeviceInfo.h"

#include <cctype>
#include <cstdlib>

#include "platform/engine/Context.h"

namespace zintu {

std::string DeviceInfo::languageFromLocaleName(const std::string& name) {
    if (name.empty() || name == "C" || name == "POSIX" || name.rfind("C.", 0) == 0) return {};
    std::string code;
    for (char c : name) {
        if (!std::isalpha(static_cast<unsigned char>(c))) break;
        code.push_back(static_cast<char>(std::tolower(static_cast<unsigned char>(c))));
    }
    return code.size() >= 2 && code.size() <= 3 ? code : std::string{};
}

DeviceInfo::DeviceInfo() {
    for (const char* var : {"LC_ALL", "LC_MESSAGES", "LANG"}) {
        const char* v = std::getenv(var);
        // The first non-empty variable decides, even if it names no language: LC_ALL=C with
        // LANG=tr_TR leaves systemLanguage empty.
        if (v && *v) {
            systemLanguage = languageFromLocaleName(v);
            break;
        }
    }
}

DeviceInfo& DeviceInfo::current() {
    auto& d = engine::ctx().get<DeviceInfo>();
    d.isAndroid = !isIPhone();
    return d;
}

bool DeviceInfo::isIPhone() {
    return engine::ctx().settings().getString("platform", "android") == "ios";
}

}  // namespace zintu
