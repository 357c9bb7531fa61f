/*
 * Keeps one social login session and answers it through a local dialog and a backend client. A
 * login opens the dialog and parks the caller's callback; submitting sends the credentials, and a
 * successful reply or a cancel closes the dialog and posts the result. Init has to complete on the
 * queue before logins or graph requests are accepted. The session lives in memory and in secure
 * storage, so a later run can restore it. One instance per app context is built on first use
 * unless another was installed.
 */
#include "platform/services/social/SocialSdk.h"

#include "platform/services/WebClient.h"
#include "platform/services/backend/StandIns.h"

namespace zintu::services::social {

namespace {
constexpr const char* kTokenKey = "social.access_token";
constexpr const char* kUserKey = "social.user_id";

std::string Joined(const std::vector<std::string>& v) {
    std::string out;
    for (const auto& s : v) out += (out.empty() ? "" : ",") + s;
    return out;
}
}  // namespace

SocialStandIn::SocialStandIn(engine::AppContext& app,
                             std::shared_ptr<backend::StandInClient> client)
    : app_(app), client_(std::move(client)), post_(QueueOf(app)) {}

SocialStandIn::~SocialStandIn() = default;

void SocialStandIn::Init(std::function<void()> onInitComplete) {
    requests_.push_back("init");
    // The queued task may outlive this object. The weak pointer expires with alive_, so the task
    // returns before touching a dead this, and onInitComplete is then not called.
    std::weak_ptr<bool> alive = alive_;
    post_([this, alive, onInitComplete = std::move(onInitComplete)] {
        if (!alive.lock()) return;
        // A repeated Init skips the restore but still gets its callback.
        if (!initialized_) {
            initialized_ = true;
            // The network keeps its login between runs, as the real SDK does.
            auto token = app_.secure().get(kTokenKey);
            auto user = app_.secure().get(kUserKey);
            // Both entries must exist and the token be non-empty; otherwise the session starts
            // logged out.
            if (token && user && !token->empty()) {
                app_.log().addSecret(*token);
                token_ = AccessToken{*token, *user};
            }
        }
        if (onInitComplete) onInitComplete();
    });
}

void SocialStandIn::LogInWithReadPermissions(std::vector<std::string> permissions,
                                             std::function<void(const LoginResult&)> done) {
    requests_.push_back("login:" + Joined(permissions));
    // A second login while a dialog is open fails by itself: the open dialog, its number and its
    // parked callback stay as they were.
    if (!initialized_ || dialog_) {
        const char* why = !initialized_ ? "the SDK is not initialised" : "a login is already open";
        post_([done = std::move(done), why] {
            if (done) done(LoginResult{false, why, std::nullopt});
        });
        return;
    }
    dialog_ = LoginDialog{};
    ++dialogNumber_;
    dialog_->permissions = std::move(permissions);
    loginDone_ = std::move(done);
}

// Returns whether the press was taken, not whether the login worked: missing input also gives
// true, while no dialog or a sign-in under way gives false.
bool SocialStandIn::SubmitLogin(const std::string& name, const std::string& password) {
    if (!dialog_ || dialog_->busy) return false;
    if (name.empty() || password.empty()) {
        dialog_->error = DialogError::Missing;
        dialog_->detail.clear();
        return true;
    }
    if (!client_) {
        dialog_->error = DialogError::Unreachable;
        return true;
    }
    dialog_->busy = true;
    dialog_->error = DialogError::None;
    std::weak_ptr<bool> alive = alive_;
    const int number = dialogNumber_;
    client_->socialLogin(
        name, password, "",
        [this, alive, number](const backend::SocialLogin& login) {
            // If dialog 1 is cancelled and dialog 2 opened before the first reply, 1 != 2 drops
            // that reply, so it cannot log in or close the newer dialog.
            if (!alive.lock() || !dialog_ || number != dialogNumber_) return;
            app_.log().addSecret(login.accessToken);
            app_.secure().set(kTokenKey, login.accessToken);
            app_.secure().set(kUserKey, login.userId);
            token_ = AccessToken{login.accessToken, login.userId};
            Finish(LoginResult{false, "", token_});
        },
        [this, alive, number](const backend::Error& e) {
            if (!alive.lock() || !dialog_ || number != dialogNumber_) return;
            dialog_->busy = false;
            // A 401 counts as the provider's refusal; a 503, or any status outside 400 to 499,
            // shows as unreachable. Either way busy is cleared so the user can retry.
            const bool answered = e.httpStatus >= 400 && e.httpStatus < 500;
            dialog_->error = answered ? DialogError::Refused : DialogError::Unreachable;
            dialog_->detail = e.message;
        });
    return true;
}

bool SocialStandIn::CancelLogin() {
    if (!dialog_) return false;
    Finish(LoginResult{true, "", std::nullopt});
    return true;
}

void SocialStandIn::Finish(LoginResult result) {
    dialog_.reset();
    // The dialog and callback are cleared before the result is posted, so done may start a new
    // login at once.
    auto done = std::move(loginDone_);
    loginDone_ = nullptr;
    post_([done = std::move(done), result = std::move(result)] {
        if (done) done(result);
    });
}

void SocialStandIn::LogOut() {
    requests_.push_back("logout");
    token_.reset();
    app_.secure().erase(kTokenKey);
    app_.secure().erase(kUserKey);
}

void SocialStandIn::API(const std::string& graphPath,
                        std::function<void(const GraphResult&)> done) {
    requests_.push_back("graph:" + graphPath);
    // "/me" passes, "me" and "" do not. Being logged out is no obstacle: the request then carries
    // an empty token.
    if (!initialized_ || !client_ || graphPath.empty() || graphPath[0] != '/') {
        post_([done = std::move(done)] {
            if (done) done(GraphResult{"the graph request cannot be made", ""});
        });
        return;
    }
    // Both handlers need the one callback, so they share it. Neither captures this, so a reply can
    // be delivered after this object is gone.
    auto shared = std::make_shared<std::function<void(const GraphResult&)>>(std::move(done));
    client_->graphGet(
        graphPath, token_ ? token_->tokenString : std::string(),
        [shared](const nlohmann::json& reply) {
            if (*shared) (*shared)(GraphResult{"", reply.dump()});
        },
        [shared](const backend::Error& e) {
            // An empty error means success to the caller, so the error's name stands in when there
            // is no message.
            if (*shared) (*shared)(GraphResult{e.message.empty() ? e.name : e.message, ""});
        });
}

namespace {
struct SocialSlot {
    std::unique_ptr<SocialSdk> sdk;
};
}  // namespace

SocialSdk& Social() {
    auto& app = engine::ctx();
    auto& slot = app.get<SocialSlot>();
    if (!slot.sdk) {
        const std::string base = "http://" + app.settings().getString("server.host", "127.0.0.1") +
                                 ":" + std::to_string(app.settings().getInt("server.port", 7350));
        auto client = std::make_shared<backend::StandInClient>(WebClient(app), base);
        slot.sdk = std::make_unique<SocialStandIn>(app, std::move(client));
    }
    return *slot.sdk;
}

void InstallSocial(std::unique_ptr<SocialSdk> sdk) {
    engine::ctx().get<SocialSlot>().sdk = std::move(sdk);
}

SocialStandIn* SocialStandInOf() {
    // Not made here: drawing the overlay must not open a network client for an offline run.
    auto* slot = engine::ctx().find<SocialSlot>();
    return slot && slot->sdk ? dynamic_cast<SocialStandIn*>(slot->sdk.get()) : nullptr;
}

}  // namespace zintu::services::social
