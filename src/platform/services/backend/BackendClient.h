#pragma once
// IBackend over HTTP to zintu-server ("/Client/<Call>"), through the frame-polled HttpClient.
#include <memory>

#include "platform/net/Http.h"
#include "platform/services/backend/Backend.h"

namespace zintu::backend {

// How a call reaches the backend: over HTTP, or a script in tests.
class Transport {
  public:
    virtual ~Transport() = default;
    // ticket: empty for calls made without one. Exactly one callback runs, later.
    virtual void send(std::string_view call, nlohmann::json body, const std::string& ticket,
                      Result<nlohmann::json> ok, Failure fail) = 0;
};

// POST <baseUrl>/Client/<call> through the frame-polled HttpClient (which must outlive it).
class HttpTransport : public Transport {
  public:
    // timeoutMs: how long a call may go unanswered before it fails with ConnectionError.
    HttpTransport(net::HttpClient& http, std::string baseUrl, long timeoutMs = 15000)
        : http_(http), baseUrl_(std::move(baseUrl)), timeoutMs_(timeoutMs) {}
    void send(std::string_view call, nlohmann::json body, const std::string& ticket,
              Result<nlohmann::json> ok, Failure fail) override;

  private:
    net::HttpClient& http_;
    std::string baseUrl_;
    long timeoutMs_;
};

class BackendClient : public IBackend {
  public:
    // baseUrl: "http://127.0.0.1:7350". The HttpClient must outlive this object.
    BackendClient(net::HttpClient& http, std::string baseUrl);
    explicit BackendClient(std::shared_ptr<Transport> transport);
    ~BackendClient() override;

    void loginWithAndroidDeviceId(const std::string& deviceId, const LoginOptions& o,
                                  Result<wire::LoginResult> ok, Failure fail) override;
    void loginWithIOSDeviceId(const std::string& deviceId, const LoginOptions& o,
                              Result<wire::LoginResult> ok, Failure fail) override;
    void loginWithFacebook(const std::string& accessToken, const LoginOptions& o,
                           Result<wire::LoginResult> ok, Failure fail) override;
    void loginWithApple(const std::string& identityToken, const LoginOptions& o,
                        Result<wire::LoginResult> ok, Failure fail) override;
    void linkFacebookAccount(const std::string& accessToken, Done ok, Failure fail) override;
    void addVirtualCurrency(std::int64_t amount, Result<CurrencyResult> ok, Failure fail) override;
    void subtractVirtualCurrency(std::int64_t amount, Result<CurrencyResult> ok,
                                 Failure fail) override;
    void updateStatistics(const std::vector<wire::Statistic>& stats, Done ok,
                          Failure fail) override;
    void updateUserData(const std::map<std::string, std::string>& data, Done ok,
                        Failure fail) override;
    void updateDisplayName(const std::string& name, Result<std::string> ok, Failure fail) override;
    void addOrUpdateContactEmail(const std::string& email, Done ok, Failure fail) override;
    void writePlayerEvent(const std::string& name, const nlohmann::json& body, Done ok,
                          Failure fail) override;
    void registerAndroidPush(const std::string& deviceToken, bool confirm,
                             const std::string& confirmationMessage, Done ok,
                             Failure fail) override;
    void executeCloudFunction(const std::string& name, const nlohmann::json& parameter,
                              Result<nlohmann::json> ok, Failure fail) override;
    void addFriend(const std::string& playerId, Done ok, Failure fail) override;
    void setFriendTags(const std::string& playerId, const std::vector<std::string>& tags, Done ok,
                       Failure fail) override;
    void reportPlayer(const std::string& playerId, const std::string& comment, Done ok,
                      Failure fail) override;
    void validateReceipt(const std::string& receipt, Result<ReceiptResult> ok,
                         Failure fail) override;
    void getTitleData(Result<std::map<std::string, std::string>> ok, Failure fail) override;

    const std::string& playerId() const override { return state_->playerId; }
    const std::string& sessionTicket() const override { return state_->ticket; }
    void logout() override;

    // One raw call: the reply's "data" or the error. Used by the typed calls above.
    void call(std::string_view name, nlohmann::json body, bool withTicket,
              Result<nlohmann::json> ok, Failure fail);

  private:
    struct State {
        std::string playerId, ticket;
    };
    void login(std::string_view call, nlohmann::json body, const LoginOptions& o,
               Result<wire::LoginResult> ok, Failure fail);

    std::shared_ptr<Transport> transport_;
    std::shared_ptr<State> state_;
};

// Reads a reply into data or an Error (used by the client and its tests).
bool decodeReply(const net::HttpResult& r, nlohmann::json& data, Error& error);

}  // namespace zintu::backend
