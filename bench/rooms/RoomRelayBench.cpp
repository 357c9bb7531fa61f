// Relay of the room service over loopback, 1,000 rooms of two clients, the server in a child
// process so its memory and CPU can be read apart from the clients':
// - BM_RoomRelay: each room relays 10 calls a second; latency, server CPU per call, memory per
//   idle connection.
// - BM_RoomRelayMax: each room keeps one call in flight (a seat answers the other's call with
//   its own), so the server runs flat out; calls per second and server CPU per call.
// The argument is the server's socket threads; 0 is the server's default.
// clang-format off
#include <utility>  // before Asio: its awaitable header needs std::exchange
// clang-format on
#include <benchmark/benchmark.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <boost/asio.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/websocket.hpp>
#include <chrono>
#include <csignal>
#include <fstream>
#include <future>
#include <nlohmann/json.hpp>
#include <sstream>
#include <thread>
#include <vector>

#include "server/core/Server.h"
#include "server/rooms/Mount.h"

namespace {

namespace asio = boost::asio;
namespace beast = boost::beast;
namespace websocket = beast::websocket;
using tcp = asio::ip::tcp;
using json = nlohmann::json;
using Clock = std::chrono::steady_clock;

constexpr int kRooms = 1000;
constexpr int kCallsPerRoomPerSecond = 10;
constexpr auto kRun = std::chrono::seconds(5);
const std::string kKey(32, 'b');
int kServerThreads = 2;

long rssKiB(pid_t pid) {
    std::ifstream f("/proc/" + std::to_string(pid) + "/status");
    std::string line;
    while (std::getline(f, line))
        if (line.rfind("VmRSS:", 0) == 0) return std::stol(line.substr(6));
    return 0;
}

// User and system CPU seconds of a process so far.
double cpuSeconds(pid_t pid) {
    std::ifstream f("/proc/" + std::to_string(pid) + "/stat");
    std::string all((std::istreambuf_iterator<char>(f)), std::istreambuf_iterator<char>());
    std::istringstream rest(all.substr(all.rfind(')') + 2));
    std::string field;
    double ticks = 0;
    for (int i = 3; i <= 15 && rest >> field; ++i)
        if (i == 14 || i == 15) ticks += std::stod(field);
    return ticks / static_cast<double>(sysconf(_SC_CLK_TCK));
}

// Child: a server on a free port; writes the port to the pipe and serves until killed.
[[noreturn]] void serve(int out) {
    zintu::server::Options o;
    o.port = 0;
    o.threads = kServerThreads;
    o.socketThreads = kServerThreads;
    zintu::server::Server server(o);
    server.setTickets(std::make_unique<zintu::server::Tickets>(kKey, std::chrono::hours(1)));
    zintu::server::rooms::mount(server, {});
    std::uint16_t port = server.start();
    (void)!write(out, &port, sizeof port);
    for (;;) pause();
}

struct Client : std::enable_shared_from_this<Client> {
    websocket::stream<beast::tcp_stream> ws;
    beast::flat_buffer buf;
    std::vector<std::string> queue;
    bool writing = false;
    std::atomic<int>* ready;
    std::vector<double> latencies;  // this client's, read once the run is over
    // Flat out: answer the partner's call with one of our own.
    bool answer = false;
    bool sentLast = false;
    std::atomic<bool>* running = nullptr;

    Client(asio::any_io_executor ex, std::atomic<int>* r) : ws(ex), ready(r) {}

