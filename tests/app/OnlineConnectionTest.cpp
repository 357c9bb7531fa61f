// Opening the Online half finds a game server: the one that answers, or one started in-process.
#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include "app/App.h"
#include "app/EmbeddedServer.h"
#include "platform/services/OnlineServices.h"
#include "server/core/Asio.h"
#include "support/EngineHarness.h"

namespace {

using zintu::app::CliOptions;
using zintu::app::OnlineConnection;

// Loads the Online scene against a local port and checks whether its OnlineConnection joined a
// server already there or started one in this process. Each test takes its port from freePort,
// which binds port 0 so that the system picks a number, then releases it on return for a server to
// use. startedHere and a "server" folder under the test's own data folder tell a started server
// from a joined one.
std::uint16_t freePort() {
    boost::asio::io_context io;
    boost::asio::ip::tcp::acceptor a(io, {boost::asio::ip::make_address("127.0.0.1"), 0});
    return a.local_endpoint().port();
}

class OnlineConnectionTest : public zintu::test::EngineTest {
  protected:
    // The host and port are set after configure, so that they have the last word over the
    // defaults, and before the scene loads, which is when the connection looks for its server.
    void openOnline(std::uint16_t port) {
        zintu::app::configure(ctx(), CliOptions{});
        ctx().settings().set("server.host", "127.0.0.1");
        ctx().settings().set("server.port", port);
        zintu::app::installScenes(ctx());
        ASSERT_TRUE(ctx().scenes().loadNow("Online"));
    }
};

TEST_F(OnlineConnectionTest, StartsTheServerHereWhenNothingAnswers) {
    const auto port = freePort();
    ASSERT_FALSE(zintu::app::serverAnswers("127.0.0.1", port));
    openOnline(port);
    auto* online = ctx().find<OnlineConnection>();
    ASSERT_NE(online, nullptr);
    ASSERT_TRUE(online->server);
    EXPECT_TRUE(online->server->startedHere());
    EXPECT_TRUE(zintu::app::serverAnswers("127.0.0.1", port));
    EXPECT_TRUE(std::filesystem::exists(dataDir() / "server"));
}

TEST_F(OnlineConnectionTest, UsesTheServerThatAlreadyAnswers) {
    const auto port = freePort();
    // The first server keeps its data in a folder of its own, so a "server" folder in dataDir()
    // could only come from the scene.
    zintu::test::TempDir other;
    auto first = zintu::app::EmbeddedServer::ensure("127.0.0.1", port, other.path());
    ASSERT_TRUE(first && first->startedHere());
    openOnline(port);
    auto* online = ctx().find<OnlineConnection>();
    ASSERT_TRUE(online && online->server);
    EXPECT_FALSE(online->server->startedHere());
    EXPECT_FALSE(std::filesystem::exists(dataDir() / "server"));
}

TEST_F(OnlineConnectionTest, AWindowWhoseServerWentAwayStartsOneAgain) {
    const auto port = freePort();
    zintu::test::TempDir other;
    // The other window ran the server itself (its program was missing) and is closed.
    auto first = zintu::app::EmbeddedServer::ensure("127.0.0.1", port, other.path());
    ASSERT_TRUE(first && first->startedHere());
    openOnline(port);
    auto* online = ctx().find<OnlineConnection>();
    ASSERT_TRUE(online && online->server && !online->server->startedHere());
    ASSERT_TRUE(zintu::services::online::Attached());
    // A client the game holds stays the one to use afterwards (its listeners and login with it).
    auto* rooms = &zintu::services::online::Rooms();
    // Destroying the object stops the server it runs, which the next line confirms before any game
    // time passes.
    first.reset();
    ASSERT_FALSE(zintu::app::serverAnswers("127.0.0.1", port));

    // Its next look at the server finds nothing and brings one up on the same address.
    advance(31);
    // The start needs real time as well as frames, so each round runs one frame and sleeps 5 ms.
    // It gives up after 500 rounds, at least 2.5 s.
    for (int i = 0; i < 500 && !online->server->startedHere(); ++i) {
        advanceFrame();
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    EXPECT_TRUE(online->server->startedHere());
    EXPECT_TRUE(zintu::app::serverAnswers("127.0.0.1", port));
    // Compares addresses: the client must be the same object, not an equal one made for the new
    // server.
    EXPECT_EQ(&zintu::services::online::Rooms(), rooms);
    EXPECT_EQ(zintu::services::online::Attached()->port, port);
}

// The port is set as for the Online scene, so a server started by mistake would answer there and
// be noticed.
TEST_F(OnlineConnectionTest, TheOfflineTableStartsNoServer) {
    const auto port = freePort();
    zintu::app::configure(ctx(), CliOptions{});
    ctx().settings().set("server.port", port);
    zintu::app::installScenes(ctx());
    ASSERT_TRUE(ctx().scenes().loadNow("Offline"));
    EXPECT_EQ(ctx().find<OnlineConnection>(), nullptr);
    EXPECT_FALSE(zintu::app::serverAnswers("127.0.0.1", port));
}

}  // namespace
