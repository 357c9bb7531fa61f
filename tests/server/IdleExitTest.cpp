// The idle exit waits for the last client: an open socket of the room service holds the server
// although no HTTP connection is open; when it closes, the server reports itself idle.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>

#include "Harness.h"
#include "platform/engine/Dispatch.h"
#include "platform/net/WebSocket.h"
#include "server/ZintuServer.h"

namespace {

using namespace std::chrono_literals;

bool within(std::chrono::milliseconds limit, const std::function<bool()>& pred) {
    auto until = std::chrono::steady_clock::now() + limit;
    while (std::chrono::steady_clock::now() < until) {
        if (pred()) return true;
        std::this_thread::sleep_for(10ms);
    }
    return pred();
}

TEST(IdleExit, AnOpenSocketHoldsTheServerAndItsCloseLetsItGo) {
    auto dir = zintu::test::freshDir("idle");
    zintu::server::Options o;
    o.port = 0;
    o.dataDir = dir;
    o.threads = 2;
    zintu::server::ZintuServer server(o);
    std::atomic<int> idle{0};
    server.exitWhenIdle(400ms, [&] { ++idle; });
    const auto port = server.start();

    zintu::engine::Dispatch dispatch;
    bool open = false, closed = false;
    zintu::net::WebSocketHandlers h;
    h.onOpen = [&] { open = true; };
    h.onClose = [&](zintu::net::CloseReason) { closed = true; };
    auto ws = zintu::net::WebSocket::connect("127.0.0.1", port, "/rooms", h,
                                             [&](std::function<void()> f) { dispatch.post(f); });
    ASSERT_TRUE(within(5s, [&] {
        dispatch.drain();
        return open;
    }));
    // Three times the idle time with only the socket open.
    std::this_thread::sleep_for(1200ms);
    EXPECT_EQ(idle, 0);

    ws->close();
    ASSERT_TRUE(within(5s, [&] {
        dispatch.drain();
        return closed;
    }));
    EXPECT_TRUE(within(5s, [&] { return idle > 0; }));
    std::this_thread::sleep_for(200ms);
    EXPECT_EQ(idle, 1);  // once
    server.stop();
    std::filesystem::remove_all(dir);
}

}  // namespace
