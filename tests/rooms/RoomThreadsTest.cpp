// The room service on several socket threads: connections start on different threads and move
// to their room's when they enter it. Whatever thread a member came from, the room keeps one
// order for everyone, the master hand-over works, and a silent connection is let go.
#include <atomic>
#include <barrier>
#include <thread>

#include "RoomServiceLoopbackTest.h"

namespace {

using zintu::test::rooms::LoopbackServer;
using zintu::test::rooms::RawSocket;
using json = nlohmann::json;
namespace wire = zintu::services::rooms::wire;

constexpr const char* kVersion = "ZintuHDOnlineServer";

LoopbackServer::Tune threads(int n, std::chrono::milliseconds idle = std::chrono::seconds(30)) {
    return [n, idle](zintu::server::Options& o, zintu::server::rooms::RoomOptions& ro) {
        o.socketThreads = n;
        ro.limits.idleTimeout = idle;
    };
}

std::unique_ptr<RawSocket> member(LoopbackServer& server, const std::string& user) {
    auto s = std::make_unique<RawSocket>(server.port(), "/rooms");
    json r = s->say({{"op", "hello"}, {"ticket", server.ticket(user)}, {"version", kVersion}});
    EXPECT_EQ(r["ev"], "connected") << user;
    return s;
}

json call(const std::string& method, int seq) {
    return {{"op", "rpc"},
            {"channel", "match"},
            {"method", method},
            {"target", "server"},
            {"args", {{{"i", seq}}}}};
}

// A room event as one comparable line: who sent or entered, and which call.
std::string line(const json& j) {
    std::string ev = j.value("ev", "?");
    if (ev == "rpc")
        return "rpc " + j["sender"]["userId"].get<std::string>() + " " +
               j["method"].get<std::string>() + " " + std::to_string(j["args"][0]["i"].get<int>());
    if (ev == "entered") return "entered " + j["player"]["userId"].get<std::string>();
    if (ev == "roomProps")
        return "room " + j["sender"]["userId"].get<std::string>() + " " + j["props"].dump();
    if (ev == "playerProps")
        return "player " + std::to_string(j["actor"].get<int>()) + " " + j["props"].dump();
    if (ev == "playerLeft")
        return "left " + std::to_string(j["actor"].get<int>()) + " master " +
               std::to_string(j["master"].get<int>());
    return ev;
}

// Reads room events until `ends` calls named end have come (or the connection closed).
std::vector<std::string> readUntil(RawSocket& s, const std::string& end, int ends = 1) {
    std::vector<std::string> out;
    for (int i = 0; i < 100000 && ends > 0; ++i) {
        json j = s.read();
        if (j.value("ev", "") == "closed") {
            out.push_back("closed");
            break;
        }
        out.push_back(line(j));
        if (j.value("ev", "") == "rpc" && j["method"] == end) --ends;
    }
    return out;
}

TEST(RoomThreads, MembersFromEveryThreadSeeOneOrderWhileOthersJoinMidStream) {
    LoopbackServer server(10000, threads(4));
    constexpr int kCalls = 100;
    const std::vector<std::string> users = {"H", "P1", "P2", "P3", "P4", "P5"};
    std::vector<std::unique_ptr<RawSocket>> s;
    // Six connections on four threads, handed out in turn: no room can start with all of them.
    for (const auto& u : users) s.push_back(member(server, u));
    EXPECT_EQ(s[0]->say({{"op", "create"}, {"name", "T"}, {"maxPlayers", 8}})["ev"], "created");
    EXPECT_EQ(s[0]->read()["ev"], "joined");
    EXPECT_EQ(s[1]->say({{"op", "join"}, {"name", "T"}})["ev"], "joined");

    // The two seated ones call while the other four join and call too. Once everyone is in,
    // each ends with a last call; every member reads until it has heard all of those.
    std::barrier in(static_cast<std::ptrdiff_t>(users.size()));
    std::vector<std::vector<std::string>> seen(users.size());
    std::vector<std::thread> runs;
    const int members = static_cast<int>(users.size());
    for (std::size_t i = 0; i < users.size(); ++i) {
        runs.emplace_back([&, i] {
            auto& me = *s[i];
            if (i >= 2) {
                EXPECT_EQ(me.say({{"op", "join"}, {"name", "T"}})["ev"], "joined");
            }
            for (int k = 0; k < kCalls; ++k) me.send(call("Move", k).dump());
            in.arrive_and_wait();
            me.send(call("End", static_cast<int>(i)).dump());
            seen[i] = readUntil(me, "End", members);
        });
    }
    for (auto& t : runs) t.join();

    const auto& all = seen[0];
    ASSERT_FALSE(all.empty());
    EXPECT_NE(all.back(), "closed");
    // Each sender's calls in the order sent, none lost, in what the host saw.
    for (const auto& u : users) {
        int next = 0;
        for (const auto& l : all)
            if (l.starts_with("rpc " + u + " Move ")) {
                EXPECT_EQ(l, "rpc " + u + " Move " + std::to_string(next++));
            }
        EXPECT_EQ(next, kCalls) << u;
    }
    // Every other member saw exactly what the host saw after that member entered.
    for (std::size_t i = 1; i < users.size(); ++i) {
        auto entered = std::find(all.begin(), all.end(), "entered " + users[i]);
        ASSERT_NE(entered, all.end()) << users[i];
        std::vector<std::string> after(entered + 1, all.end());
        EXPECT_EQ(seen[i], after) << users[i];
    }
}

TEST(RoomThreads, RoomsRelaySideBySideEachInOneOrderOfItsOwn) {
    // Calls and property writes of many rooms at once, on every thread: each room keeps one
    // order for its members, each sender's frames in the order sent, nothing from another room.
    LoopbackServer server(10000, threads(4));
    constexpr int kRooms = 8, kSeats = 3, kRounds = 40;
    std::vector<std::vector<std::unique_ptr<RawSocket>>> rooms(kRooms);
    auto user = [](int r, int seat) {
        return "R" + std::to_string(r) + "S" + std::to_string(seat);
    };
    for (int r = 0; r < kRooms; ++r) {
        for (int seat = 0; seat < kSeats; ++seat) rooms[r].push_back(member(server, user(r, seat)));
        std::string name = "T" + std::to_string(r);
        ASSERT_EQ(
            rooms[r][0]->say({{"op", "create"}, {"name", name}, {"maxPlayers", kSeats}})["ev"],
            "created");
        ASSERT_EQ(rooms[r][0]->read()["ev"], "joined");
        for (int seat = 1; seat < kSeats; ++seat) {
            ASSERT_EQ(rooms[r][seat]->say({{"op", "join"}, {"name", name}})["ev"], "joined");
            for (int before = 0; before < seat; ++before)
                EXPECT_EQ(rooms[r][before]->readEvent("entered")["player"]["userId"],
                          user(r, seat));
        }
    }
    std::barrier go(kRooms * kSeats);
    std::vector<std::vector<std::vector<std::string>>> seen(
        kRooms, std::vector<std::vector<std::string>>(kSeats));
    std::vector<std::thread> runs;
    for (int r = 0; r < kRooms; ++r)
        for (int seat = 0; seat < kSeats; ++seat)
            runs.emplace_back([&, r, seat] {
                auto& me = *rooms[r][seat];
                std::string key = "K" + std::to_string(seat);
                go.arrive_and_wait();
                for (int k = 0; k < kRounds; ++k) {
                    me.send(call("Move", k).dump());
                    if (k % 4 == 1)
                        me.send(json{{"op", "setRoom"}, {"props", {{key, {{"i", k}}}}}}.dump());
                    if (k % 4 == 3)
                        me.send(json{{"op", "setPlayer"}, {"props", {{"P", {{"i", k}}}}}}.dump());
                }
                me.send(call("End", seat).dump());
                seen[r][seat] = readUntil(me, "End", kSeats);
            });
    for (auto& t : runs) t.join();

    for (int r = 0; r < kRooms; ++r) {
        const auto& all = seen[r][0];
        for (int seat = 1; seat < kSeats; ++seat) EXPECT_EQ(seen[r][seat], all) << user(r, seat);
        // 40 calls, 10 room writes and 10 player writes of each seat, then its end.
        ASSERT_EQ(all.size(), static_cast<std::size_t>(kSeats * (kRounds + 20 + 1))) << r;
        for (int seat = 0; seat < kSeats; ++seat) {
            std::string u = user(r, seat);
            int move = 0, write = 1;
            for (const auto& l : all) {
                if (l.starts_with("rpc " + u + " Move ")) {
                    EXPECT_EQ(l, "rpc " + u + " Move " + std::to_string(move++));
                }
                if (l.starts_with("room " + u + " ")) {
                    json expected = {{"K" + std::to_string(seat), {{"i", write}}}};
                    EXPECT_EQ(l, "room " + u + " " + expected.dump());
                    write += 4;
                }
            }
            EXPECT_EQ(move, kRounds) << u;
            EXPECT_EQ(write, kRounds + 1) << u;
        }
        for (const auto& l : all)
            EXPECT_TRUE(l.starts_with("rpc R" + std::to_string(r) + "S") ||
                        l.starts_with("room R" + std::to_string(r) + "S") ||
                        l.starts_with("player "))
                << l;
    }
}

TEST(RoomThreads, TheMasterLeavingMidRelayHandsOverToTheNextMemberWhereverItCameFrom) {
    LoopbackServer server(10000, threads(3));
    auto host = member(server, "H");
    auto a = member(server, "A");
    auto b = member(server, "B");
    host->say({{"op", "create"}, {"name", "M"}, {"maxPlayers", 4}});
    json joinedHost = host->read();
    ASSERT_EQ(joinedHost["ev"], "joined");
    int hostActor = joinedHost["actor"];
    json ja = a->say({{"op", "join"}, {"name", "M"}});
    json jb = b->say({{"op", "join"}, {"name", "M"}});
    ASSERT_EQ(ja["ev"], "joined");
    ASSERT_EQ(jb["ev"], "joined");
    EXPECT_EQ(ja["master"], hostActor);
    int aActor = ja["actor"];

    // A keeps calling while the master's connection drops without a word.
    std::thread calls([&] {
        for (int k = 0; k < 60; ++k) a->send(call("Move", k).dump());
    });
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
    host->ws.next_layer().close();
    calls.join();
    a->send(call("End", 0).dump());
    auto seenA = readUntil(*a, "End");
    auto seenB = readUntil(*b, "End");
    // B's own entry reached A first; from there both saw one order.
    ASSERT_FALSE(seenA.empty());
    EXPECT_EQ(seenA.front(), "entered B");
    EXPECT_EQ(std::vector<std::string>(seenA.begin() + 1, seenA.end()), seenB);
    std::string left = "left " + std::to_string(hostActor) + " master " + std::to_string(aActor);
    EXPECT_EQ(std::count(seenB.begin(), seenB.end(), left), 1);
    EXPECT_EQ(std::count_if(seenB.begin(), seenB.end(),
                            [](const std::string& l) { return l.starts_with("rpc A Move "); }),
              60);

    // The new master writes what only the master may; the other member may not.
    a->send(json{{"op", "setRoom"}, {"props", {{"C0", {{"i", 5}}}}}}.dump());
    json props = b->readEvent("roomProps");
    EXPECT_EQ(props["props"]["C0"]["i"], 5);
    EXPECT_EQ(props["sender"]["actor"], aActor);
    EXPECT_EQ(a->readEvent("roomProps")["props"]["C0"]["i"], 5);
    json refused = b->say({{"op", "setRoom"}, {"props", {{"C0", {{"i", 6}}}}}});
    EXPECT_EQ(refused["code"], wire::kWriteRefused);

    // A newcomer from yet another thread joins the new master's room and is heard by both.
    auto c = member(server, "C");
    json jc = c->say({{"op", "join"}, {"name", "M"}});
    ASSERT_EQ(jc["ev"], "joined");
    EXPECT_EQ(jc["master"], aActor);
    EXPECT_EQ(jc["players"].size(), 3u);
    c->send(call("Hi", 1).dump());
    EXPECT_EQ(line(a->readEvent("rpc")), "rpc C Hi 1");
    EXPECT_EQ(line(b->readEvent("rpc")), "rpc C Hi 1");
    EXPECT_EQ(line(c->readEvent("rpc")), "rpc C Hi 1");
}

TEST(RoomThreads, LeavingAndJoiningAgainKeepsTheConnectionServed) {
    // A connection moves with each room it enters; each move must leave it whole.
    LoopbackServer server(10000, threads(4));
    std::vector<std::unique_ptr<RawSocket>> hosts;
    for (int r = 0; r < 4; ++r) {
        hosts.push_back(member(server, "H" + std::to_string(r)));
        hosts.back()->say({{"op", "create"}, {"name", "R" + std::to_string(r)}, {"maxPlayers", 2}});
        ASSERT_EQ(hosts.back()->read()["ev"], "joined");
    }
    auto guest = member(server, "G");
    for (int round = 0; round < 3; ++round) {
        for (int r = 0; r < 4; ++r) {
            std::string room = "R" + std::to_string(r);
            ASSERT_EQ(guest->say({{"op", "join"}, {"name", room}})["ev"], "joined") << room;
            EXPECT_EQ(hosts[r]->readEvent("entered")["player"]["userId"], "G");
            guest->send(call("Move", round).dump());
            EXPECT_EQ(line(hosts[r]->readEvent("rpc")), "rpc G Move " + std::to_string(round));
            EXPECT_EQ(line(guest->readEvent("rpc")), "rpc G Move " + std::to_string(round));
            hosts[r]->send(call("Back", round).dump());
            EXPECT_EQ(line(guest->readEvent("rpc")),
                      "rpc H" + std::to_string(r) + " Back " + std::to_string(round));
            EXPECT_EQ(guest->say({{"op", "leave"}})["ev"], "left");
            EXPECT_EQ(hosts[r]->readEvent("playerLeft")["ev"], "playerLeft");
        }
    }
    EXPECT_EQ(guest->say({{"op", "ping"}, {"t", 7}})["t"], 7);
}

TEST(RoomThreads, ASilentConnectionIsLetGoAndOneThatAnswersPingsStays) {
    using namespace std::chrono_literals;
    LoopbackServer server(10000, threads(2, 400ms));
    auto host = member(server, "H");
    auto quiet = member(server, "Q");
    auto deaf = member(server, "D");
    host->say({{"op", "create"}, {"name", "S"}, {"maxPlayers", 4}});
    ASSERT_EQ(host->read()["ev"], "joined");
    ASSERT_EQ(quiet->say({{"op", "join"}, {"name", "S"}})["ev"], "joined");
    json jd = deaf->say({{"op", "join"}, {"name", "S"}});
    ASSERT_EQ(jd["ev"], "joined");
    // The quiet one and the host only listen: their reads answer the service's pings. The deaf
    // one reads nothing, so its pings go unanswered.
    std::vector<std::string> quietSaw, hostSaw;
    std::thread quietListens([&] { quietSaw = readUntil(*quiet, "Wake"); });
    std::thread hostListens([&] { hostSaw = readUntil(*host, "Wake"); });
    std::this_thread::sleep_for(1500ms);
    auto caller = member(server, "X");
    ASSERT_EQ(caller->say({{"op", "join"}, {"name", "S"}})["ev"], "joined");
    caller->send(call("Wake", 0).dump());
    quietListens.join();
    hostListens.join();
    std::string deafLeft = "left " + std::to_string(jd["actor"].get<int>()) + " master " +
                           std::to_string(jd["master"].get<int>());
    // Still connected after more than three idle times, and told of the deaf one's end
    // before the caller came.
    std::vector<std::string> tail = {"entered D", deafLeft, "entered X", "rpc X Wake 0"};
    EXPECT_EQ(quietSaw, tail);
    tail.insert(tail.begin(), "entered Q");
    EXPECT_EQ(hostSaw, tail);
}

}  // namespace
