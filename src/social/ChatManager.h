#pragma once
// The invitation chat of the Online scene: the connection with its once-a-second pump, the
// one-device rule and the friend messages, sent and received. Received messages are handled
// with the chat service's verified sender, never with an id the text claims.
//   connection and pump: ChatManagerConnection.cpp; messages: ChatManagerMessages.cpp
#include <string>
#include <vector>

#include "platform/engine/Component.h"
#include "platform/services/chat/ChatClient.h"

namespace zintu::social {

class ChatManager : public engine::Component, public services::chat::ChatListener {
  public:
    // The scene's chat manager, or nullptr.
    static ChatManager* instance();

    bool hasClient = false;            // a connection was opened at least once
    bool isConnectedToServer = false;  // the service reported a connection once

    void Awake() override;
    void OnDestroy() override;
    void OnApplicationQuit() override { Disconnect(); }

    // ---- connection (only while the chat switch of the title data is on) ----
    void ConnectToChatServer();
    void ServiceClient();
    void Disconnect();

    // ---- senders ----
    // A friend row's play button: invite now when in a room, else after creating a table.
    void SelectFriendToPlay(int index);
    // Invites the active friend to the current room.
    void PlayTogether();
    // The stats card's add-friend button, for the player it shows.
    void SendFriendRequest(const std::string& target);
    void SendIfRequestAccepted(const std::string& playFabId);
    void SendIfFriendRequestRejected(const std::string& playFabId);
    void GiveInfoToFriendAboutGiftChip(const std::string& playFabId);
    // One private text; false when there is no connection to send it on.
    bool SendPrivate(const std::string& target, const std::string& text);

    // ---- listener ----
    void OnConnected() override;
    void OnPrivateMessage(const std::string& sender, const std::string& message,
                          const std::string& channelName) override;

  private:
    void onOtherDevice();
    void onInvitation(const std::string& sender, const std::vector<std::string>& fields);
    void onGiftChip(const std::string& sender, const std::vector<std::string>& fields);
    void onRequestAccepted(const std::string& sender, const std::vector<std::string>& fields);
    void onRequestRejected(const std::string& sender, const std::vector<std::string>& fields);
    void onRequest(const std::string& sender, const std::vector<std::string>& fields);
    bool listening_ = false;
};

// The invitation chat is switched on by the title data.
bool ChatSwitchOn();

}  // namespace zintu::social
