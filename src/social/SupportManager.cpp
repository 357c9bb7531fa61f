// The support form, its lock, the messaging-service branch, the player report and the
// developer words of the e-mail field.
#include "social/SupportManager.h"

#include <algorithm>
#include <regex>
#include <sstream>

#include "account/AccountDataScript.h"
#include "account/LoginManager.h"
#include "account/Services.h"
#include "platform/engine/Context.h"
#include "platform/engine/Locale.h"
#include "platform/engine/Settings.h"
#include "platform/engine/Widgets.h"
#include "platform/net/Http.h"
#include "platform/services/WebClient.h"
#include "platform/services/ads/AdsPlatform.h"
#include "platform/services/backend/Backend.h"
#include "platform/services/clipboard/Clipboard.h"
#include "shared/FirebaseManager.h"
#include "shared/Localization.h"
#include "shared/PanelAnimator.h"
#include "shared/SceneBuild.h"
#include "shared/TextTable.h"

namespace zintu::social {

namespace {
using engine::Color;
using engine::Node;
using engine::Vec2;

// Preference that holds the time of the last message the endpoint accepted. Only deliver() writes
// it, and CheckLastSendedMessageDate() reads it to decide on the lock, so a changed key drops a
// running lock.
constexpr const char* kLastSupportMessage = "LastSupportMessage";
// The same word as the initial value of supportTypeString in the header; keep the two equal. It
// stands in the mail's subject when no topic was chosen.
constexpr const char* kNotSelected = "SUPPORT_TYPE_NOT_SELECTED";
// The topics' keys in the text tables, in the drop-down's order; the fourth is where the
// drop-down rests after every reset.
constexpr const char* kTopicKeys[] = {"SATIN ALMA", "HATA BİLDİRİMİ", "HESAP", "DİĞER"};
// Used both to write and to parse the stored time. The parse is exact, so a stamp saved under
// another pattern would no longer count as a lock.
constexpr const char* kStamp = "yyyy-MM-dd HH:mm:ss";
const Color kInk = Color::rgba8(250, 246, 236);

// "?" is taken as the sign of a missing text, and the key itself is shown instead. That is why
// many keys here are whole Turkish sentences: they still read as messages when the table has no
// entry.
std::string text(const std::string& key) {
    const std::string s = LocalizationManager::Text(key);
    return s == "?" ? key : s;
}

// Characters as UTF-16 units count them.
std::size_t utf16Length(const std::string& s) {
    // Only lead bytes are looked at: the first byte gives the length of the sequence and the loop
    // jumps over the rest. "ğ" (2 bytes) counts 1, while an emoji of 4 bytes counts 2, as a
    // surrogate pair does.
    std::size_t n = 0;
    for (std::size_t i = 0; i < s.size();) {
        const auto c = static_cast<unsigned char>(s[i]);
        const std::size_t len = c < 0x80 ? 1 : c < 0xE0 ? 2 : c < 0xF0 ? 3 : 4;
        n += len == 4 ? 2 : 1;
        i += len;
    }
    return n;
}

// Works byte by byte, so it is meant for ASCII. The cast to unsigned char is needed because
// tolower is undefined for negative values, which the bytes of UTF-8 letters can be.
std::string lower(std::string s) {
    std::transform(s.begin(), s.end(), s.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return s;
}

// Splits a comma-separated setting. "a,,b" gives two entries, because empty ones are dropped;
// spaces around an entry are kept and become part of it. A missing setting gives an empty list.
std::vector<std::string> listSetting(const std::string& key) {
    std::vector<std::string> out;
    std::stringstream in(engine::ctx().settings().getString(key, ""));
    for (std::string item; std::getline(in, item, ',');)
        if (!item.empty()) out.push_back(item);
    return out;
}

// The text gets the same position as its box, not an offset from it, and is 30 by 16 units smaller
// to leave a margin. The field must be given its textComponent here to have something to write
// into.
engine::InputField* field(Node* parent, const std::string& name, Vec2 at, Vec2 size) {
    Node* n =
        build::image(parent, name, "inputField", at, size, Color::white(), build::Slicing::ByName)
            ->nodePtr();
    auto& f = n->add<engine::InputField>();
    auto* t = build::text(n, "Text", "", at, {size.x - 30, size.y - 16}, 24,
                          engine::TextAnchor::UpperLeft, Color::rgba8(40, 30, 20));
    f.textComponent = &t->node();
    return &f;
}
}  // namespace

// A topic missing from the table is replaced by its key, so the result has one entry for each key.
// The drop-down's resting index 3 relies on that.
std::vector<std::string> SupportTopics(const TextTable& table) {
    std::vector<std::string> out;
    for (const char* key : kTopicKeys) {
        const std::string* t = table.find(key);
        out.push_back(t ? *t : key);
    }
    return out;
}

bool IsValidSupportEmail(const std::string& s) {
    static const std::regex pattern(
        R"(^[A-Za-z0-9_+\-/=?^{|}~`]+(\.[A-Za-z0-9_+\-/=?^{|}~`]+)*@)"
        R"((([A-Za-z0-9_\-]+\.)+[A-Za-z]{2,4}|[0-9]{1,3}\.[0-9]{1,3}\.[0-9]{1,3}\.[0-9]{1,3})$)");
    return std::regex_match(s, pattern);
}

// The answer decides in deliver() whether the message is opened as a link or posted to the
// endpoint. An empty host list makes it false for every link.
bool IsMessagingLink(const std::string& link, const std::vector<std::string>& hosts) {
    // scheme "://" host [":" port] ["/" ...]; the host compared whole, in lower case.
    const auto scheme = link.find("://");
    if (scheme == std::string::npos) return false;
    const std::string s = lower(link.substr(0, scheme));
    if (s != "https" && s != "http") return false;
    std::string rest = link.substr(scheme + 3);
    // The authority ends at the first of these characters. With none present, end is npos and
    // substr keeps the whole rest.
    const auto end = rest.find_first_of("/?#");
    std::string authority = rest.substr(0, end);
    // The cut at ':' below would otherwise take the user name of "name:word@host" for the host.
    if (authority.find('@') != std::string::npos) return false;  // no user part
    const auto colon = authority.find(':');
    // Only the link's host is lowered, so the configured hosts must be in lower case already. With
    // no port, colon is npos and the whole authority is compared.
    const std::string host = lower(authority.substr(0, colon));
    return std::find(hosts.begin(), hosts.end(), host) != hosts.end();
}

SupportManager& SupportManager::current() {
    return engine::ctx().get<SupportManager>();
}

// Settings are read once, when the object is made; later changes to them don't reach these
// members. An empty code or close word turns its branch in SendMail() off.
SupportManager::SupportManager() {
    const auto& s = engine::ctx().settings();
    debugModeCode = s.getString("support.debug_code", "");
    closeDebugModeCode = s.getString("support.debug_close_word", "");
    badWords = listSetting("support.bad_words");
    messagingHosts = listSetting("support.messaging_hosts");
    ourPlayfabIDs = listSetting("support.maker_ids");
    now = [] { return std::chrono::system_clock::now(); };
}

std::string SupportManager::supportBaseUrl() const {
    const auto& s = engine::ctx().settings();
    std::string base = s.getString("support.base_url", "");
    if (base.empty())
        base = "http://" + s.getString("server.host", "127.0.0.1") + ":" +
               std::to_string(s.getInt("server.port", 7350)) + "/";
    return base;
}

// Builds everything hidden; OpenForm() shows it. Without a root nothing is built, which is why the
// other methods test their widgets for null before use.
void SupportManager::bindForm(Node* root, Node* panel) {
    if (!root) return;
    if (!panel) {
        panel = root->addChild("SupportPanel");
        panel->stretchToParent();
        build::paint(panel, "white", Color(0, 0, 0, 0.55f))->raycastTarget = true;
        build::image(panel, "Frame", "panel", {375, 667}, {660, 900}, Color::white(),
                     build::Slicing::ByName);
        build::text(panel, "Title", text("textList_67"), {375, 1060}, {560, 60}, 34);
    }
    supportPanel = panel;
    // A sliding panel carries the form on its body.
    Node* into = panel;
    // The fields must hang on the animator's child to move with it when the panel slides.
    if (auto* anim = panel->get<PanelAnimator>())
        if (Node* body = anim->child.get()) into = body;
    build::text(into, "EmailTitle", "E-MAIL", {375, 990}, {560, 40}, 24,
                engine::TextAnchor::MiddleLeft, kInk);
    email = field(into, "Email", {375, 935}, {560, 64});
    email->onEndEdit.addListener([this](std::string s) { EmailSectionOnEndEdit(s); });
    message = field(into, "Message", {375, 625}, {560, 380});
    // Only notes that something was typed. The event is sent when editing ends, so a long message
    // counts as one modification and an untouched field as none.
    message->onValueChanged.addListener([this](std::string) { messageEdited_ = true; });
    message->onEndEdit.addListener([this](std::string s) {
        MessageSectionOnEndEdit(s);
        if (messageEdited_) {
            messageEdited_ = false;
            ModifyMessageEvent();
        }
    });
    Node* send = build::image(into, "SendButton", "button_green", {375, 355}, {260, 80},
                              Color::white(), build::Slicing::ByName)
                     ->nodePtr();
    sendLabel_ = build::text(send, "Label", "", {375, 355}, {240, 64}, 30);
    build::clickable(send, [this] { SendMail(); });
    sendButton = send;
    buildDeveloperObjects(root, into);
    // Last, so its open list lies over the fields below it.
    buildTopic(root, into);
    panel->setActive(false);

    // The notice is a child of root, not of the panel, so it can appear while the panel stays
    // closed and remains visible after closePanel().
    Node* notice = root->addChild("CantSendMessageNotification");
    notice->stretchToParent();
    build::image(notice, "Frame", "panel", {375, 667}, {600, 260}, Color::white(),
                 build::Slicing::ByName);
    cantSendMessageInfoText =
        build::bestFit(build::text(notice, "Text", "", {375, 690}, {540, 150}, 28));
    Node* ok = build::image(notice, "Ok", "button_green", {375, 580}, {200, 70}, Color::white(),
                            build::Slicing::ByName)
                   ->nodePtr();
    okLabel_ = build::text(ok, "Label", "", {375, 580}, {180, 60}, 26);
    // The click handler holds a NodeRef and asks it for the node at each click, since the node may
    // be gone by then.
    engine::NodeRef self = notice;
    build::clickable(ok, [self] {
        if (Node* n = self.get()) n->setActive(false);
    });
    notice->setActive(false);
    cantSendMessageNotification = notice;
    // Both report notices are created as empty, hidden nodes; ReportPlayer() only switches one of
    // them on.
    for (auto* which : {&playerReportedSuccesfullyNotification, &playerCantReportedNotification}) {
        Node* n = root->addChild(which == &playerReportedSuccesfullyNotification
                                     ? "PlayerReportedNotification"
                                     : "PlayerCantReportedNotification");
        n->setActive(false);
        *which = n;
    }
    relabel();
}

void SupportManager::buildTopic(Node* root, Node* into) {
    const Vec2 at{375, 860}, size{560, 60};
    Node* n = build::image(into, "SupportType", "inputField", at, size, Color::white(),
                           build::Slicing::ByName)
                  ->nodePtr();
    auto& d = n->add<engine::Dropdown>();
    auto* caption = build::text(n, "Label", "", {at.x - 20, at.y}, {size.x - 70, size.y - 10}, 26,
                                engine::TextAnchor::MiddleLeft, Color::rgba8(40, 30, 20));
    build::text(n, "Arrow", "▼", {at.x + size.x / 2 - 30, at.y}, {40, 40}, 24,
                engine::TextAnchor::MiddleCenter, Color::rgba8(40, 30, 20));
    d.captionText = &caption->node();
    supportType = &d;
    dropdownLabel = caption;

    // The scene's language switch writes the four options from now on; it may not have woken
    // yet, so the topic lists come from the texts themselves.
    LocalizationManager* loc = LocalizationManager::instance();
    // The search includes inactive nodes (true), for a manager that has not registered itself as
    // the instance yet.
    if (!loc) loc = root->root()->getInChildren<LocalizationManager>(true);
    const std::string lang = Venkor::Localization::Language();
    // A table that is still empty is replaced by the text asset of its language, so the options
    // are complete even before the texts have been loaded.
    auto topics = [&](const TextTable& built, const char* code) {
        return SupportTopics(
            built.empty() ? TextTable::fromAsset(std::string("texts/online_") + code + ".txt")
                          : built);
    };
    if (loc) {
        loc->supportTypeTR = topics(loc->trText, "tr");
        loc->supportTypeEN = topics(loc->enText, "en");
        loc->supportTypeDE = topics(loc->deText, "de");
        loc->supportTypeFR = topics(loc->frText, "fr");
        // Handing over the drop-down together with the four lists lets the language switch rewrite
        // the options later without going through this class.
        loc->supportType = &d;
        d.addOptions(lang == "tr"   ? loc->supportTypeTR
                     : lang == "de" ? loc->supportTypeDE
                     : lang == "fr" ? loc->supportTypeFR
                                    : loc->supportTypeEN);
    } else {
        // With no localisation manager in the scene, the one list needed is read from the asset.
        // Languages other than tr, de and fr get English.
        const char* code = lang == "tr" || lang == "de" || lang == "fr" ? lang.c_str() : "en";
        d.addOptions(topics(TextTable(), code));
    }
    // Set before the listener is added and without notice, so building the form does not count as
    // choosing a topic.
    d.setValueWithoutNotify(3);
    d.onValueChanged.addListener([this](int) { OnDropdownValueChange(); });
}

void SupportManager::buildDeveloperObjects(Node* root, Node* into) {
    // The own backend id with its copy button: what the access code reveals, and what the
    // close word hides again.
    const Vec2 at{375, 262};
    // The whole row starts hidden and is the only entry of debugGameobjects, so switching that
    // list on or off takes the id and its copy button along.
    Node* row = build::place(into, "PlayfabIdDebug", at, {560, 56});
    auto* id = build::write(row, "", 24, engine::TextAnchor::MiddleLeft, build::kGold);
    Node* copy = build::image(row, "Copy", "button_blue", {at.x + 200, at.y}, {160, 52},
                              Color::white(), build::Slicing::ByName)
                     ->nodePtr();
    copyLabel_ =
        build::fitOneLine(build::text(copy, "Label", "", {at.x + 200, at.y}, {150, 44}, 22));
    build::clickable(copy, [this] { CopyPlayfabID(); });
    row->setActive(false);
    playfabIDTextDEBUG = id;
    debugGameobjects = {row};
    // The sign-in writes the id into it.
    auto* login = account::LoginManager::instance();
    // Same fallback as for the language switch: the login manager may be in the scene without
    // being registered yet. If it is found, it shares this label.
    if (!login) login = root->root()->getInChildren<account::LoginManager>(true);
    if (login) login->playfabIDTextDEBUG = id;
}

void SupportManager::relabel() {
    if (sendLabel_) sendLabel_->text = text("textList_101");
    if (okLabel_) okLabel_->text = text("textList_30");
    if (copyLabel_) copyLabel_->text = text("KOPYALA");
}

// Labels are refreshed first because the notice's button may have been built before the texts were
// loaded or in another language.
void SupportManager::showNotice(const std::string& s) {
    relabel();
    if (cantSendMessageInfoText) cantSendMessageInfoText->text = s;
    if (Node* n = cantSendMessageNotification.get()) n->setActive(true);
}

void SupportManager::closePanel() {
    Node* p = supportPanel.get();
    if (!p) return;
    // The slide-out is used only while the panel is really visible; otherwise it is switched off
    // directly.
    if (auto* anim = p->get<PanelAnimator>(); anim && p->activeInHierarchy())
        anim->SendItDown();
    else
        p->setActive(false);
}

// The form is emptied and prefilled before the lock check, because that check is what makes the
// panel visible. When the lock holds, the player sees only the notice.
void SupportManager::OpenForm() {
    relabel();
    ChangeDropdownLabel();
    ClearAllSupportPanel();
    CheckLastSendedMessageDate();
}

void SupportManager::ChangeDropdownLabel() {
    if (dropdownLabel) dropdownLabel->text = text("Konu");
    supportTypeString = kNotSelected;
}

void SupportManager::ClearAllSupportPanel() {
    emailString.clear();
    messageString.clear();
    isMailAccepted = isMessageAccepted = false;
    messageEdited_ = false;
    if (email) email->setText("", false);
    if (message) message->setText("", false);
    if (auto* d = supportType.get()) {
        // An open option list is closed first, so it doesn't linger over the emptied form.
        d->hide();
        d->setValue(3);
    }
    // Must come after setValue(3), which can run OnDropdownValueChange() and make the fourth topic
    // the chosen one. This call puts the "Konu" caption and the not-selected word back.
    ChangeDropdownLabel();
    SetDefaultEmail();
    // Opening the form is also used as an occasion to credit coins still owed to the player.
    account::AddOfflineCoin();
}

// The field is filled without notice, so its end-of-edit handler doesn't run; the string and its
// flag have to be set here by hand. With no known address the emptied state stays.
void SupportManager::SetDefaultEmail() {
    if (const auto& known = account::AccountDataScript::record().EMAIL_ADDRESS; known) {
        emailString = *known;
        if (email) email->setText(*known, false);
        isMailAccepted = IsValidSupportEmail(*known);
    }
}

void SupportManager::CheckLastSendedMessageDate() {
    auto& prefs = engine::ctx().prefs();
    bool locked = false;
    if (prefs.hasKey(kLastSupportMessage)) {
        // The lock includes its last moment: with 3 hours and a stamp of 12:00:00, 15:00:00 is
        // still locked and 15:00:01 is not. A stamp that can't be parsed doesn't lock.
        if (auto at = engine::parseDateTimeExact(prefs.getString(kLastSupportMessage), kStamp))
            locked = now() - *at <= std::chrono::hours(messageResetHour);
    }
    if (locked) {
        showNotice(
            text("ÖNCEKİ MESAJINIZ BİZE ULAŞMIŞTIR.DESTEK EKİBİMİZ EN KISA SÜREDE "
                 "İLGİLENECEKTİR."));
    } else if (Node* p = supportPanel.get()) {
        p->setActive(true);
    }
}

void SupportManager::EmailSectionOnEndEdit(const std::string& s) {
    emailString = s;
    isMailAccepted = IsValidSupportEmail(s);
}

void SupportManager::MessageSectionOnEndEdit(const std::string& s) {
    messageString = s;
    // Limits are in UTF-16 units, not bytes, so ten letters "ş" (20 bytes) count as 10 and just
    // reach the minimum. Both limits are themselves allowed.
    const auto n = utf16Length(s);
    isMessageAccepted = n >= static_cast<std::size_t>(MINIMUM_MESSAGE_LENGHT) &&
                        n <= static_cast<std::size_t>(MAXIMUM_MESSAGE_LENGHT);
}

void SupportManager::OnDropdownValueChange() {
    auto* d = supportType.get();
    // An index outside the options leaves the last topic as it was.
    if (!d || d->value() < 0 || d->value() >= static_cast<int>(d->options.size())) return;
    supportTypeString = d->options[static_cast<std::size_t>(d->value())].text;
    if (dropdownLabel) dropdownLabel->text = supportTypeString;
}

void SupportManager::ModifyMessageEvent() {
    FirebaseManager::setFirebaseCustomEvent("support_modified");
}

void SupportManager::CopyToClipboard(const std::string& str) {
    if (!services::clipboard::Clipboard().SetText(str))
        engine::ctx().log().info("Copy to clipboard failed.");
}

void SupportManager::CopyPlayfabID() {
    if (auto* t = playfabIDTextDEBUG.get()) CopyToClipboard(t->text);
}

void SupportManager::OpenDebuggerForApplovin() {
    services::ads::Sdk().ShowMediationDebugger();
}

// isMailAccepted is left alone here; SendMail() works it out again from the field.
void SupportManager::ClearEmail() {
    emailString.clear();
    if (email) email->setText("", false);
}

void SupportManager::SendMail() {
    // The fields as they stand now, whether or not their editing ended.
    if (email) EmailSectionOnEndEdit(email->text());
    if (message) MessageSectionOnEndEdit(message->text());
    const auto& record = account::AccountDataScript::record();
    const std::string own = record.PLAYFAB_ID.value_or("");
    // The code words are tested before any validation, since they need not look like an address,
    // and both branches return without sending anything. The empty test keeps an empty e-mail
    // field from matching an unset code.
    if (!debugModeCode.empty() && emailString == debugModeCode) {
        // Listed ids get the developer objects and the ad mediation debugger; any other player
        // only sees the own id. A player without an id never matches, as listSetting() drops empty
        // entries.
        if (std::find(ourPlayfabIDs.begin(), ourPlayfabIDs.end(), own) != ourPlayfabIDs.end()) {
            for (auto& n : debugGameobjects)
                if (Node* x = n.get()) x->setActive(true);
            OpenDebuggerForApplovin();
        } else if (playfabIDTextDEBUG) {
            playfabIDTextDEBUG->text = own;
            playfabIDTextDEBUG->node().setActive(true);
        }
        return;
    }
    if (!closeDebugModeCode.empty() && emailString == closeDebugModeCode) {
        for (auto& n : debugGameobjects)
            if (Node* x = n.get()) x->setActive(false);
        return;
    }
    if (isMailAccepted && isMessageAccepted) {
        // The word list is applied only in Turkish. Words are cut at spaces and compared whole
        // after lowering, so entries must be in lower case, and one hit stops the sending.
        if (Venkor::Localization::Language() == "tr") {
            std::stringstream words(messageString);
            for (std::string w; std::getline(words, w, ' ');) {
                if (std::find(badWords.begin(), badWords.end(), lower(w)) != badWords.end()) {
                    showNotice(text("textList_143"));
                    return;
                }
            }
        }
        deliver();
        return;
    }
    if (isMailAccepted) {
        // The address is fine here, so the message is at fault: 9 units are too few, and anything
        // that reaches the else branch is above the maximum.
        const auto n = utf16Length(messageString);
        if (n < static_cast<std::size_t>(MINIMUM_MESSAGE_LENGHT))
            showNotice(text("MESAJINIZ EN AZ") + " " + std::to_string(MINIMUM_MESSAGE_LENGHT) +
                       " " + text("KARAKTER OLMALI!"));
        else
            showNotice(text("DAHA AZ KARAKTER GİRMELİSİNİZ!"));
        return;
    }
    showNotice(isMessageAccepted ? text("LÜTFEN GEÇERLİ BİR MAIL ADRESİ GİRİNİZ!")
                                 : text("DOĞRU MAIL VE MESAJ GİRDİĞİNİZDEN EMİN OLUNUZ!"));
}

// Expects the strings SendMail() has just checked. There are two ways out: a prepared message in
// the messaging service, or a web request whose answer sets the lock.
void SupportManager::deliver() {
    const auto& record = account::AccountDataScript::record();
    const std::string id = record.PLAYFAB_ID.value_or("");
    const std::string platform = engine::ctx().settings().getString("platform", "android");
    const std::string version = engine::ctx().settings().getString("version", "");
    const std::string& link = record.APP_SUPPORT_URL_WP;
    if (IsMessagingLink(link, messagingHosts)) {
        const std::string body = messageString + "\n\nID: " + id + "\n" + emailString +
                                 "\nZintu Online HD: v" + version + "\n" + platform + "\n" + "PC";
        // The escaped text is joined straight onto the link, so the configured link must end where
        // the message text belongs. This way sets no lock, because nothing tells whether the
        // player really sent the message.
        account::OnlineServices::current().openUrl(link + net::urlEscape(body));
        closePanel();
        return;
    }
    // A second press while a request is running is ignored, so one message isn't posted twice. The
    // flag guards only the web request, not the link above.
    if (sending_) return;
    // For player P1 with ads removed and the topic "HESAP" this gives "<PREMIUM>-ZintuOnlineHD
    // HESAP - P1".
    const std::string subject = std::string(record.CAN_SHOW_AD ? "" : "<PREMIUM>-") +
                                "ZintuOnlineHD " + supportTypeString + " - " + id;
    const std::string body = messageString + "\n" + platform + "\n" + version + "\n" + "PC";
    net::HttpRequest req;
    // Each value is escaped by itself: an "&" or a line break in the message would otherwise end
    // or spoil its parameter.
    req.url = supportBaseUrl() + "app_support.php?from=" + net::urlEscape(emailString) +
              "&subject=" + net::urlEscape(subject) + "&body=" + net::urlEscape(body);
    sending_ = true;
    engine::AppContext* app = &engine::ctx();
    services::WebClient(*app).send(std::move(req), [app](const net::HttpResult& r) {
        // The answer arrives later, so the context of the sending app is made current again before
        // current(), prefs and texts are used; all of them depend on it.
        engine::ContextScope use(*app);
        auto& self = SupportManager::current();
        // Cleared before the result is looked at, so a failed request can be repeated. On failure
        // the panel also stays open with the text still in it.
        self.sending_ = false;
        if (!r.ok()) {
            // Not locked: the player can send it again.
            engine::ctx().log().info("Send support mail connection error. webRequest.error:: " +
                                     (r.error.empty() ? std::to_string(r.status) : r.error));
            self.showNotice(text("BEKLENMEDİK BİR HATA İLE KARŞILAŞTIK"));
            return;
        }
        engine::ctx().log().info("Send support mail done.");
        // Written only after success. The time comes from now(), the same clock the lock is
        // measured with, so a replaced clock affects both sides.
        engine::ctx().prefs().setString(kLastSupportMessage,
                                        engine::formatDateTime(self.now(), kStamp, "en"));
        self.showNotice(text("MESAJINIZ BAŞARI İLE GÖNDERİLDİ!"));
        self.closePanel();
    });
}

void SupportManager::ReportPlayer() {
    auto* b = account::OnlineServices::current().backendInUse();
    // A copy, so the report keeps the player chosen at this moment.
    const std::string id = selectedPlayfabID;
    // Captures nothing and looks the manager up when it runs, so the callbacks must enter their
    // app's context before calling it.
    auto show = [](bool ok) {
        auto& self = SupportManager::current();
        if (Node* n = (ok ? self.playerReportedSuccesfullyNotification
                          : self.playerCantReportedNotification)
                          .get())
            n->setActive(true);
    };
    // With no backend in use or no player chosen, the failure notice appears at once and no call
    // is made.
    if (!b || id.empty()) return show(false);
    engine::AppContext* app = &engine::ctx();
    b->reportPlayer(
        id, "",
        [app, show] {
            engine::ContextScope use(*app);
            show(true);
        },
        [app, show](const backend::Error&) {
            engine::ContextScope use(*app);
            show(false);
        });
}

}  // namespace zintu::social
