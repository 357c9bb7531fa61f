#pragma once
// The game backend as the game sees it. Every call is asynchronous: exactly one of its two
// callbacks runs later, on the main thread, through the dispatch queue. Calls after a login
// carry that login's session ticket.
#include <cstdint>
#include <functional>
#include <map>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "platform/services/backend/wire.h"

namespace zintu::backend {

struct Error {
    std::string name;  // e.g. "AccountBanned"; "ConnectionError" without an answer
    std::string message;
    int httpStatus = 0;
};

template <class T>
using Result = std::function<void(const T&)>;
using Failure = std::function<void(const Error&)>;
using Done = std::function<void()>;

struct LoginOptions {
    bool createAccount = true;
    std::string titleId;
    std::string installId;  // the per-install id, so a later account can claim a legacy one
};

struct CurrencyResult {
    std::string currency;
    std::int64_t balance = 0;
    std::int64_t change = 0;
};

struct ReceiptResult {
    std::string productId;
    std::int64_t coins = 0;
    std::int64_t balance = 0;
};

class IBackend {
  public:
    virtual ~IBackend() = default;

    virtual void loginWithAndroidDeviceId(const std::string& deviceId, const LoginOptions& o,
                                          Result<wire::LoginResult> ok, Failure fail) = 0;
    virtual void loginWithIOSDeviceId(const std::string& deviceId, const LoginOptions& o,
                                      Result<wire::LoginResult> ok, Failure fail) = 0;
    virtual void loginWithFacebook(const std::string& accessToken, const LoginOptions& o,
                                   Result<wire::LoginResult> ok, Failure fail) = 0;
    virtual void loginWithApple(const std::string& identityToken, const LoginOptions& o,
                                Result<wire::LoginResult> ok, Failure fail) = 0;
    virtual void linkFacebookAccount(const std::string& accessToken, Done ok, Failure fail) = 0;

    virtual void addVirtualCurrency(std::int64_t amount, Result<CurrencyResult> ok,
                                    Failure fail) = 0;
    virtual void subtractVirtualCurrency(std::int64_t amount, Result<CurrencyResult> ok,
                                         Failure fail) = 0;
    virtual void updateStatistics(const std::vector<wire::Statistic>& stats, Done ok,
                                  Failure fail) = 0;
    virtual void updateUserData(const std::map<std::string, std::string>& data, Done ok,
                                Failure fail) = 0;
    virtual void updateDisplayName(const std::string& name, Result<std::string> ok,
                                   Failure fail) = 0;
    virtual void addOrUpdateContactEmail(const std::string& email, Done ok, Failure fail) = 0;
    virtual void writePlayerEvent(const std::string& name, const nlohmann::json& body, Done ok,
                                  Failure fail) = 0;
    virtual void registerAndroidPush(const std::string& deviceToken, bool confirm,
                                     const std::string& confirmationMessage, Done ok,
                                     Failure fail) = 0;
    // The function's result object ({"returnLogValue": [...]} for the record functions).
    // parameter: a text, an object, or null for none.
    virtual void executeCloudFunction(const std::string& name, const nlohmann::json& parameter,
                                      Result<nlohmann::json> ok, Failure fail) = 0;
    virtual void addFriend(const std::string& playerId, Done ok, Failure fail) = 0;
    virtual void setFriendTags(const std::string& playerId, const std::vector<std::string>& tags,
                               Done ok, Failure fail) = 0;
    virtual void reportPlayer(const std::string& playerId, const std::string& comment, Done ok,
                              Failure fail) = 0;
    virtual void validateReceipt(const std::string& receipt, Result<ReceiptResult> ok,
                                 Failure fail) = 0;
    virtual void getTitleData(Result<std::map<std::string, std::string>> ok, Failure fail) = 0;

    // The player and ticket of the last successful login; empty before it.
    virtual const std::string& playerId() const = 0;
    virtual const std::string& sessionTicket() const = 0;
    virtual void logout() = 0;
};

}  // namespace zintu::backend
