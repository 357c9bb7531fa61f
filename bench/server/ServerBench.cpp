// Logins, registrations and coin additions over loopback: 64 concurrent clients with keep-alive
// connections against a server running on 1, 2 or 4 io threads (the second argument). Reports
// requests per second and p50/p99 latency in microseconds.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <ctime>
#include <filesystem>
#include <nlohmann/json.hpp>
#include <random>
#include <thread>
#include <vector>

#include "BenchHttp.h"
#include "server/ZintuServer.h"
#include "server/core/Asio.h"

namespace {

namespace asio = boost::asio;
namespace beast = boost::beast;
namespace http = beast::http;
using Clock = std::chrono::steady_clock;

// Each client gets its own thread and its own connection, so at most this many requests are in
// flight at once.
constexpr int kClients = 64;

// Each client comes from its own loopback address, as players do, so the per-address budget
// for new accounts holds for each rather than for all of them together.
struct Conn : zintu::bench::HttpConn {
    // The last part of the address runs from 1 to 250: client 0 gets 1, client 63 gets 64, and a
    // client 250 would share 1 again.
    Conn(std::uint16_t port, int client)
        : HttpConn(port, 0x7f000100u + static_cast<unsigned>(client % 250) + 1) {}
};

// A server for one benchmark run, on a fresh folder under the temp directory, so no accounts carry
// over from one run to the next.
struct Rig {
    std::filesystem::path dir;
    std::unique_ptr<zintu::server::ZintuServer> server;
    std::uint16_t port = 0;
    explicit Rig(int threads) {
        std::random_device rd;
        dir = std::filesystem::temp_directory_path() / ("zintu-bench-" + std::to_string(rd()));
        zintu::server::Options o;
        // Port 0 lets the system pick a free port; start() below returns the one it bound.
        o.port = 0;
        o.dataDir = dir;
        o.threads = threads;
        server = std::make_unique<zintu::server::ZintuServer>(o);
        port = server->start();
    }
    ~Rig() {
        // The server has its database open in this folder, so it has to be gone before the folder
        // is removed.
        server.reset();
        std::filesystem::remove_all(dir);
    }
};

// With CreateAccount set, the first login with a client number registers the account and later
// ones find it again.
std::string loginBody(int client) {
    return nlohmann::json{{"AndroidDeviceId", "bench-" + std::to_string(client)},
                          {"CreateAccount", true},
                          {"InfoRequestParameters",
                           {{"GetUserVirtualCurrency", true},
                            {"GetPlayerStatistics", true},
                            {"GetTitleData", true},
                            {"GetUserAccountInfo", true},
                            {"GetUserData", true}}}}
        .dump();
}

// CLOCK_THREAD_CPUTIME_ID counts only the calling thread, so each client has to read it on its own
// thread.
double cpuSeconds(clockid_t clock) {
    timespec ts{};
    clock_gettime(clock, &ts);
    return static_cast<double>(ts.tv_sec) + static_cast<double>(ts.tv_nsec) * 1e-9;
}

// Runs perClient requests on each of kClients connections; op(client, conn) makes one request.
// Besides the client's view (rate, latency) it reports the server's CPU per request: the
// process's CPU minus that of the client threads, which holds up on a machine busy with other
// work, where rates and latencies do not.
template <class Op>
void run(benchmark::State& state, Rig& rig, int perClient, Op op) {
    // Sized before the threads start: each thread writes only its own element, so no lock is
    // needed.
    std::vector<std::vector<double>> lat(kClients);
    std::vector<double> clientCpu(kClients);
    std::vector<std::unique_ptr<Conn>> conns;
    for (int c = 0; c < kClients; ++c) conns.push_back(std::make_unique<Conn>(rig.port, c));
    // A starting gate: the clocks are read only once all clients are up, and then go releases them
    // together.
    std::atomic<int> ready{0};
    std::atomic<bool> go{false};
    std::vector<std::thread> threads;
    for (int c = 0; c < kClients; ++c)
        threads.emplace_back([&, c] {
            // Reserved up front so that the timed loop does not stop to grow the vector.
            lat[c].reserve(perClient);
            ++ready;
            while (!go) std::this_thread::yield();
            // Read after the gate, so the spinning while waiting is not booked as client CPU;
            // processCpu0 leaves most of it out too.
            double cpu0 = cpuSeconds(CLOCK_THREAD_CPUTIME_ID);
            for (int i = 0; i < perClient; ++i) {
                auto t0 = Clock::now();
                op(c, *conns[c]);
                lat[c].push_back(
                    std::chrono::duration<double, std::micro>(Clock::now() - t0).count());
            }
            clientCpu[c] = cpuSeconds(CLOCK_THREAD_CPUTIME_ID) - cpu0;
        });
    while (ready < kClients) std::this_thread::yield();
    auto start = Clock::now();
    double processCpu0 = cpuSeconds(CLOCK_PROCESS_CPUTIME_ID);
    go = true;
    for (auto& t : threads) t.join();
    // All threads are joined here, so clientCpu is complete and can be taken off the process
    // total.
    double serverCpu = cpuSeconds(CLOCK_PROCESS_CPUTIME_ID) - processCpu0;
    for (double c : clientCpu) serverCpu -= c;
    double seconds = std::chrono::duration<double>(Clock::now() - start).count();
    // The benchmark takes its time from here because threadArgs() asks for manual timing; setup
    // and sorting stay out of it.
    state.SetIterationTime(seconds);
    std::vector<double> all;
    for (auto& l : lat) all.insert(all.end(), l.begin(), l.end());
    std::sort(all.begin(), all.end());
    state.counters["req_per_s"] = static_cast<double>(all.size()) / seconds;
    // Needs at least one request. With 64 clients and 200 requests each there are 12800 samples:
    // p50 is element 6400 and p99 element 12672.
    state.counters["p50_us"] = all[all.size() / 2];
    state.counters["p99_us"] = all[all.size() * 99 / 100];
    state.counters["requests"] = static_cast<double>(all.size());
    state.counters["server_cpu_us_per_req"] = serverCpu * 1e6 / static_cast<double>(all.size());
}

// All accounts are made before the timed part, so it measures logins of known accounts.
void BM_Logins(benchmark::State& state) {
    Rig rig(static_cast<int>(state.range(1)));
    {
        Conn warm(rig.port, 0);
        for (int c = 0; c < kClients; ++c)
            warm.post("/Client/LoginWithAndroidDeviceID", loginBody(c), "");
    }
    for (auto _ : state)
        run(state, rig, static_cast<int>(state.range(0)), [](int c, Conn& conn) {
            conn.post("/Client/LoginWithAndroidDeviceID", loginBody(c), "");
        });
}

void BM_Registrations(benchmark::State& state) {
    Rig rig(static_cast<int>(state.range(1)));
    std::atomic<int> next{0};
    for (auto _ : state)
        run(state, rig, static_cast<int>(state.range(0)), [&](int, Conn& conn) {
            // The shared counter gives each request a device id not used before, so each one
            // creates an account; 100000 keeps them apart from the small client numbers.
            conn.post("/Client/LoginWithAndroidDeviceID", loginBody(100000 + next++), "");
        });
}

void BM_CurrencyAdds(benchmark::State& state) {
    Rig rig(static_cast<int>(state.range(1)));
    std::vector<std::string> tickets;
    {
        Conn warm(rig.port, 0);
        // Filled in client order, so tickets[c] belongs to client c; the threads later only read
        // it.
        for (int c = 0; c < kClients; ++c)
            tickets.push_back(nlohmann::json::parse(warm.post(
                "/Client/LoginWithAndroidDeviceID", loginBody(c), ""))["data"]["SessionTicket"]);
    }
    const std::string body = R"({"VirtualCurrency":"BC","Amount":1})";
    for (auto _ : state)
        run(state, rig, static_cast<int>(state.range(0)), [&](int c, Conn& conn) {
            conn.post("/Client/AddUserVirtualCurrency", body, tickets[c]);
        });
}

}  // namespace

// One iteration is already a whole batch over all clients, so it runs once per thread count, and
// the counters set by run() describe that batch.
static void threadArgs(benchmark::internal::Benchmark* b, int perClient) {
    for (int threads : {1, 2, 4}) b->Args({perClient, threads});
    b->ArgNames({"per_client", "threads"})
        ->UseManualTime()
        ->Iterations(1)
        ->Unit(benchmark::kMillisecond);
}

BENCHMARK(BM_Logins)->Apply([](benchmark::internal::Benchmark* b) { threadArgs(b, 200); });
BENCHMARK(BM_Registrations)->Apply([](benchmark::internal::Benchmark* b) { threadArgs(b, 50); });
BENCHMARK(BM_CurrencyAdds)->Apply([](benchmark::internal::Benchmark* b) { threadArgs(b, 200); });
