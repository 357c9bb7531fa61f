/*
 * Chooses the app's language, fills one text table per language and writes the matching texts and
 * pictures into the widgets of the Online or Offline scene. The language code and the pointers to
 * the two scene components live in slots of the app context, so the static loaders and lookups can
 * reach them from anywhere. At scene start Awake settles the code, registers the component, loads
 * the tables and then applies the language, and that order matters because each step uses the one
 * before. Later switches go through SelectLanguage, which changes the code, stores it and applies
 * the language again. ActivateLanguage reads the shared code rather than its argument, so the code
 * must be set before the call.
 */
#include "shared/Localization.h"

#include <stdexcept>

#include "platform/engine/Context.h"
#include "platform/engine/Widgets.h"
#include "shared/DeviceInfo.h"
#include "shared/FirebaseManager.h"

namespace zintu {

namespace {

struct LanguageSlot {
    std::string Language = "tr";
};

struct LocalizationInstances {
    LocalizationManager* online = nullptr;
    LocalizationManagerOffline* offline = nullptr;
};

// Gives null when there is no app context or the slot is not found, which lets the public lookups
// fall back to "?" instead of throwing.
LocalizationInstances* instances() {
    engine::AppContext* app = engine::currentContext();
    return app ? app->find<LocalizationInstances>() : nullptr;
}

// Turns an empty widget reference into an exception that names it. The language steps rely on this
// to stop at a missing widget, and their callers decide whether to report or swallow it.
template <class T>
T* require(T* p, const char* what) {
    if (!p) throw std::runtime_error(std::string("missing scene reference: ") + what);
    return p;
}

std::string label(int i) {
    return "textList_" + std::to_string(i);
}

// The position is the index of the language button and must agree with FlagIndex, since
// SelectLanguage turns a button index into a code and ActivateLanguage turns that code back into a
// flag index. For example, 2 gives "de", which gives 2 again.
const char* const kCodes[] = {"tr", "en", "de", "fr"};

// The Online loaders write through this reference, so calling one before Awake has registered the
// component throws.
LocalizationManager& onlineInstance() {
    auto* in = instances();
    if (!in || !in->online) throw std::logic_error("no Online localisation component");
    return *in->online;
}

LocalizationManagerOffline& offlineInstance() {
    auto* in = instances();
    if (!in || !in->offline) throw std::logic_error("no Offline localisation component");
    return *in->offline;
}

}  // namespace

// ---- Venkor.Localization ----

namespace Venkor {

// Returns a reference into the app's slot, and assigning to it is how the language is changed for
// both scenes.
std::string& Localization::Language() {
    return engine::ctx().get<LanguageSlot>().Language;
}

void Localization::LoadAllLocalization() {
    LoadTrText();
    LoadDeText();
    LoadEnText();
    LoadFrText();
}

void Localization::LoadAllLocalizationOffline() {
    LoadTrTextOffline();
    LoadDeTextOffline();
    LoadEnTextOffline();
    LoadFrTextOffline();
}

// The table is assigned into the component's existing member, so a pointer to that member, such as
// lastActiveLanguageText, stays valid across a reload.
void Localization::LoadTrText() {
    onlineInstance().trText = TextTable::fromAsset("texts/online_tr.txt");
}
void Localization::LoadDeText() {
    onlineInstance().deText = TextTable::fromAsset("texts/online_de.txt");
}
void Localization::LoadEnText() {
    onlineInstance().enText = TextTable::fromAsset("texts/online_en.txt");
}
void Localization::LoadFrText() {
    onlineInstance().frText = TextTable::fromAsset("texts/online_fr.txt");
}

void Localization::LoadTrTextOffline() {
    offlineInstance().trText = TextTable::fromAsset("texts/offline_tr.txt");
}
void Localization::LoadDeTextOffline() {
    offlineInstance().deText = TextTable::fromAsset("texts/offline_de.txt");
}
void Localization::LoadEnTextOffline() {
    offlineInstance().enText = TextTable::fromAsset("texts/offline_en.txt");
}
void Localization::LoadFrTextOffline() {
    offlineInstance().frText = TextTable::fromAsset("texts/offline_fr.txt");
}

int Localization::FlagIndex(std::string_view code) {
    if (code == "tr") return 0;
    if (code == "de") return 2;
    if (code == "fr") return 3;
    return 1;
}

std::string Localization::ChooseStartLanguage() {
    engine::Prefs& prefs = engine::ctx().prefs();
    // The stored value is returned without a check against kCodes. A code outside the four still
    // works, as TableFor gives it the English table and FlagIndex gives it flag 1.
    if (prefs.hasKey("Language")) return prefs.getString("Language");
    const std::string& system = DeviceInfo::current().systemLanguage;
    for (const char* code : kCodes) {
        if (system == code) {
            prefs.setString("Language", system);
            return system;
        }
    }
    // Not one of ours: English for now, and the next start asks the device again.
    return "en";
}

}  // namespace Venkor

// ---- shared by both scenes ----

std::string LocalizationBase::GetLocalizedText(std::optional<std::string_view> key) const {
    if (!key) return "?";
    // The guard also covers reading the language code, so a lookup made from interface code yields
    // "?" rather than an exception.
    try {
        const std::string* text = TableFor(Venkor::Localization::Language()).find(*key);
        return text ? *text : "?";
    } catch (...) {
        return "?";
    }
}

// Returns a reference to a member of this component. Callers may keep its address only as long as
// the component lives.
const TextTable& LocalizationBase::TableFor(std::string_view code) const {
    if (code == "tr") return trText;
    if (code == "fr") return frText;
    if (code == "de") return deText;
    return enText;
}

std::optional<std::string> LocalizationBase::KeyByValue(const TextTable& table,
                                                        std::string_view text) {
    return table.keyByValue(text);
}

// The position in textList is the label number, so entry 3 takes the text of "textList_3". An
// empty entry throws; entries before it already show the new language and those after it keep the
// old one.
void LocalizationBase::applyLabels(const TextTable& table) {
    for (std::size_t i = 0; i < textList.size(); ++i) {
        require(textList[i].get(), "label")->text = table.at(label(static_cast<int>(i)));
    }
}

void LocalizationBase::applyFlag(int flag) {
    if (settingsPanelLanguageImg) {
        settingsPanelLanguageImg->sprite = languageSprites.at(static_cast<std::size_t>(flag));
    }
    // Only the chosen mark is made visible here. A switch must call clearLanguageMarks first, or
    // the mark of the previous language would stay visible too.
    if (!languageImages.empty()) {
        require(languageImages.at(static_cast<std::size_t>(flag)).get(), "language mark")
            ->setColor(engine::Color(1, 1, 1, 1));
    }
}

// Hides the marks through alpha 0 and leaves the images themselves in place, so applyFlag can show
// one again by colour alone. Empty references are skipped.
void LocalizationBase::clearLanguageMarks() {
    for (const auto& mark : languageImages) {
        if (mark) mark->setColor(engine::Color(1, 1, 1, 0));
    }
}

// ---- Online ----

LocalizationManager* LocalizationManager::instance() {
    auto* in = instances();
    return in ? in->online : nullptr;
}

std::string LocalizationManager::Text(std::optional<std::string_view> key) {
    LocalizationManager* m = instance();
    return m ? m->GetLocalizedText(key) : "?";
}

void LocalizationManager::Awake() {
    Venkor::Localization::Language() = Venkor::Localization::ChooseStartLanguage();
    // Registration has to precede loading, because the loaders find this component through the
    // slot.
    context().get<LocalizationInstances>().online = this;
    Venkor::Localization::LoadAllLocalization();
    // At scene start there is no earlier language, so the previous table is the current one.
    lastActiveLanguageText = &TableFor(Venkor::Localization::Language());
    ActivateLanguage(Venkor::Localization::Language());
}

void LocalizationManager::OnDestroy() {
    auto& in = context().get<LocalizationInstances>();
    // A component that registered later keeps its place when this one is destroyed.
    if (in.online == this) in.online = nullptr;
}

const std::vector<std::string>& LocalizationManager::supportTopicsFor(std::string_view code) const {
    if (code == "tr") return supportTypeTR;
    if (code == "fr") return supportTypeFR;
    if (code == "de") return supportTypeDE;
    return supportTypeEN;
}

// Runs its steps in sequence inside one guard: a failure skips the remaining steps, while the
// widgets already changed keep their new content.
void LocalizationManager::ActivateLanguage(const std::string& /*language*/) {
    try {
        const std::string code = Venkor::Localization::Language();
        // Sets the general picture first; the Turkish one replaces it further down when the code
        // is "tr".
        if (spinImage) spinImage->sprite = spinSprite;
        // The replacement depends on the platform alone and happens in every language.
        // defaultFligrans needs an entry for each image, since a shorter list throws here and the
        // labels below are then not applied.
        if (DeviceInfo::current().isAndroid) {
            for (std::size_t i = 0; i < willBeChangedOnEN.size(); ++i) {
                require(willBeChangedOnEN[i].get(), "Android picture")->sprite =
                    defaultFligrans.at(i);
            }
        }
        const TextTable& table = TableFor(code);
        const int flag = Venkor::Localization::FlagIndex(code);
        applyLabels(table);
        if (supportType) {
            const auto& topics = supportTopicsFor(code);
            // Both the drop-down and the topic list need at least four entries; at throws on a
            // shorter one.
            for (std::size_t j = 0; j < 4; ++j) supportType->options.at(j).text = topics.at(j);
        }
        // The quick sentences reuse numbered labels: tab 0 takes labels 15 to 18 and tab 2 takes
        // 19 to 23. The lists must already have four and five entries, because at does not grow
        // them.
        if (sendableSentencesTab_0) {
            for (int j = 0; j < 4; ++j) {
                sendableSentencesTab_0->at(static_cast<std::size_t>(j)) = table.at(label(15 + j));
            }
        }
        if (sendableSentencesTab_2) {
            for (int j = 0; j < 5; ++j) {
                sendableSentencesTab_2->at(static_cast<std::size_t>(j)) = table.at(label(19 + j));
            }
        }
        if (code == "tr" && spinImage) spinImage->sprite = cevirSprite;
        applyFlag(flag);
        LoadDuplicatedTexts(code);
        // Passes the table of the language being left, which is needed to recognise a text that is
        // still on screen in that language.
        ChangeRemainingTextsToSelectedLang(lastActiveLanguageText ? *lastActiveLanguageText
                                                                  : table);
        if (shell.crossPromo && shell.otherGameDescriptionText) {
            // An empty record leaves the description as it is.
            if (auto promo = shell.crossPromo()) {
                std::string* text = &shell.otherGameDescriptionText->text;
                if (code == "tr") *text = promo->DESCRIPTION;
                if (code == "en") *text = promo->DESCRIPTION_EN;
                if (code == "de") *text = promo->DESCRIPTION_DE;
                if (code == "fr") *text = promo->DESCRIPTION_FR;
            }
        }
    } catch (...) {
        FirebaseManager::setFirebaseCustomEvent("error_language_" +
                                                Venkor::Localization::Language());
    }
}

void LocalizationManager::LoadDuplicatedTexts(const std::string& /*language*/) {
    // Label shown by each duplicated entry; entry 9 differs in Turkish.
    static constexpr int kLabels[kDuplicatedCount] = {
        7,   8,  9,  7,  8,  9,  0,  8,  94,  33, 35,  35,  36, 58,  47, 67,
        101, 66, 48, 49, 56, 68, 56, 63, 107, 56, 110, 122, 30, 135, 141};
    // This guard is separate from the one in ActivateLanguage, so a short or incomplete list does
    // not prevent the steps that follow it there.
    try {
        const std::string code = Venkor::Localization::Language();
        const TextTable& table = TableFor(code);
        for (int n = 0; n < kDuplicatedCount; ++n) {
            int index = kLabels[n];
            // Entry 9 takes label 33 in Turkish and label 0 in the other languages.
            if (n == 9 && code != "tr") index = 0;
            require(duplicatedTextList.at(static_cast<std::size_t>(n)).get(), "duplicated label")
                ->text = table.at(label(index));
        }
    } catch (...) {
        // A shorter list ends here; the entries before keep their new text.
    }
}

void LocalizationManager::ChangeRemainingTextsToSelectedLang(const TextTable& previous) {
    engine::Prefs& prefs = context().prefs();
    // Looks keys up in the current language, which is already the new one when this runs.
    auto L = [this](std::string_view key) { return GetLocalizedText(key); };
    Shell& s = shell;
    if (s.settingsPanelSoundText) {
        s.settingsPanelSoundText->text = prefs.getInt("Sound", 0) == 1 ? L("AÇIK") : L("KAPALI");
    }
    // Chat, card click and notifications count as on only when stored as 1, as the settings
    // toggles themselves read them.
    const bool chatOn = prefs.getInt("Chat", 0) == 1;
    if (s.settingsPanelChatText) s.settingsPanelChatText->text = chatOn ? L("AÇIK") : L("KAPALI");
    // Chat being off disables the button, but chat being on does not enable it here.
    if (!chatOn && s.chatBtn) s.chatBtn->interactable = false;
    if (s.settingsPanelCardClickOptionText) {
        s.settingsPanelCardClickOptionText->text =
            prefs.getInt("CardClick", 0) == 1 ? L("CIFT_TIKLAMA") : L("TEK_TIKLAMA");
    }
    if (s.settingsPanelNotificationsOptionText) {
        s.settingsPanelNotificationsOptionText->text =
            prefs.getInt("Notifications", 0) == 1 ? L("AÇIK") : L("KAPALI");
    }
    // The widget holds only the displayed text, not its key. The key is found by searching the
    // previous table for that text and is then looked up in the current one. A text the previous
    // table does not contain becomes "?", and an empty text is left alone.
    if (s.roomStatusText && !s.roomStatusText->text.empty()) {
        const auto key = KeyByValue(previous, s.roomStatusText->text);
        s.roomStatusText->text = key ? L(*key) : "?";
    }
    if (s.lobbyPlayerLevelText && s.level) {
        s.lobbyPlayerLevelText->text = L("Seviye") + " " + std::to_string(s.level());
    }
    if (s.soloBiddingText) s.soloBiddingText->text = L("EL SEÇİMİ");
    // A count of 0, or no source for it, shows a single space; 5 shows "5 " followed by the
    // translated word for "Oyuncu".
    const int players = s.connectedPlayers ? s.connectedPlayers() : 0;
    for (const auto& t : s.scrollViewTexts) {
        require(t.get(), "player count")->text =
            players != 0 ? std::to_string(players) + " " + L("Oyuncu") : " ";
    }
}

void LocalizationManager::SelectLanguage(int i) {
    clearLanguageMarks();
    // Must be taken before the code changes. Going from Turkish to German, this keeps the Turkish
    // table so that the room status can be traced back to its key.
    lastActiveLanguageText = &TableFor(Venkor::Localization::Language());
    if (i >= 0 && i < 4) {
        const std::string code = kCodes[i];
        // The code is set before ActivateLanguage, which reads it from here, and the stored
        // preference makes ChooseStartLanguage return it at the next start.
        Venkor::Localization::Language() = code;
        context().prefs().setString("Language", code);
        ActivateLanguage(code);
    }
    if (shell.openCloseSettingsPanel) shell.openCloseSettingsPanel();
}

// Joins three rule lines and four prize lines. The place is followed directly by the player word,
// so the first prize line reads "1." plus the text of "Oyuncu", a space, the prize, a space and
// the text of "ALTIN".
std::string LocalizationManager::WeeklyRulesText(const std::array<std::string, 4>& prizes) const {
    auto L = [this](std::string_view key) { return GetLocalizedText(key); };
    static const char* const kPlaces[] = {"1.", "2.", "3.", "4-10."};
    std::string text = L("KURAL1") + "\n" + L("KURAL2") + "\n" + L("KURAL3");
    for (int p = 0; p < 4; ++p) {
        text += "\n\t\t";
        text += kPlaces[p];
        text += L("Oyuncu") + " " + prizes[static_cast<std::size_t>(p)] + " " + L("ALTIN");
    }
    return text;
}

// ActivateLanguage does not call this, so the caller has to run it again after a switch to have
// the rules in the new language.
void LocalizationManager::LocalizeWeeklyQuestionTab() {
    if (!rulesText) throw std::logic_error("no weekly rules text in the scene");
    // The account's defaults stand until the sign-in copies the prize title data.
    const std::array<std::string, 4> prizes =
        shell.weeklyPrizes
            ? shell.weeklyPrizes()
            : std::array<std::string, 4>{"10.000.000", "5.000.000", "1.000.000", "500.000"};
    rulesText->text = WeeklyRulesText(prizes);
}

// ---- Offline ----

LocalizationManagerOffline* LocalizationManagerOffline::instance() {
    auto* in = instances();
    return in ? in->offline : nullptr;
}

std::string LocalizationManagerOffline::Text(std::optional<std::string_view> key) {
    LocalizationManagerOffline* m = instance();
    return m ? m->GetLocalizedText(key) : "?";
}

// Follows the Online order but remembers no previous table, since nothing in this scene is
// translated back from its displayed text.
void LocalizationManagerOffline::Awake() {
    Venkor::Localization::Language() = Venkor::Localization::ChooseStartLanguage();
    context().get<LocalizationInstances>().offline = this;
    Venkor::Localization::LoadAllLocalizationOffline();
    ActivateLanguage(Venkor::Localization::Language());
}

void LocalizationManagerOffline::OnDestroy() {
    auto& in = context().get<LocalizationInstances>();
    if (in.offline == this) in.offline = nullptr;
}

// The shared labels and flag come first, then the repeated labels and the menu switches. An
// exception from an early step skips the later ones and is reported with the current code.
void LocalizationManagerOffline::ActivateLanguage(const std::string& /*language*/) {
    try {
        const std::string code = Venkor::Localization::Language();
        applyLabels(TableFor(code));
        applyFlag(Venkor::Localization::FlagIndex(code));
        LoadDuplicatedTexts(code);
        ChangeRemainingTextsToSelectedLang();
    } catch (...) {
        FirebaseManager::setFirebaseCustomEvent("error_language_" +
                                                Venkor::Localization::Language());
    }
}

void LocalizationManagerOffline::LoadDuplicatedTexts(const std::string& /*language*/) {
    try {
        const TextTable& table = TableFor(Venkor::Localization::Language());
        // Covers entries 0 to 24: entry 0 takes label 1, entry 1 label 2, entry 2 label 9, entry 3
        // label 10, and so on in turn up to entry 24 with label 18. A missing entry ends the loop.
        for (int n = 0; n < 25; ++n) {
            // Finish, partners, then score and chips won in turn, then the cards heading.
            const int index = n == 0 ? 1 : n == 1 ? 2 : n == 24 ? 18 : (n % 2 == 0 ? 9 : 10);
            require(duplicatedTextList.at(static_cast<std::size_t>(n)).get(), "duplicated label")
                ->text = table.at(label(index));
        }
    } catch (...) {
    }
    // Fetched again outside the guard, so the widgets below are updated even when the loop above
    // stopped early.
    const TextTable& table = TableFor(Venkor::Localization::Language());
    // The house-ad panel's OK follows a switch too, with the label the panel itself uses.
    if (duplicatedTextList.size() > 25) {
        if (engine::Text* ok = duplicatedTextList[25].get()) {
            if (const std::string* s = table.find(label(5))) ok->text = *s;
        }
    }
    // The scene's other repeats, each on its own: a destroyed widget is skipped.
    for (auto& [text, index] : repeatedLabels) {
        if (engine::Text* t = text.get()) {
            // A label that is not found leaves the widget's present text in place.
            if (const std::string* s = table.find(label(index))) t->text = *s;
        }
    }
}

// A null widget or negative index is ignored. Labels may arrive in any order: index 5 on an empty
// list makes six entries and leaves 0 to 4 empty. Those gaps must be filled before a language is
// applied, because applyLabels throws on an empty entry.
void LocalizationManagerOffline::AddLabel(engine::Text* text, int index) {
    if (!text || index < 0) return;
    const auto i = static_cast<std::size_t>(index);
    if (textList.size() <= i) textList.resize(i + 1);
    if (!textList[i]) {
        textList[i] = text;
    } else {
        repeatedLabels.emplace_back(text, index);
    }
}

// Grows the list as needed, and a second call for the same entry replaces the first widget.
void LocalizationManagerOffline::SetDuplicated(int entry, engine::Text* text) {
    if (entry < 0) return;
    const auto i = static_cast<std::size_t>(entry);
    if (duplicatedTextList.size() <= i) duplicatedTextList.resize(i + 1);
    duplicatedTextList[i] = text;
}

// The switches show a state as well as a language, so their own callbacks write the labels; a
// callback that is not set is skipped.
void LocalizationManagerOffline::ChangeRemainingTextsToSelectedLang() {
    if (menu.BlofOnOff) menu.BlofOnOff();
    if (menu.AudioOnOff) menu.AudioOnOff();
    if (menu.GameHelpOnOff) menu.GameHelpOnOff();
}

void LocalizationManagerOffline::SelectLanguage(int i) {
    clearLanguageMarks();
    if (i >= 0 && i < 4) {
        const std::string code = kCodes[i];
        Venkor::Localization::Language() = code;
        context().prefs().setString("Language", code);
        ActivateLanguage(code);
    }
    // Runs for an index outside 0 to 3 as well, so the settings close without a change of
    // language.
    if (menu.CloseSettings) menu.CloseSettings();
}

}  // namespace zintu
