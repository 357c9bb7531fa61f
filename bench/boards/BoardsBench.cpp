// The boards over loopback with 100,000 players in the statistics: 64 concurrent clients with
// keep-alive connections ask for the all-time board, the weekly board or a player's stats card.
// The asking players sit near the bottom of the boards, the dearest place to count. Reports
// requests per second and p50/p99 latency in microseconds.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <nlohmann/json.hpp>
#include <random>
#include <thread>
#include <vector>

#include "BenchHttp.h"
#include "server/ZintuServer.h"
#include "server/backend/Context.h"
#include "server/core/Asio.h"
#include "server/core/Db.h"

namespace {

namespace asio = boost::asio;
namespace beast = boost::beast;
namespace http = beast::http;
using Clock = std::chrono::steady_clock;

constexpr int kClients = 64;
constexpr int kPlayers = 100000;

// One client's connection.
struct Conn : zintu::bench::HttpConn {
    using HttpConn::HttpConn;
};

// Gives "B0000000" plus eight hex digits, 16 characters, so buf needs 17 with the terminator:
// playerId(255) is "B0000000000000FF". The inserts and the stats card requests both build ids
// here, so a card that is asked for names an inserted account.
std::string playerId(int i) {
    char buf[17];
    std::snprintf(buf, sizeof buf, "B0000000%08X", static_cast<unsigned>(i));
    return buf;
}

// One server whose store holds kPlayers accounts with coins and this week's gain, and one
// signed-in guest per client.
struct Rig {
    std::filesystem::path dir;
    std::unique_ptr<zintu::server::ZintuServer> server;
    std::uint16_t port = 0;
    std::vector<std::string> tickets;

