#include "app/EmbeddedServer.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <thread>
#include <vector>

#include "platform/engine/Paths.h"
#include "server/ZintuServer.h"
#include "server/core/Asio.h"

namespace zintu::app {

namespace asio = boost::asio;
namespace fs = std::filesystem;

bool serverAnswers(const std::string& host, std::uint16_t port, int timeoutMs) {
    asio::io_context io;
    asio::ip::tcp::socket socket(io);
    boost::system::error_code ec;
    auto address = asio::ip::make_address(host, ec);
    if (ec) return false;
    bool connected = false;
    socket.async_connect({address, port}, [&](boost::system::error_code e) { connected = !e; });
    io.run_for(std::chrono::milliseconds(timeoutMs));
    return connected;
}

fs::path serverProgramBeside() {
    std::error_code ec;
    fs::path self = fs::read_symlink("/proc/self/exe", ec);
    if (ec || self.empty()) return {};
    return self.parent_path() / "zintu-server";
}

namespace {

// Starts the program detached from this process (its own session, re-parented away from us),
// so it lives on after this window closes. Its output goes to <dataDir>/server.log.
bool spawnDetached(const fs::path& program, const std::vector<std::string>& args,
                   const fs::path& logFile) {
    // Everything the child needs is made before fork: after it only async-signal-safe calls.
    std::vector<std::string> all{program.string()};
    all.insert(all.end(), args.begin(), args.end());
    std::vector<char*> argv;
    for (auto& a : all) argv.push_back(a.data());
    argv.push_back(nullptr);
    const std::string log = logFile.string();

    pid_t child = fork();
    if (child < 0) return false;
    if (child == 0) {
        setsid();
        pid_t grandchild = fork();
        if (grandchild != 0) _exit(grandchild < 0 ? 1 : 0);
        int in = open("/dev/null", O_RDONLY);
        int out = open(log.c_str(), O_WRONLY | O_CREAT | O_APPEND, 0600);
        if (in >= 0) dup2(in, STDIN_FILENO);
        if (out >= 0) {
            dup2(out, STDOUT_FILENO);
            dup2(out, STDERR_FILENO);
        }
        // Descriptors of the game (sockets, the window) must not stay open in the server.
        if (close_range(3, ~0U, 0) != 0)
            for (int fd = 3; fd < 1024; ++fd) close(fd);
        // The server waits for SIGINT and SIGTERM: none of the game's signal settings carry over.
        struct sigaction dfl {};
        dfl.sa_handler = SIG_DFL;
        sigaction(SIGINT, &dfl, nullptr);
        sigaction(SIGTERM, &dfl, nullptr);
        sigset_t none;
        sigemptyset(&none);
        sigprocmask(SIG_SETMASK, &none, nullptr);
        execv(argv[0], argv.data());
        _exit(127);
    }
    int status = 0;
    while (waitpid(child, &status, 0) < 0 && errno == EINTR) {
    }
    return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

bool waitUntilAnswers(const std::string& host, std::uint16_t port, double seconds) {
    auto until = std::chrono::steady_clock::now() +
                 std::chrono::milliseconds(static_cast<long>(seconds * 1000));
    while (std::chrono::steady_clock::now() < until) {
        if (serverAnswers(host, port, 100)) return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    return false;
}

}  // namespace

EmbeddedServer::~EmbeddedServer() = default;

std::unique_ptr<EmbeddedServer> EmbeddedServer::ensure(const std::string& host, std::uint16_t port,
                                                       const fs::path& dataDir, std::string* error,
                                                       const ServerLaunch& launch) {
    std::unique_ptr<EmbeddedServer> out(new EmbeddedServer());
    out->host_ = host;
    out->port_ = port;
    if (serverAnswers(host, port)) return out;

    boost::system::error_code ec;
    auto address = asio::ip::make_address(host, ec);
    if (ec || !address.is_loopback()) {
        if (error) *error = "nothing answers on " + host + ":" + std::to_string(port);
        return nullptr;
    }
    const fs::path serverDir = dataDir / "server";

    try {
        if (!launch.program.empty() && access(launch.program.c_str(), X_OK) == 0) {
            engine::ensurePrivateDir(serverDir);
            const std::vector<std::string> args{
                "--host",      host,
                "--port",      std::to_string(port),
                "--data",      serverDir.string(),
                "--idle-exit", std::to_string(std::max(1, launch.idleExitSeconds))};
            if (spawnDetached(launch.program, args, serverDir / "server.log") &&
                waitUntilAnswers(host, port, launch.startWaitSeconds)) {
                out->background_ = true;
                return out;
            }
            // It did not come up (see its log): the game still gets a server, in-process.
        }
        server::Options o;
        o.host = host;
        o.port = port;
        o.dataDir = serverDir;
        o.threads = 2;
        auto s = std::make_unique<server::ZintuServer>(o);
        out->port_ = s->start();
        out->server_ = std::move(s);
        return out;
    } catch (const std::exception& e) {
        // Another window may have started its server in the meantime: use that one.
        if (serverAnswers(host, port)) return out;
        if (error) *error = e.what();
        return nullptr;
    }
}

}  // namespace zintu::app
