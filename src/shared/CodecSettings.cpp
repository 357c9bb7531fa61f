/*
 * Gathers four text settings into a CodecSettings, from the current app if there is one and
 * otherwise from the settings.json asset. On both paths a missing key throws crypto::CryptoError,
 * so the caller never gets a partly filled result.
 */
#include <nlohmann/json.hpp>

#include "platform/assets/Assets.h"
#include "platform/engine/Context.h"
#include "shared/ValueCodecs.h"

namespace zintu {

namespace {

// The order matters: FromSettings reads these by index and fills CodecSettings by position.
const char* const kKeys[] = {"codecs.account_password", "codecs.account_salt", "codecs.account_iv",
                             "codecs.cipher_salt_hex"};

// Without a running app (tools, early start-up): the shipped defaults.
std::string embedded(const std::string& dotted) {
    const auto raw = assets::find("settings.json");
    if (!raw) throw crypto::CryptoError("settings file missing");
    // Broken JSON does not throw here; it gives a value that is no object, so the first lookup
    // below reports the setting as missing.
    const auto json = nlohmann::json::parse(*raw, nullptr, false);
    const nlohmann::json* node = &json;
    std::size_t start = 0;
    // Descends one name per round. For "codecs.account_salt" the dot is at 6, so the first part is
    // "codecs" and start becomes 7; the second round finds no dot, takes the rest and stops.
    while (true) {
        const std::size_t dot = dotted.find('.', start);
        const std::string part = dotted.substr(start, dot - start);
        if (!node->is_object() || !node->contains(part)) {
            throw crypto::CryptoError("codec setting missing: " + dotted);
        }
        node = &(*node)[part];
        if (dot == std::string::npos) break;
        start = dot + 1;
    }
    if (!node->is_string()) throw crypto::CryptoError("codec setting is not text: " + dotted);
    return node->get<std::string>();
}

}  // namespace

CodecSettings CodecSettings::FromSettings() {
    std::string values[4];
    engine::AppContext* app = engine::currentContext();
    for (int i = 0; i < 4; ++i) {
        if (app) {
            // Read as secrets: registered with the log so they never appear in it.
            if (!app->settings().has(kKeys[i])) {
                throw crypto::CryptoError(std::string("codec setting missing: ") + kKeys[i]);
            }
            values[i] = app->settings().getSecret(kKeys[i], "", app->log());
        } else {
            values[i] = embedded(kKeys[i]);
        }
    }
    return {values[0], values[1], values[2], values[3]};
}

}  // namespace zintu
