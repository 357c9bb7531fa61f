#pragma once
// What zintu-server (or the game's embedded copy) is told at start.
#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <string>
#include <thread>

#include "server/core/Tickets.h"

namespace zintu::server {

constexpr std::uint16_t kDefaultPort = 7350;
// Threads of the room and chat sockets. Each runs its own connections; a room's members share
// one. Measured at a thousand rooms: one costs the least CPU per relayed call at ten calls a
// second but carries half of what two carry flat out; four carry the most flat out, yet at
// ten calls a second each thread wakes for fewer frames, the CPU per call rises and the p99
// passes a millisecond. Two keep both within bounds.
constexpr int kDefaultSocketThreads = 2;
constexpr int kMaxSocketThreads = 4;  // when the thread count is asked for

struct Options {
    std::string host = "127.0.0.1";
    std::uint16_t port = kDefaultPort;    // 0 picks a free port (tests)
    std::filesystem::path dataDir;        // holds zintu.db; created when missing
    std::filesystem::path titleDataFile;  // empty: the embedded seed
    int threads = 0;                      // 0: one per hardware core, at most 8
    int socketThreads = 0;                // room and chat sockets; 0: socketThreadCount()
    int maxUsers = 10000;                 // room service capacity
    std::size_t maxBodyBytes = 64 * 1024;
    // Connections without a request yet or a socket without its signed-in hello; at most a
    // quarter of the descriptor limit, so signed-in clients keep room. Each must be through
    // within handshakeSeconds.
    std::size_t maxPendingConnections = 256;
    int handshakeSeconds = 10;
    std::int64_t ticketLifetimeSeconds = 24 * 3600;
    std::int64_t initialCoins = 1000;  // "BC" of a new account
    NowFn now = systemNow;             // wall clock (virtual in tests)

    // The io threads the server runs: threads, or one per core, at most 8.
    int ioThreads() const {
        return threads > 0
                   ? threads
                   : std::clamp(static_cast<int>(std::thread::hardware_concurrency()), 1, 8);
    }
    // The room and chat sockets' threads: socketThreads; or as many as threads asks, at most
    // kMaxSocketThreads; or kDefaultSocketThreads (fewer on fewer cores).
    int socketThreadCount() const {
        if (socketThreads > 0) return socketThreads;
        if (threads > 0) return std::min(threads, kMaxSocketThreads);
        return std::clamp(static_cast<int>(std::thread::hardware_concurrency()), 1,
                          kDefaultSocketThreads);
    }
};

}  // namespace zintu::server
