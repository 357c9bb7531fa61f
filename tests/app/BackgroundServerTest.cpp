// The server a window starts runs as its own process: it outlives that window, serves every
// other window meanwhile, and stops by itself once no client is connected.
#include <gtest/gtest.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <fstream>
#include <sstream>
#include <thread>

#include "app/EmbeddedServer.h"
#include "platform/services/OnlineServices.h"
#include "server/core/Asio.h"
#include "support/OnlineHarness.h"

extern char** environ;

namespace {

using namespace zintu;
namespace fs = std::filesystem;
namespace online = services::online;

std::uint16_t freePort() {
    boost::asio::io_context io;
    boost::asio::ip::tcp::acceptor a(io, {boost::asio::ip::make_address("127.0.0.1"), 0});
    return a.local_endpoint().port();
}

fs::path binDir() {
    const char* bin = std::getenv("ZINTU_BIN_DIR");
    return bin ? fs::path(bin) : fs::path(ZINTU_BINARY_DIR) / "bin";
}

bool within(double seconds, const std::function<bool()>& pred) {
    auto until = std::chrono::steady_clock::now() +
                 std::chrono::milliseconds(static_cast<long>(seconds * 1000));
    while (std::chrono::steady_clock::now() < until) {
        if (pred()) return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    return pred();
}

bool answers(std::uint16_t port) {
    return app::serverAnswers("127.0.0.1", port);
}

// Every look is a connection, which counts as a client: look less often than the idle time.
bool stopsWithin(double seconds, std::uint16_t port, double idleSeconds) {
    const auto step = std::chrono::milliseconds(static_cast<long>(idleSeconds * 1000 + 800));
    for (auto waited = std::chrono::milliseconds(0); waited.count() < seconds * 1000;
         waited += step) {
        std::this_thread::sleep_for(step);
        if (!answers(port)) return true;
    }
    return false;
}

std::string readFile(const fs::path& p) {
    std::ifstream in(p);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

// A data folder whose settings give the started server a short idle exit.
struct DataDir {
    test::TempDir dir;
    explicit DataDir(int idleSeconds) {
        std::ofstream(dir.path() / "settings.json")
            << R"({"server": {"idle_exit_seconds": )" << idleSeconds << "}}";
    }
    const fs::path& path() const { return dir.path(); }
};

// The game in a window of its own (SDL's offscreen driver), on the Online scene.
class GameProcess {
  public:
    GameProcess(const fs::path& dataDir, std::uint16_t port) {
        std::vector<std::string> args{(binDir() / "zintu").string(), "--scene", "Online",
                                      "--server", "127.0.0.1:" + std::to_string(port)};
        std::vector<std::string> env{"ZINTU_DATA_DIR=" + dataDir.string(),
                                     "SDL_VIDEODRIVER=offscreen", "SDL_AUDIODRIVER=dummy"};
        for (char** e = environ; *e; ++e) {
            std::string v = *e;
            if (!v.starts_with("ZINTU_DATA_DIR=") && !v.starts_with("SDL_")) env.push_back(v);
        }
        std::vector<char*> argv, envp;
        for (auto& a : args) argv.push_back(a.data());
        for (auto& e : env) envp.push_back(e.data());
        argv.push_back(nullptr);
        envp.push_back(nullptr);
        if (posix_spawn(&pid_, argv[0], nullptr, nullptr, argv.data(), envp.data()) != 0) pid_ = 0;
    }
    ~GameProcess() { end(); }
    bool running() const { return pid_ > 0 && waitpid(pid_, nullptr, WNOHANG) == 0; }
    // Closes the window the way the desktop does; returns its exit code.
    int end() {
        if (pid_ <= 0) return -1;
        kill(pid_, SIGTERM);
        int status = 0;
        waitpid(pid_, &status, 0);
        pid_ = 0;
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }

  private:
    pid_t pid_ = 0;
};

TEST(BackgroundServer, OutlivesTheWindowThatStartedItAndStopsWhenNoClientIsLeft) {
    DataDir data(2);
    const auto port = freePort();
    ASSERT_FALSE(answers(port));

    GameProcess first(data.path(), port);
    ASSERT_TRUE(within(20, [&] { return answers(port); })) << "the first window started no server";
    // The open window alone keeps it: longer than its idle time passes.
    std::this_thread::sleep_for(std::chrono::seconds(3));
    ASSERT_TRUE(first.running());
    EXPECT_TRUE(answers(port));

    // A second window joins that server and sits at a table.
    auto net = test::OnlineClients::serverAt(port);
    auto& second = net->add("second");
    ASSERT_TRUE(net->loginAsGuest(second));
    bool inRoom = false;
    net->with(second, [&] {
        EXPECT_TRUE(online::Rooms().connect({"ZintuHDOnlineServer", second.ticket}));
    });
    ASSERT_TRUE(net->pumpUntil(
        [&] { return net->with(second, [] { return online::Rooms().connectedAndReady(); }); }));
    net->with(second, [&] { EXPECT_TRUE(online::Rooms().createRoom("outlives", {}, {})); });
    ASSERT_TRUE(net->pumpUntil(
        [&] { return inRoom = net->with(second, [] { return online::Rooms().inRoom(); }); }));

    // The first window closes; the second keeps its room and its backend.
    EXPECT_EQ(first.end(), 0);
    net->pumpFor(3);
    EXPECT_TRUE(net->with(second, [] { return online::Rooms().inRoom(); }));
    bool credited = false;
    net->with(second, [&] {
        online::Backend().addVirtualCurrency(
            5, [&](const backend::CurrencyResult&) { credited = true; },
            [](const backend::Error& e) { ADD_FAILURE() << e.name << " " << e.message; });
    });
    EXPECT_TRUE(net->pumpUntil([&] { return credited; }));

    // Once the last client has gone the server stops by itself.
    net.reset();
    EXPECT_TRUE(stopsWithin(15, port, 2));
    EXPECT_NE(readFile(data.path() / "server" / "server.log").find("no client for 2 s"),
              std::string::npos);
}

TEST(BackgroundServer, WithoutTheProgramTheWindowRunsTheServerItself) {
    DataDir data(1);
    const auto port = freePort();
    app::ServerLaunch launch;
    launch.program = data.path() / "no-such-zintu-server";
    auto inProcess = app::EmbeddedServer::ensure("127.0.0.1", port, data.path(), nullptr, launch);
    ASSERT_TRUE(inProcess);
    EXPECT_TRUE(inProcess->startedHere());
    EXPECT_FALSE(inProcess->startedInBackground());
    inProcess.reset();
    EXPECT_FALSE(answers(port));

    launch.program = binDir() / "zintu-server";
    launch.idleExitSeconds = 1;
    auto background = app::EmbeddedServer::ensure("127.0.0.1", port, data.path(), nullptr, launch);
    ASSERT_TRUE(background);
    EXPECT_TRUE(background->startedInBackground());
    EXPECT_FALSE(background->startedHere());
    // A window that finds it running starts nothing more.
    auto joined = app::EmbeddedServer::ensure("127.0.0.1", port, data.path(), nullptr, launch);
    ASSERT_TRUE(joined);
    EXPECT_FALSE(joined->startedInBackground() || joined->startedHere());
    background.reset();
    EXPECT_TRUE(answers(port));
    EXPECT_TRUE(stopsWithin(15, port, 1));
}

}  // namespace
