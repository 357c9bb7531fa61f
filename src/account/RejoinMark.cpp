/*
 * Judges the stored mark's age and removes the room name once too old, so a repeated call finds no
 * mark.
 */
#include "account/RejoinMark.h"

#include "platform/engine/Context.h"
#include "platform/engine/Locale.h"
#include "platform/engine/Prefs.h"

namespace zintu::account {

bool RejoinMarkExpired(std::string_view writtenAt, std::chrono::system_clock::time_point nowUtc) {
    const auto written = engine::parseIso8601(writtenAt);
    if (!written) return false;
    // A written time ahead of the clock gives a negative span, which does not expire.
    return nowUtc - *written > kRejoinMarkLifetime;
}

bool DropExpiredRejoinMark() {
    auto& app = engine::ctx();
    auto& prefs = app.prefs();
    if (!prefs.hasKey(kRejoinRoomKey) || !prefs.hasKey(kRejoinTimeKey)) return false;
    if (!RejoinMarkExpired(prefs.getString(kRejoinTimeKey), app.wallClock().nowUtc())) return false;
    prefs.deleteKey(kRejoinRoomKey);
    return true;
}

}  // namespace zintu::account
