// The room and chat rules the server and the in-process fakes share, driven directly through
// plain peers (no virtual interface, no shared ownership), as a third user of them would.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/services/chat/wire_chat.h"
#include "platform/services/rooms/wire_rooms.h"

namespace {

namespace rooms = zintu::services::rooms::wire;
namespace chat = zintu::services::chat::wire;
using json = nlohmann::json;

// Keeps each frame twice, as parsed JSON for looking up fields and as raw text for tests that
// compare exact bytes. Comparing parsed objects would hide a change in key order or escaping.
// Sending and closing only record what happened, so a test can read it afterwards.
struct PlainPeer {
    std::vector<json> frames;
    std::vector<std::string> texts;
    bool closed = false;
    void send(const rooms::Frame& f) {
        // Parsing comes first, so output that is not valid JSON throws here, at the frame that
        // caused it, and is not recorded.
        frames.push_back(json::parse(*f));
        texts.push_back(*f);
    }
    void close() { closed = true; }
    // Returns a copy, or null JSON when nothing was sent. Looking up a key in that temporary null
    // gives null again, so a missing answer fails the comparison instead of reading past an empty
    // vector.
    json last() const { return frames.empty() ? json() : frames.back(); }
};

std::optional<std::string> ticketUser(const std::string& t) {
    // The size check turns down a bare "T:", which would otherwise name an empty user. "T:A" gives
    // "A", while "A" has no prefix and gives nothing.
    if (t.starts_with("T:") && t.size() > 2) return t.substr(2);
    return std::nullopt;
}

// A frame of exactly n bytes that is a valid ping.
std::string pingOfSize(std::size_t n) {
    std::string head = R"({"op":"ping","pad":")";
    std::string tail = "\"}";
    // The head is 20 bytes and the tail 2, so n = 30 gets 8 fillers. n must be at least 22,
    // because the subtraction is unsigned and would wrap round to a huge length.
    return head + std::string(n - head.size() - tail.size(), 'x') + tail;
}

TEST(SharedRoomRules, AFrameOfTheLimitIsReadAndOneByteMoreIsNot) {
    rooms::RoomRules<PlainPeer*> rules{rooms::HubOptions{10, ticketUser}};
    PlainPeer p;
    auto id = rules.open(&p);
    rules.receive(id, json{{"op", "hello"}, {"ticket", "T:A"}, {"version", "v1"}}.dump());
    ASSERT_EQ(p.last()["ev"], "connected");
    // Both sides of the limit are tried on one connection, so an off-by-one in either direction
    // shows.
    rules.receive(id, pingOfSize(rooms::kMaxFrameBytes));
    EXPECT_EQ(p.last()["ev"], "pong");
    rules.receive(id, pingOfSize(rooms::kMaxFrameBytes + 1));
    EXPECT_EQ(p.last()["code"], rooms::kFrameTooLarge);
    // A frame for a connection that is gone is dropped, not answered.
    rules.closed(id);
    auto before = p.frames.size();
    rules.receive(id, R"({"op":"ping"})");
    EXPECT_EQ(p.frames.size(), before);
    EXPECT_EQ(rules.connectedUsers(), 0u);
}

TEST(SharedRoomRules, ARelayedCallIsWrittenAsItsEventObjectDumps) {
    // Receivers and the senders' budgets see the same bytes whether the call is relayed by the
    // server or the fake: the event as one JSON object writes it, escapes and numbers included.
    struct Case {
        std::string user, channel, method;
        json args;
    };
    // The rows cover plain values, characters that JSON must escape along with non-ASCII text and
    // a null argument, floats and the largest int32, and an empty argument list.
    const Case cases[] = {
        {"A", "match", "PhotonRPCIhaleli_PlayerCardReceived", {{{"i", 12}}, {{"b", false}}}},
        {"q\"uote\\", "ch\u00e7\n", "m\"\t\u0001", {{{"s", "\u011fx\"y"}}, nullptr}},
        {"F", "", "floats", {{{"f", 0.1}}, {{"f", -3.5e20}}, {{"a", {1, -2, 2147483647}}}}},
        {"E", "c", "none", json::array()},
    };
    for (const auto& c : cases) {
        // Fresh rules for each case let the name "R" be created again and keep the host as actor
        // 1.
        rooms::RoomRules<PlainPeer*> rules{rooms::HubOptions{10, ticketUser}};
        PlainPeer host, guest;
        auto h = rules.open(&host);
        auto g = rules.open(&guest);
        rules.receive(h, json{{"op", "hello"}, {"ticket", "T:" + c.user}, {"version", "v"}}.dump());
        rules.receive(g, json{{"op", "hello"}, {"ticket", "T:G"}, {"version", "v"}}.dump());
        // The host must create the room before the guest joins, since the expected sender number
        // depends on that order.
        rules.receive(h, json{{"op", "create"}, {"name", "R"}}.dump());
        rules.receive(g, json{{"op", "join"}, {"name", "R"}}.dump());
        const int actor = 1;  // the room's first member
        rules.receive(h, json{{"op", "rpc"},
                              {"channel", c.channel},
                              {"method", c.method},
                              {"target", "server"},
                              {"args", c.args}}
                             .dump());
        ASSERT_EQ(guest.frames.back()["ev"], "rpc") << c.method;
        json args = json::array();
        // Each argument goes through the rules' own value type and back, so the expectation holds
        // the form a relayed value takes, not the form the test typed. The dereference requires
        // that every argument in the table can be converted.
        for (const auto& a : c.args) args.push_back(rooms::valueToJson(*rooms::valueFromJson(a)));
        json expected{{"ev", "rpc"},
                      {"channel", c.channel},
                      {"method", c.method},
                      {"args", args},
                      {"sender", {{"actor", actor}, {"userId", c.user}}}};
        // The raw text is compared, not the parsed frame. The JSON library sorts object keys, so
        // "args" is written before "ev" although "ev" is listed first above.
        EXPECT_EQ(guest.texts.back(), expected.dump()) << c.method;
        // The caller receives its own call too, with the same bytes as the guest.
        EXPECT_EQ(host.texts.back(), expected.dump()) << c.method;
    }
}

