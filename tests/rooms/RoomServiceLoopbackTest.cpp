// The room service in zintu-server, reached over loopback WebSockets by the game's client.
#include "RoomServiceLoopbackTest.h"

#include <boost/asio.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/websocket.hpp>
#include <map>
#include <optional>
#include <set>

namespace {

using namespace zintu::services::rooms;
using zintu::test::rooms::LoopbackServer;
using zintu::test::rooms::pumpUntil;
using zintu::test::rooms::RawSocket;
namespace asio = boost::asio;
namespace beast = boost::beast;
using json = wire::json;

// Records what a device hears, as text lines; calls also as (sender, method, first int).
struct Ear : RoomListener {
    // Room and connection events land here in arrival order, one line each. Errors, room lists,
    // calls and property changes stay out, so a test may wait for the log to become non-empty or
    // check its last line without those getting in the way.
    std::vector<std::string> log;
    std::vector<std::string> calls;
    std::vector<ErrorInfo> errors;
    std::vector<std::vector<RoomInfo>> lists;
    RoomService* client = nullptr;
    // Counted apart from the log so that a test can wait for exactly one hand-over whatever else
    // was logged.
    int masterSwitches = 0;
    void OnConnectedToMaster() override { log.push_back("master"); }
    void OnConnectFailed(DisconnectCause c) override {
        log.push_back(std::string("connectFailed:") + toString(c));
    }
    void OnDisconnected(DisconnectCause c) override {
        log.push_back(std::string("disconnected:") + toString(c));
    }
    void OnServiceFull() override { log.push_back("full"); }
    void OnJoinedRoom() override { log.push_back("joined"); }
    void OnJoinRandomFailed(const ErrorInfo& e) override {
        log.push_back("randomFailed:" + e.code);
    }
    void OnPlayerEnteredRoom(const Player& p) override { log.push_back("entered:" + p.userId); }
    void OnPlayerLeftRoom(const Player& p) override { log.push_back("playerLeft:" + p.userId); }
    void OnMasterClientSwitched(const Player& p) override {
        ++masterSwitches;
        log.push_back("newMaster:" + p.userId);
    }
    void OnRoomListUpdate(const std::vector<RoomInfo>& rooms) override { lists.push_back(rooms); }
    // Refused operations are kept here and never reach the log. A refused random join is reported
    // through OnJoinRandomFailed instead, which does write to the log.
    void OnOperationError(const ErrorInfo& e) override { errors.push_back(e); }
    void OnRemoteCall(const std::string&, const std::string& method, const Args& args,
                      const MessageInfo& info) override {
        // Only a leading int32 is added to the line: OnClickOkButton without arguments from A
        // becomes "A:OnClickOkButton", and method m with 3 from H7 becomes "H7:m:3". A call whose
        // first argument has another type, such as a string, is recorded by sender and method
        // alone.
        std::string line = info.senderUserId + ":" + method;
        if (!args.empty())
            if (auto* n = std::get_if<std::int32_t>(&args[0])) line += ":" + std::to_string(*n);
        calls.push_back(line);
    }
};

// One simulated player. The dispatch is declared before the client and so is destroyed after it,
// because the client's post function writes into that queue.
struct Device {
    zintu::engine::Dispatch dispatch;
    std::unique_ptr<RoomClient> client;
    Ear ear;
    std::string user;
};

class RoomServiceLoopback : public testing::Test {
  protected:
    explicit RoomServiceLoopback(const LoopbackServer::Tune& tune = {}) : server(300, tune) {}
    // Members are destroyed in reverse order: the devices go first, then the network thread, and
    // the server is stopped last, when no client of the fixture is left on it.
    LoopbackServer server;
    std::shared_ptr<zintu::net::NetThread> net = std::make_shared<zintu::net::NetThread>();
    // Held by pointer so that the references returned by device() and the raw pointers inside the
    // callbacks stay valid when the vector grows.
    std::vector<std::unique_ptr<Device>> devices;

    // Built anew for each pump, so devices added since the last one are drained too.
    std::vector<zintu::engine::Dispatch*> queues() {
        std::vector<zintu::engine::Dispatch*> q;
        for (auto& d : devices) q.push_back(&d->dispatch);
        return q;
    }
    // Drains every device's queue on the test's own thread. What the clients post, listener events
    // included, therefore runs here, and the tests can read an Ear between pumps without locking.
    bool pump(const std::function<bool()>& done) { return pumpUntil(queues(), done); }

