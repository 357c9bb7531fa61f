/*
 * Builds and checks compact tokens signed with HMAC-SHA256 under a key the caller supplies.
 * Signing encodes a fixed header and the claims, joins them with a dot and appends the MAC of that
 * text. Checking computes the MAC over the received text first and decodes and parses the parts
 * only after it matches.
 */
#include "server/identity/SignedToken.h"

#include <openssl/crypto.h>

#include "platform/crypto/Crypto.h"

namespace zintu::server::identity {

std::string base64Url(std::string_view bytes) {
    std::string s = crypto::base64Encode(crypto::toBytes(bytes));
    while (!s.empty() && s.back() == '=') s.pop_back();
    for (char& c : s) {
        if (c == '+') c = '-';
        if (c == '/') c = '_';
    }
    return s;
}

// Takes the URL alphabet only: '+', '/' and '=' are refused. Padding is then put back to a
// multiple of four, so 6 characters get two '='. A decoding exception becomes nullopt.
std::optional<std::string> fromBase64Url(std::string_view text) {
    std::string s(text);
    for (char& c : s) {
        if (c == '-')
            c = '+';
        else if (c == '_')
            c = '/';
        else if (c == '+' || c == '/' || c == '=')
            return std::nullopt;
    }
    while (s.size() % 4) s += '=';
    try {
        return crypto::toString(crypto::base64Decode(s));
    } catch (const std::exception&) {
        return std::nullopt;
    }
}

namespace {
std::string mac(const std::string& key, std::string_view signingInput) {
    auto m = crypto::hmacSha256(crypto::toBytes(key), crypto::toBytes(signingInput));
    return base64Url(crypto::toString(m));
}
}  // namespace

std::string signToken(const std::string& key, const nlohmann::json& claims) {
    static const std::string header = base64Url(R"({"alg":"HS256","typ":"JWT"})");
    std::string input = header + "." + base64Url(claims.dump());
    return input + "." + mac(key, input);
}

std::optional<nlohmann::json> verifyToken(const std::string& key, std::string_view token,
                                          std::string_view audience, std::int64_t now) {
    // Checked first, so an overlong token costs no hashing.
    if (token.size() > 4096) return std::nullopt;
    auto dot1 = token.find('.');
    if (dot1 == std::string_view::npos) return std::nullopt;
    auto dot2 = token.find('.', dot1 + 1);
    // Exactly two dots are allowed: "a.b" and "a.b.c.d" both fail.
    if (dot2 == std::string_view::npos || token.find('.', dot2 + 1) != std::string_view::npos)
        return std::nullopt;
    // Covers header and payload as received, without the second dot, so the order of the JSON keys
    // does not matter.
    std::string expected = mac(key, token.substr(0, dot2));
    std::string_view given = token.substr(dot2 + 1);
    // CRYPTO_memcmp needs equal lengths, and its time does not depend on where the bytes differ.
    if (given.size() != expected.size() ||
        CRYPTO_memcmp(given.data(), expected.data(), given.size()) != 0)
        return std::nullopt;
    auto header = fromBase64Url(token.substr(0, dot1));
    auto payload = fromBase64Url(token.substr(dot1 + 1, dot2 - dot1 - 1));
    if (!header || !payload) return std::nullopt;
    auto h = nlohmann::json::parse(*header, nullptr, false);
    auto c = nlohmann::json::parse(*payload, nullptr, false);
    // The header does not choose the algorithm; a token that names another one is refused even
    // though its MAC matched.
    if (!h.is_object() || h.value("alg", "") != "HS256" || !c.is_object()) return std::nullopt;
    if (!c.contains("aud") || !c["aud"].is_string() || c["aud"] != audience) return std::nullopt;
    // A token ends at "exp" itself: with now = 1000, an "exp" of 1000 fails and 1001 passes.
    if (!c.contains("exp") || !c["exp"].is_number_integer() || c["exp"].get<std::int64_t>() <= now)
        return std::nullopt;
    // Callers read "sub" as a string without checking, so it is required here.
    if (!c.contains("sub") || !c["sub"].is_string()) return std::nullopt;
    return c;
}

}  // namespace zintu::server::identity