class SharedChatRules : public testing::Test {
  protected:
    chat::ChatRules<PlainPeer*> rules{ticketUser};
    // The rules hold plain pointers to the peers. Allocating each peer separately keeps those
    // addresses valid when the vector grows.
    std::vector<std::unique_ptr<PlainPeer>> peers;

    // Returns the connection id with a borrowed pointer; the fixture keeps ownership, so the
    // pointer stays good until the test ends.
    std::pair<std::uint64_t, PlainPeer*> open() {
        peers.push_back(std::make_unique<PlainPeer>());
        return {rules.open(peers.back().get()), peers.back().get()};
    }
    std::pair<std::uint64_t, PlainPeer*> connect(const std::string& user) {
        auto c = open();
        rules.receive(c.first, json{{"op", "hello"}, {"ticket", "T:" + user}}.dump());
        EXPECT_EQ(c.second->last()["ev"], "connected") << user;
        // Drops the "connected" answer, so tests can count frames from zero.
        c.second->frames.clear();
        return c;
    }
};

TEST_F(SharedChatRules, BadFramesAreNamedAndNothingIsDelivered) {
    auto [aId, a] = connect("A");
    auto [mId, m] = connect("M");
    struct Case {
        std::string frame;
        const char* code;
    };
    // The rows go from text that does not parse, through wrong types and missing or empty fields,
    // to a recipient one character too long and a frame one byte too big.
    const Case cases[] = {
        {"{oops", chat::kMalformed},
        {"[]", chat::kMalformed},
        {R"({"op":5})", chat::kMalformed},
        {R"({"op":"history"})", chat::kUnknownOp},
        {R"({"op":"send","to":"A"})", chat::kMalformed},
        {R"({"op":"send","to":"","text":"x"})", chat::kMalformed},
        {R"({"op":"send","to":7,"text":"x"})", chat::kMalformed},
        {R"({"op":"send","to":")" + std::string(chat::kMaxUserIdLength + 1, 'A') +
             R"(","text":"x"})",
         chat::kMalformed},
        {pingOfSize(chat::kMaxFrameBytes + 1), chat::kFrameTooLarge},
    };
    for (const auto& c : cases) {
        rules.receive(mId, c.frame);
        // Only the first 60 characters go into a failure message, which keeps the oversized frames
        // out of the log.
        EXPECT_EQ(m->last()["ev"], "error") << c.frame.substr(0, 60);
        EXPECT_EQ(m->last()["code"], c.code) << c.frame.substr(0, 60);
        EXPECT_TRUE(a->frames.empty()) << c.frame.substr(0, 60);
    }
    // Errors of this kind leave the connection open, even after the whole series on one
    // connection.
    EXPECT_FALSE(m->closed);
}

TEST_F(SharedChatRules, OnlyAnAcceptedTicketSpeaks) {
    struct Case {
        std::string hello;
        const char* ev;
        const char* code;
    };
    const Case cases[] = {
        {R"({"op":"send","to":"A","text":"x"})", "error", chat::kNotConnected},
        {R"({"op":"hello"})", "refused", chat::kNoTicket},
        {R"({"op":"hello","ticket":""})", "refused", chat::kNoTicket},
        {R"({"op":"hello","ticket":"A"})", "refused", chat::kInvalidTicket},
        {R"({"op":"hello","ticket":"T:"})", "refused", chat::kInvalidTicket},
    };
    for (const auto& c : cases) {
        // Each case gets its own connection, because a refusal closes the one it was sent on.
        auto [id, p] = open();
        rules.receive(id, c.hello);
        EXPECT_EQ(p->last()["ev"], c.ev) << c.hello;
        EXPECT_EQ(p->last()["code"], c.code) << c.hello;
        // Speaking before hello is only an error and the peer stays open; a hello with a missing
        // or bad ticket is refused and closed.
        EXPECT_EQ(p->closed, std::string(c.ev) == "refused") << c.hello;
        EXPECT_EQ(rules.connections("A"), 0u) << c.hello;
    }
}

TEST_F(SharedChatRules, AClosedConnectionHearsNothingAndTheOthersStillDo) {
    auto [phoneId, phone] = connect("A");
    auto [tabletId, tablet] = connect("A");
    auto [bId, b] = connect("B");
    rules.closed(phoneId);
    EXPECT_EQ(rules.connections("A"), 1u);
    // The frame claims to come from "Z", yet it is delivered as from "B": the sender's name is
    // taken from the connection's ticket, not from the frame.
    rules.receive(bId, R"({"op":"send","to":"A","from":"Z","text":"hi"})");
    EXPECT_TRUE(phone->frames.empty());
    ASSERT_EQ(tablet->frames.size(), 1u);
    EXPECT_EQ(tablet->last()["from"], "B");
    rules.closed(tabletId);
    EXPECT_EQ(rules.connections("A"), 0u);
    rules.receive(bId, R"({"op":"send","to":"A","text":"late"})");
    // A message to a user with no connection left is dropped quietly. The sender gets no error,
    // and no echo of the earlier message either.
    EXPECT_TRUE(tablet->frames.size() == 1u && b->frames.empty());
}

}  // namespace