    Rig() {
        std::random_device rd;
        dir = std::filesystem::temp_directory_path() / ("zintu-boards-" + std::to_string(rd()));
        zintu::server::Options o;
        o.port = 0;
        o.dataDir = dir;
        o.threads = 4;
        // The schema first, then the players straight into the store.
        { zintu::server::ZintuServer(o).start(); }
        {
            // The temporary server above is destroyed at the end of its own statement, so the rows
            // go in after it has gone. This block then closes the Db before the measured server
            // starts on the same folder.
            zintu::server::Db db(dir / "zintu.db", 1);
            const std::int64_t now = zintu::server::systemNow();
            const std::int64_t week = zintu::server::weekOf(now);
            // The fixed seed gives the same balances and gains at each run with the same standard
            // library.
            std::mt19937 rng(7);
            std::uniform_int_distribution<int> coins(0, 50'000'000), gain(0, 2'000'000);
            // Ten transactions of 10,000 players each, rather than one commit per row. The
            // std::min in the inner loop cuts the last batch short if kPlayers stops being a
            // multiple of 10,000.
            for (int start = 0; start < kPlayers; start += 10000)
                db.transaction([&](zintu::server::Conn& c) {
                    for (int i = start; i < std::min(kPlayers, start + 10000); ++i) {
                        std::string id = playerId(i);
                        c.query(
                             "INSERT INTO accounts(id, created, last_login, display_name) "
                             "VALUES (?1, ?2, ?2, ?3)",
                             id, now, "Player " + std::to_string(i))
                            .run();
                        int balance = coins(rng);
                        c.query(
                             "INSERT INTO currency(account_id, code, balance) VALUES (?1, 'BC', "
                             "?2)",
                             id, balance)
                            .run();
                        // The balance drawn above goes into both currency and BC_COIN, so the
                        // account and the all-time board agree. BC_WEEKLY gets a separate draw,
                        // and both rows carry the current week.
                        c.query(
                             "INSERT INTO stats(account_id, name, value, week) VALUES "
                             "(?1, 'BC_COIN', ?2, ?3), (?1, 'BC_WEEKLY', ?4, ?3)",
                             id, balance, week, gain(rng))
                            .run();
                    }
                });
        }
        // Reuses o, and so the same data folder, which makes this server open the filled store.
        // With o.port at 0 the port is known only from what start() returns.
        server = std::make_unique<zintu::server::ZintuServer>(o);
        port = server->start();
        // Guest c gets 1000 * c coins, at most 63,000 against balances spread up to 50,000,000,
        // and 10 * c weekly, at most 630 against 2,000,000. That is what puts the asking players
        // near the bottom. The connection lasts for one pass only, as run() opens its own.
        for (int c = 0; c < kClients; ++c) {
            Conn conn(port);
            auto r = nlohmann::json::parse(
                conn.post("/Client/LoginWithAndroidDeviceID",
                          nlohmann::json{{"AndroidDeviceId", "boards-" + std::to_string(c)},
                                         {"CreateAccount", true}}
                              .dump(),
                          ""));
            // Pushed in client order, so tickets[c] belongs to client c, which run() relies on.
            tickets.push_back(r["data"]["SessionTicket"].get<std::string>());
            // The guest has a place too.
            conn.post("/Client/UpdatePlayerStatistics",
                      nlohmann::json{{"Statistics",
                                      {{{"StatisticName", "BC_COIN"}, {"Value", 1000 * c}},
                                       {{"StatisticName", "BC_WEEKLY"}, {"Value", 10 * c}}}}}
                          .dump(),
                      tickets.back());
        }
    }
    // The server must go before its folder. Left to the member's own destruction, it would outlive
    // this body and still be running while the files are removed.
    ~Rig() {
        server.reset();
        std::filesystem::remove_all(dir);
    }
};

// Built on the first call and shared by the three benchmarks, so the store is filled once per
// process. It is destroyed at program exit, which also removes the folder.
Rig& rig() {
    static Rig r;
    return r;
}

// The parameter travels as a plain JSON string: a statistic name for the boards, a player id for
// the stats card.
std::string cloud(const std::string& name, const std::string& parameter) {
    return nlohmann::json{{"FunctionName", name}, {"FunctionParameter", parameter}}.dump();
}

// Runs op perClient times on each of kClients threads and reports on them together. The threads
// first gather at a barrier, so that they load the server at the same moment. Each writes only to
// its own lat[c], so no lock is needed, and the vectors are merged after the joins. The threads
// share one op object by reference, so op must bear concurrent calls.
template <class Op>
void run(benchmark::State& state, int perClient, Op op) {
    Rig& r = rig();
    std::vector<std::vector<double>> lat(kClients);
    std::vector<std::unique_ptr<Conn>> conns;
    // Connected before the clock starts, so connection setup counts neither in the latencies nor
    // in the rate.
    for (int c = 0; c < kClients; ++c) conns.push_back(std::make_unique<Conn>(r.port));
    std::atomic<int> ready{0};
    std::atomic<bool> go{false};
    std::vector<std::thread> threads;
    for (int c = 0; c < kClients; ++c)
        threads.emplace_back([&, c] {
            // Reserved before reporting ready, so that growing the vector does not fall between
            // two requests.
            lat[c].reserve(perClient);
            ++ready;
            while (!go) std::this_thread::yield();
            for (int i = 0; i < perClient; ++i) {
                auto t0 = Clock::now();
                op(c, i, *conns[c], r.tickets[c]);
                lat[c].push_back(
                    std::chrono::duration<double, std::micro>(Clock::now() - t0).count());
            }
        });
    while (ready < kClients) std::this_thread::yield();
    // Taken just before the release, so no request can start ahead of it. The end is read after
    // the last join, so the rate covers the slowest client too.
    auto start = Clock::now();
    go = true;
    for (auto& t : threads) t.join();
    double seconds = std::chrono::duration<double>(Clock::now() - start).count();
    // The benchmarks are registered with UseManualTime, so this is the time that gets reported;
    // building the rig and connecting stay out of it.
    state.SetIterationTime(seconds);
    std::vector<double> all;
    for (auto& l : lat) all.insert(all.end(), l.begin(), l.end());
    std::sort(all.begin(), all.end());
    state.counters["req_per_s"] = static_cast<double>(all.size()) / seconds;
    // With 64 clients and 100 requests each there are 6,400 sorted samples: p50 is index 3200 and
    // p99 index 6336. There must be at least one sample.
    state.counters["p50_us"] = all[all.size() / 2];
    state.counters["p99_us"] = all[all.size() * 99 / 100];
}

void BM_AllTimeBoard(benchmark::State& state) {
    for (auto _ : state)
        run(state, 100, [](int, int, Conn& c, const std::string& t) {
            c.post("/Client/ExecuteCloudScript", cloud("loadLeaderboardGlobal", "BC_COIN"), t);
        });
}
void BM_WeeklyBoard(benchmark::State& state) {
    for (auto _ : state)
        run(state, 100, [](int, int, Conn& c, const std::string& t) {
            c.post("/Client/ExecuteCloudScript", cloud("loadLeaderboardGlobal", "BC_WEEKLY"), t);
        });
}
void BM_StatsCard(benchmark::State& state) {
    for (auto _ : state)
        run(state, 100, [](int client, int i, Conn& c, const std::string& t) {
            // The two multipliers scatter the requests over the players: client 1 at i = 2 gives
            // 7919 + 209458 = 217377, so player 17377. The modulo keeps the index within the
            // inserted ids, and the largest sum, about 10.9 million, fits an int.
            c.post("/Client/ExecuteCloudScript",
                   cloud("loadFriendStats", playerId((client * 7919 + i * 104729) % kPlayers)), t);
        });
}

// One iteration is already 6,400 requests. The counters are assigned, not added up, so with more
// iterations they would show the last one only.
BENCHMARK(BM_AllTimeBoard)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(BM_WeeklyBoard)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(BM_StatsCard)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(1);

}  // namespace
