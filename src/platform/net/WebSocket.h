#pragma once
// A WebSocket client for the game's realtime services. The socket lives on a network thread;
// everything it reports reaches the caller through a Post (the engine's dispatch queue), so
// handlers run on the main thread, always later than the call that caused them.
#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <thread>

namespace zintu::net {

using Post = std::function<void(std::function<void()>)>;

// One io thread that any number of sockets can share. Destroy it from another thread than its
// own (the sockets keep it alive through their handles, never through their handlers).
class NetThread {
  public:
    NetThread();
    ~NetThread();
    NetThread(const NetThread&) = delete;
    NetThread& operator=(const NetThread&) = delete;
    void* context();  // the boost::asio::io_context, kept out of this header

  private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

enum class CloseReason {
    Unreachable,  // resolving, connecting or the handshake failed
    Lost,         // the connection dropped or the server closed it
    Closed,       // close() was called
    TimedOut,     // the armed time-out ran out
};

struct WebSocketHandlers {
    std::function<void()> onOpen;
    std::function<void(std::string text)> onMessage;
    std::function<void(CloseReason reason)> onClose;  // exactly once, nothing after it
};

class WebSocket {
  public:
    // Starts connecting to ws://host:port/path. `thread` may be shared; null makes one.
    static std::shared_ptr<WebSocket> connect(const std::string& host, std::uint16_t port,
                                              const std::string& path, WebSocketHandlers handlers,
                                              Post post,
                                              std::shared_ptr<NetThread> thread = nullptr);
    virtual ~WebSocket() = default;

    // Thread-safe. Text frames, sent in call order; dropped after close.
    virtual void send(std::string text) = 0;
    virtual void close() = 0;
    // Drops the connection (onClose with TimedOut) unless disarmed within `seconds`.
    virtual void armTimeout(double seconds) = 0;
    virtual void disarmTimeout() = 0;
    // Last measured round trip in milliseconds (0 before the first one).
    virtual int rttMs() const = 0;
};

}  // namespace zintu::net
