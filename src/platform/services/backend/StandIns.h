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

class StandInClient {
  public:
    StandInClient(net::HttpClient& http, std::string baseUrl)
        : http_(http), baseUrl_(std::move(baseUrl)) {}

    // The social network's login dialog: the name the player typed gives a signed token.
    void socialLogin(const std::string& name, const std::string& email, Result<SocialLogin> ok,
                     Failure fail);
    // The same with the password the dialog asked for (the provider checks it).
    void socialLogin(const std::string& name, const std::string& password, const std::string& email,
                     Result<SocialLogin> ok, Failure fail);
    // A graph GET such as "/me?fields=first_name,last_name,email" or
    // "/{id}/picture?g&width=128&height=128&redirect=false"; the reply object as it came.
    void graphGet(const std::string& path, const std::string& accessToken,
                  Result<nlohmann::json> ok, Failure fail);
    // Apple sign-in: a signed identity token for this user.
    void appleSignIn(const std::string& user, Result<std::string> ok, Failure fail);
    // The store: buys a product and returns its signed receipt for ValidateReceipt.
    void purchase(const std::string& ticket, const std::string& productId, Result<std::string> ok,
                  Failure fail);

  private:
    void post(const std::string& path, const nlohmann::json& body, const std::string& ticket,
              Result<nlohmann::json> ok, Failure fail);
    net::HttpClient& http_;
    std::string baseUrl_;
};

// The push channel: while open, every push sent to the registered token arrives as a message
// ({"notification": {"title", "body"}, "data": {...}}) on the main thread.
class PushChannel {
  public:
    using OnPush = std::function<void(const nlohmann::json& message)>;
    PushChannel(std::string host, std::uint16_t port, net::Post post,
                std::shared_ptr<net::NetThread> thread = nullptr)
        : host_(std::move(host)), port_(port), post_(std::move(post)), thread_(std::move(thread)) {}
    ~PushChannel() { close(); }

    void open(const std::string& ticket, const std::string& token, OnPush onPush,
              std::function<void()> onClosed = nullptr);
    void close();
    bool isOpen() const { return socket_ != nullptr; }

  private:
    std::string host_;
    std::uint16_t port_;
    net::Post post_;
    std::shared_ptr<net::NetThread> thread_;
    std::shared_ptr<net::WebSocket> socket_;
};

}  // namespace zintu::backend
