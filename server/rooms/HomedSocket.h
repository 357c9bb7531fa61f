#pragma once
// A TCP socket under a WebSocket stream that can move to another thread's io_context between
// operations. The stream above keeps its state, bytes it has read ahead included; only the
// descriptor changes hands.
#include <unistd.h>

#include <optional>
#include <utility>

#include "server/core/Asio.h"

namespace zintu::server::rooms {

class HomedSocket {
  public:
    using tcp = boost::asio::ip::tcp;
    // The io_context's own executor, not a type-erased one: every read and write copies it
    // several times.
    using executor_type = boost::asio::io_context::executor_type;
    using socket_type = boost::asio::basic_stream_socket<tcp, executor_type>;

    explicit HomedSocket(socket_type&& socket) { socket_.emplace(std::move(socket)); }

    executor_type get_executor() noexcept { return socket_->get_executor(); }
    socket_type& socket() { return *socket_; }

    template <class Buffers, class Handler>
    decltype(auto) async_read_some(const Buffers& buffers, Handler&& handler) {
        return socket_->async_read_some(buffers, std::forward<Handler>(handler));
    }
    template <class Buffers, class Handler>
    decltype(auto) async_write_some(const Buffers& buffers, Handler&& handler) {
        return socket_->async_write_some(buffers, std::forward<Handler>(handler));
    }

    // Re-opens the descriptor on another context. Only with no operation outstanding; on
    // failure the socket is closed.
    void rehome(boost::asio::io_context& to, boost::system::error_code& ec) {
        auto protocol = socket_->local_endpoint(ec).protocol();
        if (ec) return;
        auto fd = socket_->release(ec);
        if (ec) return;
        socket_.emplace(to);
        socket_->assign(protocol, fd, ec);
        if (ec) ::close(fd);
    }

  private:
    std::optional<socket_type> socket_;
};

inline void beast_close_socket(HomedSocket& s) {
    boost::system::error_code ignored;
    s.socket().close(ignored);
}

inline void teardown(boost::beast::role_type role, HomedSocket& s, boost::system::error_code& ec) {
    boost::beast::websocket::teardown(role, s.socket(), ec);
}

template <class Handler>
void async_teardown(boost::beast::role_type role, HomedSocket& s, Handler&& handler) {
    boost::beast::websocket::async_teardown(role, s.socket(), std::forward<Handler>(handler));
}

}  // namespace zintu::server::rooms
