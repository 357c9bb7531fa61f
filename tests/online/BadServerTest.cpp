// A server that refuses, never answers or hangs up reaches the game as the failure of the call
// that met it, later than the call and never as a hang: for the backend, the room service and
// the chat service alike.
// clang-format off
#include <utility>  // before Asio: its awaitable header needs std::exchange
// clang-format on
#include <gtest/gtest.h>

#include <boost/asio.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/http.hpp>
#include <boost/beast/websocket.hpp>
#include <thread>

#include "platform/net/Http.h"
#include "platform/services/OnlineServices.h"
#include "server/ZintuServer.h"
#include "support/EngineHarness.h"
#include "support/OnlineHarness.h"

namespace {

using namespace zintu;
namespace asio = boost::asio;
namespace beast = boost::beast;
namespace http = beast::http;
namespace websocket = beast::websocket;
using tcp = asio::ip::tcp;
namespace online = services::online;
using services::rooms::DisconnectCause;

// NeverGreets: takes the WebSocket upgrade (and answers its pings) but never says hello; a plain
// request it reads and leaves unanswered.
enum class Misbehaviour { Refuses, NeverAnswers, HangsUp, NeverGreets };

// A loopback port that misbehaves in one way.
class BadServer {
  public:
    explicit BadServer(Misbehaviour kind) : kind_(kind), acceptor_(io_) {
        tcp::endpoint ep(asio::ip::make_address("127.0.0.1"), 0);
        acceptor_.open(ep.protocol());
        acceptor_.bind(ep);
        port_ = acceptor_.local_endpoint().port();
        if (kind_ == Misbehaviour::Refuses) {
            // Bound but not listening: connecting is refused, and no other test's server can
            // take the port in the meantime as it could once it was closed.
            return;
        }
        acceptor_.listen();
        accept();
        thread_ = std::thread([this] { io_.run(); });
    }
    ~BadServer() {
        io_.stop();
        if (thread_.joinable()) thread_.join();
        conns_.clear();  // their streams belong to io_, which goes first
    }
    std::uint16_t port() const { return port_; }

  private:
    void accept() {
        acceptor_.async_accept([this](boost::system::error_code ec, tcp::socket s) {
            if (ec) return;
            auto socket = std::make_shared<tcp::socket>(std::move(s));
            if (kind_ == Misbehaviour::NeverAnswers) {
                held_.push_back(socket);  // open, read by nobody, answered never
            } else if (kind_ == Misbehaviour::NeverGreets) {
                greetNever(std::move(*socket));
            } else {
                // Reads the start of the request, then hangs up without a word.
                auto buf = std::make_shared<std::array<char, 64>>();
                socket->async_read_some(asio::buffer(*buf),
                                        [socket, buf](boost::system::error_code, std::size_t) {
                                            boost::system::error_code ignored;
                                            socket->close(ignored);
                                        });
            }
            accept();
        });
    }

    void greetNever(tcp::socket socket) {
        struct Conn {
            explicit Conn(tcp::socket s) : ws(std::move(s)) {}
            websocket::stream<beast::tcp_stream> ws;
            beast::flat_buffer buffer;
            http::request<http::string_body> req;
        };
        auto c = std::make_shared<Conn>(std::move(socket));
        conns_.push_back(c);
        http::async_read(c->ws.next_layer(), c->buffer, c->req,
                         [c](beast::error_code ec, std::size_t) {
                             if (ec || !websocket::is_upgrade(c->req)) return;
                             c->ws.async_accept(c->req, [c](beast::error_code e) {
                                 if (!e) readForever(c);
                             });
                         });
    }
    template <class C>
    static void readForever(std::shared_ptr<C> c) {
        c->ws.async_read(c->buffer, [c](beast::error_code ec, std::size_t) {
            c->buffer.clear();
            if (!ec) readForever(c);
        });
    }

    Misbehaviour kind_;
    // First of the members that use it, so it is destroyed after every socket made on it.
    asio::io_context io_;
    std::vector<std::shared_ptr<void>> conns_;
    tcp::acceptor acceptor_;
    std::uint16_t port_ = 0;
    std::vector<std::shared_ptr<tcp::socket>> held_;
    std::thread thread_;
};

struct RoomOutcome : services::rooms::RoomListener {
    int connectFailed = 0, disconnected = 0, connected = 0;
    DisconnectCause cause = DisconnectCause::None;
    void OnConnectedToMaster() override { ++connected; }
    void OnConnectFailed(DisconnectCause c) override {
        ++connectFailed;
        cause = c;
    }
    void OnDisconnected(DisconnectCause c) override {
        ++disconnected;
        cause = c;
    }
};

struct ChatOutcome : services::chat::ChatListener {
    int connected = 0, disconnected = 0;
    void OnConnected() override { ++connected; }
    void OnDisconnected() override { ++disconnected; }
};

// A game whose Online services were attached to the bad server, as the app attaches a real one.
class BadServerTest : public ::testing::TestWithParam<Misbehaviour> {
  protected:
    BadServerTest() : server(GetParam()) {
        http = std::make_unique<net::HttpClient>(game.ctx().dispatch());
        game.ctx().engine().addFrameHook("http", [this] { http->poll(); });
        online::Endpoint e;
        e.http = http.get();
        e.host = "127.0.0.1";
        e.port = server.port();
        e.requestTimeoutMs = 1000;
        online::Attach(game.ctx(), e);
    }
    ~BadServerTest() override { online::Attach(game.ctx(), {}); }

