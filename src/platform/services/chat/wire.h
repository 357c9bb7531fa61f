#pragma once
// What travels between the chat client and zintu-server's chat service: one JSON object per
// WebSocket text frame. Header-only so the server shares it without linking the game.
//
//   client: {"op":"hello","ticket":T,"appId":A,"version":V}   {"op":"send","to":ID,"text":S}
//   server: {"ev":"connected","userId":ID}   {"ev":"refused","code":C,"message":M}
//           {"ev":"message","from":ID,"text":S}   {"ev":"error","op":O,"code":C,"message":M}
#include <cstddef>

namespace zintu::services::chat::wire {

constexpr std::size_t kMaxFrameBytes = 64 * 1024;
constexpr std::size_t kMaxUserIdLength = 64;

inline constexpr const char* kMalformed = "Malformed";
inline constexpr const char* kUnknownOp = "UnknownOp";
inline constexpr const char* kFrameTooLarge = "FrameTooLarge";
inline constexpr const char* kNotConnected = "NotConnected";
inline constexpr const char* kNoTicket = "NoTicket";
inline constexpr const char* kInvalidTicket = "InvalidTicket";

}  // namespace zintu::services::chat::wire
