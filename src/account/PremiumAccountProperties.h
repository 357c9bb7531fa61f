#pragma once
// The premium bonuses of the title data "PREMIUM_ACCOUNT_BONUSES", kept by the sign-in.
#include <cstdint>
#include <optional>
#include <string>

namespace zintu::account {

struct PremiumAccountProperties {
    std::int32_t COIN_BONUS_PERCENT = 0;
    std::int32_t EXP_BONUS_PERCENT = 0;

    // A JSON object; a missing member keeps 0. Nothing for text that is not such an object or
    // whose members are not 32-bit integers.
    static std::optional<PremiumAccountProperties> Parse(const std::string& text);
};

}  // namespace zintu::account
