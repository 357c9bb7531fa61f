#pragma once
// Texts in Turkish, English, German and French, looked up by Turkish source phrase or code.
// Each scene has its own component (LocalizationManager Online, LocalizationManagerOffline
// Offline) with four tables built from the embedded assets when the scene starts. The language
// code itself is class-wide per app: Venkor::Localization::Language().
#include <array>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/engine/Component.h"
#include "shared/TextTable.h"
#include "shared/WidgetRef.h"

namespace zintu::engine {
class Button;
class Dropdown;
class Image;
class Text;
}  // namespace zintu::engine

namespace zintu {

class LocalizationManager;
class LocalizationManagerOffline;

namespace Venkor {

class Localization {
  public:
    // The current code: "tr" until a localisation component starts, then the stored choice.
    // Any value other than "tr", "de" and "fr" is served from the English tables.
    static std::string& Language();

    // Build the tables of the running scene's component (its instance must be set).
    static void LoadAllLocalization();
    static void LoadAllLocalizationOffline();
    static void LoadTrText();
    static void LoadDeText();
    static void LoadEnText();
    static void LoadFrText();
    static void LoadTrTextOffline();
    static void LoadDeTextOffline();
    static void LoadEnTextOffline();
    static void LoadFrTextOffline();

    // Flag (and settings button) index of a code: tr 0, en 1, de 2, fr 3; others 1.
    static int FlagIndex(std::string_view code);
    // The language decided when a scene starts: the preference "Language" when it exists (not
    // rewritten); else the system language when it is one of the four (then stored); else "en"
    // (not stored, so the next start decides again).
    static std::string ChooseStartLanguage();
};

}  // namespace Venkor

// What a scene component shares: the four tables and the label lists.
class LocalizationBase : public engine::Component {
  public:
    TextTable trText, enText, deText, frText;

    // Label i shows the text of "textList_" + i. Filled while the scene is built.
    std::vector<WidgetRef<engine::Text>> textList;
    // Further labels repeating a label's text (see LoadDuplicatedTexts).
    std::vector<WidgetRef<engine::Text>> duplicatedTextList;
    // Language flag of the settings panel, the four flag pictures and the four selection marks.
    WidgetRef<engine::Image> settingsPanelLanguageImg;
    std::vector<std::string> languageSprites;
    std::vector<WidgetRef<engine::Image>> languageImages;

    // The text of `key` in the current language, or "?" (absent key, null key, tables not built).
    std::string GetLocalizedText(std::optional<std::string_view> key) const;
    // The table that serves a code (English for anything but tr, de, fr).
    const TextTable& TableFor(std::string_view code) const;

    // First key of the table whose text equals `text`; no key when none does.
    static std::optional<std::string> KeyByValue(const TextTable& table, std::string_view text);

  protected:
    // Steps shared by both scenes' ActivateLanguage: labels, then the flag and its mark.
    void applyLabels(const TextTable& table);
    void applyFlag(int flag);
    void clearLanguageMarks();
};

// Cross-promotion descriptions of the house-ad record, by language.
struct CrossPromoDescriptions {
    std::string DESCRIPTION, DESCRIPTION_EN, DESCRIPTION_DE, DESCRIPTION_FR;
};

class LocalizationManager : public LocalizationBase {
  public:
    // The component of the running Online scene, or nullptr.
    static LocalizationManager* instance();
    // GetLocalizedText of the running Online scene; "?" when there is none.
    static std::string Text(std::optional<std::string_view> key);

    // Support form topics per language (four each), set with the scene.
    std::vector<std::string> supportTypeTR, supportTypeEN, supportTypeDE, supportTypeFR;
    // The support form's topic drop-down; null when the scene has no support form.
    WidgetRef<engine::Dropdown> supportType;
    // The quick-chat component's sentence lists of tabs 0 and 2; null when there is no chat.
    std::vector<std::string>* sendableSentencesTab_0 = nullptr;
    std::vector<std::string>* sendableSentencesTab_2 = nullptr;
    // Spin button: Turkish picture and the one for other languages.
    std::string cevirSprite, spinSprite;
    WidgetRef<engine::Image> spinImage;
    // Images whose pictures are replaced on Android, and their replacements.
    std::vector<WidgetRef<engine::Image>> willBeChangedOnEN;
    std::vector<std::string> defaultFligrans;
    // The table shown before the latest application of a language.
    const TextTable* lastActiveLanguageText = nullptr;
    // The weekly-leaderboard rules text.
    WidgetRef<engine::Text> rulesText;

