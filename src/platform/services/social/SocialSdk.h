#pragma once
// The social network's SDK as the game sees it: initialise, log in with read permissions (the
// network's own login dialog), the access token, log out, graph requests. The stand-in talks to
// zintu-server's social identity provider; its login dialog (name and password) is drawn by the
// app (overlay/ServiceOverlays.h). The access token lives only in secure storage and is never
// logged. Every callback runs through the dispatch queue.
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/services/Queue.h"

namespace zintu::backend {
class StandInClient;
}

namespace zintu::services::social {

struct AccessToken {
    std::string tokenString;
    std::string userId;
};

struct LoginResult {
    bool cancelled = false;
    std::string error;  // empty on success
    std::optional<AccessToken> token;
};

struct GraphResult {
    std::string error;      // empty on success
    std::string rawResult;  // the reply's JSON text
};

class SocialSdk {
  public:
    virtual ~SocialSdk() = default;
    virtual void Init(std::function<void()> onInitComplete) = 0;
    virtual bool IsInitialized() const = 0;
    virtual bool IsLoggedIn() const = 0;
    virtual std::optional<AccessToken> CurrentAccessToken() const = 0;
    virtual void LogInWithReadPermissions(std::vector<std::string> permissions,
                                          std::function<void(const LoginResult&)> done) = 0;
    virtual void LogOut() = 0;
    // A GET of a graph path such as "/me?fields=first_name,last_name,email" or
    // "/{id}/picture?g&width=128&height=128&redirect=false".
    virtual void API(const std::string& graphPath,
                     std::function<void(const GraphResult&)> done) = 0;
};

class SocialStandIn : public SocialSdk {
  public:
    // `client` reaches the server's identity stand-in; it may be shared with the app.
    SocialStandIn(engine::AppContext& app, std::shared_ptr<backend::StandInClient> client);
    ~SocialStandIn() override;

    void Init(std::function<void()> onInitComplete) override;
    bool IsInitialized() const override { return initialized_; }
    bool IsLoggedIn() const override { return token_.has_value(); }
    std::optional<AccessToken> CurrentAccessToken() const override { return token_; }
    void LogInWithReadPermissions(std::vector<std::string> permissions,
                                  std::function<void(const LoginResult&)> done) override;
    void LogOut() override;
    void API(const std::string& graphPath, std::function<void(const GraphResult&)> done) override;

    // The login dialog while it is open.
    enum class DialogError { None, Missing, Refused, Unreachable };
    struct LoginDialog {
        std::vector<std::string> permissions;
        DialogError error = DialogError::None;  // the last refusal, shown in the dialog
        std::string detail;                     // the provider's own words for it
        bool busy = false;                      // a sign-in is on its way
    };
    const std::optional<LoginDialog>& loginDialog() const { return dialog_; }
    // The dialog's sign-in button. A refusal keeps the dialog open with its message.
    bool SubmitLogin(const std::string& name, const std::string& password);
    // The dialog's cancel button (and the back key).
    bool CancelLogin();

    // What the game asked of the SDK, in order: "init", "login:<permissions>", "logout",
    // "graph:<path>".
    const std::vector<std::string>& requests() const { return requests_; }

  private:
    void Finish(LoginResult result);

    engine::AppContext& app_;
    std::shared_ptr<backend::StandInClient> client_;
    Post post_;
    bool initialized_ = false;
    std::optional<AccessToken> token_;
    std::optional<LoginDialog> dialog_;
    int dialogNumber_ = 0;  // a reply answers only the dialog that sent it
    std::function<void(const LoginResult&)> loginDone_;
    std::vector<std::string> requests_;
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

SocialSdk& Social();
void InstallSocial(std::unique_ptr<SocialSdk> sdk);
// The stand-in behind Social() once it was made; nullptr before, or when something else was
// installed.
SocialStandIn* SocialStandInOf();

}  // namespace zintu::services::social
