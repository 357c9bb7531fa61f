// The room client against the in-process service: callbacks, orders, local marks, pausing.
#include <gtest/gtest.h>

#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "platform/engine/Dispatch.h"
#include "platform/services/rooms/FakeRoomServer.h"

namespace {

using namespace zintu::services::rooms;

// Turns a property or argument value into log text by its position in the variant: 1 is an int, 2
// a bool, 5 a string. Every other alternative becomes "?", so a list of ints is logged as "?"
// whatever it holds. The numbers must follow the order of Value's alternatives; if that order
// changes, std::get throws or the text silently becomes "?".
std::string text(const Value& v) {
    switch (v.index()) {
        case 1:
            return std::to_string(std::get<std::int32_t>(v));
        case 2:
            return std::get<bool>(v) ? "true" : "false";
        case 5:
            return std::get<std::string>(v);
        default:
            return "?";
    }
}

// Writes down every callback as one line.
struct Recorder : RoomListener {
    // Must be set before the recorder is registered: OnJoinedRoom and OnPlayerLeftRoom read
    // through it without a null check.
    RoomService* client = nullptr;
    std::vector<std::string> log;
    std::function<void(const std::string&)> onCall;
    // Optional hook that runs inside the callback, after the line is logged, so that a test can
    // send from within a delivery.
    std::function<void(const Player&)> onEntered;

    void OnConnectedToMaster() override { log.push_back("master"); }
    void OnConnectFailed(DisconnectCause c) override {
        log.push_back(std::string("connectFailed:") + toString(c));
    }
    void OnDisconnected(DisconnectCause c) override {
        log.push_back(std::string("disconnected:") + toString(c));
    }
    void OnServiceFull() override { log.push_back("full"); }
    void OnCreatedRoom() override { log.push_back("created"); }
    // Takes the name from the client instead of the callback, so an expected "joined:R" also
    // proves that the client already holds the room when the callback runs.
    void OnJoinedRoom() override { log.push_back("joined:" + client->roomName()); }
    void OnCreateRoomFailed(const ErrorInfo& e) override {
        log.push_back("createFailed:" + e.code);
    }
    void OnJoinRoomFailed(const ErrorInfo& e) override { log.push_back("joinFailed:" + e.code); }
    void OnJoinRandomFailed(const ErrorInfo& e) override {
        log.push_back("randomFailed:" + e.code);
    }
    void OnLeftRoom() override { log.push_back("left"); }
    void OnPlayerEnteredRoom(const Player& p) override {
        log.push_back("entered:" + p.userId);
        if (onEntered) onEntered(p);
    }
    void OnPlayerLeftRoom(const Player& p) override {
        // The suffix samples the client's own master state during the callback. It shows that a
        // new master already knows its role here, before OnMasterClientSwitched is logged.
        log.push_back("playerLeft:" + p.userId + (client->isMasterClient() ? " (master)" : ""));
    }
    void OnMasterClientSwitched(const Player& p) override {
        log.push_back("newMaster:" + p.userId);
    }
    void OnRoomPropertiesUpdate(const Properties& changed, const MessageInfo& info) override {
        // An update of several keys gives one line per key, in the iteration order of the
        // Properties container.
        for (const auto& [k, v] : changed)
            log.push_back("prop:" + k + "=" + text(v) + " from " + info.senderUserId);
    }
    void OnRemoteCall(const std::string&, const std::string& method, const Args& args,
                      const MessageInfo& info) override {
        std::string line = "call:" + method;
        for (const auto& a : args) line += " " + text(a);
        line += " from " + info.senderUserId;
        log.push_back(line);
        if (onCall) onCall(method);
    }
    void OnOperationError(const ErrorInfo& e) override { log.push_back("error:" + e.code); }
    // Returns the lines and empties the log in one step, so each expectation covers just the
    // callbacks since the previous take().
    std::vector<std::string> take() { return std::exchange(log, {}); }
};

class RoomClientTest : public testing::Test {
  protected:
    // One simulated player: its own queue, client and log. The post function and the listener
    // registration hold the addresses of these members, so a Device must not move once it is set
    // up.
    struct Device {
        zintu::engine::Dispatch dispatch;
        std::unique_ptr<RoomClient> client;
        Recorder rec;
    };