    // Widgets and values of the Online shell that the language refreshes. Each step runs only
    // when its widget (or value) is provided.
    struct Shell {
        WidgetRef<engine::Text> settingsPanelSoundText;
        WidgetRef<engine::Text> settingsPanelChatText;
        WidgetRef<engine::Button> chatBtn;
        WidgetRef<engine::Text> settingsPanelCardClickOptionText;
        WidgetRef<engine::Text> settingsPanelNotificationsOptionText;
        WidgetRef<engine::Text> roomStatusText;
        WidgetRef<engine::Text> lobbyPlayerLevelText;
        WidgetRef<engine::Text> soloBiddingText;
        std::vector<WidgetRef<engine::Text>> scrollViewTexts;
        WidgetRef<engine::Text> otherGameDescriptionText;
        std::function<int()> level;             // LEVEL of the account
        std::function<int()> connectedPlayers;  // the room service's count; 0 when absent
        // The cross-promotion record, when the sign-in holds one.
        std::function<std::optional<CrossPromoDescriptions>()> crossPromo;
        // The account's weekly prize texts (places 1, 2, 3 and 4-10).
        std::function<std::array<std::string, 4>()> weeklyPrizes;
        std::function<void()> openCloseSettingsPanel;
    } shell;

    // Scene start: language choice, instance, tables, then the language is applied.
    void Awake() override;
    void OnDestroy() override;

    // Applies the current language to the scene (the argument is not used; the current code
    // decides). A failure stops it and is reported as "error_language_" + code.
    void ActivateLanguage(const std::string& language);
    // The four language buttons: 0 tr, 1 en, 2 de, 3 fr; any other index only closes the panel.
    void SelectLanguage(int i);
    // Rebuilds `rulesText`. Throws when there is no rules text.
    void LocalizeWeeklyQuestionTab();
    // The rules text for the given prize texts, in the current language.
    std::string WeeklyRulesText(const std::array<std::string, 4>& prizes) const;

    static constexpr int kDuplicatedCount = 31;

  private:
    void LoadDuplicatedTexts(const std::string& language);
    void ChangeRemainingTextsToSelectedLang(const TextTable& previous);
    const std::vector<std::string>& supportTopicsFor(std::string_view code) const;
};

class LocalizationManagerOffline : public LocalizationBase {
  public:
    static LocalizationManagerOffline* instance();
    static std::string Text(std::optional<std::string_view> key);

    // The offline menu's switches relabelled after a change, and its settings close.
    struct Menu {
        std::function<void()> BlofOnOff, AudioOnOff, GameHelpOnOff, CloseSettings;
    } menu;

    void Awake() override;
    void OnDestroy() override;

    void ActivateLanguage(const std::string& language);
    void SelectLanguage(int i);

    static constexpr int kDuplicatedCount = 26;  // entry 25 belongs to the house-ad panel

    // Further widgets that show a label a second time (beyond the duplicated entries), each with
    // its label number; filled with the duplicated labels.
    std::vector<std::pair<WidgetRef<engine::Text>, int>> repeatedLabels;
    // Scene building: the first widget given for label i becomes entry i of `textList`, any
    // later one a repeated label.
    void AddLabel(engine::Text* text, int index);
    // Scene building: entry n of `duplicatedTextList`.
    void SetDuplicated(int entry, engine::Text* text);

  private:
    void LoadDuplicatedTexts(const std::string& language);
    void ChangeRemainingTextsToSelectedLang();
};

}  // namespace zintu
