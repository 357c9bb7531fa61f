#pragma once
// The push service's registration token for this installation: random per install, made on
// first use and kept in the profile's secure storage (a 0600 file), never in the preferences or
// the log. Subscribers hear the token through the dispatch queue, as the push service's
// "token received" event, and again whenever it is renewed.
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/services/Queue.h"

namespace zintu::services::push {

class PushTokenSource {
  public:
    virtual ~PushTokenSource() = default;
    using OnToken = std::function<void(const std::string& token)>;
    // The handler hears the current token soon after, and every renewed one.
    virtual void Subscribe(OnToken onToken) = 0;
    virtual std::string Token() = 0;
};

class InstallPushToken : public PushTokenSource {
  public:
    explicit InstallPushToken(engine::AppContext& app);
    void Subscribe(OnToken onToken) override;
    std::string Token() override;
    // The push service hands out a new token (it may do so at any time).
    void Renew();

  private:
    engine::AppContext& app_;
    Post post_;
    std::vector<OnToken> handlers_;
};

// 32 random bytes from the system's generator, as 64 hex digits.
std::string MakePushToken();

PushTokenSource& PushTokens();
void InstallPushTokens(std::unique_ptr<PushTokenSource> source);

}  // namespace zintu::services::push
