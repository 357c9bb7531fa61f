#pragma once
// The rejoin mark of an interrupted match: the room's name and when it was written (in the
// invariant date-time form). The lobby rejoins the room at its next landing while the mark is
// at most 30 minutes old; the sign-in screen asks for it too, so both drop an old mark here.
#include <chrono>
#include <string_view>

namespace zintu::account {

inline constexpr const char* kRejoinRoomKey = "LastPlayedRoomName";
inline constexpr const char* kRejoinTimeKey = "LastPlayedRoomStartTime";
inline constexpr std::chrono::minutes kRejoinMarkLifetime{30};

// More than the lifetime lies between the written time and now. A time that cannot be read
// never expires.
bool RejoinMarkExpired(std::string_view writtenAt, std::chrono::system_clock::time_point nowUtc);

// Deletes the room of an expired mark in the current app's preferences (its time stays);
// true when it did.
bool DropExpiredRejoinMark();

}  // namespace zintu::account
