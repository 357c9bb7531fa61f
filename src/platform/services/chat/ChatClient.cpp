/*
 * Turns the link's callbacks into queued closures and runs them on the thread that calls
 * Service(). Connect makes the link, the opened event sends the hello, and the "connected" answer
 * moves the state to ConnectedToFrontEnd, from which messages can be sent. The closed event drops
 * the link and reports the end. Each attempt has its own generation number, so events left over
 * from an earlier one do nothing.
 */
#include "platform/services/chat/ChatClient.h"

#include <nlohmann/json.hpp>

#include "platform/services/chat/wire.h"

namespace zintu::services::chat {

using json = nlohmann::json;

ChatClient::ChatClient(ChatListener& listener, Connector connector, ConnectionProtocol,
                       std::string region)
    : listener_(listener), connector_(std::move(connector)), region_(std::move(region)) {}

ChatClient::~ChatClient() {
    if (link_) link_->close();
}

void ChatClient::setState(ChatState s) {
    if (s == state_) return;
    state_ = s;
    listener_.OnChatStateChange(s);
}

bool ChatClient::Connect(const std::string& appId, const std::string& appVersion,
                         const AuthenticationValues& auth) {
    // Connect is allowed while still Disconnecting; the old link's late closed event then belongs
    // to an older generation.
    if (state_ == ChatState::Connecting || state_ == ChatState::ConnectedToFrontEnd) return false;
    appId_ = appId;
    appVersion_ = appVersion;
    auth_ = auth;
    auto gen = ++generation_;
    // Weak, because the link's callbacks may outlive the client; once the inbox is gone they do
    // nothing.
    std::weak_ptr<Inbox> weak = inbox_;
    // Events wait in the inbox, from whatever thread, until the next Service().
    auto queue = [weak, gen](std::function<void(ChatClient&)> fn) {
        auto inbox = weak.lock();
        if (!inbox) return;
        std::lock_guard lock(inbox->m);
        inbox->events.push_back([gen, fn = std::move(fn)](ChatClient& c) {
            // Checked when the event runs, not when it is queued: a closed event of attempt 1,
            // served after Connect began attempt 2, must not reset the new link.
            if (c.generation_ == gen) fn(c);
        });
    };
    rooms::LinkEvents events;
    events.opened = [queue] {
        queue([](ChatClient& c) {
            if (!c.link_) return;
            c.link_->send(json{{"op", "hello"},
                               {"ticket", c.auth_.ticket},
                               {"appId", c.appId_},
                               {"version", c.appVersion_}}
                              .dump());
            // A service that never answers must not leave the client connecting for ever.
            c.link_->armBackgroundTimeout(c.answerTimeout_);
        });
    };
    events.frame = [queue](std::string f) {
        queue([f = std::move(f)](ChatClient& c) { c.onFrame(f); });
    };
    events.closed = [queue](rooms::DisconnectCause) {
        queue([](ChatClient& c) {
            // Reset before the listener hears of it, so a Connect made from OnDisconnected keeps
            // its new link.
            c.link_.reset();
            c.setState(ChatState::Disconnected);
            c.listener_.OnDisconnected();
        });
    };
    setState(ChatState::Connecting);
    // The connector may report opened before it returns; the queue holds that event until link_ is
    // set.
    link_ = connector_(std::move(events));
    if (!link_) {
        setState(ChatState::Disconnected);
        return false;
    }
    return true;
}

void ChatClient::Service() {
    std::deque<std::function<void(ChatClient&)>> batch;
    {
        std::lock_guard lock(inbox_->m);
        // Handlers run without the lock, since a send may be answered at once and queue again on
        // the same mutex. Such new events wait for the next Service().
        batch.swap(inbox_->events);
    }
    for (auto& fn : batch) fn(*this);
}

void ChatClient::onFrame(const std::string& frame) {
    // With exceptions off, bad JSON gives a discarded value, which is not an object and is
    // ignored.
    auto j = json::parse(frame, nullptr, false);
    if (!j.is_object() || !j.contains("ev") || !j["ev"].is_string()) return;
    const auto ev = j["ev"].get<std::string>();
    auto text = [&](const char* k) {
        return j.contains(k) && j[k].is_string() ? j[k].get<std::string>() : std::string();
    };
    if (ev == "connected") {
        if (link_) link_->disarmBackgroundTimeout();
        userId_ = text("userId");
        setState(ChatState::ConnectedToFrontEnd);
        listener_.OnConnected();
    } else if (ev == "message") {
        listener_.OnPrivateMessage(text("from"), text("text"), text("from"));
    }
}

void ChatClient::Disconnect() {
    if (!link_) return;
    // The state stays Disconnecting until a later Service() runs the closed event.
    setState(ChatState::Disconnecting);
    link_->close();
}

bool ChatClient::SendPrivateMessage(const std::string& target, const std::string& message) {
    if (!link_ || state_ != ChatState::ConnectedToFrontEnd || target.empty()) return false;
    // The service refuses longer lines; the caller learns it here instead of never.
    if (message.size() > wire::kMaxTextBytes) return false;
    link_->send(json{{"op", "send"}, {"to", target}, {"text", message}}.dump());
    return true;
}

}  // namespace zintu::services::chat
