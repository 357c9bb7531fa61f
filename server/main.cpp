// zintu-server: the local stand-in for every hosted service of the game.
#include <unistd.h>

#include <csignal>
#include <cstdlib>
#include <iostream>
#include <string>

#include "server/ZintuServer.h"

namespace {

// The defaults are written out as text, so a change to a default value has to be repeated here.
const char* kUsage =
    "Usage: zintu-server [--port N] [--data DIR] [--title-data FILE] [--host ADDRESS]\n"
    "                    [--threads N] [--max-users N] [--idle-exit SECONDS]\n"
    "\n"
    "Runs the game backend, room and chat services, push relay, identity stand-ins, store\n"
    "receipts, remote info file and support endpoint on one HTTP/WebSocket port.\n"
    "\n"
    "  --port N           port to listen on (default 7350; 0 picks a free one)\n"
    "  --data DIR         folder of the database zintu.db (default ./zintu-data)\n"
    "  --title-data FILE  title data to load (JSON object); replaces the stored keys\n"
    "  --host ADDRESS     address to bind (default 127.0.0.1)\n"
    "  --threads N        HTTP threads (default: one per core, at most 8); room and chat\n"
    "                     sockets run on as many threads of their own, at most 4\n"
    "                     (default 2)\n"
    "  --max-users N      room service capacity (default 10000)\n"
    "  --idle-exit SECONDS  stop once no client has been connected for that long\n"
    "                     (default: run until stopped)\n"
    "  --help             this text\n";

// Both bounds are included. stoll stops at the first character it cannot use, so "7350x" gives
// used = 4 against a size of 5 and is refused. Text without a number or too large for long long
// throws, which also gives false. out changes only on success.
bool parseInt(const std::string& s, long long lo, long long hi, long long& out) {
    try {
        std::size_t used = 0;
        long long v = std::stoll(s, &used);
        if (used != s.size() || v < lo || v > hi) return false;
        out = v;
        return true;
    } catch (...) {
        return false;
    }
}

}  // namespace

// Returns 0 after help or a normal stop, 1 when the server throws and 2 for a bad command line.
// When an option is repeated, the last one counts.
int main(int argc, char** argv) {
    zintu::server::Options options;
    options.dataDir = "zintu-data";
    long long idleExit = 0;
    for (int i = 1; i < argc; ++i) {
        std::string a = argv[i];
        // Moves i past the value, so it must be called just once per option. The next argument is
        // taken whatever it looks like: "--data --port" names a folder "--port".
        auto value = [&]() -> std::string {
            if (i + 1 >= argc) {
                std::cerr << a << " needs a value\n" << kUsage;
                std::exit(2);
            }
            return argv[++i];
        };
        long long n = 0;
        if (a == "--help" || a == "-h") {
            std::cout << kUsage;
            return 0;
        } else if (a == "--port") {
            // The comma expression prints the message and then returns 2. Port 0 is let through
            // because it asks for a free port.
            if (!parseInt(value(), 0, 65535, n)) return std::cerr << "bad --port\n", 2;
            options.port = static_cast<std::uint16_t>(n);
        } else if (a == "--data") {
            options.dataDir = value();
        } else if (a == "--title-data") {
            options.titleDataFile = value();
        } else if (a == "--host") {
            options.host = value();
        } else if (a == "--threads") {
            if (!parseInt(value(), 1, 256, n)) return std::cerr << "bad --threads\n", 2;
            options.threads = static_cast<int>(n);
        } else if (a == "--max-users") {
            if (!parseInt(value(), 1, 10000000, n)) return std::cerr << "bad --max-users\n", 2;
            options.maxUsers = static_cast<int>(n);
        } else if (a == "--idle-exit") {
            // Starts at 1 because an idleExit of 0 means that the option was not given.
            if (!parseInt(value(), 1, 7 * 24 * 3600, idleExit))
                return std::cerr << "bad --idle-exit\n", 2;
        } else {
            std::cerr << "unknown option " << a << "\n" << kUsage;
            return 2;
        }
    }

    sigset_t signals;
    sigemptyset(&signals);
    sigaddset(&signals, SIGINT);
    sigaddset(&signals, SIGTERM);
    // Blocked before the threads start, so only sigwait below sees them.
    pthread_sigmask(SIG_BLOCK, &signals, nullptr);

    try {
        // Errors from the constructor and from start() both end in the catch below, with a message
        // and exit code 1.
        zintu::server::ZintuServer server(options);
        if (idleExit > 0) {
            // Wakes the sigwait below like a SIGTERM would.
            server.exitWhenIdle(std::chrono::seconds(idleExit), [idleExit] {
                std::cout << "zintu-server: no client for " << idleExit << " s, stopping"
                          << std::endl;
                // Only sends the signal, so an idle exit takes the same path through server.stop()
                // on the main thread. As SIGTERM is blocked, one sent before sigwait is reached
                // stays pending and is not lost.
                kill(getpid(), SIGTERM);
            });
        }
        auto port = server.start();
        // Prints the port that start() returned, since options.port may be 0. endl flushes, so a
        // program reading the output through a pipe sees the line at once.
        std::cout << "zintu-server listening on " << options.host << ":" << port << std::endl;
        int sig = 0;
        // The main thread sleeps here until SIGINT or SIGTERM. Both stay blocked afterwards, so a
        // second Ctrl+C does not cut stop() short.
        sigwait(&signals, &sig);
        server.stop();
    } catch (const std::exception& e) {
        std::cerr << "zintu-server: " << e.what() << "\n";
        return 1;
    }
    return 0;
}
