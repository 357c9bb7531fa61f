/*
 * Gives the server tests a blocking HTTP client and an in-process server with its own data
 * directory and a clock the tests control. call() wraps httpRequest(), and the login and token
 * helpers use the same HTTP endpoints as a client, while sqlText() and sqlExec() go straight to
 * the server's database.
 */
#include "Harness.h"

#include <gtest/gtest.h>

#include <random>

#include "server/core/Asio.h"
#include "server/core/Db.h"

namespace zintu::test {

namespace asio = boost::asio;
namespace beast = boost::beast;
namespace http = beast::http;

// Opens a new connection for each request and blocks until the whole response is read. Failing to
// connect, write or read throws; the durability test uses this to notice that the server is gone.
Reply httpRequest(std::uint16_t port, const std::string& method, const std::string& target,
                  const std::string& body, const std::map<std::string, std::string>& headers) {
    asio::io_context io;
    beast::tcp_stream stream(io);
    stream.connect(asio::ip::tcp::endpoint(asio::ip::make_address("127.0.0.1"), port));
    http::request<http::string_body> req{http::string_to_verb(method), target, 11};
    req.set(http::field::host, "127.0.0.1");
    for (auto& [k, v] : headers) req.set(k, v);
    // A POST gets its content headers even with an empty body; other methods get them only when
    // there is a body.
    if (!body.empty() || method == "POST") {
        req.set(http::field::content_type, "application/json");
        req.body() = body;
        // Derives Content-Length from the body, so it has to follow the assignment.
        req.prepare_payload();
    }
    http::write(stream, req);
    beast::flat_buffer buffer;
    http::response_parser<http::string_body> parser;
    // Allows responses of up to 16 MiB, above the parser's default limit.
    parser.body_limit(16 * 1024 * 1024);
    http::read(stream, buffer, parser);
    auto res = parser.release();
    Reply r;
    r.status = static_cast<int>(res.result_int());
    r.raw = res.body();
    // With exceptions off, text that is not JSON yields a discarded value. It becomes null here,
    // and raw still holds the text for failure messages.
    r.body = json::parse(r.raw, nullptr, false);
    if (r.body.is_discarded()) r.body = nullptr;
    for (auto& f : res) r.headers[std::string(f.name_string())] = std::string(f.value());
    // A failed shutdown is ignored: the response is already complete, and the server may have
    // closed first.
    beast::error_code ec;
    stream.socket().shutdown(asio::ip::tcp::socket::shutdown_both, ec);
    return r;
}

std::filesystem::path freshDir(const std::string& tag) {
    std::random_device rd;
    // Two random numbers keep tests that run at the same time out of each other's directories.
    auto dir = std::filesystem::temp_directory_path() /
               ("zintu-" + tag + "-" + std::to_string(rd()) + std::to_string(rd()));
    std::filesystem::create_directories(dir);
    return dir;
}

// Asks a login to return these parts in InfoResultPayload; the cloud tests read the social id from
// there.
json loginParams() {
    return json{{"GetUserVirtualCurrency", true},
                {"GetPlayerStatistics", true},
                {"GetTitleData", true},
                {"GetUserAccountInfo", true},
                {"GetUserData", true},
                {"GetUserInventory", true}};
}

TestServer::TestServer(std::filesystem::path dir, int threads)
    : dir_(dir.empty() ? freshDir("server") : dir),
      clock_(std::make_shared<std::atomic<std::int64_t>>(kStart)) {
    server::Options o;
    // Port 0 lets the system choose, and start() returns the port actually bound.
    o.port = 0;
    o.dataDir = dir_;
    o.threads = threads;
    o.ticketLifetimeSeconds = 30 * 86400;  // tests move the clock by days
    // The lambda holds its own shared pointer, so the clock outlives each use by the server. It is
    // atomic because server threads may read it while a test moves it.
    auto c = clock_;
    o.now = [c] { return c->load(); };
    server_ = std::make_unique<server::ZintuServer>(o);
    port_ = server_->start();
}

TestServer::~TestServer() {
    // The server has to go first, since it works in the directory removed next. The error code
    // overload keeps a failed removal from throwing out of the destructor.
    server_.reset();
    std::error_code ec;
    std::filesystem::remove_all(dir_, ec);
}

Reply TestServer::call(const std::string& name, const json& body, const std::string& ticket) {
    std::map<std::string, std::string> h;
    // An empty ticket means the header is not sent at all, as for logins.
    if (!ticket.empty()) h["X-Authorization"] = ticket;
    Reply r = httpRequest(port_, "POST", "/Client/" + name, body.dump(), h);
    return r;
}

std::pair<std::string, std::string> TestServer::guest(const std::string& device) {
    auto r = call("LoginWithAndroidDeviceID",
                  {{"TitleId", "ZINTU"}, {"AndroidDeviceId", device}, {"CreateAccount", true}});
    EXPECT_EQ(r.status, 200) << r.raw;
    return {r.body["data"]["PlayFabId"], r.body["data"]["SessionTicket"]};
}

std::string TestServer::socialToken(const std::string& name) {
    // The password is derived from the name, so a repeated call for one name presents the same
    // credentials.
    auto r = httpRequest(port_, "POST", "/social/login",
                         json{{"name", name}, {"password", "pw-" + name}}.dump());
    EXPECT_EQ(r.status, 200) << r.raw;
    return r.body["access_token"];
}

std::string TestServer::appleToken(const std::string& user) {
    auto r = httpRequest(port_, "POST", "/apple/signin", json{{"user", user}}.dump());
    EXPECT_EQ(r.status, 200) << r.raw;
    return r.body["identityToken"];
}

std::string TestServer::sqlText(const std::string& sql, const std::string& arg) {
    return server_->db().transaction([&](server::Conn& db) {
        auto s = db.prepare(sql.c_str());
        if (!arg.empty()) s.bind(1, arg);
        return s.step() ? s.text(0) : std::string("<none>");
    });
}

// The arguments belong to parameters 1 and 2 and are bound independently; an empty one is skipped
// and does not shift the other.
void TestServer::sqlExec(const std::string& sql, const std::string& a, const std::string& b) {
    server_->db().transaction([&](server::Conn& db) {
        auto s = db.prepare(sql.c_str());
        if (!a.empty()) s.bind(1, a);
        if (!b.empty()) s.bind(2, b);
        s.run();
    });
}

}  // namespace zintu::test
