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
#include "shared/WidgetRef.h"

namespace zintu::engine {
class Dropdown;
class Text;
class InputField;
}  // namespace zintu::engine

namespace zintu {
class TextTable;
}

namespace zintu::social {

// The address test of the e-mail field.
bool IsValidSupportEmail(const std::string& text);
// True when the link's parsed host is exactly one of the messaging service's hosts.
bool IsMessagingLink(const std::string& link, const std::vector<std::string>& hosts);
// The four topics of the form in one language's table, in the drop-down's order.
std::vector<std::string> SupportTopics(const TextTable& table);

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
    // The own backend id shown by the access code (the sign-in's label, built with the form).
    WidgetRef<engine::Text> playfabIDTextDEBUG;

    engine::NodeRef supportPanel, cantSendMessageNotification;
    engine::Text* cantSendMessageInfoText = nullptr;
    engine::InputField *email = nullptr, *message = nullptr;
    // The topic drop-down (four options the language switch writes) and its caption.
    WidgetRef<engine::Dropdown> supportType;
    WidgetRef<engine::Text> dropdownLabel;
    engine::NodeRef playerReportedSuccesfullyNotification, playerCantReportedNotification;
    engine::NodeRef sendButton;
    // The clock the lock is measured with (the system clock unless a test sets one).
    std::function<std::chrono::system_clock::time_point()> now;

    // Builds the form's fields into the panel (a new one under root when none is given) and
    // hands the topic drop-down to the scene's language switch.
    void bindForm(engine::Node* root, engine::Node* panel = nullptr);

    // Opening: the topic label, the emptied form, then the lock check.
    void OpenForm();
    void ChangeDropdownLabel();
    void ClearAllSupportPanel();
    void SetDefaultEmail();
    void CheckLastSendedMessageDate();
    void EmailSectionOnEndEdit(const std::string& text);
    void MessageSectionOnEndEdit(const std::string& text);
    // The chosen option's text becomes the topic and the caption.
    void OnDropdownValueChange();
    void ModifyMessageEvent();
    void SendMail();
    void CopyToClipboard(const std::string& str);
    void CopyPlayfabID();
    void OpenDebuggerForApplovin();
    void ReportPlayer();
    void ClearEmail();

    // A web message on its way (tests wait for it).
    bool sending() const { return sending_; }

  private:
    void showNotice(const std::string& text);
    void closePanel();
    void deliver();
    std::string supportBaseUrl() const;
    void buildTopic(engine::Node* root, engine::Node* into);
    void buildDeveloperObjects(engine::Node* root, engine::Node* into);
    // The form's button labels in the current language (the texts may not be loaded yet when
    // the form is built).
    void relabel();
    WidgetRef<engine::Text> sendLabel_, okLabel_, copyLabel_;
    bool sending_ = false;
    bool messageEdited_ = false;  // typed into since its last end of editing
};

}  // namespace zintu::social
