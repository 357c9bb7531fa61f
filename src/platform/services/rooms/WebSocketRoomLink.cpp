/*
 * Adapts a network WebSocket to the RoomLink interface. The connector opens a socket whenever it
 * is called, wires its handlers to the given LinkEvents and returns a link that forwards calls to
 * that socket. Close reasons are translated to DisconnectCause on the way up.
 */
#include "platform/services/rooms/WebSocketRoomLink.h"

namespace zintu::services::rooms {

namespace {

DisconnectCause causeOf(net::CloseReason reason) {
    switch (reason) {
        case net::CloseReason::Unreachable:
            return DisconnectCause::ServerUnreachable;
        case net::CloseReason::Lost:
            return DisconnectCause::ConnectionLost;
        case net::CloseReason::Closed:
            return DisconnectCause::ClientDisconnect;
        // The socket's timer doesn't say why it was armed, so any expiry arrives as
        // BackgroundTimeout.
        case net::CloseReason::TimedOut:
            return DisconnectCause::BackgroundTimeout;
    }
    // Reached only by a value outside the cases above, which then counts as a dropped connection.
    return DisconnectCause::ConnectionLost;
}

class WebSocketLink : public RoomLink {
  public:
    explicit WebSocketLink(std::shared_ptr<net::WebSocket> ws) : ws_(std::move(ws)) {}
    // The socket is shared, so releasing this reference alone might not end the connection.
    ~WebSocketLink() override { ws_->close(); }
    void send(std::string frame) override { ws_->send(std::move(frame)); }
    void close() override { ws_->close(); }
    int rttMs() const override { return ws_->rttMs(); }
    void armBackgroundTimeout(double seconds) override { ws_->armTimeout(seconds); }
    void disarmBackgroundTimeout() override { ws_->disarmTimeout(); }

  private:
    std::shared_ptr<net::WebSocket> ws_;
};

}  // namespace

Connector webSocketConnector(std::string host, std::uint16_t port, std::string path,
                             std::shared_ptr<net::NetThread> thread) {
    // Captures by copy, so the connector can outlive this call and be used again for reconnects;
    // it also keeps a reference to the network thread.
    return [=](LinkEvents events) -> std::unique_ptr<RoomLink> {
        net::WebSocketHandlers h;
        h.onOpen = events.opened;
        h.onMessage = events.frame;
        h.onClose = [closed = events.closed](net::CloseReason r) { closed(causeOf(r)); };
        // The link's events hop onto the main thread themselves, so the socket may call them
        // straight from its network thread.
        auto now = [](std::function<void()> fn) { fn(); };
        return std::make_unique<WebSocketLink>(
            net::WebSocket::connect(host, port, path, std::move(h), now, thread));
    };
}

}  // namespace zintu::services::rooms
