// The room service's rules, driven frame by frame through recording connections.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "server/rooms/RoomHub.h"

namespace {

using namespace zintu::server::rooms;
namespace wire = zintu::services::rooms::wire;
using json = wire::json;

// Stands in for a network connection. Each frame is parsed back from its text, so output that is
// not valid JSON throws here at once. close() just notes the request; a test reports the end of a
// connection itself with hub.closed().
struct RecordingPeer : Peer {
    std::vector<json> frames;
    bool closed = false;
    void send(Frame f) override { frames.push_back(json::parse(*f)); }
    void close() override { closed = true; }
};

// The test's handle on one connection: the id that the hub assigned and a shared pointer to the
// peer, so the received frames stay readable even after the hub has closed the connection.
struct Conn {
    std::uint64_t id = 0;
    std::shared_ptr<RecordingPeer> peer;
    std::vector<json> take() { return std::exchange(peer->frames, {}); }
    // Looks at the newest frame without removing it. With no frames it returns a null value, so
    // indexing the result fails a comparison instead of reading past the end.
    json last() const { return peer->frames.empty() ? json() : peer->frames.back(); }
};

// Reduces frames to their event names, which lets a test compare both the number and the order of
// replies. A frame without "ev" shows up as "?".
std::vector<std::string> events(const std::vector<json>& frames) {
    std::vector<std::string> out;
    for (const auto& f : frames) out.push_back(f.value("ev", std::string("?")));
    return out;
}

class RoomHubTest : public testing::Test {
  protected:
    // Has to exceed the largest crowd a test needs: the long room list has 120 hosts and a reader,
    // 121 users in all.
    static constexpr int kMaxUsers = 128;
    // The ticket check is injected: "T:A" stands for user "A", while "forged" and a bare "T:"
    // yield no user. Tests can thus choose any identity without real signatures.
    RoomHub hub{HubOptions{kMaxUsers, [](const std::string& t) -> std::optional<std::string> {
                               if (t.starts_with("T:") && t.size() > 2) return t.substr(2);
                               return std::nullopt;
                           }}};

    // Opens a connection that has not said hello yet, which is what the tests of refused
    // connections need.
    Conn open() {
        auto p = std::make_shared<RecordingPeer>();
        return {hub.open(p), p};
    }
    // Completes the hello and drops its reply, so the frames start empty. The user name in the
    // failure message tells which of many connections went wrong.
    Conn connect(const std::string& user, const std::string& version = "v1") {
        Conn c = open();
        send(c, {{"op", "hello"}, {"ticket", "T:" + user}, {"version", version}});
        EXPECT_EQ(c.last().value("ev", ""), "connected") << user;
        c.take();
        return c;
    }
    // Calls the hub directly. Replies are in the peers' frames when this returns, so the tests
    // need no waiting or draining.
    void send(Conn& c, const json& j) { hub.receive(c.id, j.dump()); }