    // Real time, bounded: frames of the game (its queue and transfers) and the chat pump.
    bool pumpUntil(const std::function<bool()>& done, double seconds = 15) {
        auto until = std::chrono::steady_clock::now() +
                     std::chrono::milliseconds(static_cast<long>(seconds * 1000));
        while (std::chrono::steady_clock::now() < until) {
            game.advanceFrame();
            online::Chat().Service();
            if (done()) return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
        return false;
    }

    BadServer server;
    test::Harness game;
    std::unique_ptr<net::HttpClient> http;
};

TEST_P(BadServerTest, EachServiceReportsTheFailureOfItsOwnCall) {
    int backendFailed = 0, backendOk = 0;
    backend::Error error;
    online::Backend().loginWithAndroidDeviceId(
        "device", {}, [&](const backend::wire::LoginResult&) { ++backendOk; },
        [&](const backend::Error& e) {
            ++backendFailed;
            error = e;
        });
    RoomOutcome rooms;
    online::Rooms().addListener(&rooms);
    EXPECT_TRUE(online::Rooms().connect({"ZintuHDOnlineServer", "ticket"}));
    ChatOutcome chat;
    online::ChatEvents().add(&chat);
    EXPECT_TRUE(online::Chat().Connect("chat-app", "1.0", {"P1", "ticket"}));
    // Nothing is answered inside the calls.
    EXPECT_EQ(backendFailed + rooms.connectFailed + chat.disconnected, 0);

    ASSERT_TRUE(pumpUntil([&] {
        return backendFailed && rooms.connectFailed && chat.disconnected;
    })) << "backend "
        << backendFailed << ", rooms " << rooms.connectFailed << ", chat " << chat.disconnected;
    EXPECT_EQ(error.name, "ConnectionError");
    EXPECT_EQ(rooms.cause, DisconnectCause::ServerUnreachable);
    EXPECT_EQ(online::Rooms().state(), services::rooms::ClientState::Disconnected);
    EXPECT_EQ(online::Chat().State(), services::chat::ChatState::Disconnected);
    // Once each, and nothing after.
    game.advanceFrames(30);
    online::Chat().Service();
    EXPECT_EQ(backendFailed, 1);
    EXPECT_EQ(backendOk, 0);
    EXPECT_EQ(rooms.connectFailed, 1);
    EXPECT_EQ(rooms.disconnected + rooms.connected, 0);
    EXPECT_EQ(chat.disconnected, 1);
    EXPECT_EQ(chat.connected, 0);
    online::Rooms().removeListener(&rooms);
    online::ChatEvents().remove(&chat);
}

INSTANTIATE_TEST_SUITE_P(Server, BadServerTest,
                         ::testing::Values(Misbehaviour::Refuses, Misbehaviour::NeverAnswers,
                                           Misbehaviour::HangsUp, Misbehaviour::NeverGreets),
                         [](const auto& p) {
                             switch (p.param) {
                                 case Misbehaviour::Refuses:
                                     return "Refuses";
                                 case Misbehaviour::NeverAnswers:
                                     return "NeverAnswers";
                                 case Misbehaviour::HangsUp:
                                     return "HangsUp";
                                 case Misbehaviour::NeverGreets:
                                     return "NeverGreets";
                             }
                             return "?";
                         });

// The server goes away under signed-in, connected clients.
TEST(ServerGoesAway, ConnectedServicesReportTheLossAndLaterCallsFail) {
    auto net = test::OnlineClients::realServer();
    auto& a = net->add("ayse");
    ASSERT_TRUE(net->loginAsGuest(a));
    RoomOutcome rooms;
    ChatOutcome chat;
    net->with(a, [&] {
        online::Rooms().addListener(&rooms);
        online::Rooms().connect({"ZintuHDOnlineServer", a.ticket});
        online::ChatEvents().add(&chat);
        online::Chat().Connect("chat-app", "1.0", {a.playerId, a.ticket});
    });
    auto serviceChat = [&] { net->with(a, [] { online::Chat().Service(); }); };
    ASSERT_TRUE(net->pumpUntil([&] {
        serviceChat();
        return rooms.connected && chat.connected;
    }));

    net->server()->stop();
    int failed = 0;
    std::string failure;
    net->with(a, [&] {
        online::Backend().addVirtualCurrency(
            10, [](const backend::CurrencyResult&) { ADD_FAILURE() << "credited"; },
            [&](const backend::Error& e) {
                ++failed;
                failure = e.name;
            });
    });
    ASSERT_TRUE(net->pumpUntil(
        [&] {
            serviceChat();
            return failed && rooms.disconnected && chat.disconnected;
        },
        30));
    EXPECT_EQ(failure, "ConnectionError");
    EXPECT_EQ(rooms.cause, DisconnectCause::ConnectionLost);
    net->with(a, [&] {
        EXPECT_FALSE(online::Rooms().connected());
        online::Rooms().removeListener(&rooms);
        online::ChatEvents().remove(&chat);
    });
}

}  // namespace
