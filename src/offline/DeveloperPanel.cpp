/*
 * Compares a typed code with the configured one, in time that does not depend on where they
 * differ.
 */
#include "offline/DeveloperPanel.h"

#include <openssl/crypto.h>

namespace zintu::offline {

bool DeveloperCodeMatches(const std::string& typed, const std::string& accessCode) {
    if (accessCode.empty() || typed.size() != accessCode.size()) return false;
    return CRYPTO_memcmp(typed.data(), accessCode.data(), typed.size()) == 0;
}

}  // namespace zintu::offline
