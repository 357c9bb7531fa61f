/*
 * Checks that EmbeddedServer::ensure() starts a server only for a local address where nothing
 * answers yet. The first test calls it twice on one port with two data directories, so the files
 * on disk show which call really started a server.
 */
#include <gtest/gtest.h>

#include "Harness.h"
#include "app/EmbeddedServer.h"
#include "server/core/Asio.h"

using zintu::app::EmbeddedServer;

namespace {
std::uint16_t freePort() {
    boost::asio::io_context io;
    // Port 0 lets the system pick a free port. The acceptor closes on return, which releases the
    // port for the server to bind.
    boost::asio::ip::tcp::acceptor a(io, {boost::asio::ip::make_address("127.0.0.1"), 0});
    return a.local_endpoint().port();
}
}  // namespace

TEST(EmbeddedServer, StartsWhenNothingAnswersAndIsJoinedOtherwise) {
    auto dir = zintu::test::freshDir("embedded");
    auto port = freePort();
    std::string error;
    auto first = EmbeddedServer::ensure("127.0.0.1", port, dir / "one", &error);
    ASSERT_TRUE(first) << error;
    EXPECT_TRUE(first->startedHere());
    EXPECT_EQ(first->port(), port);
    EXPECT_TRUE(std::filesystem::exists(dir / "one" / "server" / "zintu.db"));

    // A second window finds the first one's server and starts nothing.
    auto second = EmbeddedServer::ensure("127.0.0.1", port, dir / "two", &error);
    ASSERT_TRUE(second);
    EXPECT_FALSE(second->startedHere());
    EXPECT_FALSE(std::filesystem::exists(dir / "two" / "server"));
    auto r = zintu::test::httpRequest(port, "POST", "/Client/LoginWithAndroidDeviceID",
                                      R"({"AndroidDeviceId":"x","CreateAccount":true})");
    EXPECT_EQ(r.status, 200);

    // The handle that started the server also stops it, even though the joined one still exists.
    first.reset();
    EXPECT_FALSE(zintu::app::serverAnswers("127.0.0.1", port));
    std::filesystem::remove_all(dir);
}

TEST(EmbeddedServer, NeverStartsForARemoteHost) {
    std::string error;
    auto dir = zintu::test::freshDir("remote");
    // The host belongs to a range reserved for documentation. The refusal must come as a null
    // result with an error text, and no data directory may appear.
    auto none = EmbeddedServer::ensure("192.0.2.1", 7350, dir, &error);
    EXPECT_FALSE(none);
    EXPECT_FALSE(error.empty());
    EXPECT_FALSE(std::filesystem::exists(dir / "server"));
    std::filesystem::remove_all(dir);
}