    // Without a ticket given, the server's own for the user.
    Device& device(const std::string& user, std::optional<std::string> ticket = std::nullopt) {
        auto d = std::make_unique<Device>();
        // The callback below needs an address that survives the move into devices. Moving the
        // unique_ptr leaves the Device where it is.
        auto* raw = d.get();
        raw->user = user;
        raw->client = std::make_unique<RoomClient>(
            webSocketConnector("127.0.0.1", server.port(), "/rooms", net),
            [raw](std::function<void()> fn) { raw->dispatch.post(std::move(fn)); },
            [](const std::string&) {});
        raw->ear.client = raw->client.get();
        // The listener is added before connecting so that it hears the first result, including a
        // refusal.
        raw->client->addListener(&raw->ear);
        // An empty string counts as a given ticket and is sent as it is; only a missing one is
        // replaced by a ticket the server issues.
        raw->client->connect({"ZintuHDOnlineServer", ticket ? *ticket : server.ticket(user)});
        devices.push_back(std::move(d));
        return *raw;
    }
    // For tests that start from a working connection. It must not be used where a refusal is
    // expected, since the wait would then run its full ten seconds and fail.
    Device& online(const std::string& user) {
        Device& d = device(user);
        EXPECT_TRUE(pump([&] { return d.client->connectedAndReady(); })) << user;
        // Removes what connecting logged, so that later checks see only what the test itself
        // causes.
        d.ear.log.clear();
        return d;
    }
    // Returns void because the ASSERT macros need it. A failed ASSERT here leaves only this
    // helper, and the calling test goes on.
    void createTable(Device& d, const std::string& name, int stake, int bluff = 1, int started = 0,
                     int maxPlayers = 2) {
        RoomOptions o;
        o.maxPlayers = maxPlayers;
        o.customRoomProperties = {{"C0", stake},      {"C1", 0},
                                  {"C2", started},    {"C3", 2},
                                  {"C4", bluff},      {"GAME_MODE", std::string("İKİLİ")},
                                  {"FINISH_NUM", 51}, {"PRIVATE", started},
                                  {"TIER", 1},        {"BLOF_ENABLED", bluff}};
        // These keys go with the room into lobby lists, which is why a search result carries
        // FINISH_NUM. PRIVATE and TIER are left out, yet quick play still matches on them, so its
        // expected properties are not limited to this list.
        o.customRoomPropertiesForLobby = {"C0", "C1", "C2", "C3", "C4", "GAME_MODE", "FINISH_NUM"};
        ASSERT_TRUE(d.client->createRoom(name, o, {"myLobby"}));
        ASSERT_TRUE(pump([&] { return d.client->inRoom(); }));
    }
    void join(Device& d, const std::string& room) {
        ASSERT_TRUE(d.client->joinRoom(room));
        ASSERT_TRUE(pump([&] { return d.client->inRoom(); }));
    }
};

// Four tables, each built to pass or fail the filters for a known reason: cheap has stake 300 and
// no bluff, dear has 1500 with bluff, private has 200 but C2 = 1, and high has 5000.
TEST_F(RoomServiceLoopback, TheLobbyFiltersFindTheRightTables) {
    Device& a = online("A");
    Device& b = online("B");
    Device& c = online("C");
    Device& d = online("D");
    createTable(a, "cheap", 300, 0);
    createTable(b, "dear", 1500, 1);
    createTable(c, "private", 200, 1, 1);
    createTable(d, "high", 5000, 1);

    Device& s = online("S");
    // Private fails C2 = 0 and high fails C0 <= 2000. The bluff range 0 to 1 admits both other
    // tables, so cheap and dear remain.
    const std::string search =
        "C1 = 0 AND C0 >= 1 AND C0 <= 2000 AND C2 = 0 AND C3 = 2 AND C4 >= 0 AND C4 <= 1";
    ASSERT_TRUE(s.client->getCustomRoomList({"myLobby"}, search));
    ASSERT_TRUE(pump([&] { return !s.ear.lists.empty(); }));
    std::set<std::string> names;
    for (const auto& r : s.ear.lists.back()) names.insert(r.name);
    EXPECT_EQ(names, (std::set<std::string>{"cheap", "dear"}));

    // The narrower search drops cheap twice over, as 300 is below 500 and its C4 is 0. The
    // repeated C4 = 1 must be accepted and change nothing.
    s.client->getCustomRoomList(
        {"myLobby"},
        "C1 = 0 AND C0 >= 500 AND C0 <= 2000 AND C2 = 0 AND C3 = 2 AND C4 = 1 AND C4 = 1");
    // Each answer adds one list, so a size of two means the second search has been answered and
    // back() is not the first result.
    ASSERT_TRUE(pump([&] { return s.ear.lists.size() == 2; }));
    ASSERT_EQ(s.ear.lists.back().size(), 1u);
    EXPECT_EQ(s.ear.lists.back()[0].name, "dear");
    EXPECT_EQ(std::get<std::int32_t>(s.ear.lists.back()[0].customProperties.at("FINISH_NUM")), 51);

    // Quick play with 12 500 coins: ceiling 1000.
    Properties expected{{"GAME_MODE", std::string("İKİLİ")}, {"PRIVATE", 0}, {"TIER", 1}};
    // Only cheap can match: 1500 and 5000 are above the ceiling, and private has C2 and PRIVATE
    // set to 1. With a single candidate, the result does not depend on how the matchmaking mode
    // chooses.
    s.client->joinRandomRoom(expected, 0, MatchmakingMode::FillRoom, {"myLobby"},
                             "C0 <= 1000 AND C1 = 0 AND C2 = 0 AND C3 = 2");
    ASSERT_TRUE(pump([&] { return s.client->inRoom(); }));
    EXPECT_EQ(s.client->roomName(), "cheap");
}

// Each filter is tried through both entrances, the room list and the random join, because they
// report a refusal differently: one as an operation error, the other as a failed join.
TEST_F(RoomServiceLoopback, HostileFiltersAreRefusedAndServiceGoesOn) {
    Device& a = online("A");
    createTable(a, "t", 100);
    Device& s = online("S");
    const std::vector<std::string> hostile = {
        "C0 = '1'",
        "C0 = 1; DROP TABLE rooms",
        "C0 = 1 OR 1=1",
        "GAME_MODE = 1",
        "C0 = 1 AND C11 = 2",
        "C0 = \"x\"",
        std::string(10 * 1024, 'C'),
    };
    for (const auto& f : hostile) {
        // Errors pile up over the loop, so the wait compares with the count before this request.
        // Waiting for a non-empty list would pass at once from the second filter on.
        std::size_t before = s.ear.errors.size();
        ASSERT_TRUE(s.client->getCustomRoomList({"myLobby"}, f));
        ASSERT_TRUE(pump([&] { return s.ear.errors.size() > before; })) << f.substr(0, 40);
        EXPECT_EQ(s.ear.errors.back().code, wire::kBadFilter) << f.substr(0, 40);

        // Cleared so that the first line to appear is the answer to this random join and not to
        // the previous one.
        s.ear.log.clear();
        ASSERT_TRUE(s.client->joinRandomRoom({}, 0, MatchmakingMode::FillRoom, {"myLobby"}, f));
        ASSERT_TRUE(pump([&] { return !s.ear.log.empty(); }));
        EXPECT_EQ(s.ear.log.back(), "randomFailed:BadFilter") << f.substr(0, 40);
    }
    // No refused filter may produce a list, not even an empty one. The join that follows shows
    // that the same connection still works after all the refusals.
    EXPECT_TRUE(s.ear.lists.empty());
    join(s, "t");
}

TEST_F(RoomServiceLoopback, TwoClientsSeeOneOrderDirectCallsFirstAndTheHandOver) {
    Device& a = online("A");
    // Three seats, because C joins after the call exchange and must be there for the hand-over.
    createTable(a, "R", 100, 1, 0, 3);
    Device& b = online("B");
    join(b, "R");
    ASSERT_TRUE(pump([&] { return a.client->roomPlayerCount() == 2; }));

    for (int i = 0; i < 50; ++i) {
        // AllViaServer runs on the sender only when the server's echo returns, so the server's
        // order decides for both. Target::All runs on the sender at once and is relayed only to
        // the others.
        a.client->rpc("match", "PhotonRPCIhaleli_PlayerCardReceived", Target::AllViaServer, {i});
        b.client->rpc("match", "OnClickOkButton", Target::AllViaServer, {i});
        if (i % 10 == 0) {
            a.client->rpc("match", "ArrangeCardsAgainRPC", Target::All, {i});
            // The sender ran it inside the call, before any later echo.
            EXPECT_EQ(a.ear.calls.back(), "A:ArrangeCardsAgainRPC:" + std::to_string(i));
        }
    }
    // 50 calls from each side plus A's direct calls at 0, 10, 20, 30 and 40 make 105 on both
    // devices.
    ASSERT_TRUE(pump([&] { return a.ear.calls.size() == 105 && b.ear.calls.size() == 105; }));
    // A hears its direct calls earlier than their place in the server's order, so the full logs of
    // A and B may differ. Without those calls the two must be identical.
    auto relayed = [](const std::vector<std::string>& calls) {
        std::vector<std::string> out;
        for (const auto& c : calls)
            if (c.find("ArrangeCards") == std::string::npos) out.push_back(c);
        return out;
    };
    EXPECT_EQ(relayed(a.ear.calls), relayed(b.ear.calls));
    // Per sender, in the order sent; the direct call keeps its place among A's calls.
    std::vector<std::string> fromA, expectedFromA;
    // Checked on B, where A's direct and echoed calls both come through the server. For i = 10 the
    // card call must come first and the direct call right after it.
    for (const auto& c : b.ear.calls)
        if (c.starts_with("A:")) fromA.push_back(c);
    for (int i = 0; i < 50; ++i) {
        expectedFromA.push_back("A:PhotonRPCIhaleli_PlayerCardReceived:" + std::to_string(i));
        if (i % 10 == 0) expectedFromA.push_back("A:ArrangeCardsAgainRPC:" + std::to_string(i));
    }
    EXPECT_EQ(fromA, expectedFromA);

    Device& c = online("C");
    join(c, "R");
    ASSERT_TRUE(pump([&] { return b.client->roomPlayerCount() == 3; }));
    a.client->leaveRoom();
    // Waits for both remaining members, since each hears of the switch on its own connection. B
    // entered before C, so B must become master on both.
    ASSERT_TRUE(pump([&] { return b.ear.masterSwitches == 1 && c.ear.masterSwitches == 1; }));
    EXPECT_EQ(b.ear.log.back(), "newMaster:B");
    EXPECT_EQ(c.ear.log.back(), "newMaster:B");
    EXPECT_TRUE(b.client->isMasterClient());
    EXPECT_FALSE(c.client->isMasterClient());
}

TEST_F(RoomServiceLoopback, AForgedCallArrivesWithItsTrueSender) {
    Device& a = online("A");
    createTable(a, "R", 100);
    // A, as the table's creator, claims the seat first, so that the later write has a value it
    // could overwrite.
    a.client->setRoomProperties({{"SEAT0", std::string("A")}});
    RawSocket mallory(server.port(), "/rooms");
    mallory.send(
        json{{"op", "hello"}, {"ticket", server.ticket("M")}, {"version", "ZintuHDOnlineServer"}}
            .dump());
    ASSERT_EQ(mallory.read()["ev"], "connected");
    mallory.send(json{{"op", "join"}, {"name", "R"}}.dump());
    ASSERT_EQ(mallory.readEvent("joined")["ev"], "joined");
    // Plays seat 0's card, naming A as the sender in the frame.
    mallory.send(json{{"op", "rpc"},
                      {"channel", "match"},
                      {"method", "PhotonRPCIhaleli_PlayerCardReceived"},
                      {"target", "server"},
                      {"sender", {{"actor", 1}, {"userId", "A"}}},
                      {"senderUserId", "A"},
                      {"args", {{{"i", 0}}, {{"i", 7}}, {{"b", false}}}}}
                     .dump());
    ASSERT_TRUE(pump([&] { return !a.ear.calls.empty(); }));
    // The sender comes from the ticket the connection opened with, M, and the sender fields in the
    // frame count for nothing. The trailing 0 is the first argument.
    EXPECT_EQ(a.ear.calls.back(), "M:PhotonRPCIhaleli_PlayerCardReceived:0");
    // Nor may it take over the table.
    mallory.send(json{{"op", "setRoom"}, {"props", {{"SEAT0", {{"s", "M"}}}}}}.dump());
    // The socket also receives the echo of its own call, so this skips other events until the
    // error comes.
    json e = mallory.readEvent("error");
    EXPECT_EQ(e["code"], wire::kWriteRefused);
    EXPECT_EQ(std::get<std::string>(*a.client->roomProperty("SEAT0")), "A");
}

// One connection sends three bad frames in a row and must get an answer to each, then join and
// hear calls as if nothing had happened.
TEST_F(RoomServiceLoopback, BadFramesGetAnErrorAndOthersAreStillServed) {
    Device& a = online("A");
    createTable(a, "R", 100);
    RawSocket raw(server.port(), "/rooms");
    raw.send(
        json{{"op", "hello"}, {"ticket", server.ticket("X")}, {"version", "ZintuHDOnlineServer"}}
            .dump());
    ASSERT_EQ(raw.read()["ev"], "connected");
    // 70 KB is over the frame limit, while the 60 KB calls sent in the slow reader test get
    // through.
    raw.send(std::string(70 * 1024, ' '));
    EXPECT_EQ(raw.read()["code"], wire::kFrameTooLarge);
    raw.send("{\"op\":");
    EXPECT_EQ(raw.read()["code"], wire::kMalformed);
    // Written to the stream directly because send() always switches to text. The next send()
    // switches back, so the join below goes out as a text frame.
    raw.ws.binary(true);
    raw.ws.write(asio::buffer(std::string("\x01\x02\x03", 3)));
    EXPECT_EQ(raw.read()["code"], wire::kMalformed);
    raw.send(json{{"op", "join"}, {"name", "R"}}.dump());
    EXPECT_EQ(raw.readEvent("joined")["room"]["name"], "R");
    ASSERT_TRUE(pump([&] { return a.client->roomPlayerCount() == 2; }));
    a.client->rpc("match", "OnClickShowBlofCard", Target::AllViaServer, {});
    ASSERT_TRUE(pump([&] { return !a.ear.calls.empty(); }));
    EXPECT_EQ(raw.readEvent("rpc")["method"], "OnClickShowBlofCard");
}

// The queue limit alone: a sender without a budget, so one sender can outrun the reader.
class RoomServiceLoopbackUnbudgeted : public RoomServiceLoopback {
  protected:
    RoomServiceLoopbackUnbudgeted()
        : RoomServiceLoopback([](zintu::server::Options&, zintu::server::rooms::RoomOptions& r) {
              // Large enough never to run out here: 2000 calls of 60 KB are about 123 million
              // bytes.
              r.relayBurstBytes = 1e12;
          }) {}
};

TEST_F(RoomServiceLoopbackUnbudgeted, AReaderThatFallsBehindIsDisconnected) {
    Device& a = online("A");
    createTable(a, "R", 100);
    // The small receive buffer is set before connecting, so the system can hold little for the
    // socket and the unread data soon backs up into the service's own queue.
    RawSocket slow(server.port(), "/rooms", 4096);
    slow.send(
        json{{"op", "hello"}, {"ticket", server.ticket("SLOW")}, {"version", "ZintuHDOnlineServer"}}
            .dump());
    ASSERT_EQ(slow.read()["ev"], "connected");
    slow.send(json{{"op", "join"}, {"name", "R"}}.dump());
    ASSERT_EQ(slow.readEvent("joined")["ev"], "joined");
    ASSERT_TRUE(pump([&] { return a.client->roomPlayerCount() == 2; }));
    // Stops reading; A keeps sending big calls until the service lets the reader go.
    const std::string big(60 * 1024, 'x');
    int sent = 0;
    // The condition also does the sending. It runs once per pump round, after the queues are
    // drained, so A keeps reading its echoes between sends.
    ASSERT_TRUE(pump([&] {
        if (a.client->roomPlayerCount() == 1) return true;
        // Keeps at most eight calls without an echo: with none back yet, the ninth waits until one
        // arrives. This way A does not fall behind itself and get disconnected in place of the
        // slow reader.
        if (sent < 2000 && a.ear.calls.size() + 8 > static_cast<std::size_t>(sent)) {
            a.client->rpc("match", "SendGift", Target::AllViaServer, {std::string(big)});
            ++sent;
        }
        return false;
    }));
    EXPECT_EQ(a.ear.log.back(), "playerLeft:SLOW");
    // Fewer than 2000 shows that the reader was let go while calls were still being sent, not
    // after they had run out.
    EXPECT_LT(sent, 2000);
    a.client->rpc("match", "OnClickOkButton", Target::AllViaServer, {});
    // Echoes of the last big calls may still be on their way, so the wait is for this call to be
    // the latest one.
    ASSERT_TRUE(pump([&] { return a.ear.calls.back() == "A:OnClickOkButton"; }));
}

TEST_F(RoomServiceLoopback, TicketsAreRequiredAndTheServiceHasALimit) {
    Device& forged = device("F", "not-a-ticket");
    Device& empty = device("E", "");
    // A genuine ticket with one character added must be refused just like text that was never a
    // ticket.
    Device& tampered = device("X", server.ticket("X") + "0");
    ASSERT_TRUE(pump([&] {
        return !forged.ear.log.empty() && !empty.ear.log.empty() && !tampered.ear.log.empty();
    }));
    // The whole log is compared, so a device that reached the master first, or was told of the
    // failure twice, would fail here.
    for (Device* d : {&forged, &empty, &tampered})
        EXPECT_EQ(d->ear.log, (std::vector<std::string>{"connectFailed:InvalidTicket"})) << d->user;

    // A second server with room for a single user. Its clients are not in devices, so they share a
    // queue of their own that is drained by calling pumpUntil directly.
    LoopbackServer small(1);
    zintu::engine::Dispatch q;
    auto post = [&q](std::function<void()> fn) { q.post(std::move(fn)); };
    RoomClient first(webSocketConnector("127.0.0.1", small.port(), "/rooms", net), post);
    RoomClient second(webSocketConnector("127.0.0.1", small.port(), "/rooms", net), post);
    Ear e1, e2;
    first.addListener(&e1);
    second.addListener(&e2);
    first.connect({"v", small.ticket("A")});
    // The first client must hold the only place before the second connects, otherwise either of
    // them could be the one turned away.
    ASSERT_TRUE(pumpUntil({&q}, [&] { return first.connectedAndReady(); }));
    second.connect({"v", small.ticket("B")});
    ASSERT_TRUE(pumpUntil({&q}, [&] { return !e2.log.empty(); }));
    // A full service has its own callback and must not show up as a failed connection as well.
    EXPECT_EQ(e2.log, (std::vector<std::string>{"full"}));

    // Nothing is expected to listen on port 1, so the connection fails before any ticket is looked
    // at.
    RoomClient nowhere(webSocketConnector("127.0.0.1", 1, "/rooms", net), post);
    Ear e3;
    nowhere.addListener(&e3);
    nowhere.connect({"v", small.ticket("C")});
    ASSERT_TRUE(pumpUntil({&q}, [&] { return !e3.log.empty(); }));
    EXPECT_EQ(e3.log, (std::vector<std::string>{"connectFailed:ServerUnreachable"}));
}

TEST_F(RoomServiceLoopback, APausedClientHoldsEverythingAndDropsAfterTheTimeOut) {
    Device& a = online("A");
    createTable(a, "R", 100);
    Device& b = online("B");
    join(b, "R");
    ASSERT_TRUE(pump([&] { return a.client->roomPlayerCount() == 2; }));
    // Short enough to run out well within the ten seconds a pump may take.
    b.client->setBackgroundTimeout(0.11);
    b.client->setPaused(true);
    // Sent while B is paused but still a member, so the call reaches B's client and has to be held
    // there.
    a.client->rpc("match", "OnClickOkButton", Target::AllViaServer, {});
    ASSERT_TRUE(pump([&] { return a.client->roomPlayerCount() == 1; }));
    EXPECT_EQ(a.ear.log.back(), "playerLeft:B");
    // B's queue was drained all this time, so an empty list means the client itself held the call
    // back.
    EXPECT_TRUE(b.ear.calls.empty());
    // Resuming releases what was held in its order: first the call, then the end of the
    // connection. Neither may be lost because the time ran out in between.
    b.client->setPaused(false);
    ASSERT_TRUE(pump([&] { return !b.client->connected(); }));
    EXPECT_EQ(b.ear.calls, (std::vector<std::string>{"A:OnClickOkButton"}));
    EXPECT_EQ(b.ear.log.back(), "disconnected:BackgroundTimeout");
    EXPECT_FALSE(b.client->connected());
}

TEST_F(RoomServiceLoopback, TwoHundredClientsInAHundredRoomsLoseAndReorderNothing) {
    constexpr int kRooms = 100, kCallsEach = 15;
    std::vector<Device*> hosts, guests;
    // Uses device() and not online(), so that all 200 connect at the same time instead of one
    // after another. The fixture's limit of 300 users leaves room for them.
    for (int r = 0; r < kRooms; ++r) {
        hosts.push_back(&device("H" + std::to_string(r)));
        guests.push_back(&device("G" + std::to_string(r)));
    }
    ASSERT_TRUE(pump([&] {
        for (auto& d : devices)
            if (!d->client->connectedAndReady()) return false;
        return true;
    }));
    for (int r = 0; r < kRooms; ++r) {
        RoomOptions o;
        o.maxPlayers = 2;
        hosts[r]->client->createRoom("room" + std::to_string(r), o, {"myLobby"});
    }
    ASSERT_TRUE(pump([&] {
        for (auto* h : hosts)
            if (!h->client->inRoom()) return false;
        return true;
    }));
    // Joins start only once every host is in its room, because a guest could otherwise ask for a
    // room that does not exist yet.
    for (int r = 0; r < kRooms; ++r) guests[r]->client->joinRoom("room" + std::to_string(r));
    ASSERT_TRUE(pump([&] {
        // Both sides are checked: the host must have seen its guest and the guest must be in.
        // Calls sent before that could miss one of them and spoil the counts.
        for (int r = 0; r < kRooms; ++r)
            if (hosts[r]->client->roomPlayerCount() != 2 || !guests[r]->client->inRoom())
                return false;
        return true;
    }));
    // The outer loop runs over the calls, so all 100 rooms are busy at once and their traffic is
    // mixed on the server.
    for (int i = 0; i < kCallsEach; ++i)
        for (int r = 0; r < kRooms; ++r) {
            ASSERT_TRUE(hosts[r]->client->rpc("match", "m", Target::AllViaServer, {i}));
            ASSERT_TRUE(guests[r]->client->rpc("match", "m", Target::AllViaServer, {i}));
        }
    ASSERT_TRUE(pump([&] {
        for (auto& d : devices)
            if (d->ear.calls.size() < 2 * kCallsEach) return false;
        return true;
    }));
    for (int r = 0; r < kRooms; ++r) {
        const auto& h = hosts[r]->ear.calls;
        // The wait above ends at 30 or more, so the exact count is what would reveal a call
        // delivered twice.
        ASSERT_EQ(h.size(), 2u * kCallsEach);
        EXPECT_EQ(h, guests[r]->ear.calls) << "room " << r;
        // The next number due from each sender, starting at 0. After "H7:m:0" the next call from
        // H7 must be "H7:m:1", so a lost or swapped call fails, while the two senders may
        // interleave freely.
        std::map<std::string, int> next;
        for (const auto& c : h) {
            auto sender = c.substr(0, c.find(':'));
            // A call from anyone but the room's two members would have leaked in from another
            // room.
            EXPECT_TRUE(sender == hosts[r]->user || sender == guests[r]->user) << c;
            EXPECT_EQ(c, sender + ":m:" + std::to_string(next[sender]++));
        }
    }
}

}  // namespace

namespace {

TEST_F(RoomServiceLoopback, ABanInTheMiddleOfAGameEndsTheSessionAsARefusedTicket) {
    Device& a = online("A");
    createTable(a, "R", 100);
    Device& b = online("B");
    join(b, "R");
    // B is connected and seated at this point, so the ban has to act on a running session and not
    // just on the next connection.
    server.core().setBanned({"B"});
    ASSERT_TRUE(pump([&] { return !b.client->connected(); }));
    EXPECT_EQ(b.ear.log.back(), "disconnected:InvalidTicket");
    ASSERT_TRUE(pump([&] { return a.client->roomPlayerCount() == 1; }));
    EXPECT_EQ(a.ear.log.back(), "playerLeft:B");
    // Refused from then on, as any bad ticket.
    Device& again = device("B");
    // The server still issued B a fresh ticket in device(), so it is on connecting that the ban is
    // applied.
    ASSERT_TRUE(pump([&] { return !again.ear.log.empty(); }));
    EXPECT_EQ(again.ear.log, (std::vector<std::string>{"connectFailed:InvalidTicket"}));
}

}  // namespace