    void send(std::string s) {
        asio::post(ws.get_executor(), [self = shared_from_this(), s = std::move(s)]() mutable {
            self->queue.push_back(std::move(s));
            if (!self->writing) self->flush();
        });
    }
    void flush() {
        if (queue.empty()) {
            writing = false;
            return;
        }
        writing = true;
        auto s = std::make_shared<std::string>(std::move(queue.front()));
        queue.erase(queue.begin());
        ws.async_write(asio::buffer(*s),
                       [self = shared_from_this(), s](beast::error_code ec, std::size_t) {
                           if (!ec) self->flush();
                       });
    }
    void call() {
        sentLast = true;
        send(rpcFrame());
    }
    void read() {
        ws.async_read(buf, [self = shared_from_this()](beast::error_code ec, std::size_t) {
            if (ec) return;
            auto j = json::parse(beast::buffers_to_string(self->buf.data()), nullptr, false);
            self->buf.consume(self->buf.size());
            auto ev = j.value("ev", std::string());
            if (ev == "connected" || ev == "joined") {
                ++*self->ready;
            } else if (ev == "rpc") {
                auto sent = std::stoll(j["args"][0]["s"].get<std::string>());
                double us = (Clock::now().time_since_epoch().count() - sent) / 1000.0;
                self->latencies.push_back(us);
                // A room's calls reach both seats in one order: our own first, then the reply.
                if (self->answer) {
                    if (self->sentLast)
                        self->sentLast = false;
                    else if (self->running->load())
                        self->call();
                }
            }
            self->read();
        });
    }
    static std::string rpcFrame() {
        return json{{"op", "rpc"},
                    {"channel", "match"},
                    {"method", "PhotonRPCIhaleli_PlayerCardReceived"},
                    {"target", "server"},
                    {"args",
                     {{{"s", std::to_string(Clock::now().time_since_epoch().count())}},
                      {{"i", 12}},
                      {{"b", false}}}}}
            .dump();
    }
};

// A server child with kRooms rooms of two connected clients, the clients on their own threads.
struct Rig {
    pid_t child = -1;
    std::vector<std::unique_ptr<asio::io_context>> ios;
    std::vector<std::thread> threads;
    std::vector<asio::executor_work_guard<asio::io_context::executor_type>> guards;
    std::atomic<int> ready{0};
    std::vector<std::shared_ptr<Client>> clients;
    long rssBefore = 0;
    long rssIdle = 0;

