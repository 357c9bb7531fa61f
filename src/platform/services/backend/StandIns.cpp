/*
 * Turns sign-in, graph and purchase requests into HTTP calls, and keeps one push WebSocket open at
 * a time. Each HTTP reply goes through deliver, which picks success or failure; where a typed
 * result is wanted, field wraps the success callback and pulls the value out of the JSON. The push
 * channel shares a liveness flag with its socket handlers, so replacing or closing a channel
 * silences the old one.
 */
#include "platform/services/backend/StandIns.h"

#include "platform/services/backend/BackendClient.h"

namespace zintu::backend {

using nlohmann::json;

namespace {
// Graph errors come as {"error": {"message": ...}}; the others as {"error": "Name"}.
Error errorOf(const net::HttpResult& r) {
    // A transport error means there is no HTTP status to report, hence the 0.
    if (!r.error.empty()) return {std::string(wire::err::ConnectionError), r.error, 0};
    // With exceptions off, a bad body parses to a discarded value, which fails is_object() below
    // and leaves the default error standing. A 502 with an HTML page thus becomes InternalError,
    // "HTTP 502", 502.
    json body = json::parse(r.body, nullptr, false);
    Error e{std::string(wire::err::InternalError), "HTTP " + std::to_string(r.status), r.status};
    if (body.is_object() && body.contains("error")) {
        if (body["error"].is_string()) {
            e.name = body["error"].get<std::string>();
            e.message = body.value("errorMessage", "");
        } else if (body["error"].is_object()) {
            e.name = body["error"].value("type", "GraphError");
            e.message = body["error"].value("message", "");
        }
    }
    return e;
}

void deliver(const net::HttpResult& r, const Result<json>& ok, const Failure& fail) {
    json body = json::parse(r.body, nullptr, false);
    // A successful status is not enough: a body that is not a JSON object, even an array, also
    // goes to fail.
    if (r.ok() && body.is_object()) {
        if (ok) ok(body);
    } else if (fail) {
        fail(errorOf(r));
    }
}

// Adapts a typed callback to the raw JSON one that post expects. T must be default-constructible,
// and read signals a missing or mistyped field by throwing, as at() and get() do.
template <class T, class F>
Result<json> field(Result<T> ok, Failure fail, F read) {
    return [ok = std::move(ok), fail, read](const json& j) {
        T v;
        try {
            v = read(j);
        } catch (const std::exception& e) {
            // The HTTP exchange itself succeeded, so the status stays 200 and the error name tells
            // the caller that the content was unusable.
            if (fail) fail({std::string(wire::err::InternalError), e.what(), 200});
            return;
        }
        // Called outside the try, so an exception from the caller's own callback is not mistaken
        // for a malformed reply and fail does not run after ok.
        if (ok) ok(v);
    };
}
}  // namespace

void StandInClient::post(const std::string& path, const json& body, const std::string& ticket,
                         Result<json> ok, Failure fail) {
    net::HttpRequest req;
    req.method = "POST";
    req.url = baseUrl_ + path;
    req.headers.emplace_back("Content-Type", "application/json");
    // An empty ticket leaves the header out altogether, as the sign-in calls need.
    if (!ticket.empty()) req.headers.emplace_back(std::string(wire::kTicketHeader), ticket);
    req.body = body.dump();
    req.timeoutMs = timeoutMs_;
    http_.send(std::move(req), [ok = std::move(ok), fail = std::move(fail)](
                                   const net::HttpResult& r) { deliver(r, ok, fail); });
}

void StandInClient::socialLogin(const std::string& name, const std::string& password,
                                const std::string& email, Result<SocialLogin> ok, Failure fail) {
    json body{{"name", name}, {"password", password}};
    // The key is omitted rather than sent as an empty string.
    if (!email.empty()) body["email"] = email;
    post("/social/login", body, "",
         field<SocialLogin>(std::move(ok), fail,
                            [](const json& j) {
                                return SocialLogin{j.at("access_token").get<std::string>(),
                                                   j.at("user_id").get<std::string>()};
                            }),
         fail);
}

void StandInClient::graphGet(const std::string& path, const std::string& accessToken,
                             Result<json> ok, Failure fail) {
    net::HttpRequest req;
    // path must start with "/" and may already carry its query, since it is appended unescaped.
    req.url = baseUrl_ + "/graph" + path;
    if (!accessToken.empty()) req.headers.emplace_back("Authorization", "Bearer " + accessToken);
    req.timeoutMs = timeoutMs_;
    http_.send(std::move(req), [ok = std::move(ok), fail = std::move(fail)](
                                   const net::HttpResult& r) { deliver(r, ok, fail); });
}

void StandInClient::appleSignIn(const std::string& user, Result<std::string> ok, Failure fail) {
    post("/apple/signin", {{"user", user}}, "",
         field<std::string>(std::move(ok), fail,
                            [](const json& j) { return j.at("identityToken").get<std::string>(); }),
         fail);
}

void StandInClient::purchase(const std::string& ticket, const std::string& productId,
                             Result<std::string> ok, Failure fail) {
    post("/store/purchase", {{"ProductId", productId}}, ticket,
         field<std::string>(std::move(ok), fail,
                            [](const json& j) { return j.at("Receipt").get<std::string>(); }),
         fail);
}

void PushChannel::open(const std::string& ticket, const std::string& token, OnPush onPush,
                       std::function<void()> onClosed) {
    close();
    // Each connection gets its own flag, held by the handlers in place of this, so a late event
    // neither touches a destroyed channel nor passes for one from the newer socket.
    auto live = std::make_shared<bool>(true);
    live_ = live;
    net::WebSocketHandlers h;
    h.onMessage = [onPush = std::move(onPush), live](std::string text) {
        json msg = json::parse(text, nullptr, false);
        // The flag is tested per message because one may already be queued when the channel
        // closes; text that is not a JSON object is dropped silently.
        if (*live && msg.is_object() && onPush) onPush(msg);
    };
    // A channel that ends by itself (refused, unreachable, dropped) is over for the game too;
    // one this client closed says nothing more.
    h.onClose = [onClosed = std::move(onClosed), live](net::CloseReason reason) {
        if (!*live || reason == net::CloseReason::Closed) return;
        *live = false;
        if (onClosed) onClosed();
    };
    // Both values are escaped because a raw "&" in either would start a new query parameter.
    socket_ = net::WebSocket::connect(
        host_, port_, "/push?ticket=" + net::urlEscape(ticket) + "&token=" + net::urlEscape(token),
        std::move(h), post_, thread_);
}

void PushChannel::close() {
    // The flag falls before the socket closes, so this close is not reported through onClosed.
    // Calling again with nothing open has no effect.
    if (live_) *live_ = false;
    live_.reset();
    if (socket_) {
        socket_->close();
        socket_.reset();
    }
}

}  // namespace zintu::backend
