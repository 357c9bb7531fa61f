#pragma once
// What travels between the chat client and zintu-server's chat service: one JSON object per
// WebSocket text frame. Header-only so the server shares it without linking the game.
//
//   client: {"op":"hello","ticket":T,"appId":A,"version":V}   {"op":"send","to":ID,"text":S}
//   server: {"ev":"connected","userId":ID}   {"ev":"refused","code":C,"message":M}
//           {"ev":"message","from":ID,"text":S}   {"ev":"error","op":O,"code":C,"message":M}
// A text over kMaxTextBytes, or past the sender's budget, is refused to the sender.
#include <cstddef>

namespace zintu::services::chat::wire {

// A chat line is short; its frame carries little more than the text.
constexpr std::size_t kMaxTextBytes = 2000;
constexpr std::size_t kMaxFrameBytes = 8 * 1024;
constexpr std::size_t kMaxUserIdLength = 64;
// Bytes of messages one connection may send: a burst of a dozen long lines, then about two
// long lines a second, far above what a person types.
constexpr double kSendBurstBytes = 32 * 1024;
constexpr double kSendBytesPerSecond = 4 * 1024;

inline constexpr const char* kMalformed = "Malformed";
inline constexpr const char* kUnknownOp = "UnknownOp";
inline constexpr const char* kFrameTooLarge = "FrameTooLarge";
inline constexpr const char* kNotConnected = "NotConnected";
inline constexpr const char* kNoTicket = "NoTicket";
inline constexpr const char* kInvalidTicket = "InvalidTicket";
inline constexpr const char* kTextTooLong = "TextTooLong";
inline constexpr const char* kRateLimited = "RateLimited";
inline constexpr const char* kTooManyConnections = "TooManyConnections";
inline constexpr const char* kAccountBanned = "AccountBanned";

}  // namespace zintu::services::chat::wire
