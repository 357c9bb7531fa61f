#pragma once
// The chat-service client: private text messages by backend user id. Nothing is delivered on
// its own: the game pumps the client with Service(), and every listener event of the client
// (connection, disconnection, received messages) runs inside that call, in arrival order.
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <string>

#include "platform/services/rooms/RoomClient.h"

namespace zintu::services::chat {

enum class ChatState {
    Uninitialized,
    Connecting,
    ConnectedToFrontEnd,
    Disconnecting,
    Disconnected
};

enum class ConnectionProtocol { Udp, Tcp, WebSocket };

struct AuthenticationValues {
    std::string UserId;  // informative: the service takes the user id from the ticket
    std::string ticket;  // the backend session ticket
};

class ChatListener {
  public:
    virtual ~ChatListener() = default;
    virtual void OnConnected() {}
    virtual void OnDisconnected() {}
    virtual void OnChatStateChange(ChatState) {}
    // sender: the verified user id of the sending connection.
    virtual void OnPrivateMessage(const std::string& /*sender*/, const std::string& /*message*/,
                                  const std::string& /*channelName*/) {}
};

class ChatService {
  public:
    virtual ~ChatService() = default;
    virtual bool Connect(const std::string& appId, const std::string& appVersion,
                         const AuthenticationValues& auth) = 0;
    virtual void Service() = 0;
    virtual void Disconnect() = 0;
    // False when not connected, or for a text longer than the service carries.
    virtual bool SendPrivateMessage(const std::string& target, const std::string& message) = 0;
    virtual ChatState State() const = 0;
    bool CanChat() const { return State() == ChatState::ConnectedToFrontEnd; }
};

// The transport is the same kind of link the room client uses (a WebSocket on "/chat").
using Link = rooms::RoomLink;
using Connector = rooms::Connector;

class ChatClient : public ChatService {
  public:
    ChatClient(ChatListener& listener, Connector connector, ConnectionProtocol protocol = {},
               std::string region = "EU");
    ~ChatClient() override;

    bool Connect(const std::string& appId, const std::string& appVersion,
                 const AuthenticationValues& auth) override;
    void Service() override;
    void Disconnect() override;
    bool SendPrivateMessage(const std::string& target, const std::string& message) override;
    ChatState State() const override { return state_; }
    const std::string& UserId() const { return userId_; }
    const std::string& Region() const { return region_; }
    // How long the service may leave an opened connection unanswered; then it is dropped
    // (OnDisconnected follows).
    void setAnswerTimeout(double seconds) { answerTimeout_ = seconds; }

  private:
    struct Inbox {
        std::mutex m;
        std::deque<std::function<void(ChatClient&)>> events;
    };
    void setState(ChatState s);
    void onFrame(const std::string& frame);

    ChatListener& listener_;
    Connector connector_;
    std::string region_;
    std::shared_ptr<Inbox> inbox_ = std::make_shared<Inbox>();
    std::unique_ptr<Link> link_;
    std::uint64_t generation_ = 0;
    ChatState state_ = ChatState::Uninitialized;
    AuthenticationValues auth_;
    std::string appId_, appVersion_;
    std::string userId_;
    double answerTimeout_ = 15.0;
};

}  // namespace zintu::services::chat
