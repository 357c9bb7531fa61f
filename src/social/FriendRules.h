#pragma once
// The friend message protocol and the friend list's rules as plain functions: what a received
// text means, what each answer is, how rows are named, ordered and made invitable. No widgets,
// no services: the chat component and the push road both take their decisions here.
#include <chrono>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace zintu::social {

// Kind words of the friend messages.
inline constexpr std::string_view CHAT_INVITATION = "GameInvitation";
inline constexpr std::string_view CHAT_ACCEPT = "GameAccept";
inline constexpr std::string_view CHAT_REJECT = "GameReject";
inline constexpr std::string_view CHAT_REJECT_BUSY = "GameRejectBusy";
inline constexpr std::string_view FRIEND_REQUEST = "FriendRequest";
inline constexpr std::string_view FRIEND_REQUEST_ACCEPT = "FriendRequestAccept";
inline constexpr std::string_view FRIEND_REQUEST_REJECT = "FriendRequestReject";
inline constexpr std::string_view GIFT_CHIP = "GIFTCHIP";
inline constexpr std::string_view DEVICE_ID = "DEVICE_ID";

inline constexpr std::string_view kTagBlock = "Block";
inline constexpr std::string_view kTagNone = "NoTag";

// Fields split on "/" (field 0 is the kind word); empty fields are kept.
std::vector<std::string> SplitFields(std::string_view text);
// The kind word and the fields joined by "/".
std::string JoinMessage(std::string_view kind, const std::vector<std::string>& fields);

// The name shown in the panels: a guest name whole, else its first two words when it has more
// than two, else its first word.
std::string ShortenedName(const std::string& name);

// What a received private text is, in the dispatcher's order of tests (prefix matches, so
// "FriendRequestAccept" is never a "FriendRequest" and "GameRejectBusy" is a "GameReject").
enum class MessageKind {
    OwnDeviceClaim,    // from the own id, "DEVICE_ID/" + this device's id
    OtherDeviceClaim,  // from the own id, "DEVICE_ID/" + another id: the one-device rule
    OwnOther,          // anything else from the own id: ignored
    Invitation,
    Accept,  // recognised, ignored
    GiftChip,
    RequestAccepted,
    RequestRejected,
    Request,
    InvitationDeclined,  // "GameReject" and "GameRejectBusy"
    Unknown,
};
MessageKind ClassifyMessage(const std::string& sender, const std::string& ownId,
                            const std::string& ownDeviceId, const std::string& text);

// The answer to a game invitation, by chat or by push. The push road calls this with the
// pushed sender as `verifiedSender` and checkVersion false when the push carried no version.
enum class InvitationAnswer {
    Ignore,         // too few fields
    RejectBlocked,  // "GameReject" to the inviter
    RejectBusy,     // "GameRejectBusy" to the inviter
    ShowPanel,      // the invitation panel with `panelName`
};
struct InvitationFacts {
    std::string verifiedSender;       // who sent it (the chat service's verified user id)
    std::vector<std::string> fields;  // field 0 the kind word: room, name, version, game kind
    bool senderBlocked = false;       // the sender's friend record is tagged "Block"
    bool inRoom = false;              // this client sits in a room now
    int ownVersion = 0;               // APP_VERSION_NUMBER
    bool checkVersion = true;
};
struct InvitationPlan {
    InvitationAnswer answer = InvitationAnswer::Ignore;
    std::string roomName;     // the room the accept joins (field 1)
    std::string inviterName;  // field 2, shortened
    std::string replyTo;      // a decline's target: always the verified sender
};
InvitationPlan PlanInvitation(const InvitationFacts& facts);

// A number field read as an integer, 0 when it is not one.
int FieldAsInt(const std::string& s);

// ---- friend list ----

// Date-time texts of the backend ("2026-12-27T20:15:00Z", with or without fraction).
std::optional<std::chrono::system_clock::time_point> ParseBackendTime(const std::string& s);

struct FriendEntry {
    std::string playFabId, loginTime, facebookId, tag, fullName;
    long long coins = 0;
    std::chrono::system_clock::time_point login{};
};
struct FriendListReply {
    std::chrono::system_clock::time_point serverTime{};
    std::vector<FriendEntry> friends;  // reply order
    bool complete = true;              // false: an entry could not be read; the ones before stay
};
// Entry 0 the server time, then one friend per entry: id/login/social id/tag/full name/coins.
// nullopt when even the server time cannot be read.
std::optional<FriendListReply> ParseFriendList(const std::vector<std::string>& entries);

// The row's name: the first word of the social name, or the guest word + "_" + the last five
// characters of the backend id for a friend without a social id.
std::string FriendRowName(const FriendEntry& f, const std::string& guestWord);

// Indexes into `friends`, newest login first; among equal times the later entry first.
std::vector<std::size_t> NewestLoginFirst(const std::vector<FriendEntry>& friends);

// Whether a friend can be invited now.
struct AvailabilityFacts {
    bool canSendPush = true;  // the push quota is not used up
    int pushForInvite = 0;    // FIREBASE_CLOUD_MESSAGING_FOR_INVITE
    int chatForInvite = 0;    // PHOTON_CHAT_MESSAGING_FOR_INVITE
    double minutesSinceLogin = 0;
    double checkAroundMinutes = 30;
};
bool FriendAvailable(const AvailabilityFacts& f);

}  // namespace zintu::social
