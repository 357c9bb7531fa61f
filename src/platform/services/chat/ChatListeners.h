#pragma once
// One chat client, several parts of the game hearing it: the client reports to this, and this
// to every listener added, in the order added. A listener removed during an event hears no more.
#include <algorithm>
#include <vector>

#include "platform/services/chat/ChatClient.h"

namespace zintu::services::chat {

class ChatListeners : public ChatListener {
  public:
    void add(ChatListener* l) {
        if (l && std::find(list_.begin(), list_.end(), l) == list_.end()) list_.push_back(l);
    }
    void remove(ChatListener* l) { std::erase(list_, l); }

    void OnConnected() override {
        each([](ChatListener& l) { l.OnConnected(); });
    }
    void OnDisconnected() override {
        each([](ChatListener& l) { l.OnDisconnected(); });
    }
    void OnChatStateChange(ChatState s) override {
        each([s](ChatListener& l) { l.OnChatStateChange(s); });
    }
    void OnPrivateMessage(const std::string& sender, const std::string& message,
                          const std::string& channelName) override {
        each([&](ChatListener& l) { l.OnPrivateMessage(sender, message, channelName); });
    }

  private:
    template <class F>
    void each(F fn) {
        auto snapshot = list_;
        for (auto* l : snapshot)
            if (std::find(list_.begin(), list_.end(), l) != list_.end()) fn(*l);
    }
    std::vector<ChatListener*> list_;
};

}  // namespace zintu::services::chat
