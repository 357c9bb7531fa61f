/*
 * Turns "/"-separated texts into decisions and lists, keeping no state between calls. For a
 * message, SplitFields gives the fields, ClassifyMessage picks the kind from sender and prefix,
 * and PlanInvitation turns an invitation's facts into an answer. For the friend list,
 * ParseFriendList reads its entries through SplitFields and ParseBackendTime; NewestLoginFirst
 * then gives the order and FriendRowName the names.
 */
#include "social/FriendRules.h"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <ctime>
#include <iomanip>
#include <numeric>
#include <sstream>

namespace zintu::social {

namespace {

bool startsWith(std::string_view s, std::string_view prefix) {
    return s.substr(0, prefix.size()) == prefix;
}

// Returns at least one word, an empty one for an empty text, so callers may take element 0
// unchecked. Two spaces in a row give an empty word between them.
std::vector<std::string> words(const std::string& s) {
    std::vector<std::string> out;
    std::string cur;
    for (char c : s) {
        if (c == ' ') {
            out.push_back(cur);
            cur.clear();
        } else {
            cur += c;
        }
    }
    out.push_back(cur);
    return out;
}

}  // namespace

std::vector<std::string> SplitFields(std::string_view text) {
    std::vector<std::string> out;
    std::size_t start = 0;
    for (;;) {
        auto slash = text.find('/', start);
        // For the last field slash is npos and the length overshoots, which substr cuts to the
        // end. "a//b/" gives "a", "", "b" and "".
        out.emplace_back(text.substr(start, slash - start));
        if (slash == std::string_view::npos) return out;
        start = slash + 1;
    }
}

std::string JoinMessage(std::string_view kind, const std::vector<std::string>& fields) {
    std::string out(kind);
    // Nothing is escaped: a field holding "/" comes back from SplitFields as two.
    for (const auto& f : fields) out += "/" + f;
    return out;
}

std::string ShortenedName(const std::string& name) {
    if (name.find("Misafir") != std::string::npos) return name;
    auto w = words(name);
    if (w.size() > 2) return w[0] + " " + w[1];
    return w[0];
}

MessageKind ClassifyMessage(const std::string& sender, const std::string& ownId,
                            const std::string& ownDeviceId, const std::string& text) {
    // The own id is tested first, so an own message never reaches the prefix tests below. An empty
    // own id matches nobody.
    if (!ownId.empty() && sender == ownId) {
        const std::string claim = std::string(DEVICE_ID) + "/";
        if (!startsWith(text, claim)) return MessageKind::OwnOther;
        return text == claim + ownDeviceId ? MessageKind::OwnDeviceClaim
                                           : MessageKind::OtherDeviceClaim;
    }
    if (startsWith(text, CHAT_INVITATION)) return MessageKind::Invitation;
    if (startsWith(text, CHAT_ACCEPT)) return MessageKind::Accept;
    if (startsWith(text, GIFT_CHIP)) return MessageKind::GiftChip;
    if (startsWith(text, FRIEND_REQUEST_ACCEPT)) return MessageKind::RequestAccepted;
    if (startsWith(text, FRIEND_REQUEST_REJECT)) return MessageKind::RequestRejected;
    // Stands after the two longer words that begin with it; placed before them, it would take
    // their messages.
    if (startsWith(text, FRIEND_REQUEST)) return MessageKind::Request;
    if (startsWith(text, CHAT_REJECT)) return MessageKind::InvitationDeclined;
    return MessageKind::Unknown;
}

int FieldAsInt(const std::string& s) {
    int v = 0;
    auto [p, ec] = std::from_chars(s.data(), s.data() + s.size(), v);
    // The whole text must be the number: "12" gives 12, while "12a", an empty text and an
    // overflowing number give 0.
    return ec == std::errc{} && p == s.data() + s.size() ? v : 0;
}

InvitationPlan PlanInvitation(const InvitationFacts& f) {
    InvitationPlan plan;
    if (f.fields.size() < 5 || f.verifiedSender.empty()) return plan;
    plan.roomName = f.fields[1];
    plan.inviterName = ShortenedName(f.fields[2]);
    plan.replyTo = f.verifiedSender;
    // Blocked is tested before busy, so a blocked sender gets RejectBlocked even while this client
    // sits in a room.
    if (f.senderBlocked) {
        plan.answer = InvitationAnswer::RejectBlocked;
    } else if (f.inRoom || (f.checkVersion && FieldAsInt(f.fields[3]) != f.ownVersion)) {
        plan.answer = InvitationAnswer::RejectBusy;
    } else {
        plan.answer = InvitationAnswer::ShowPanel;
    }
    return plan;
}

std::optional<std::chrono::system_clock::time_point> ParseBackendTime(const std::string& s) {
    std::tm tm{};
    std::istringstream in(s);
    in >> std::get_time(&tm, "%Y-%m-%dT%H:%M:%S");
    if (in.fail()) return std::nullopt;
    std::string rest;
    std::getline(in, rest);
    // An optional fraction, then "Z" or nothing.
    std::size_t i = 0;
    if (i < rest.size() && rest[i] == '.') {
        ++i;
        while (i < rest.size() && std::isdigit(static_cast<unsigned char>(rest[i]))) ++i;
    }
    if (i < rest.size() && rest[i] == 'Z') ++i;
    if (i != rest.size()) return std::nullopt;
    // timegm takes the fields as UTC, whatever the device's time zone; the fraction is dropped.
    return std::chrono::system_clock::from_time_t(timegm(&tm));
}

std::optional<FriendListReply> ParseFriendList(const std::vector<std::string>& entries) {
    if (entries.empty()) return std::nullopt;
    auto server = ParseBackendTime(entries[0]);
    if (!server) return std::nullopt;
    FriendListReply reply;
    reply.serverTime = *server;
    for (std::size_t k = 1; k < entries.size(); ++k) {
        auto f = SplitFields(entries[k]);
        auto login = f.size() == 6 ? ParseBackendTime(f[1]) : std::nullopt;
        long long coins = 0;
        bool coinsOk = false;
        if (f.size() == 6) {
            auto [p, ec] = std::from_chars(f[5].data(), f[5].data() + f[5].size(), coins);
            coinsOk = ec == std::errc{} && p == f[5].data() + f[5].size() && !f[0].empty();
        }
        // Reading stops at the first bad entry instead of skipping it, so friends[k - 1] still
        // belongs to entries[k]. A name holding "/" makes seven fields and counts as bad.
        if (!login || !coinsOk) {
            reply.complete = false;
            break;
        }
        reply.friends.push_back({f[0], f[1], f[2], f[3], f[4], coins, *login});
    }
    return reply;
}

std::string FriendRowName(const FriendEntry& f, const std::string& guestWord) {
    if (f.facebookId != "undefined") return words(f.fullName)[0];
    const auto& id = f.playFabId;
    // The id "ABCDEF12" gives the guest word and "_DEF12"; an id of five characters or fewer is
    // used whole.
    return guestWord + "_" + (id.size() > 5 ? id.substr(id.size() - 5) : id);
}

std::vector<std::size_t> NewestLoginFirst(const std::vector<FriendEntry>& friends) {
    std::vector<std::size_t> order(friends.size());
    std::iota(order.begin(), order.end(), 0);
    // Newest first; a later entry above an earlier one of the same time.
    std::stable_sort(order.begin(), order.end(), [&](std::size_t a, std::size_t b) {
        // Logins at 10, 30 and 30 give the order 2, 1, 0.
        if (friends[a].login != friends[b].login) return friends[a].login > friends[b].login;
        return a > b;
    });
    return order;
}

bool FriendAvailable(const AvailabilityFacts& f) {
    // A used-up push quota rules out both roads, the chat one included.
    if (!f.canSendPush) return false;
    if (f.pushForInvite == 1) return true;
    // The limit itself still counts: 30 minutes since login pass a window of 30.
    if (f.chatForInvite == 1) return f.minutesSinceLogin <= f.checkAroundMinutes;
    return false;
}

}  // namespace zintu::social
