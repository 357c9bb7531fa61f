#pragma once
// Stand-ins for the social network and Apple sign-in, served by zintu-server itself. They
// issue signed tokens that only the backend of the same server accepts.
#include "server/backend/Context.h"

namespace zintu::server {

constexpr std::int64_t kSocialTokenSeconds = 60LL * 24 * 3600;
constexpr std::int64_t kAppleTokenSeconds = 600;

// Routes: POST /social/login {"name", "password"} -> access token (the first login registers
// the name); GET /graph/me; GET /graph/{id}/picture;
// GET /pictures/{id}.bmp; POST /apple/signin {"user"} -> identity token.
void mountIdentity(Server& server, Context& ctx);

// A 128 x 128 picture (24-bit BMP) drawn from the id, so each player keeps one look.
std::string profilePicture(const std::string& socialId);

}  // namespace zintu::server
