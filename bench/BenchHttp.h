#pragma once
// A blocking keep-alive HTTP client for the server benchmarks: one connection per simulated
// client, posting JSON with the session ticket as the game does.
#include <cstdint>
#include <stdexcept>
#include <string>

#include "server/core/Asio.h"

namespace zintu::bench {

struct HttpConn {
    boost::asio::io_context io;
    boost::beast::tcp_stream stream{io};
    boost::beast::flat_buffer buffer;

    // From loopback address `localAddress` when given (0: any), so that per-address budgets
    // hold for each simulated client rather than for all of them together.
    explicit HttpConn(std::uint16_t port, std::uint32_t localAddress = 0) {
        namespace ip = boost::asio::ip;
        auto& socket = stream.socket();
        if (localAddress != 0) {
            socket.open(ip::tcp::v4());
            socket.bind(ip::tcp::endpoint(ip::address_v4(localAddress), 0));
        }
        stream.connect(ip::tcp::endpoint(ip::make_address("127.0.0.1"), port));
        stream.socket().set_option(ip::tcp::no_delay(true));
    }

    std::string post(const std::string& target, const std::string& body,
                     const std::string& ticket) {
        namespace http = boost::beast::http;
        http::request<http::string_body> req{http::verb::post, target, 11};
        req.set(http::field::host, "127.0.0.1");
        req.set(http::field::content_type, "application/json");
        if (!ticket.empty()) req.set("X-Authorization", ticket);
        req.keep_alive(true);
        req.body() = body;
        req.prepare_payload();
        http::write(stream, req);
        http::response<http::string_body> res;
        http::read(stream, buffer, res);
        if (res.result() != http::status::ok) throw std::runtime_error(res.body());
        return std::move(res.body());
    }
};

}  // namespace zintu::bench
