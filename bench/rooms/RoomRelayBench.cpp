// Relay latency of the room service and its memory per idle connection: 1,000 rooms of two
// clients on loopback, each room relaying 10 calls a second. The server runs in a child
// process so its memory can be read apart from the clients'.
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
#include <mutex>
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
    std::vector<double>* latencies;
    std::mutex* latMutex;
    int expectJoins = 1;

    Client(asio::io_context& io, std::atomic<int>* r, std::vector<double>* l, std::mutex* m)
        : ws(asio::make_strand(io)), ready(r), latencies(l), latMutex(m) {}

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
                std::lock_guard lock(*self->latMutex);
                self->latencies->push_back(us);
            }
            self->read();
        });
    }
};

void BM_RoomRelay(benchmark::State& state) {
    kServerThreads = static_cast<int>(state.range(0));  // server io threads
    int fds[2];
    if (pipe(fds) != 0) return state.SkipWithError("pipe");
    pid_t child = fork();
    if (child == 0) serve(fds[1]);
    std::uint16_t port = 0;
    (void)!read(fds[0], &port, sizeof port);
    zintu::server::Tickets tickets(kKey, std::chrono::hours(1));

    asio::io_context io;
    auto guard = asio::make_work_guard(io);
    std::vector<std::thread> threads;
    for (int i = 0; i < 2; ++i) threads.emplace_back([&] { io.run(); });

    std::atomic<int> ready{0};
    std::vector<double> latencies;
    std::mutex latMutex;
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    long before = rssKiB(child);

    std::vector<std::shared_ptr<Client>> clients;
    for (int i = 0; i < 2 * kRooms; ++i) {
        auto c = std::make_shared<Client>(io, &ready, &latencies, &latMutex);
        beast::get_lowest_layer(c->ws).connect(
            tcp::endpoint(asio::ip::make_address("127.0.0.1"), port));
        beast::get_lowest_layer(c->ws).socket().set_option(tcp::no_delay(true));
        c->ws.handshake("127.0.0.1", "/rooms");
        c->read();
        c->send(json{
            {"op", "hello"}, {"ticket", tickets.issue("U" + std::to_string(i))}, {"version", "b"}}
                    .dump());
        clients.push_back(c);
    }
    auto waitReady = [&](int n) {
        while (ready.load() < n) std::this_thread::sleep_for(std::chrono::milliseconds(5));
    };
    waitReady(2 * kRooms);
    for (int r = 0; r < kRooms; ++r)
        clients[2 * r]->send(
            json{{"op", "create"}, {"name", "room" + std::to_string(r)}, {"maxPlayers", 2}}.dump());
    waitReady(3 * kRooms);
    for (int r = 0; r < kRooms; ++r)
        clients[2 * r + 1]->send(json{{"op", "join"}, {"name", "room" + std::to_string(r)}}.dump());
    waitReady(4 * kRooms);
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    long idle = rssKiB(child);

    double cpuBefore = cpuSeconds(child);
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
            clients[2 * r + seat]->send(json{
                {"op", "rpc"},
                {"channel", "match"},
                {"method", "PhotonRPCIhaleli_PlayerCardReceived"},
                {"target", "server"},
                {"args",
                 {{{"s", std::to_string(Clock::now().time_since_epoch().count())}},
                  {{"i", 12}},
                  {{"b", false}}}}}.dump());
            ++tick;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(500));
    }
    std::vector<double> lat;
    {
        std::lock_guard lock(latMutex);
        lat = latencies;
    }
    std::sort(lat.begin(), lat.end());
    auto pct = [&](double p) {
        return lat.empty() ? 0.0 : lat[static_cast<std::size_t>(p * (lat.size() - 1))];
    };
    state.counters["deliveries"] = static_cast<double>(lat.size());
    state.counters["p50_us"] = pct(0.50);
    state.counters["p99_us"] = pct(0.99);
    // Server CPU per relayed call (each reaches both members of its room).
    state.counters["server_cpu_us_per_call"] =
        (cpuSeconds(child) - cpuBefore) * 1e6 / std::max<double>(1, lat.size() / 2.0);
    state.counters["server_KiB_per_idle_conn"] =
        static_cast<double>(idle - before) / (2.0 * kRooms);

    for (auto& c : clients) beast::get_lowest_layer(c->ws).close();
    guard.reset();
    io.stop();
    for (auto& t : threads) t.join();
    kill(child, SIGKILL);
    waitpid(child, nullptr, 0);
}

BENCHMARK(BM_RoomRelay)
    ->Arg(1)
    ->Arg(2)
    ->Arg(4)
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

}  // namespace
