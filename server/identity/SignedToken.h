#pragma once
// Compact signed tokens (JWT layout, HS256) issued by the identity stand-ins and checked by the
// backend: header.payload.signature, each part base64url without padding.
#include <cstdint>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <string_view>

namespace zintu::server::identity {

std::string base64Url(std::string_view bytes);
std::optional<std::string> fromBase64Url(std::string_view text);

std::string signToken(const std::string& key, const nlohmann::json& claims);

// The claims of a token whose signature is right, whose "aud" equals audience and whose "exp"
// lies after now; nullopt for anything else.
std::optional<nlohmann::json> verifyToken(const std::string& key, std::string_view token,
                                          std::string_view audience, std::int64_t now);

}  // namespace zintu::server::identity
