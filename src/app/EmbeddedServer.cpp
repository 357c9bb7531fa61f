#include "app/EmbeddedServer.h"

#include "server/ZintuServer.h"
#include "server/core/Asio.h"

namespace zintu::app {

namespace asio = boost::asio;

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

EmbeddedServer::~EmbeddedServer() = default;

std::unique_ptr<EmbeddedServer> EmbeddedServer::ensure(const std::string& host, std::uint16_t port,
                                                       const std::filesystem::path& dataDir,
                                                       std::string* error) {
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
    try {
        server::Options o;
        o.host = host;
        o.port = port;
        o.dataDir = dataDir / "server";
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
