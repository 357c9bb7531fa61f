#pragma once
// Two or more clients in one process, each an app context with its own Online services, all
// against one game service:
//
//   auto net = OnlineClients::realServer();        // zintu-server in-process, free loopback port
//   auto net = OnlineClients::fakes();             // room and chat fakes, virtual clock
//   auto& a = net->add("ayse");  auto& b = net->add("bora");
//   ASSERT_TRUE(net->loginAsGuest(a) && net->loginAsGuest(b));
//   net->with(a, [&] { services::online::Rooms().connect(...); });
//   ASSERT_TRUE(net->pumpUntil([&] { return ...; }));
//
// Over the real server the clients reach it the way the game does (app::ensureOnlineConnection
// with the server in the settings) and pumpUntil waits in real time, bounded. Over the fakes
// every client's services are swapped for doubles (a scripted backend whose guest login gives a
// ticket the fakes accept) and pumpUntil advances the virtual clock. Chat events arrive inside
// Chat().Service(), which the test (like the game's chat pump) calls.
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/services/OnlineServices.h"
#include "support/EngineHarness.h"

namespace zintu::server {
class ZintuServer;
}
namespace zintu::services::rooms {
class FakeRoomServer;
}
namespace zintu::services::chat {
class FakeChatServer;
}
namespace zintu::backend {
class ScriptedTransport;
}

namespace zintu::test {

class OnlineClients {
  public:
    struct Client {
        std::string name;
        std::unique_ptr<Harness> harness;
        std::string playerId, ticket;                        // after loginAsGuest
        std::shared_ptr<backend::ScriptedTransport> script;  // fakes only
        engine::AppContext& ctx() { return harness->ctx(); }
    };

    static std::unique_ptr<OnlineClients> realServer();
    // The same on a clock the test moves (unix seconds), e.g. to roll the week over.
    static std::unique_ptr<OnlineClients> realServer(std::function<std::int64_t()> now);
    // Clients of a server that runs elsewhere (another process) on this loopback port.
    static std::unique_ptr<OnlineClients> serverAt(std::uint16_t port);
    static std::unique_ptr<OnlineClients> fakes();
    ~OnlineClients();
    OnlineClients(const OnlineClients&) = delete;
    OnlineClients& operator=(const OnlineClients&) = delete;

    bool overFakes() const { return fakeRooms_ != nullptr; }
    // Drops a client (its connections close with it); later ones keep their places.
    void remove(Client& c);

    // A new client with a profile of that name; its context is current afterwards. With a data
    // folder, the client keeps what an earlier client of that folder stored (a restart).
    Client& add(const std::string& name, const std::filesystem::path& dataDir = {});
    Client& client(std::size_t i) { return *clients_.at(i); }
    std::size_t size() const { return clients_.size(); }

    // Runs fn with the client's context current (restoring the previous one).
    template <class F>
    decltype(auto) with(Client& c, F&& fn) {
        engine::ContextScope use(c.ctx());
        return fn();
    }

    // One frame of every client in turn, each with its context current (its dispatch queue,
    // HTTP transfers and timers), until pred holds; false once maxSeconds have passed (real
    // seconds over the server, game seconds over the fakes). pred runs with no client current.
    bool pumpUntil(const std::function<bool()>& pred, double maxSeconds = 10);
    // Frames for that long whatever happens (to see that something does not arrive).
    void pumpFor(double seconds);

    // Logs the client in as a guest of its own device through Backend(); false on a failure
    // or when no answer came in time.
    bool loginAsGuest(Client& c);

    // Over the real server: the account's coin balance as the server stores it, -1 when it has
    // none (or over the fakes).
    long long coinsOnServer(const std::string& playerId);
    // Over the real server: where it listens and the server itself; null over the fakes.
    std::uint16_t port() const { return port_; }
    server::ZintuServer* server() { return server_.get(); }
    services::rooms::FakeRoomServer* fakeRooms() { return fakeRooms_.get(); }
    services::chat::FakeChatServer* fakeChat() { return fakeChat_.get(); }

  private:
    OnlineClients();
    void frame();

    std::unique_ptr<TempDir> serverDir_;
    std::unique_ptr<server::ZintuServer> server_;
    std::uint16_t port_ = 0;
    std::unique_ptr<services::rooms::FakeRoomServer> fakeRooms_;
    std::unique_ptr<services::chat::FakeChatServer> fakeChat_;
    std::vector<std::unique_ptr<Client>> clients_;
    engine::AppContext* outer_ = nullptr;
};

}  // namespace zintu::test
