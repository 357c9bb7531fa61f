/*
 * Turns a JSON text into the two bonus percentages through one shared member reader, where the
 * first refused member empties the whole result.
 */
#include "account/PremiumAccountProperties.h"

#include <limits>
#include <nlohmann/json.hpp>

namespace zintu::account {

std::optional<PremiumAccountProperties> PremiumAccountProperties::Parse(const std::string& text) {
    const auto j = nlohmann::json::parse(text, nullptr, false);
    if (j.is_discarded() || !j.is_object()) return std::nullopt;
    PremiumAccountProperties p;
    auto read = [&j](const char* key, std::int32_t& out) {
        // The const operator[] below needs an existing key, so a missing one is settled here and
        // leaves the field at its default.
        if (!j.contains(key)) return true;
        const auto& v = j[key];
        if (!v.is_number_integer()) return false;
        const auto n = v.get<std::int64_t>();
        if (n < std::numeric_limits<std::int32_t>::min() ||
            n > std::numeric_limits<std::int32_t>::max())
            return false;
        out = static_cast<std::int32_t>(n);
        return true;
    };
    if (!read("COIN_BONUS_PERCENT", p.COIN_BONUS_PERCENT)) return std::nullopt;
    if (!read("EXP_BONUS_PERCENT", p.EXP_BONUS_PERCENT)) return std::nullopt;
    return p;
}

}  // namespace zintu::account
