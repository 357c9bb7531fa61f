// The friend message protocol and the friend list's rules, case by case.
#include <gtest/gtest.h>

#include "social/FriendRules.h"

namespace {

using namespace zintu::social;

// The sender is compared before the text. Whatever comes from the own id is a device claim or
// OwnOther, so an invitation sent by oneself is never treated as one received, and a device claim
// counts only when it comes from the own id. Among the others, "FriendRequest" also begins the
// accept and reject words, so a match by prefix has to try the longer words first.
TEST(FriendMessages, ClassifiedInTheDispatchersOrder) {
    struct Case {
        const char* what;
        std::string sender, text;
        MessageKind kind;
    };
    // A claim is this device's own only if the part after the slash equals dev. An empty part does
    // not, so the bare claim counts as another device.
    const std::string me = "ME", dev = "dev-1";
    const Case cases[] = {
        {"own claim comes back", me, "DEVICE_ID/dev-1", MessageKind::OwnDeviceClaim},
        {"another device of mine", me, "DEVICE_ID/dev-2", MessageKind::OtherDeviceClaim},
        {"bare claim from me", me, "DEVICE_ID/", MessageKind::OtherDeviceClaim},
        {"anything else from me", me, "GameInvitation/r/n/2/Ikili", MessageKind::OwnOther},
        {"a claim from someone else", "X", "DEVICE_ID/dev-2", MessageKind::Unknown},
        {"invitation", "X", "GameInvitation/r/n/2/Ikili", MessageKind::Invitation},
        {"accept ignored", "X", "GameAccept", MessageKind::Accept},
        {"gift", "X", "GIFTCHIP/n/2", MessageKind::GiftChip},
        {"request accepted", "X", "FriendRequestAccept/X/n", MessageKind::RequestAccepted},
        {"request declined", "X", "FriendRequestReject/n", MessageKind::RequestRejected},
        {"request", "X", "FriendRequest/n/X", MessageKind::Request},
        {"reject", "X", "GameReject", MessageKind::InvitationDeclined},
        {"reject busy opens the same notice", "X", "GameRejectBusy",
         MessageKind::InvitationDeclined},
        {"unknown", "X", "Hello", MessageKind::Unknown},
    };
    for (const auto& c : cases)
        EXPECT_EQ(ClassifyMessage(c.sender, me, dev, c.text), c.kind) << c.what;
}

// Fields are read by position, so an empty one must keep its place: "a//b" gives three fields, not
// two. An invitation with an empty version relies on this to keep its last field fifth.
TEST(FriendMessages, FieldsSplitOnSlashKeepingEmptyOnes) {
    EXPECT_EQ(SplitFields("GameReject"), (std::vector<std::string>{"GameReject"}));
    EXPECT_EQ(SplitFields("DEVICE_ID/"), (std::vector<std::string>{"DEVICE_ID", ""}));
    EXPECT_EQ(SplitFields("a//b"), (std::vector<std::string>{"a", "", "b"}));
    EXPECT_EQ(JoinMessage("FriendRequest", {"Ayşe", "ID1"}), "FriendRequest/Ayşe/ID1");
}

// The last word is dropped when there are several, so three words give two and two give one. A
// single word stays whole, and so does a name beginning with "Misafir", even with three words.
TEST(FriendMessages, ShortenedNames) {
    const std::pair<const char*, const char*> cases[] = {
        {"Ayşe", "Ayşe"},
        {"Ayşe Yılmaz", "Ayşe"},
        {"Ayşe Nur Yılmaz", "Ayşe Nur"},
        {"Misafir_1A2B3", "Misafir_1A2B3"},
        {"Misafir Bir İki", "Misafir Bir İki"},
        {"", ""},
    };
    for (auto [in, out] : cases) EXPECT_EQ(ShortenedName(in), out) << in;
}

// A block is decided before the room is looked at, so a blocked sender gets the same answer
// whether or not the player is seated. Being in a room and having a different version both end in
// RejectBusy. An invitation needs five fields; with four it is ignored.
TEST(InvitationPlanTable, EveryAnswer) {
    using A = InvitationAnswer;
    struct Case {
        const char* what;
        std::string text;
        bool blocked, inRoom;
        // When false, the version field is not compared, which is how the push with an empty
        // version still opens the panel.
        bool checkVersion;
        A answer;
    };
    const Case cases[] = {
        {"a friend, free, same version", "GameInvitation/A_12345/Ayşe Nur Yılmaz/2/Ikili", false,
         false, true, A::ShowPanel},
        {"blocked sender", "GameInvitation/A_12345/Ayşe/2/Ikili", true, false, true,
         A::RejectBlocked},
        {"blocked wins over busy", "GameInvitation/A_12345/Ayşe/2/Ikili", true, true, true,
         A::RejectBlocked},
        {"in a room", "GameInvitation/A_12345/Ayşe/2/Ikili", false, true, true, A::RejectBusy},
        {"other version", "GameInvitation/A_12345/Ayşe/3/Ikili", false, false, true, A::RejectBusy},
        {"version not a number counts as 0", "GameInvitation/A_12345/Ayşe/x2/Ikili", false, false,
         true, A::RejectBusy},
        {"push without a version", "GameInvitation/A_12345/Ayşe//Ikili", false, false, false,
         A::ShowPanel},
        {"too few fields", "GameInvitation/A_12345/Ayşe/2", false, false, true, A::Ignore},
    };
    for (const auto& c : cases) {
        InvitationFacts f;
        f.verifiedSender = "SENDER";
        f.fields = SplitFields(c.text);
        f.senderBlocked = c.blocked;
        f.inRoom = c.inRoom;
        // Matches the "/2/" in the texts. The 3 differs, and "x2" reads as 0, which differs as
        // well.
        f.ownVersion = 2;
        f.checkVersion = c.checkVersion;
        auto plan = PlanInvitation(f);
        EXPECT_EQ(plan.answer, c.answer) << c.what;
        // An ignored message has no room to join and nobody to answer, so the checks below apply
        // only to the other answers.
        if (plan.answer == A::Ignore) continue;
        EXPECT_EQ(plan.roomName, "A_12345") << c.what;
        // The decline goes to who sent it, not to whoever the room name starts with.
        EXPECT_EQ(plan.replyTo, "SENDER") << c.what;
    }
    InvitationFacts f;
    f.verifiedSender = "SENDER";
    f.fields = SplitFields("GameInvitation/R/Ayşe Nur Yılmaz/2/Ikili");
    f.ownVersion = 2;
    // The plan carries the name already shortened, by the same rule as ShortenedName: the last of
    // three words goes.
    EXPECT_EQ(PlanInvitation(f).inviterName, "Ayşe Nur");
}

// The first element is a time, and each later one is a friend: id, login time, a third field, tag,
// name and coins, split on slashes.
TEST(FriendListReply, ParsedEntryByEntry) {
    auto r = ParseFriendList({"2026-12-27T20:00:00Z",
                              "ID00000001/2026-12-27T19:30:00Z/undefined/NoTag//1500",
                              "ID00000002/2026-12-26T10:00:00Z/fb77/Block/Bora Kaya/99"});
    ASSERT_TRUE(r);
    EXPECT_TRUE(r->complete);
    ASSERT_EQ(r->friends.size(), 2u);
    EXPECT_EQ(r->friends[1].tag, "Block");
    EXPECT_EQ(r->friends[1].coins, 99);
    // The name field is empty here, so the row falls back to the given word and the last five
    // characters of the id.
    EXPECT_EQ(FriendRowName(r->friends[0], "Guest"), "Guest_00001");
    EXPECT_EQ(FriendRowName(r->friends[1], "Guest"), "Bora");

    // No entries, or a first entry that is not a time, gives no result at all. A time alone is a
    // valid reply with no friends, so callers can tell a failed reply from an empty list.
    EXPECT_FALSE(ParseFriendList({}));
    EXPECT_FALSE(ParseFriendList({"yesterday"}));
    auto only = ParseFriendList({"2026-12-27T20:00:00Z"});
    ASSERT_TRUE(only);
    EXPECT_TRUE(only->friends.empty());
    // A bad entry stops the building; the ones before it stay.
    auto bad = ParseFriendList({"2026-12-27T20:00:00Z", "A/2026-12-27T19:30:00Z/undefined/NoTag//1",
                                "B/2026-12-27T19:30:00Z/undefined/NoTag//lots",
                                "C/2026-12-27T19:30:00Z/undefined/NoTag//1"});
    // B's coins are not a number, so reading ends there: A is kept, and C is left out although it
    // is well formed. The complete flag is what tells this partial list from a full one.
    ASSERT_TRUE(bad);
    EXPECT_FALSE(bad->complete);
    EXPECT_EQ(bad->friends.size(), 1u);
}

TEST(FriendListOrder, NewestLoginFirstLaterEntryFirstOnTies) {
    auto at = [](const char* t) {
        FriendEntry e;
        // The result is dereferenced at once, so every text passed in has to be a time the parser
        // accepts.
        e.login = *ParseBackendTime(t);
        return e;
    };
    std::vector<FriendEntry> f{at("2026-12-27T10:00:00Z"), at("2026-12-27T12:00:00Z"),
                               at("2026-12-27T10:00:00Z"), at("2026-12-25T10:00:00Z")};
    // The answer is a list of positions in f, not reordered entries. Position 1 is newest at
    // 12:00; 0 and 2 tie at 10:00, so the later 2 goes first; 3 is two days older.
    EXPECT_EQ(NewestLoginFirst(f), (std::vector<std::size_t>{1, 2, 0, 3}));
}

// The quota comes first: once used up, neither switch nor a login just now helps. With push on,
// the login age does not matter. With chat alone, the friend must have logged in within 30
// minutes, the thirtieth included.
TEST(FriendAvailability, ByTheSwitchesQuotaAndLoginAge) {
    struct Case {
        const char* what;
        bool quota;
        int push, chat;
        double minutes;
        bool available;
    };
    const Case cases[] = {
        {"chat only, 30 minutes ago", true, 0, 1, 30, true},
        {"chat only, 31 minutes ago", true, 0, 1, 31, false},
        {"push on, long ago", true, 1, 0, 100000, true},
        {"push quota used up", false, 1, 1, 0, false},
        {"both switches off", true, 0, 0, 0, false},
    };
    for (const auto& c : cases) {
        AvailabilityFacts f;
        f.canSendPush = c.quota;
        f.pushForInvite = c.push;
        f.chatForInvite = c.chat;
        f.minutesSinceLogin = c.minutes;
        EXPECT_EQ(FriendAvailable(f), c.available) << c.what;
    }
}

}  // namespace