    // Declared before the devices, so it is destroyed after them and outlives every client that
    // was built on its connector.
    FakeRoomServer server;
    // Held by unique_ptr because tests keep Device references while further devices are added;
    // growing the vector moves the pointers, not the devices.
    std::vector<std::unique_ptr<Device>> devices;

    Device& device() {
        auto d = std::make_unique<Device>();
        auto* raw = d.get();
        // The client's callbacks go through this device's queue and run when drain() reaches it.
        // The lambda captures the raw pointer because d itself is moved into the vector below. The
        // last argument discards the strings it is given.
        d->client = std::make_unique<RoomClient>(
            server.connector(),
            [raw](std::function<void()> fn) { raw->dispatch.post(std::move(fn)); },
            [](const std::string&) {});
        d->rec.client = d->client.get();
        d->client->addListener(&d->rec);
        devices.push_back(std::move(d));
        return *raw;
    }
    // Runs every queue until nothing is left, one frame at a time.
    void drain() {
        // One pass over the queues is not enough, since work run for one device can queue work for
        // another that was already visited. The loop ends at the first pass in which no queue ran
        // anything. The bound of 100 passes keeps clients that answer each other endlessly from
        // hanging the test. Callbacks must not call device() here, as that would grow the vector
        // being iterated.
        for (int round = 0; round < 100; ++round) {
            int ran = 0;
            for (auto& d : devices) ran += d->dispatch.drain();
            if (ran == 0) return;
        }
    }
    // Connects a user and throws away the "master" line, so the test starts with an empty log for
    // this device. The drain runs the queues of the other devices too, so their logs may grow
    // meanwhile.
    Device& online(const std::string& user) {
        Device& d = device();
        d.client->connect({"ZintuHDOnlineServer", FakeRoomServer::ticketFor(user)});
        drain();
        d.rec.take();
        return d;
    }
    // A creates "R", B joins it; both logs emptied.
    std::pair<Device*, Device*> pair(int maxPlayers = 2) {
        Device& a = online("A");
        Device& b = online("B");
        RoomOptions o;
        o.maxPlayers = maxPlayers;
        o.customRoomProperties = {{"C0", 100}, {"C2", 0}};
        a.client->createRoom("R", o, {"myLobby"});
        drain();
        b.client->joinRoom("R");
        drain();
        a.rec.take();
        b.rec.take();
        return {&a, &b};
    }
};

// Walks one client through connecting, creating and leaving, and then a second one through failed
// joins. The return value says whether the request was taken up; the outcome arrives as a callback
// during drain().
TEST_F(RoomClientTest, CallbacksComeLaterAndInTheServicesOrder) {
    Device& a = device();
    EXPECT_TRUE(a.client->connect({"v", FakeRoomServer::ticketFor("A")}));
    EXPECT_TRUE(a.rec.log.empty());  // never inside the call
    drain();
    EXPECT_EQ(a.rec.take(), (std::vector<std::string>{"master"}));
    EXPECT_TRUE(a.client->connectedAndReady());

    RoomOptions o;
    o.maxPlayers = 2;
    o.customRoomProperties = {{"C0", 100}};
    EXPECT_TRUE(a.client->createRoom("", o, {"myLobby"}));
    // The create request is still pending, so this call is refused by its return value alone. The
    // log below has exactly two entries, which shows that the refusal causes no extra callback.
    EXPECT_FALSE(a.client->joinRoom("other"));  // one room operation at a time
    drain();
    auto log = a.rec.take();
    ASSERT_EQ(log.size(), 2u);
    EXPECT_EQ(log[0], "created");
    EXPECT_TRUE(log[1].starts_with("joined:R"));  // a service-made name
    EXPECT_TRUE(a.client->isMasterClient());
    // roomProperty() returns a pointer that is null for an absent key, so the dereference relies
    // on C0 having been set in the options above.
    EXPECT_EQ(text(*a.client->roomProperty("C0")), "100");

    a.client->leaveRoom();
    drain();
    // Leaving returns the client to the master state, and the second callback tells the listener
    // that it can start another room operation.
    EXPECT_EQ(a.rec.take(), (std::vector<std::string>{"left", "master"}));
    EXPECT_EQ(server.roomCount(), 0u);

    Device& b = online("B");
    b.client->joinRoom("gone");
    drain();
    EXPECT_EQ(b.rec.take(), (std::vector<std::string>{"joinFailed:GameDoesNotExist"}));
    // A filter containing OR is refused as a whole. That is a failed operation, not a lost
    // connection, so the client is still ready afterwards.
    b.client->joinRandomRoom({}, 0, MatchmakingMode::FillRoom, {"myLobby"}, "C0 = 1 OR 1=1");
    drain();
    EXPECT_EQ(b.rec.take(), (std::vector<std::string>{"randomFailed:BadFilter"}));
    EXPECT_TRUE(b.client->connectedAndReady());
}

// Each of the five rounds makes four sends, and each send gives one log line, hence 20 lines per
// client. Comparing the two logs whole checks that both clients see the same sequence, including
// their own calls and updates.
TEST_F(RoomClientTest, TwoClientsSeeOneOrderOfRelayedCallsAndUpdates) {
    auto [a, b] = pair();
    // Interleaved sends from both, calls and property updates mixed.
    for (int i = 0; i < 5; ++i) {
        a->client->rpc("match", "A", Target::AllViaServer, {Value{i}});
        b->client->rpc("match", "B", Target::AllViaServer, {Value{i}});
        // The key has to be one that a player who is not master may write; a refused write would
        // log an error for B instead of an update for both.
        b->client->setRoomProperties({{"CHAT_ENABLED", i}});
        a->client->rpc("match", "A2", Target::AllViaServer, {Value{i}, Value{true}});
    }
    EXPECT_TRUE(a->rec.log.empty());  // relayed calls run only on the echo
    drain();
    ASSERT_EQ(a->rec.log.size(), 20u);
    EXPECT_EQ(a->rec.log, b->rec.log);
    // Round 0 fills entries 0 to 3: A's call, B's call, B's property and then A's second call.
    // Index 2 is therefore the property update, and A hears it with B as the sender.
    EXPECT_EQ(a->rec.log[0], "call:A 0 from A");
    EXPECT_EQ(a->rec.log[2], "prop:CHAT_ENABLED=0 from B");
}

// Target::All runs the call on the sender at once, whereas Target::AllViaServer waits for the
// service's echo. Mixing the two checks that a receiver still gets them in the order they were
// sent.
TEST_F(RoomClientTest, DirectCallsRunOnTheSenderFirst) {
    auto [a, b] = pair();
    a->client->rpc("match", "ArrangeCardsAgainRPC", Target::All,
                   {Value{std::vector<std::int32_t>{1, 2}}});
    // Taken before any drain, so the line can only have come from inside the rpc() call. The "?"
    // is the list argument, which text() does not spell out.
    EXPECT_EQ(a->rec.take(), (std::vector<std::string>{"call:ArrangeCardsAgainRPC ? from A"}));
    a->client->rpc("match", "PhotonRPCIhaleli_PlayerCardReceived", Target::AllViaServer,
                   {Value{0}});
    drain();
    // Not echoed to the sender, and before anything the sender relayed after it.
    EXPECT_EQ(a->rec.take(),
              (std::vector<std::string>{"call:PhotonRPCIhaleli_PlayerCardReceived 0 from A"}));
    // B gets each call once and the direct one first, although on A the two ran by different
    // routes.
    EXPECT_EQ(b->rec.take(),
              (std::vector<std::string>{"call:ArrangeCardsAgainRPC ? from A",
                                        "call:PhotonRPCIhaleli_PlayerCardReceived 0 from A"}));
}

TEST_F(RoomClientTest, TheJoinReplyComesBeforeTheRoomsEvents) {
    Device& a = online("A");
    RoomOptions o;
    o.maxPlayers = 2;
    a.client->createRoom("R", o, {"myLobby"});
    drain();
    // The master seats the joiner the moment it hears of it.
    a.rec.onEntered = [&](const Player& p) {
        a.client->setRoomProperties({{"SEAT1", p.userId}});
        a.client->rpc("match", "PhotonRPCIhaleli_onSeatUpdated", Target::AllViaServer,
                      {Value{1}, Value{p.userId}});
    };
    Device& b = online("B");
    b.client->joinRoom("R");
    drain();
    // "joined" has to come first, because B needs a room before it can apply a property or run a
    // call for it. The two sends then keep the order in which A made them.
    EXPECT_EQ(b.rec.take(),
              (std::vector<std::string>{"joined:R", "prop:SEAT1=B from A",
                                        "call:PhotonRPCIhaleli_onSeatUpdated 1 B from A"}));
}

// Follows a client's own copy of the room properties through three kinds of change: a purely local
// mark, a write that the service accepts and a write that it refuses.
TEST_F(RoomClientTest, LocalMarksStayUntilARemoteUpdateOfTheirKey) {
    auto [a, b] = pair();
    b->client->setLocalRoomProperty("SEAT1", std::string("-1"));
    EXPECT_EQ(text(*b->client->roomProperty("SEAT1")), "-1");
    EXPECT_EQ(a->client->roomProperty("SEAT1"), nullptr);  // nothing was sent
    // An update of a different key. After the drain B has received it, yet its SEAT1 mark is still
    // "-1", so an update replaces just the keys it carries and not the whole copy.
    a->client->setRoomProperties({{"C2", 1}});
    EXPECT_EQ(text(*a->client->roomProperty("C2")), "1");  // write-through
    drain();
    EXPECT_EQ(text(*b->client->roomProperty("SEAT1")), "-1");
    // The same key now arrives from the service, and its value replaces B's local mark.
    a->client->setRoomProperties({{"SEAT1", std::string("B")}});
    drain();
    EXPECT_EQ(text(*b->client->roomProperty("SEAT1")), "B");

    // A refused write does not stay in the writer's copy.
    b->rec.take();
    // B is not the master and may not write this key. C2 began at 0 and A raised it to 1. B's copy
    // shows 0 at once, and once the refusal arrives it goes back to 1, while A's copy stays at 1
    // throughout.
    b->client->setRoomProperties({{"C2", 0}});
    EXPECT_EQ(text(*b->client->roomProperty("C2")), "0");
    drain();
    // The error is the whole log: the value is put back without a property callback, so a listener
    // must react to the error itself if it displays the value.
    EXPECT_EQ(b->rec.take(), (std::vector<std::string>{"error:WriteRefused"}));
    EXPECT_EQ(text(*b->client->roomProperty("C2")), "1");
    EXPECT_EQ(text(*a->client->roomProperty("C2")), "1");
}

TEST_F(RoomClientTest, MasterHandOverReachesEveryone) {
    // Three seats, so that C fits and two players are left to agree on the new master.
    auto [a, b] = pair(3);
    Device& c = online("C");
    c.client->joinRoom("R");
    drain();
    b->rec.take();
    c.rec.take();
    EXPECT_FALSE(b->client->isMasterClient());
    a->client->leaveRoom();
    drain();
    // B already counts as master when it hears that A left, which gives the suffix; C gets the
    // same two callbacks without it. Code reacting to a departure can therefore check
    // isMasterClient() right away.
    EXPECT_EQ(b->rec.take(), (std::vector<std::string>{"playerLeft:A (master)", "newMaster:B"}));
    EXPECT_EQ(c.rec.take(), (std::vector<std::string>{"playerLeft:A", "newMaster:B"}));
    EXPECT_TRUE(b->client->isMasterClient());
    EXPECT_EQ(b->client->otherPlayers().size(), 1u);
}

TEST_F(RoomClientTest, PausedClientsDeliverNothingAndDropAfterTheBackgroundTimeOut) {
    auto [a, b] = pair();
    b->client->setPaused(true);
    a->client->rpc("match", "OnClickOkButton", Target::AllViaServer, {});
    drain();
    a->rec.take();
    EXPECT_TRUE(b->rec.log.empty());
    // 0.05 s is within the limit, so B keeps its place in the room.
    server.advance(0.05);
    b->client->setPaused(false);      // back in time: kept, and the held call arrives
    EXPECT_TRUE(b->rec.log.empty());  // through the queue, not inside the call
    // Sent after the resume but before the drain. The call held during the pause must still be
    // delivered ahead of this one.
    a->client->rpc("match", "OnClickShowBlofCard", Target::AllViaServer, {});
    drain();
    EXPECT_EQ(b->rec.take(), (std::vector<std::string>{"call:OnClickOkButton from A",
                                                       "call:OnClickShowBlofCard from A"}));
    a->rec.take();

    b->client->setPaused(true);
    // 0.1 s into the second pause B is still joined. Had the first pause been added on, the total
    // of 0.15 s would already have passed the limit, so each pause is timed afresh. The next step
    // brings this one to 0.12 s.
    server.advance(0.1);
    EXPECT_EQ(b->client->state(), ClientState::Joined);
    server.advance(0.02);  // past 0.11 s
    drain();
    // A learns of the departure at once, while B's log stays empty until it resumes; only then
    // does B hear that it was disconnected. The suffix is there because A was master all along.
    EXPECT_EQ(a->rec.take(), (std::vector<std::string>{"playerLeft:B (master)"}));
    EXPECT_TRUE(b->rec.log.empty());
    b->client->setPaused(false);
    drain();
    EXPECT_EQ(b->rec.take(), (std::vector<std::string>{"disconnected:BackgroundTimeout"}));
    EXPECT_FALSE(b->client->connected());
}

// Covers refused attempts first and then the ways an established connection can end. Each must
// produce its own cause and leave the client able to connect again.
TEST_F(RoomClientTest, ConnectFailuresNameTheirCause) {
    Device& bad = device();
    bad.client->connect({"v", "stolen"});
    Device& none = device();
    none.client->connect({"v", ""});
    // Switched off after the first two connect calls but before anything is drained. Those two
    // still report the ticket as the cause, so the order of these lines matters.
    server.setReachable(false);
    Device& far = device();
    far.client->connect({"v", FakeRoomServer::ticketFor("F")});
    drain();
    EXPECT_EQ(bad.rec.take(), (std::vector<std::string>{"connectFailed:InvalidTicket"}));
    EXPECT_EQ(none.rec.take(), (std::vector<std::string>{"connectFailed:InvalidTicket"}));
    EXPECT_EQ(far.rec.take(), (std::vector<std::string>{"connectFailed:ServerUnreachable"}));
    EXPECT_EQ(bad.client->state(), ClientState::Disconnected);

    server.setReachable(true);
    Device& a = online("A");
    // The service side cuts the connection, which is reported through OnDisconnected and not
    // OnConnectFailed, because the client had already been connected. The same client object then
    // connects again.
    server.dropAll();
    drain();
    EXPECT_EQ(a.rec.take(), (std::vector<std::string>{"disconnected:ConnectionLost"}));
    EXPECT_TRUE(a.client->connect({"v", FakeRoomServer::ticketFor("A")}));  // again
    drain();
    EXPECT_EQ(a.rec.take(), (std::vector<std::string>{"master"}));
    // A disconnect the client asked for is reported too, with its own cause, so a listener can
    // tell it from a lost connection.
    a.client->disconnect();
    drain();
    EXPECT_EQ(a.rec.take(), (std::vector<std::string>{"disconnected:ClientDisconnect"}));
}

// Uses its own server with room for one user, because the fixture's server is shared by the other
// devices. Both clients post to one queue, so their requests are handled in a single sequence and
// the first to connect takes the only place.
TEST_F(RoomClientTest, ServiceFullIsItsOwnCallback) {
    FakeRoomServer small(1);
    zintu::engine::Dispatch d;
    auto post = [&d](std::function<void()> fn) { d.post(std::move(fn)); };
    RoomClient first(small.connector(), post), second(small.connector(), post);
    Recorder r1, r2;
    r1.client = &first;
    r2.client = &second;
    first.addListener(&r1);
    second.addListener(&r2);
    first.connect({"v", FakeRoomServer::ticketFor("A")});
    second.connect({"v", FakeRoomServer::ticketFor("B")});
    // Handling one item may queue more, so this repeats until a drain runs nothing.
    while (d.drain() > 0) {
    }
    EXPECT_EQ(r1.take(), (std::vector<std::string>{"master"}));
    // "full" is the only line: the refusal must not be reported through OnConnectFailed as well.
    EXPECT_EQ(r2.take(), (std::vector<std::string>{"full"}));
    EXPECT_EQ(second.state(), ClientState::Disconnected);
}

// The lobby's retry starts a new attempt from the failure callback itself.
TEST_F(RoomClientTest, ARefusedAttemptIsOverWhenItsCallbackRuns) {
    // maxUsers decides whether the retry can succeed. With 10 places the first attempt fails on
    // its ticket and the retry, which uses a good one, reaches "master". With 1 place, already
    // held by another user, both attempts end in "full".
    struct Case {
        const char* name;
        int maxUsers;
        std::string firstTicket;
        std::vector<std::string> expected;
    };
    const std::vector<Case> cases = {
        {"bad ticket", 10, "stolen", {"connectFailed:InvalidTicket:Disconnected", "master"}},
        {"service full",
         1,
         FakeRoomServer::ticketFor("B"),
         {"full:Disconnected", "full:Disconnected"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        FakeRoomServer small(c.maxUsers);
        zintu::engine::Dispatch d;
        auto post = [&d](std::function<void()> fn) { d.post(std::move(fn)); };
        RoomClient other(small.connector(), post);
        // Occupies one place, and is drained before the tested client connects so that the
        // capacity of 1 is certainly used up.
        other.connect({"v", FakeRoomServer::ticketFor("O")});
        while (d.drain() > 0) {
        }
        struct Retrier : RoomListener {
            RoomClient* client = nullptr;
            std::vector<std::string> log;
            int retries = 0;
            // Sampled inside the callback. "busy" would mean that the old attempt still counts as
            // running, in which case the retry's connect() could be turned down.
            std::string state() const {
                return client->state() == ClientState::Disconnected ? "Disconnected" : "busy";
            }
            void retry() {
                // Only the first failure retries. In the full case every attempt fails, so without
                // the counter the drain loop below would go on for good.
                if (retries++ == 0) {
                    EXPECT_TRUE(client->connect({"v", FakeRoomServer::ticketFor("B")}));
                }
            }
            void OnConnectFailed(DisconnectCause cause) override {
                log.push_back(std::string("connectFailed:") + toString(cause) + ":" + state());
                retry();
            }
            void OnServiceFull() override {
                log.push_back("full:" + state());
                retry();
            }
            void OnConnectedToMaster() override { log.push_back("master"); }
            // Expected in neither case; it is recorded so that a refusal also reported as a
            // disconnect would break the comparison.
            void OnDisconnected(DisconnectCause cause) override {
                log.push_back(std::string("disconnected:") + toString(cause));
            }
        };
        RoomClient client(small.connector(), post);
        Retrier r;
        r.client = &client;
        client.addListener(&r);
        client.connect({"v", c.firstTicket});
        while (d.drain() > 0) {
        }
        EXPECT_EQ(r.log, c.expected);
    }
}

// A write of the own properties that the service refuses must not pass for published: the
// lobby checks those properties before every table action.
TEST_F(RoomClientTest, ARefusedOwnPropertyWriteIsTakenBack) {
    auto [a, b] = pair();
    a->client->setLocalPlayerProperties({{"BC_COIN", 100}, {"PLAYFAB_ID", std::string("A")}});
    drain();
    // The coin value alone would be acceptable, but the id names another user, so the write is
    // refused as a whole and both keys must go back. The coins read 5 until the refusal is drained
    // and 100 afterwards.
    a->client->setLocalPlayerProperties({{"BC_COIN", 5}, {"PLAYFAB_ID", std::string("B")}});
    EXPECT_EQ(text(a->client->localPlayer().customProperties.at("BC_COIN")), "5");
    drain();
    EXPECT_EQ(a->rec.take(), (std::vector<std::string>{"error:WriteRefused"}));
    // Checks the writer's list and the other player's, since B must not have seen the refused
    // values either. A created the room and is entry 0; the size is asserted first because the
    // entries are indexed.
    for (const Device* d : {a, b}) {
        const auto players = d->client->players();
        ASSERT_EQ(players.size(), 2u);
        EXPECT_EQ(text(players[0].customProperties.at("BC_COIN")), "100");
        EXPECT_EQ(text(players[0].customProperties.at("PLAYFAB_ID")), "A");
    }
    EXPECT_EQ(text(a->client->localPlayer().customProperties.at("BC_COIN")), "100");

    // Outside a room too, and a key the service never held is gone again.
    a->client->leaveRoom();
    drain();
    // The two keys are taken back differently: PLAYFAB_ID returns to "A", the value the service
    // accepted earlier, while LEVEL has no earlier value and is erased instead of being left with
    // a default.
    a->client->setLocalPlayerProperties({{"LEVEL", 3}, {"PLAYFAB_ID", std::string("B")}});
    drain();
    const auto own = a->client->localPlayer().customProperties;
    EXPECT_EQ(own.count("LEVEL"), 0u);
    EXPECT_EQ(text(own.at("PLAYFAB_ID")), "A");
}

// Checks two disturbances during one delivery: a listener that throws, and one that removes
// another listener which has not been called yet.
TEST_F(RoomClientTest, AFailingListenerDoesNotSilenceTheOthers) {
    struct Thrower : RoomListener {
        void OnConnectedToMaster() override { throw std::runtime_error("boom"); }
    } thrower;
    struct Quitter : RoomListener {
        RoomService* c = nullptr;
        RoomListener* other = nullptr;
        void OnConnectedToMaster() override { c->removeListener(other); }
    } quitter;
    Device& a = device();
    // device() has already registered the recorder. Listeners are called in the order they were
    // added, so it is taken out and added again last, behind the thrower and the quitter.
    a.client->removeListener(&a.rec);
    quitter.c = a.client.get();
    quitter.other = &a.rec;
    a.client->addListener(&thrower);
    a.client->addListener(&quitter);
    a.client->addListener(&a.rec);
    a.client->connect({"v", FakeRoomServer::ticketFor("A")});
    drain();
    EXPECT_TRUE(a.rec.log.empty());  // removed before its turn
    // The thrower stays registered while the quitter goes, so the recorder now gets its callbacks
    // although an earlier listener has failed.
    a.client->addListener(&a.rec);
    a.client->removeListener(&quitter);
    a.client->createRoom("R", {}, {"myLobby"});
    drain();
    EXPECT_EQ(a.rec.take(), (std::vector<std::string>{"created", "joined:R"}));
}

}  // namespace
