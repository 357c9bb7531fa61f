#pragma once
// The in-match quick chat: a panel of ready-made sentences in four tabs and the balloon beside
// the sender's seat on every device. Only indexes travel ("SendChat": seat, sentence, tab); each
// device shows the sentence in its own language. The calls reach it through the match's one
// boundary (neighbours.onChat), which range-checks seat, tab and sentence. One per app context.
#include <array>
#include <functional>
#include <string>
#include <vector>

#include "platform/engine/Node.h"
#include "platform/services/rooms/RoomService.h"

namespace zintu::engine {
class Text;
}

namespace zintu::match {

class QuickChat : public services::rooms::RoomListener {
  public:
    static QuickChat& current();
    QuickChat();
    ~QuickChat() override;
    QuickChat(const QuickChat&) = delete;
    QuickChat& operator=(const QuickChat&) = delete;

    // Tabs 0 and 2 hold label keys shown in the device's language, tab 1 is shown as it is and
    // tab 3 is translated by its Turkish keys.
    std::array<std::vector<std::string>, 4> sendableSentences;
    int activeTabIndex = 0;
    bool isSentenceSuccesfullySend = false;
    bool canSendSentence = true;
    double chatResetTime = 5;
    double fadetime = 0.3;
    engine::NodeRef chatPanel, cantSendMsjYetPanel;
    std::array<engine::NodeRef, 4> chatTabButtons, chatTabs;
    // Either chat switch on (the table's or the settings'); unset: on.
    std::function<bool()> chatEnabled;

    // Builds the panel (and, when asked, a chat button) under the table node and joins the match.
    void bindTable(engine::Node* table, bool ownButton = true);

    void OpenCloseChatPanel();
    void ChangeChatTab(engine::Node* tabButton);
    void ChangeChatTabOnStart(int index);
    // A sentence button of the shown tab; false when nothing was sent.
    bool SendChatSentenceToRoom(engine::Node* sentenceButton);
    // The handler of a checked "SendChat" on every device.
    void SendChat(int fromPlayer, int sentenceID, int tab);

    // The text a tab's sentence shows on this device.
    std::string sentenceText(int tab, int sentenceID) const;
    engine::Node* chatButton() const { return chatButton_.get(); }
    engine::Node* sentenceButton(int tab, int index) const;
    engine::Node* table() const { return table_.get(); }

    // Leaving a table closes the panel and takes its balloons away.
    void OnLeftRoom() override;
    // Every balloon on the table removed at once.
    void ClearBalloons();

  private:
    bool enabled() const { return !chatEnabled || chatEnabled(); }
    void refreshLabels();

    services::rooms::RoomService* attached_ = nullptr;
    engine::NodeRef table_, chatButton_;
    std::array<engine::NodeRef, 2> balloonPositions_;
    double cooldownEnds_ = 0;
};

}  // namespace zintu::match
