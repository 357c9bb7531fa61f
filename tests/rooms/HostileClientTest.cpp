// The room and chat services against clients that do what the game never would: colliding
// names, endless properties, silent sockets, floods aimed at one reader.
#include <sys/socket.h>

#include <atomic>
#include <thread>

#include "RoomServiceLoopbackTest.h"
#include "platform/services/chat/wire.h"
#include "server/rooms/WsSession.h"

namespace {

using zintu::test::rooms::LoopbackServer;
using zintu::test::rooms::RawSocket;
using json = nlohmann::json;
namespace asio = boost::asio;
namespace beast = boost::beast;
namespace wire = zintu::services::rooms::wire;
namespace chatwire = zintu::services::chat::wire;

// The version hello() sends by default. Rooms are kept apart by version, so the raw clients of a
// test must share one to see each other's rooms.
constexpr const char* kVersion = "ZintuHDOnlineServer";

// Returns the service's answer unchecked, because some tests expect a refusal.
json hello(RawSocket& s, const std::string& ticket, const std::string& version = kVersion) {
    return s.say({{"op", "hello"}, {"ticket", ticket}, {"version", version}});
}

// A signed-in raw room connection.
std::unique_ptr<RawSocket> member(LoopbackServer& server, const std::string& user) {
    // The sign-in below is checked with EXPECT, since gtest's ASSERT macros need a function
    // returning void. On failure the socket is still returned and the caller's own checks go on.
    auto s = std::make_unique<RawSocket>(server.port(), "/rooms");
    EXPECT_EQ(hello(*s, server.ticket(user))["ev"], "connected") << user;
    return s;
}

TEST(HostileRooms, VersionsAndNamesThatCouldCollideAreRefusedAndTheServiceLives) {
    LoopbackServer server;
    // "1\nX" + "Y" and "1" + "X\nY" once made one key; joining through it and writing the room
    // threw out of an io thread and ended the process.
    RawSocket a(server.port(), "/rooms");
    json r = hello(a, server.ticket("A"), "1\nX");
    EXPECT_EQ(r["ev"], "refused");
    EXPECT_EQ(r["code"], wire::kMalformed);

    auto b = member(server, "B");
    struct Case {
        const char* op;
        std::string name;
    };
    // All five names go over the same connection, so refusing one must leave it usable for the
    // next. The NUL case passes its length, 4, to keep the NUL inside the name.
    for (const Case& c : {Case{"create", "X\nY"}, Case{"join", "X\nY"}, Case{"create", "tab\there"},
                          Case{"join", std::string("nul\0", 4)}, Case{"create", "del\x7f"}}) {
        json f = b->say({{"op", c.op}, {"name", c.name}});
        EXPECT_EQ(f["ev"], "failed") << c.op << " " << json(c.name).dump();
        EXPECT_EQ(f["code"], wire::kMalformed) << c.op;
    }
    // Versions keep their rooms apart exactly: "1" does not see or join the rooms of "10".
    RawSocket ten(server.port(), "/rooms");
    ASSERT_EQ(hello(ten, server.ticket("T"), "10")["ev"], "connected");
    ASSERT_EQ(ten.say({{"op", "create"}, {"name", "Y"}})["ev"], "created");
    RawSocket one(server.port(), "/rooms");
    ASSERT_EQ(hello(one, server.ticket("O"), "1")["ev"], "connected");
    EXPECT_TRUE(one.say({{"op", "list"}})["rooms"].empty());
    // The room Y exists under version "10" only, so from version "1" the join fails as if there
    // were no such room.
    EXPECT_EQ(one.say({{"op", "join"}, {"name", "Y"}})["code"], wire::kGameDoesNotExist);
    // The failed join must also leave this connection outside any room; otherwise the write would
    // be accepted or refused for another reason.
    EXPECT_EQ(one.say({{"op", "setRoom"}, {"props", {{"K", {{"i", 1}}}}}})["code"],
              wire::kNotInRoom);
    // Still serving.
    auto c = member(server, "C");
    EXPECT_EQ(c->say({{"op", "ping"}, {"t", 1}})["ev"], "pong");
}

// An endpoint whose handler throws on every frame.
struct Throwing : zintu::server::rooms::Endpoint {
    std::uint64_t open(std::shared_ptr<zintu::server::rooms::Peer>) override { return 1; }
    bool receive(std::uint64_t, std::string_view) override { throw std::runtime_error("boom"); }
    void closed(std::uint64_t) override {}
    void dropUser(const std::string&) override {}
};

TEST(HostileRooms, AHandlerThatThrowsClosesItsConnectionOnly) {
    zintu::server::Options o;
    // Port 0 lets the system pick a free port, which start() returns.
    o.port = 0;
    // With a single thread, an exception that escaped and ended it would leave nothing to answer
    // the next socket.
    o.threads = 1;
    zintu::server::Server server(o);
    auto endpoint = std::make_shared<Throwing>();
    // The handler holds its own reference to the endpoint, so the endpoint lives as long as the
    // route does.
    server.registerWebSocket("/throws",
                             [endpoint](beast::tcp_stream&& s, zintu::server::HttpRequest&& req,
                                        std::shared_ptr<zintu::server::PendingSlot> p) {
                                 zintu::server::rooms::WsSession::start(
                                     std::move(s), std::move(req), endpoint, {}, std::move(p));
                             });
    server.registerHttp("/alive", [](const zintu::server::HttpRequest& req) {
        return zintu::server::jsonReply(req, "{}");
    });
    auto port = server.start();
    // Each round opens a new connection after the last one failed, so passing all three shows that
    // the throw did not spread beyond its own socket.
    for (int i = 0; i < 3; ++i) {
        RawSocket s(port, "/throws");
        s.send("{}");
        EXPECT_EQ(s.read()["ev"], "closed") << i;
    }
    RawSocket again(port, "/throws");
    again.send("{}");
    EXPECT_EQ(again.read()["ev"], "closed");
    server.stop();
}

TEST(HostileRooms, PropertiesOfAPlayerAndARoomAreBounded) {
    LoopbackServer server;
    auto a = member(server, "A");
    // Many new keys: the ones past the count are refused with the values in force.
    int stored = 0;
    json refused;
    // The loop ends at the first refusal, when refused stops being null. A hundred is just a
    // bound, to be kept above the player's limit.
    for (int i = 0; i < 100 && refused.is_null(); ++i) {
        a->send(
            json{{"op", "setPlayer"}, {"props", {{"K" + std::to_string(i), {{"i", i}}}}}}.dump());
        // setPlayer outside a room has no reply unless refused; a ping marks the end.
        json r = a->say({{"op", "ping"}});
        // A refusal is sent before the pong, so it is the frame say() returns. The pong then stays
        // unread, which does no harm because the loop ends here and this socket is not used again.
        if (r["ev"] == "error") {
            refused = r;
        } else {
            ++stored;
        }
    }
    EXPECT_EQ(stored, static_cast<int>(wire::kMaxPlayerProps));
    EXPECT_EQ(refused["code"], wire::kPropertiesTooLarge);
    // Keys are numbered from 0, so the first refused index equals the count stored. If three were
    // allowed, K0 to K2 would be stored and K3 refused, and "current" must name K3.
    EXPECT_TRUE(refused["current"].contains("K" + std::to_string(stored)));

    // Bytes: one value the size of the whole budget is refused; replacing a key is not a new one.
    auto b = member(server, "B");
    json big = b->say({{"op", "setPlayer"},
                       {"props", {{"P", {{"s", std::string(wire::kMaxPlayerPropBytes, 'x')}}}}}});
    EXPECT_EQ(big["code"], wire::kPropertiesTooLarge);
    // Fifty writes of 4,000 characters are 200,000 in all, but each replaces P, so only one value
    // counts against the budget.
    for (int i = 0; i < 50; ++i)
        b->send(
            json{{"op", "setPlayer"}, {"props", {{"P", {{"s", std::string(4000, 'y')}}}}}}.dump());
    // Any refusal among the fifty would have been queued ahead of the pong and read here in its
    // place.
    EXPECT_EQ(b->say({{"op", "ping"}})["ev"], "pong");

    // A room: created too large, or grown past its limit by the master.
    json tooBig = b->say({{"op", "create"},
                          {"name", "R"},
                          {"props", {{"P", {{"s", std::string(wire::kMaxRoomPropBytes, 'x')}}}}}});
    EXPECT_EQ(tooBig["code"], wire::kPropertiesTooLarge);
    // Reuses the name R, which also shows that the refused create left no room behind.
    ASSERT_EQ(b->say({{"op", "create"}, {"name", "R"}})["ev"], "created");
    // Creating a room produces two frames, "created" and then "joined". The second must be read
    // too, or every later say() would return the answer to an earlier request.
    ASSERT_EQ(b->read()["ev"], "joined");
    json grown;
    // Up to twenty new keys of 4,000 characters, 80,000 in all. No ping is needed here: inside a
    // room, an accepted write is answered with its own event.
    for (int i = 0; i < 20 && grown.is_null(); ++i) {
        b->send(json{{"op", "setRoom"},
                     {"props", {{"G" + std::to_string(i), {{"s", std::string(4000, 'z')}}}}}}
                    .dump());
        json r = b->read();
        if (r["ev"] == "error") grown = r;
    }
    EXPECT_EQ(grown["code"], wire::kPropertiesTooLarge);
    // The refused key was new to the room, so the value in force for it is null.
    EXPECT_TRUE(grown["current"].begin().value().is_null());
}

TEST(HostileRooms, ARoomListStaysSmallWhateverTheListedValues) {
    LoopbackServer server;
    auto a = member(server, "A");
    // The same 4,000 characters are accepted further down under an unlisted key, so what refuses
    // them here is the tighter bound on listed values.
    json f = a->say({{"op", "create"},
                     {"name", "R"},
                     {"listed", {"C0"}},
                     {"props", {{"C0", {{"s", std::string(4000, 'x')}}}}}});
    EXPECT_EQ(f["code"], wire::kPropertiesTooLarge);
    // Naming a listed key without giving it a value is fine, and that leaves C0 open for the write
    // below.
    ASSERT_EQ(a->say({{"op", "create"}, {"name", "R"}, {"listed", {"C0"}}})["ev"], "created");
    ASSERT_EQ(a->read()["ev"], "joined");
    // The bound holds for later writes as well; checking it at creation alone would let the list
    // grow afterwards.
    json w = a->say({{"op", "setRoom"}, {"props", {{"C0", {{"s", std::string(4000, 'x')}}}}}});
    EXPECT_EQ(w["code"], wire::kPropertiesTooLarge);
    // Unlisted keys may be larger.
    a->send(json{{"op", "setRoom"}, {"props", {{"BIG", {{"s", std::string(4000, 'x')}}}}}}.dump());
    EXPECT_EQ(a->read()["ev"], "roomProps");
}

TEST(HostileRooms, PrivateTablesAreNeverListedButJoinByName) {
    LoopbackServer server;
    auto host = member(server, "H");
    // The host stays in the room to the end of the test, so P keeps existing while others look for
    // it.
    ASSERT_EQ(host->say({{"op", "create"},
                         {"name", "P"},
                         {"maxPlayers", 4},
                         {"listed", {"C0"}},
                         {"props", {{"C0", {{"i", 1}}}, {"PRIVATE", {{"i", 1}}}}}})["ev"],
              "created");
    ASSERT_EQ(host->read()["ev"], "joined");
    auto other = member(server, "O");
    ASSERT_EQ(other->say({{"op", "create"},
                          {"name", "Open"},
                          {"listed", {"C0"}},
                          {"props", {{"C0", {{"i", 1}}}}}})["ev"],
              "created");
    ASSERT_EQ(other->read()["ev"], "joined");

    auto guest = member(server, "G");
    // P also has C0 = 1 and would match all three filters, so a list of exactly one room shows
    // that it is the private flag that hides it.
    for (const char* filter : {"", "C0 = 1", "C0 >= 0"}) {
        json list = guest->say({{"op", "list"}, {"filter", filter}});
        ASSERT_EQ(list["rooms"].size(), 1u) << filter;
        EXPECT_EQ(list["rooms"][0]["name"], "Open") << filter;
    }
    // Open loses its only player. Since say() waits for a reply, the leave is done before the
    // guest asks for a random room, and P is the only table left.
    other->say({{"op", "leave"}});
    EXPECT_EQ(guest->say({{"op", "joinRandom"}})["code"], wire::kNoMatchFound);
    EXPECT_EQ(guest->say({{"op", "join"}, {"name", "P"}})["ev"], "joined");

    // Turning a table private hides it from then on.
    auto h2 = member(server, "H2");
    ASSERT_EQ(h2->say({{"op", "create"}, {"name", "Later"}})["ev"], "created");
    ASSERT_EQ(h2->read()["ev"], "joined");
    // The flag is a bool here and the integer 1 above; both forms hide the table.
    ASSERT_EQ(h2->say({{"op", "setRoom"}, {"props", {{"PRIVATE", {{"b", true}}}}}})["ev"],
              "roomProps");
    auto g2 = member(server, "G2");
    // Empty because P and Later are private and Open has gone.
    EXPECT_TRUE(g2->say({{"op", "list"}})["rooms"].empty());
}

TEST(HostileRooms, ASocketWithoutHelloIsClosedAndStalledUpgradesLetRealClientsIn) {
    LoopbackServer server(10000,
                          [](zintu::server::Options& o, zintu::server::rooms::RoomOptions& r) {
                              // Sixteen places against the sixty stalled sockets below, and
                              // timeouts short enough to run out during the test.
                              o.maxPendingConnections = 16;
                              o.handshakeSeconds = 1;
                              r.limits.helloTimeout = std::chrono::milliseconds(300);
                          });
    // Upgraded, answers pings, never says hello.
    RawSocket silent(server.port(), "/rooms");
    auto t0 = std::chrono::steady_clock::now();
    // The client sends nothing after the upgrade, so this read blocks until the service hangs up.
    EXPECT_EQ(silent.read()["ev"], "closed");
    // A loose ceiling over the 300 ms limit, to leave room for a slow machine.
    EXPECT_LT(std::chrono::steady_clock::now() - t0, std::chrono::seconds(5));

    // Far more half-sent upgrade requests than pending places.
    asio::io_context io;
    std::vector<std::unique_ptr<asio::ip::tcp::socket>> stalled;
    for (int i = 0; i < 60; ++i) {
        auto s = std::make_unique<asio::ip::tcp::socket>(io);
        s->connect({asio::ip::make_address("127.0.0.1"), server.port()});
        // The blank line that ends an HTTP header is left out, so the server goes on waiting for
        // the rest of the request.
        asio::write(*s, asio::buffer(std::string("GET /rooms HTTP/1.1\r\nHost: x\r\n")));
        // Kept in the vector because destroying a socket would close it and give its place back.
        stalled.push_back(std::move(s));
    }
    // Sixty stalled requests against sixteen places: a new client gets in only if older pending
    // ones give way.
    auto real = member(server, "REAL");
    EXPECT_EQ(real->say({{"op", "ping"}})["ev"], "pong");
    // Signed in, it no longer counts as pending and outlives the timeout.
    std::this_thread::sleep_for(std::chrono::milliseconds(400));
    // 400 ms have passed since the sign-in, longer than the 300 ms allowed for a hello.
    EXPECT_EQ(real->say({{"op", "ping"}})["ev"], "pong");
    EXPECT_LE(server.core().pending().size(), 16u);
}

TEST(HostileRooms, OneTicketOrAccountHoldsOnlyAFewPlaces) {
    LoopbackServer server;
    struct Case {
        const char* service;
        bool sameTicket;
        int allowed;
    };
    // Each service is tried with one ticket used over and over, which meets the limit per ticket,
    // and with a new ticket each time for the same user, which meets the limit per account.
    for (const Case& c : {Case{"/rooms", true, wire::kMaxConnectionsPerTicket},
                          Case{"/rooms", false, wire::kMaxConnectionsPerAccount},
                          Case{"/chat", true, wire::kMaxConnectionsPerTicket},
                          Case{"/chat", false, wire::kMaxConnectionsPerAccount}}) {
        // Every case gets its own user, such as "U/roomst" and "U/roomsa", so places held in one
        // case do not count in another.
        std::string user = std::string("U") + c.service + (c.sameTicket ? "t" : "a");
        std::string ticket = server.ticket(user);
        std::vector<std::unique_ptr<RawSocket>> held;
        int connected = 0;
        json last;
        // Three attempts beyond the limit, so the last answer is sure to be a refusal.
        for (int i = 0; i < c.allowed + 3; ++i) {
            // Every socket is kept open, since closing one would free its place and spoil the
            // count.
            held.push_back(std::make_unique<RawSocket>(server.port(), c.service));
            last = hello(*held.back(), c.sameTicket ? ticket : server.ticket(user));
            if (last["ev"] == "connected") ++connected;
        }
        EXPECT_EQ(connected, c.allowed) << c.service << c.sameTicket;
        EXPECT_EQ(last["code"], wire::kTooManyConnections) << c.service;
        // A place comes free when a connection closes.
        held.front()->ws.close(beast::websocket::close_code::normal);
        held.erase(held.begin());
        // Gives the service time to notice the close before the place is asked for again.
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
        RawSocket again(server.port(), c.service);
        EXPECT_EQ(hello(again, c.sameTicket ? ticket : server.ticket(user))["ev"], "connected")
            << c.service;
    }
}

TEST(HostileRooms, ABurstOfLargeCallsIsRefusedToItsSenderAndTheReaderStays) {
    LoopbackServer server;
    auto host = member(server, "H");
    ASSERT_EQ(host->say({{"op", "create"}, {"name", "R"}})["ev"], "created");
    ASSERT_EQ(host->read()["ev"], "joined");
    // The reader reads, but only after the burst has landed.
    auto reader = member(server, "V");
    ASSERT_EQ(reader->say({{"op", "join"}, {"name", "R"}})["ev"], "joined");
    // Waits until the host has been told of the reader, so the burst finds its target seated and
    // this event does not mix with the replies counted below.
    ASSERT_EQ(host->readEvent("entered")["ev"], "entered");
    // 61,440 characters; forty calls carry about 2.4 million.
    const std::string big(60 * 1024, 'x');
    int refused = 0;
    for (int i = 0; i < 40; ++i)
        host->send(
            json{{"op", "rpc"}, {"method", "Gift"}, {"target", "direct"}, {"args", {{{"s", big}}}}}
                .dump());
    host->send(json{{"op", "ping"}}.dump());
    // The ping was sent after all forty calls, so its pong marks the end of their replies. Frames
    // without a "code" simply compare unequal, and "closed" stops the loop if the connection is
    // lost.
    for (json r = host->read(); r["ev"] != "pong" && r["ev"] != "closed"; r = host->read())
        if (r["code"] == wire::kRateLimited) ++refused;
    // At least 31 of the 40 must be refused, so at most nine get through.
    EXPECT_GT(refused, 30);
    int got = 0;
    reader->send(json{{"op", "ping"}}.dump());
    for (json r = reader->read(); r["ev"] != "pong" && r["ev"] != "closed"; r = reader->read())
        if (r["ev"] == "rpc") ++got;
    // Every call is accounted for: with 35 refused, the reader must have received exactly five.
    // None is dropped silently.
    EXPECT_EQ(got, 40 - refused);
    EXPECT_EQ(reader->say({{"op", "ping"}})["ev"], "pong");
    // Joins do not carry more than a player's properties.
    auto heavy = member(server, "W");
    heavy->ws.text(true);
    // The overload taking an error code reports a failed write here instead of throwing, so the
    // test can go on to the read that matters.
    beast::error_code ec;  // the service may hang up while this is still being written
    heavy->ws.write(asio::buffer(json{{"op", "setPlayer"},
                                      {"props", {{"P", {{"s", std::string(1024 * 1024, 'w')}}}}}}
                                     .dump()),
                    ec);
    EXPECT_EQ(heavy->read()["ev"], "closed");  // over the hard frame limit
}

TEST(HostileChat, LongTextsAndFloodsAreRefusedToTheSenderAndTheReaderStays) {
    LoopbackServer server;
    RawSocket target(server.port(), "/chat");
    ASSERT_EQ(target.say({{"op", "hello"}, {"ticket", server.ticket("T")}})["ev"], "connected");
    RawSocket sender(server.port(), "/chat");
    ASSERT_EQ(sender.say({{"op", "hello"}, {"ticket", server.ticket("S")}})["ev"], "connected");
    // One byte over the limit gets its own code, distinct from the rate limit, and the sender
    // stays connected for the flood.
    json tooLong = sender.say(
        {{"op", "send"}, {"to", "T"}, {"text", std::string(chatwire::kMaxTextBytes + 1, 'x')}});
    EXPECT_EQ(tooLong["code"], chatwire::kTextTooLong);
    const std::string line(chatwire::kMaxTextBytes, 'x');
    // All two hundred lines are written before a single reply is read. Each has the longest
    // permitted length, so a refusal here is about rate and not about size.
    for (int i = 0; i < 200; ++i)
        sender.send(json{{"op", "send"}, {"to", "T"}, {"text", line}}.dump());
    // Addressed to the sender itself, so its arrival marks the end of the flood.
    sender.send(json{{"op", "send"}, {"to", "S"}, {"text", "end"}}.dump());
    int refused = 0;
    for (json r = sender.read(); r["ev"] != "closed"; r = sender.read()) {
        if (r["code"] == chatwire::kRateLimited) ++refused;
        if (r["ev"] == "message") break;  // the last one, to itself, within budget or not
        if (refused == 200) break;
    }
    // More than 150 of 200 refused means that fewer than 50 lines went on to the target.
    EXPECT_GT(refused, 150);
    // The target got what passed, and is still there.
    RawSocket third(server.port(), "/chat");
    // A new account that has sent nothing yet, so the limit S ran into does not stand in its way.
    ASSERT_EQ(third.say({{"op", "hello"}, {"ticket", server.ticket("Z")}})["ev"], "connected");
    third.send(json{{"op", "send"}, {"to", "T"}, {"text", "still here?"}}.dump());
    json m;
    // Skips the lines of S that passed and stops at the first other frame. If the target had been
    // cut off, that frame would be "closed", with no "from", and the check below would fail.
    for (m = target.read(); m["ev"] == "message" && m["from"] == "S"; m = target.read()) {
    }
    EXPECT_EQ(m["from"], "Z");
    EXPECT_EQ(m["text"], "still here?");
}

}  // namespace