    bool open(int serverThreads, int clientThreads) {
        kServerThreads = serverThreads;
        int fds[2];
        if (pipe(fds) != 0) return false;
        child = fork();
        if (child == 0) serve(fds[1]);
        std::uint16_t port = 0;
        (void)!read(fds[0], &port, sizeof port);
        zintu::server::Tickets tickets(kKey, std::chrono::hours(1));
        for (int i = 0; i < clientThreads; ++i) {
            ios.push_back(std::make_unique<asio::io_context>(1));
            guards.push_back(asio::make_work_guard(*ios.back()));
        }
        for (auto& io : ios) threads.emplace_back([&io = *io] { io.run(); });
        std::this_thread::sleep_for(std::chrono::milliseconds(200));
        rssBefore = rssKiB(child);
        for (int i = 0; i < 2 * kRooms; ++i) {
            // Both seats of a room on one client thread, rooms spread over the threads.
            auto& io = *ios[static_cast<std::size_t>(i / 2) % ios.size()];
            auto c = std::make_shared<Client>(io.get_executor(), &ready);
            beast::get_lowest_layer(c->ws).connect(
                tcp::endpoint(asio::ip::make_address("127.0.0.1"), port));
            beast::get_lowest_layer(c->ws).socket().set_option(tcp::no_delay(true));
            c->ws.handshake("127.0.0.1", "/rooms");
            c->read();
            c->send(json{
                {"op", "hello"},
                {"ticket", tickets.issue("U" + std::to_string(i))},
                {"version",
                 "b"}}.dump());
            clients.push_back(c);
        }
        waitReady(2 * kRooms);
        for (int r = 0; r < kRooms; ++r)
            clients[2 * r]->send(json{
                {"op", "create"},
                {"name", "room" + std::to_string(r)},
                {"maxPlayers", 2}}.dump());
        waitReady(3 * kRooms);
        for (int r = 0; r < kRooms; ++r)
            clients[2 * r + 1]->send(
                json{{"op", "join"}, {"name", "room" + std::to_string(r)}}.dump());
        waitReady(4 * kRooms);
        std::this_thread::sleep_for(std::chrono::milliseconds(300));
        rssIdle = rssKiB(child);
        return true;
    }
    void waitReady(int n) {
        while (ready.load() < n) std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    // Every delivery so far, sorted; each call reaches both seats.
    std::vector<double> latencies() {
        std::vector<double> lat;
        for (auto& io : ios) {
            // Read on the clients' own threads, so no delivery is being added meanwhile.
            std::promise<void> done;
            asio::post(*io, [&] { done.set_value(); });
            done.get_future().wait();
        }
        for (auto& c : clients) lat.insert(lat.end(), c->latencies.begin(), c->latencies.end());
        std::sort(lat.begin(), lat.end());
        return lat;
    }
    ~Rig() {
        for (auto& c : clients)
            asio::post(c->ws.get_executor(), [c] { beast::get_lowest_layer(c->ws).close(); });
        guards.clear();
        for (auto& io : ios) io->stop();
        for (auto& t : threads) t.join();
        if (child > 0) {
            kill(child, SIGKILL);
            waitpid(child, nullptr, 0);
        }
    }
};

double percentile(const std::vector<double>& sorted, double p) {
    return sorted.empty()
               ? 0.0
               : sorted[static_cast<std::size_t>(p * static_cast<double>(sorted.size() - 1))];
}

void BM_RoomRelay(benchmark::State& state) {
    Rig rig;
    if (!rig.open(static_cast<int>(state.range(0)), 2)) return state.SkipWithError("pipe");
    double cpuBefore = cpuSeconds(rig.child);
    for (auto _ : state) {
        auto start = Clock::now();
        auto period = std::chrono::microseconds(1000000 / kCallsPerRoomPerSecond);
        std::int64_t tick = 0;
        // Spread each room's calls over the period; the two seats take turns.
        while (Clock::now() - start < kRun) {
            auto slot = start + tick * period / kRooms;
            std::this_thread::sleep_until(slot);
            int r = static_cast<int>(tick % kRooms);
            int seat = static_cast<int>((tick / kRooms) % 2);
            rig.clients[2 * r + seat]->send(Client::rpcFrame());
            ++tick;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(500));
    }
    double cpu = cpuSeconds(rig.child) - cpuBefore;
    auto lat = rig.latencies();
    state.counters["deliveries"] = static_cast<double>(lat.size());
    state.counters["p50_us"] = percentile(lat, 0.50);
    state.counters["p99_us"] = percentile(lat, 0.99);
    // Server CPU per relayed call (each reaches both members of its room).
    state.counters["server_cpu_us_per_call"] =
        cpu * 1e6 / std::max<double>(1, static_cast<double>(lat.size()) / 2.0);
    state.counters["server_KiB_per_idle_conn"] =
        static_cast<double>(rig.rssIdle - rig.rssBefore) / (2.0 * kRooms);
}

void BM_RoomRelayMax(benchmark::State& state) {
    Rig rig;
    if (!rig.open(static_cast<int>(state.range(0)), 8)) return state.SkipWithError("pipe");
    std::atomic<bool> running{true};
    for (auto& c : rig.clients) {
        c->answer = true;
        c->running = &running;
    }
    double cpuBefore = cpuSeconds(rig.child);
    std::size_t calls = 0;
    double seconds = 0;
    for (auto _ : state) {
        auto start = Clock::now();
        for (int r = 0; r < kRooms; ++r)
            asio::post(rig.clients[2 * r]->ws.get_executor(),
                       [c = rig.clients[2 * r]] { c->call(); });
        std::this_thread::sleep_for(kRun);
        running = false;
        seconds = std::chrono::duration<double>(Clock::now() - start).count();
        // The calls still in flight land (at most one a room).
        std::this_thread::sleep_for(std::chrono::milliseconds(300));
        calls = rig.latencies().size() / 2;
    }
    double cpu = cpuSeconds(rig.child) - cpuBefore;
    auto lat = rig.latencies();
    state.counters["calls_per_s"] = static_cast<double>(calls) / seconds;
    state.counters["p50_us"] = percentile(lat, 0.50);
    state.counters["p99_us"] = percentile(lat, 0.99);
    state.counters["server_cpu_us_per_call"] =
        cpu * 1e6 / std::max<double>(1, static_cast<double>(lat.size()) / 2.0);
}

BENCHMARK(BM_RoomRelay)
    ->Arg(1)
    ->Arg(2)
    ->Arg(4)
    ->Arg(8)
    ->Arg(0)
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

BENCHMARK(BM_RoomRelayMax)
    ->Arg(1)
    ->Arg(2)
    ->Arg(4)
    ->Arg(8)
    ->Arg(0)
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

}  // namespace
