/*
 * Runs several game clients in one process, each with its own harness and context, against a real
 * server on the loopback address or against fakes. The factory chosen decides the wiring: a port
 * other than 0 makes add() connect over the network, otherwise it installs a scripted backend and
 * the shared fake rooms and chat. After that, frame() steps each client in turn and pumpUntil
 * repeats it until a condition holds. Clients switch the current context as they run, so frame()
 * and remove() restore the one that was current at the start.
 */
#include "support/OnlineHarness.h"

#include <algorithm>
#include <chrono>
#include <optional>
#include <thread>

#include "app/App.h"
#include "platform/services/backend/BackendClient.h"
#include "platform/services/backend/ScriptedTransport.h"
#include "platform/services/chat/FakeChatServer.h"
#include "platform/services/rooms/FakeRoomServer.h"
#include "server/ZintuServer.h"
#include "server/core/Db.h"

namespace zintu::test {

namespace online = services::online;

OnlineClients::OnlineClients() : outer_(engine::currentContext()) {}

OnlineClients::~OnlineClients() {
    // Newest first: each harness gives back the context that was current before it.
    while (!clients_.empty()) clients_.pop_back();
    // After remove() has taken out an earlier client, the context handed back last can be one that
    // is already gone, so the outer one is set outright.
    engine::setCurrentContext(outer_);
    if (server_) server_->stop();
}

std::unique_ptr<OnlineClients> OnlineClients::realServer() {
    return realServer(server::systemNow);
}

std::unique_ptr<OnlineClients> OnlineClients::realServer(std::function<std::int64_t()> now) {
    std::unique_ptr<OnlineClients> net(new OnlineClients());
    net->serverDir_ = std::make_unique<TempDir>();
    server::Options o;
    o.host = "127.0.0.1";
    // Port 0 lets the system pick a free one; start() returns the real number, which add() passes
    // to the clients.
    o.port = 0;
    o.threads = 2;
    o.dataDir = net->serverDir_->path() / "server";
    o.now = std::move(now);
    net->server_ = std::make_unique<server::ZintuServer>(o);
    net->port_ = net->server_->start();
    return net;
}

// No server is owned here, so the destructor stops nothing and coinsOnServer answers -1.
std::unique_ptr<OnlineClients> OnlineClients::serverAt(std::uint16_t port) {
    std::unique_ptr<OnlineClients> net(new OnlineClients());
    net->port_ = port;
    return net;
}

void OnlineClients::remove(Client& c) {
    auto it = std::find_if(clients_.begin(), clients_.end(),
                           [&](const auto& p) { return p.get() == &c; });
    if (it == clients_.end()) return;
    // Destroys the client, so the caller's reference is dead from here on. Its harness restores
    // whatever context preceded it, possibly another client's, hence the reset below.
    clients_.erase(it);
    engine::setCurrentContext(outer_);
}

std::unique_ptr<OnlineClients> OnlineClients::fakes() {
    std::unique_ptr<OnlineClients> net(new OnlineClients());
    net->fakeRooms_ = std::make_unique<services::rooms::FakeRoomServer>();
    net->fakeChat_ = std::make_unique<services::chat::FakeChatServer>();
    return net;
}

long long OnlineClients::coinsOnServer(const std::string& playerId) {
    if (!server_) return -1;
    return server_->db().transaction([&](server::Conn& db) -> long long {
        auto s = db.prepare("SELECT balance FROM currency WHERE account_id = ?1 AND code = 'BC'");
        s.bind(1, playerId);
        // An account without a BC row gives -1, which keeps it apart from a balance of 0.
        return s.step() ? s.i64(0) : -1;
    });
}

OnlineClients::Client& OnlineClients::add(const std::string& name,
                                          const std::filesystem::path& dataDir) {
    auto c = std::make_unique<Client>();
    c->name = name;
    Harness::Options ho;
    ho.profile = name;
    // The first client gets 1000 and the second 1001, so their random draws differ yet repeat from
    // run to run.
    ho.seed = 1000 + static_cast<std::uint32_t>(clients_.size());
    ho.dataDir = dataDir;
    // The new harness makes its context current, and the Install calls below depend on that
    // because they are not told which client they serve.
    c->harness = std::make_unique<Harness>(ho);
    auto& ctx = c->ctx();
    if (port_ != 0) {
        ctx.settings().set("server.host", "127.0.0.1");
        ctx.settings().set("server.port", port_);
        app::ensureOnlineConnection(ctx);
    } else {
        engine::Dispatch* d = &ctx.dispatch();
        // Answers are queued on this client's own dispatch. The lambda keeps a bare pointer to it,
        // so it must not be called once the client is gone.
        auto post = [d](std::function<void()> fn) { d->post(std::move(fn)); };
        c->script = std::make_shared<backend::ScriptedTransport>(post);
        online::InstallBackend(std::make_unique<backend::BackendClient>(c->script));
        online::InstallRooms(
            std::make_unique<services::rooms::RoomClient>(fakeRooms_->connector(), post));
        online::InstallChat(std::make_unique<services::chat::ChatClient>(online::ChatEvents(),
                                                                         fakeChat_->connector()));
    }
    clients_.push_back(std::move(c));
    // The client lives on the heap, so this reference stays valid while more are added, until
    // remove() or the destructor.
    return *clients_.back();
}

void OnlineClients::frame() {
    for (auto& c : clients_) c->harness->advanceFrame();
    // The fake rooms move by the same frame length after all clients have stepped, which keeps
    // their time level with the clients'.
    if (fakeRooms_) fakeRooms_->advance(engine::Engine::kFrame);
    engine::setCurrentContext(outer_);
}

bool OnlineClients::pumpUntil(const std::function<bool()>& pred, double maxSeconds) {
    // With fakes the limit is counted in virtual seconds and nothing sleeps. With a server it is
    // wall-clock time, because answers come over sockets; each round still moves the clients 1/60
    // s for a sleep of about 1 ms, so their clocks can run ahead of the deadline.
    if (fakeRooms_) {
        for (double t = 0; t <= maxSeconds; t += engine::Engine::kFrame) {
            if (pred()) return true;
            frame();
        }
        return pred();
    }
    const auto deadline = std::chrono::steady_clock::now() +
                          std::chrono::milliseconds(static_cast<long>(maxSeconds * 1000));
    while (std::chrono::steady_clock::now() < deadline) {
        if (pred()) return true;
        frame();
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return pred();
}

void OnlineClients::pumpFor(double seconds) {
    // The predicate never holds, so the whole time is used up.
    pumpUntil([] { return false; }, seconds);
}

bool OnlineClients::loginAsGuest(Client& c) {
    // The same name gives the same device id, so a client added again under its old name signs in
    // as the same device.
    const std::string device = "harness-device-" + c.name;
    if (c.script) {
        // The fakes accept the tickets they make for a user id.
        const std::string id = "P" + c.name;
        // The reply has to be scripted before the login below is sent. Client "A" becomes player
        // "PA", with a ticket the fake rooms accept for that id.
        c.script->reply(std::string(backend::wire::call::LoginWithAndroidDeviceID),
                        {{"PlayFabId", id},
                         {"SessionTicket", services::rooms::FakeRoomServer::ticketFor(id)},
                         {"NewlyCreated", true}});
    }
    // Shared with the callbacks: an answer after the deadline must not write into this frame.
    struct Outcome {
        bool done = false;
        std::optional<backend::wire::LoginResult> login;
    };
    auto out = std::make_shared<Outcome>();
    with(c, [&] {
        online::Backend().loginWithAndroidDeviceId(
            device, {},
            [out](const backend::wire::LoginResult& r) {
                out->login = r;
                out->done = true;
            },
            [out](const backend::Error&) { out->done = true; });
    });
    // A refused login also sets done but leaves login empty, so both the timeout and the refusal
    // return false, with the client's id and ticket untouched.
    if (!pumpUntil([&] { return out->done; }) || !out->login) return false;
    c.playerId = out->login->playerId;
    c.ticket = out->login->sessionTicket;
    return true;
}

}  // namespace zintu::test
