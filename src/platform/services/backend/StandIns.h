#pragma once
// Client side of zintu-server's identity and store stand-ins, and of its push channel.
#include <memory>
#include <nlohmann/json.hpp>
#include <string>

#include "platform/net/Http.h"
#include "platform/net/WebSocket.h"
#include "platform/services/backend/Backend.h"

namespace zintu::backend {

struct SocialLogin {
    std::string accessToken;
    std::string userId;
};

// The identity and store stand-ins as the game uses them. Exactly one callback of a call runs,
// later, on the main thread.
class IStandIns {
  public:
    virtual ~IStandIns() = default;
    // The social network's login dialog: the name and password the player typed give a signed
    // token (the first login registers the name; later ones need its password).
    virtual void socialLogin(const std::string& name, const std::string& password,
                             const std::string& email, Result<SocialLogin> ok, Failure fail) = 0;
    // A graph GET such as "/me?fields=first_name,last_name,email" or
    // "/{id}/picture?g&width=128&height=128&redirect=false"; the reply object as it came.
    virtual void graphGet(const std::string& path, const std::string& accessToken,
                          Result<nlohmann::json> ok, Failure fail) = 0;
    // Apple sign-in: a signed identity token for this user.
    virtual void appleSignIn(const std::string& user, Result<std::string> ok, Failure fail) = 0;
    // The store: buys a product and returns its signed receipt for ValidateReceipt.
    virtual void purchase(const std::string& ticket, const std::string& productId,
                          Result<std::string> ok, Failure fail) = 0;
};

class StandInClient : public IStandIns {
  public:
    // timeoutMs: how long a request may go unanswered before it fails.
    StandInClient(net::HttpClient& http, std::string baseUrl, long timeoutMs = 15000)
        : http_(http), baseUrl_(std::move(baseUrl)), timeoutMs_(timeoutMs) {}

    void socialLogin(const std::string& name, const std::string& password, const std::string& email,
                     Result<SocialLogin> ok, Failure fail) override;
    void graphGet(const std::string& path, const std::string& accessToken,
                  Result<nlohmann::json> ok, Failure fail) override;
    void appleSignIn(const std::string& user, Result<std::string> ok, Failure fail) override;
    void purchase(const std::string& ticket, const std::string& productId, Result<std::string> ok,
                  Failure fail) override;

  private:
    void post(const std::string& path, const nlohmann::json& body, const std::string& ticket,
              Result<nlohmann::json> ok, Failure fail);
    net::HttpClient& http_;
    std::string baseUrl_;
    long timeoutMs_;
};

// The push channel as the game uses it.
class IPushChannel {
  public:
    using OnPush = std::function<void(const nlohmann::json& message)>;
    virtual ~IPushChannel() = default;
    // Replaces an open channel. onClosed runs once when an opened channel ends other than by
    // close() (refused, unreachable, dropped).
    virtual void open(const std::string& ticket, const std::string& token, OnPush onPush,
                      std::function<void()> onClosed = nullptr) = 0;
    virtual void close() = 0;
    virtual bool isOpen() const = 0;
};

// The push channel: while open, every push sent to the registered token arrives as a message
// ({"notification": {"title", "body"}, "data": {...}}) on the main thread.
class PushChannel : public IPushChannel {
  public:
    PushChannel(std::string host, std::uint16_t port, net::Post post,
                std::shared_ptr<net::NetThread> thread = nullptr)
        : host_(std::move(host)), port_(port), post_(std::move(post)), thread_(std::move(thread)) {}
    ~PushChannel() override { close(); }

    void open(const std::string& ticket, const std::string& token, OnPush onPush,
              std::function<void()> onClosed = nullptr) override;
    void close() override;
    bool isOpen() const override { return live_ && *live_; }

  private:
    std::string host_;
    std::uint16_t port_;
    net::Post post_;
    std::shared_ptr<net::NetThread> thread_;
    std::shared_ptr<net::WebSocket> socket_;
    std::shared_ptr<bool> live_;  // main thread only: the handlers run through post_
};

}  // namespace zintu::backend
