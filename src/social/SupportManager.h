#pragma once
// The support form (e-mail, topic, message) sent to the support endpoint, or opened as a
// prepared message when the configured link belongs to the messaging service; the report of a
// seated opponent from the stats card; the hidden developer mode reached through the e-mail
// field. One per app context (SupportManager::current()).
#include <chrono>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "platform/engine/Node.h"

namespace zintu::engine {
class Text;
class InputField;
}  // namespace zintu::engine

namespace zintu::social {

// The address test of the e-mail field.
bool IsValidSupportEmail(const std::string& text);
// True when the link's parsed host is exactly one of the messaging service's hosts.
bool IsMessagingLink(const std::string& link, const std::vector<std::string>& hosts);

class SupportManager {
  public:
    static SupportManager& current();
    SupportManager();

    std::string emailString, messageString;
    std::string supportTypeString = "SUPPORT_TYPE_NOT_SELECTED";
    bool isMailAccepted = false, isMessageAccepted = false;
    int MINIMUM_MESSAGE_LENGHT = 10, MAXIMUM_MESSAGE_LENGHT = 500;
    int messageResetHour = 3;
    std::string selectedPlayfabID;
    std::vector<std::string> badWords;
    std::vector<std::string> messagingHosts;
    std::string debugModeCode, closeDebugModeCode;
    std::vector<std::string> ourPlayfabIDs;
    std::vector<engine::NodeRef> debugGameobjects;
    engine::Text* playfabIDTextDEBUG = nullptr;

    engine::NodeRef supportPanel, cantSendMessageNotification;
    engine::Text* cantSendMessageInfoText = nullptr;
    engine::InputField *email = nullptr, *message = nullptr;
    engine::NodeRef playerReportedSuccesfullyNotification, playerCantReportedNotification;
    engine::NodeRef sendButton;
    // The clock the lock is measured with (the system clock unless a test sets one).
    std::function<std::chrono::system_clock::time_point()> now;

    // Builds the form's fields into the panel (a new one under root when none is given).
    void bindForm(engine::Node* root, engine::Node* panel = nullptr);

    // Opening: the topic label, the emptied form, then the lock check.
    void OpenForm();
    void ClearAllSupportPanel();
    void CheckLastSendedMessageDate();
    void EmailSectionOnEndEdit(const std::string& text);
    void MessageSectionOnEndEdit(const std::string& text);
    void OnDropdownValueChange(const std::string& topic);
    void SendMail();
    void ReportPlayer();
    void ClearEmail();

    // A web message on its way (tests wait for it).
    bool sending() const { return sending_; }

  private:
    void showNotice(const std::string& text);
    void deliver();
    std::string supportBaseUrl() const;
    bool sending_ = false;
};

}  // namespace zintu::social