    // Creates a two-seat table in "myLobby" with the lobby's listed keys.
    Conn table(const std::string& user, int stake, const std::string& name = "",
               json extra = json::object()) {
        Conn c = connect(user);
        // Values carry their type on the wire: "i" for an int, "s" for a string. PRIVATE and TIER
        // are set here but left out of "listed" below, which lets tests tell listed keys from
        // unlisted ones.
        json props = {{"C0", {{"i", stake}}}, {"C1", {{"i", 0}}},
                      {"C2", {{"i", 0}}},     {"C3", {{"i", 2}}},
                      {"C4", {{"i", 1}}},     {"PRIVATE", {{"i", 0}}},
                      {"TIER", {{"i", 1}}},   {"GAME_MODE", {{"s", "İKİLİ"}}}};
        // Entries in extra replace the defaults, so {"C4": {"i": 0}} turns the 1 above into a 0
        // and leaves the rest alone.
        for (auto& [k, v] : extra.items()) props[k] = v;
        send(c, {{"op", "create"},
                 {"name", name},
                 {"maxPlayers", 2},
                 {"lobby", "myLobby"},
                 {"props", props},
                 {"listed", {"C0", "C1", "C2", "C3", "C4", "GAME_MODE"}}});
        EXPECT_EQ(events(c.take()), (std::vector<std::string>{"created", "joined"}));
        return c;
    }
    json joinRandom(Conn& c, const std::string& filter, json expected = json::object()) {
        // The filter is an expression, whereas "expected" holds exact values that the room must
        // have. A maxPlayers of 0 still matches the two-seat tables, so it does not ask for a
        // particular size.
        send(c, {{"op", "joinRandom"},
                 {"lobby", "myLobby"},
                 {"maxPlayers", 0},
                 {"filter", filter},
                 {"expected", expected}});
        return c.last();
    }
};

// Takes the refusals in the order a connection can meet them: no ticket, a bad ticket, an
// operation before hello and finally no place left.
TEST_F(RoomHubTest, ConnectionsNeedAValidTicketAndRoom) {
    Conn none = open();
    send(none, {{"op", "hello"}, {"version", "v1"}});
    EXPECT_EQ(none.last()["code"], wire::kNoTicket);
    EXPECT_TRUE(none.peer->closed);

    Conn forged = open();
    send(forged, {{"op", "hello"}, {"ticket", "forged"}, {"version", "v1"}});
    EXPECT_EQ(forged.last()["code"], wire::kInvalidTicket);
    EXPECT_TRUE(forged.peer->closed);

    Conn early = open();
    send(early, {{"op", "create"}, {"name", "x"}});
    EXPECT_EQ(early.last()["code"], wire::kNotConnected);
    EXPECT_EQ(hub.roomCount(), 0u);

    std::vector<Conn> users;
    // The connection named early is still open here, yet all 128 users get in, so a connection
    // counts as a user only after its hello has been accepted.
    for (int i = 0; i < kMaxUsers; ++i) users.push_back(connect("U" + std::to_string(i)));
    Conn fifth = open();
    send(fifth, {{"op", "hello"}, {"ticket", "T:X"}, {"version", "v1"}});
    EXPECT_EQ(fifth.last()["ev"], "refused");
    EXPECT_EQ(fifth.last()["code"], wire::kServiceFull);
    EXPECT_TRUE(fifth.peer->closed);

    // Frees one place. Closing the refused connection on the next line must not free a second one:
    // 128 minus one leaver plus the newcomer gives 128 again.
    hub.closed(users[0].id);
    hub.closed(fifth.id);
    connect("Y");
    EXPECT_EQ(hub.connectedUsers(), static_cast<std::size_t>(kMaxUsers));
}

TEST_F(RoomHubTest, CreateJoinAndLeaveByName) {
    Conn a = table("A", 100, "A_12345");
    Conn b = connect("B");
    // The name is already taken, so B stays outside and can still use the same connection for the
    // joins below.
    send(b, {{"op", "create"}, {"name", "A_12345"}});
    EXPECT_EQ(b.last()["ev"], "failed");
    EXPECT_EQ(b.last()["code"], wire::kGameIdAlreadyExists);

    send(b, {{"op", "join"}, {"name", "nope"}});
    EXPECT_EQ(b.last()["code"], wire::kGameDoesNotExist);

    send(b, {{"op", "join"}, {"name", "A_12345"}});
    // Copied because B's later frames are compared with it; its "actor" field is B's own number in
    // the room.
    json joined = b.last();
    ASSERT_EQ(joined["ev"], "joined");
    EXPECT_EQ(joined["room"]["props"]["C0"]["i"], 100);
    // TIER is not a listed key, but a player who joins receives the complete set of properties.
    EXPECT_EQ(joined["room"]["props"]["TIER"]["i"], 1);
    // Players come in join order, so entry 0 is the creator, who is master.
    EXPECT_EQ(joined["master"], joined["players"][0]["actor"]);
    ASSERT_EQ(joined["players"].size(), 2u);
    EXPECT_EQ(joined["players"][1]["userId"], "B");
    EXPECT_EQ(events(a.take()), (std::vector<std::string>{"entered"}));

    Conn c = connect("C");
    // The table has two seats and both are taken.
    send(c, {{"op", "join"}, {"name", "A_12345"}});
    EXPECT_EQ(c.last()["code"], wire::kGameFull);

    // Rooms of another game version are not seen.
    Conn old = connect("D", "v0");
    send(old, {{"op", "join"}, {"name", "A_12345"}});
    EXPECT_EQ(old.last()["code"], wire::kGameDoesNotExist);

    // Unnamed rooms get distinct names from the service.
    Conn e = table("E", 5), f = table("F", 5);
    EXPECT_EQ(hub.roomCount(), 3u);

    b.take();
    // The one who leaves gets just "left"; the one who stays gets "playerLeft" together with the
    // new master, so no separate frame is needed for the handover.
    send(a, {{"op", "leave"}});
    EXPECT_EQ(events(a.take()), (std::vector<std::string>{"left"}));
    json left = b.last();
    EXPECT_EQ(left["ev"], "playerLeft");
    EXPECT_EQ(left["master"], joined["actor"]);  // the joiner is master now
    send(b, {{"op", "leave"}});
    EXPECT_EQ(hub.roomCount(), 2u);  // removed with its last player
    send(c, {{"op", "join"}, {"name", "A_12345"}});
    EXPECT_EQ(c.last()["code"], wire::kGameDoesNotExist);
}

// Four tables are opened in a known order. The filter's stake limit of 1000 rules out the first at
// 5000, and C2 = 0 rules out the private one, which leaves B's and then C's.
TEST_F(RoomHubTest, RandomJoinFillsTheOldestMatchingRoom) {
    Conn big = table("A", 5000);
    Conn older = table("B", 100);
    Conn newer = table("C", 200);
    Conn priv = table("D", 50, "", {{"PRIVATE", {{"i", 1}}}, {"C2", {{"i", 1}}}});
    const std::string filter = "C0 <= 1000 AND C1 = 0 AND C2 = 0 AND C3 = 2";
    json expected = {
        {"GAME_MODE", {{"s", "İKİLİ"}}}, {"PRIVATE", {{"i", 0}}}, {"TIER", {{"i", 1}}}};

    Conn p1 = connect("P1");
    json j1 = joinRandom(p1, filter, expected);
    ASSERT_EQ(j1["ev"], "joined");
    EXPECT_EQ(j1["players"][0]["userId"], "B");

    // The same request moves on to C's table, because the first join filled both seats of B's.
    // After this join nothing is left for P3.
    Conn p2 = connect("P2");
    json j2 = joinRandom(p2, filter, expected);
    ASSERT_EQ(j2["ev"], "joined");
    EXPECT_EQ(j2["players"][0]["userId"], "C");

    Conn p3 = connect("P3");
    EXPECT_EQ(joinRandom(p3, filter, expected)["code"], wire::kNoMatchFound);
    // Required values are compared with every room property, listed or not.
    EXPECT_EQ(joinRandom(p3, "C0 <= 100000", {{"TIER", {{"i", 2}}}})["code"], wire::kNoMatchFound);
    // The stake limit now admits A's open table, so the required value alone is what prevents a
    // match, as with TIER above.
    EXPECT_EQ(joinRandom(p3, "C0 <= 100000", {{"GAME_MODE", {{"s", "DÖRTLÜ"}}}})["code"],
              wire::kNoMatchFound);
    EXPECT_EQ(joinRandom(p3, "C0 <= 1000 OR 1=1")["code"], wire::kBadFilter);
    // 10 KB is within the frame limit, so the refusal comes from the filter check and is reported
    // as a bad filter.
    EXPECT_EQ(joinRandom(p3, std::string(10 * 1024, 'C'))["code"], wire::kBadFilter);
    // With the higher limit, A's table at 5000 matches at last. It also shows that the failed
    // attempts before it left P3 able to join.
    json j3 = joinRandom(p3, "C0 <= 100000", expected);
    EXPECT_EQ(j3["players"][0]["userId"], "A");
}

TEST_F(RoomHubTest, RoomListShowsOpenTablesWithTheirListedKeys) {
    Conn a = table("A", 1500);
    Conn b = table("B", 300, "", {{"C4", {{"i", 0}}}});
    Conn full = table("C", 400);
    Conn d = connect("D");
    // Fills C's table by aiming at its stake of 400, the only one with that value, so that the
    // list below has a full room to leave out.
    send(d, {{"op", "joinRandom"}, {"lobby", "myLobby"}, {"filter", "C0 = 400"}});
    Conn e = connect("E");
    send(e, {{"op", "list"},
             {"lobby", "myLobby"},
             {"filter",
              "C1 = 0 AND C0 >= 1 AND C0 <= 2000 AND C2 = 0 AND C3 = 2 AND C4 >= 0 AND C4 <= 1"}});
    json list = e.last();
    ASSERT_EQ(list["ev"], "roomList");
    // Asserted, because the entries are indexed next. Both remaining tables pass: stakes of 1500
    // and 300 lie within 1 to 2000, and C4 may be 0 or 1. The older table comes first.
    ASSERT_EQ(list["rooms"].size(), 2u);  // the full one is left out
    EXPECT_EQ(list["rooms"][0]["props"]["C0"]["i"], 1500);
    EXPECT_EQ(list["rooms"][1]["props"]["C4"]["i"], 0);
    EXPECT_FALSE(list["rooms"][0]["props"].contains("PRIVATE"));  // not listed
    // In a list entry "players" is a head count, unlike the join reply, where it is an array of
    // players.
    EXPECT_EQ(list["rooms"][0]["players"], 1);

    send(e, {{"op", "list"}, {"lobby", "myLobby"}, {"filter", "C0 = 1; DELETE"}});
    EXPECT_EQ(e.last()["ev"], "error");
    EXPECT_EQ(e.last()["code"], wire::kBadFilter);
    // An empty filter excludes nothing, so the empty result is due to the lobby alone. It is still
    // a normal list reply and not an error.
    send(e, {{"op", "list"}, {"lobby", "otherLobby"}, {"filter", ""}});
    EXPECT_TRUE(e.last()["rooms"].empty());
}

// Opens 120 rooms with one host each, more than a single reply may hold. The reply must keep the
// oldest from room0 onwards and drop those at the end.
TEST_F(RoomHubTest, ALongRoomListIsCutToTheOldestRooms) {
    std::vector<Conn> hosts;
    for (int i = 0; i < 120; ++i) {
        hosts.push_back(open());
        send(hosts.back(),
             {{"op", "hello"}, {"ticket", "T:H" + std::to_string(i)}, {"version", "v1"}});
        send(hosts.back(),
             {{"op", "create"}, {"name", "room" + std::to_string(i)}, {"lobby", "myLobby"}});
    }
    Conn reader = connect("R");
    send(reader, {{"op", "list"}, {"lobby", "myLobby"}, {"filter", ""}});
    json rooms = reader.last()["rooms"];
    ASSERT_EQ(rooms.size(), wire::kMaxListedRooms);
    EXPECT_EQ(rooms[0]["name"], "room0");
    // Checking both ends shows that the list is one unbroken run in order of creation, and that
    // room100 to room119 are the ones cut.
    EXPECT_EQ(rooms[99]["name"], "room99");
}

TEST_F(RoomHubTest, WritesFollowTheWriterRules) {
    Conn a = table("A", 100, "R1");
    Conn b = connect("B");
    send(b, {{"op", "join"}, {"name", "R1"}});
    // The creator fills the seats. These values decide later who owns a seat: SEAT1 names B, which
    // is what allows B to write SEAT1_BC_COIN and not SEAT0_BC_COIN.
    send(a, {{"op", "setRoom"}, {"props", {{"SEAT0", {{"s", "A"}}}, {"SEAT1", {{"s", "B"}}}}}});
    a.take();
    b.take();

    // A seated player may not restart the table or change seats: refused, nothing applied.
    send(b, {{"op", "setRoom"}, {"props", {{"C2", {{"i", 1}}}, {"CHAT_ENABLED", {{"i", 0}}}}}});
    json refused = b.last();
    EXPECT_EQ(refused["ev"], "error");
    EXPECT_EQ(refused["code"], wire::kWriteRefused);
    // The refusal carries the values the service holds, here the untouched 0, so that the writer
    // can put its own copy right.
    EXPECT_EQ(refused["current"]["C2"]["i"], 0);
    EXPECT_TRUE(a.take().empty());
    send(b, {{"op", "setRoom"}, {"props", {{"SEAT0_BC_COIN", {{"s", "1"}}}}}});
    EXPECT_EQ(b.last()["code"], wire::kWriteRefused);
    // This key was never set. It is reported as null rather than left out, which tells the writer
    // to remove its own value.
    EXPECT_TRUE(b.last()["current"]["SEAT0_BC_COIN"].is_null());

    // Its own seat's coins it may write; everyone, the writer too, hears it with the sender.
    b.take();
    send(b, {{"op", "setRoom"}, {"props", {{"SEAT1_BC_COIN", {{"s", "900"}}}}}});
    for (Conn* c : {&a, &b}) {
        json ev = c->last();
        EXPECT_EQ(ev["ev"], "roomProps");
        EXPECT_EQ(ev["props"]["SEAT1_BC_COIN"]["s"], "900");
        EXPECT_EQ(ev["sender"]["userId"], "B");
    }

    // Player properties that name the player must name the ticket's user.
    send(b, {{"op", "setPlayer"}, {"props", {{"PLAYFAB_ID", {{"s", "A"}}}}}});
    EXPECT_EQ(b.last()["code"], wire::kWriteRefused);
    send(b, {{"op", "setName"}, {"name", "A"}});
    EXPECT_EQ(b.last()["code"], wire::kWriteRefused);
    a.take();
    send(b,
         {{"op", "setPlayer"}, {"props", {{"PLAYFAB_ID", {{"s", "B"}}}, {"BC_COIN", {{"i", 7}}}}}});
    EXPECT_EQ(a.last()["ev"], "playerProps");
    EXPECT_EQ(a.last()["props"]["BC_COIN"]["i"], 7);
}

// The sender in a relayed call comes from the connection and not from the frame, so receivers can
// rely on it when they judge a move.
TEST_F(RoomHubTest, CallsCarryTheVerifiedSender) {
    Conn a = table("A", 100, "R1");
    Conn b = connect("B");
    send(b, {{"op", "join"}, {"name", "R1"}});
    a.take();
    b.take();
    // B claims to be A in every field it controls.
    send(b, {{"op", "rpc"},
             {"channel", "match"},
             {"method", "PhotonRPCIhaleli_PlayerCardReceived"},
             {"target", "server"},
             {"sender", {{"actor", 1}, {"userId", "A"}}},
             {"args", {{{"i", 0}}, {{"i", 12}}, {{"b", false}}}}});
    // The "server" target reaches the caller too. Both copies name B with actor 2, its number as
    // the second to join, although the frame claimed actor 1 and user A.
    for (Conn* c : {&a, &b}) {
        json ev = c->last();
        ASSERT_EQ(ev["ev"], "rpc");
        EXPECT_EQ(ev["sender"]["userId"], "B");
        EXPECT_EQ(ev["sender"]["actor"], 2);
        EXPECT_EQ(ev["args"][1]["i"], 12);
    }
    // A direct call is not echoed to its sender.
    a.take();
    b.take();
    send(a, {{"op", "rpc"},
             {"channel", "match"},
             {"method", "ArrangeCardsAgainRPC"},
             {"target", "direct"},
             {"args", json::array()}});
    // A has already run a direct call itself, so an echo would make it run twice.
    EXPECT_TRUE(a.take().empty());
    EXPECT_EQ(b.last()["method"], "ArrangeCardsAgainRPC");
}

// Sends broken frames on a connection that is seated in a room with A, so that any part wrongly
// carried out would show up as a frame for A.
TEST_F(RoomHubTest, BadInputIsNamedAndNothingIsApplied) {
    Conn a = table("A", 100, "R1");
    Conn b = connect("B");
    send(b, {{"op", "join"}, {"name", "R1"}});
    a.take();
    b.take();
    struct Case {
        std::string frame;
        const char* code;
    };
    // The cases go from text that is not JSON, through wrong shapes and values that do not fit
    // their type tag, to a second hello. The 70 KB argument exceeds the frame limit. The nested
    // brackets make about 40 KB, which is within it, so that frame must be refused for its
    // content.
    const Case cases[] = {
        {"{not json", wire::kMalformed},
        {"[1,2,3]", wire::kMalformed},
        {R"({"no":"op"})", wire::kMalformed},
        {R"({"op":7})", wire::kMalformed},
        {R"({"op":"explode"})", wire::kUnknownOp},
        {R"({"op":"rpc","method":"X","target":"everyone","args":[]})", wire::kMalformed},
        {R"({"op":"rpc","method":"X","target":"server","args":[{"i":"1"}]})", wire::kMalformed},
        {R"({"op":"rpc","method":"X","target":"server"})", wire::kMalformed},
        {R"({"op":"rpc","method":"","target":"server","args":[]})", wire::kMalformed},
        {R"({"op":"setRoom","props":{"CHAT_ENABLED":5}})", wire::kMalformed},
        {R"({"op":"setRoom","props":[]})", wire::kMalformed},
        {R"({"op":"setPlayer","props":{"X":{"f":"nan"}}})", wire::kMalformed},
        {R"({"op":"hello","ticket":"T:B","version":"v1"})", wire::kMalformed},
        {std::string(R"({"op":"rpc","method":"X","target":"server","args":[{"s":")") +
             std::string(70 * 1024, 'x') + "\"}]}",
         wire::kFrameTooLarge},
        {std::string(20000, '[') + std::string(20000, ']'), wire::kMalformed},
    };
    for (const auto& c : cases) {
        // Passed to the hub as raw text, because send() starts from a JSON value and could not
        // produce the unparsable frames.
        hub.receive(b.id, c.frame);
        json reply = b.last();
        EXPECT_EQ(reply["ev"], "error") << c.frame.substr(0, 80);
        EXPECT_EQ(reply["code"], c.code) << c.frame.substr(0, 80);
        EXPECT_TRUE(a.take().empty()) << c.frame.substr(0, 80);
    }
    // Still served afterwards.
    send(b, {{"op", "rpc"},
             {"channel", "c"},
             {"method", "OnClickOkButton"},
             {"target", "server"},
             {"args", json::array()}});
    // A malformed frame costs the sender an error but not its connection or its seat, unlike a bad
    // ticket, which closes the connection.
    EXPECT_EQ(a.last()["method"], "OnClickOkButton");
}

// The role passes on when the master's connection drops without a leave, and it goes by join
// order. B joins before C, so B is next and C follows.
TEST_F(RoomHubTest, MasterHandOverAndDisconnects) {
    Conn m = connect("M");
    send(m, {{"op", "create"}, {"name", "R3"}, {"maxPlayers", 3}});
    Conn b = connect("B");
    send(b, {{"op", "join"}, {"name", "R3"}});
    // Each joiner's actor number is read from its own join reply, so the later checks do not
    // depend on how the hub assigns numbers.
    int bActor = b.last()["actor"];
    Conn c = connect("C");
    send(c, {{"op", "join"}, {"name", "R3"}});
    int cActor = c.last()["actor"];
    b.take();
    c.take();

    // A non-master may not write the table keys yet.
    send(b, {{"op", "setRoom"}, {"props", {{"C2", {{"i", 1}}}}}});
    EXPECT_EQ(b.last()["code"], wire::kWriteRefused);

    hub.closed(m.id);  // the master's connection drops
    for (Conn* x : {&b, &c}) {
        json ev = x->last();
        EXPECT_EQ(ev["ev"], "playerLeft");
        EXPECT_EQ(ev["master"], bActor);  // the next in join order
    }
    // The very write that was refused a moment ago is accepted now, so the right to write follows
    // the current master and not the room's creator.
    send(b, {{"op", "setRoom"}, {"props", {{"C2", {{"i", 1}}}}}});
    EXPECT_EQ(c.last()["ev"], "roomProps");

    // Alone in the room, the last one still hears that it is master now.
    hub.closed(b.id);
    EXPECT_EQ(c.last()["ev"], "playerLeft");
    EXPECT_EQ(c.last()["master"], cActor);
    // The last player's connection ends, and the room goes with it just as it does after an
    // ordinary leave.
    hub.closed(c.id);
    EXPECT_EQ(hub.roomCount(), 0u);
}

}  // namespace
