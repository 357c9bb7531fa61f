/*
 * Checks how labels, settings texts, flags and sentence lists follow the language by driving
 * localization managers through small scenes. A scene test usually adds a manager to an inactive
 * node, fills its fields and calls start(), which applies the language taken from the stored
 * "Language" preference or, without one, from the device. Later switches go through
 * SelectLanguage, and the test then reads the widgets, preferences and recorded analytics events.
 * The current language, preferences and event list sit outside the manager, so a test that loops
 * over cases sets or clears what it relies on in each round. An application that fails halfway
 * shows up as an "error_language_" event ending in the language code.
 */
#include <gtest/gtest.h>

#include "platform/engine/Widgets.h"
#include "platform/services/analytics/Analytics.h"
#include "shared/DeviceInfo.h"
#include "shared/Localization.h"
#include "support/EngineHarness.h"

using namespace zintu;
using engine::Image;
using engine::Node;
using engine::Text;
using Venkor::Localization;

namespace {

class LocalizationTest : public test::EngineTest {
  protected:
    // An inactive holder: fields are set before the component wakes, as a scene build does.
    template <class M>
    M& makeManager(const char* name) {
        // holder_ points only at the newest manager's node, so start() and the clean-up in looping
        // tests act on the last manager made.
        holder_ = root().addChild(name);
        holder_->setActive(false);
        return holder_->add<M>();
    }
    // Waking applies the language to whatever the fields hold at that moment, so labels, sprites
    // and callbacks have to be assigned before this call.
    void start() { holder_->setActive(true); }

    // The placeholder "unset" lets a test tell a label the manager skipped from one it wrote, even
    // if it wrote an empty text. Node names are the prefix plus the index, so texts(31, "Dup")
    // makes Dup0 to Dup30.
    std::vector<WidgetRef<Text>> texts(int n, const std::string& prefix = "Label") {
        std::vector<WidgetRef<Text>> out;
        for (int i = 0; i < n; ++i) {
            auto* node = root().addChild(prefix + std::to_string(i));
            auto& t = node->add<Text>();
            t.text = "unset";
            out.push_back(&t);
        }
        return out;
    }
    std::vector<WidgetRef<Image>> images(int n) {
        std::vector<WidgetRef<Image>> out;
        for (int i = 0; i < n; ++i) out.push_back(&root().addChild("Mark")->add<Image>());
        return out;
    }
    std::vector<std::string> events() { return services::Analytics::current().recorded(); }
    bool sent(const std::string& e) {
        // events() returns by value, so the list is kept in a local: begin() and end() from two
        // separate calls would belong to different vectors.
        auto ev = events();
        return std::find(ev.begin(), ev.end(), e) != ev.end();
    }
    // Counts only when no language is stored, and has to be set before start(), because the choice
    // is made there.
    void systemLanguage(const std::string& code) { DeviceInfo::current().systemLanguage = code; }

    Node* holder_ = nullptr;
};

TEST_F(LocalizationTest, LanguageIsTurkishUntilAComponentStarts) {
    EXPECT_EQ(Localization::Language(), "tr");
    // With no component awake, the static lookup answers with the same "?" as for an unknown key
    // instead of failing.
    EXPECT_EQ(LocalizationManager::Text("Oyuncu"), "?");  // no scene component yet
}

// In both optional fields nullopt means that the preference key is absent, which is different from
// an empty string stored under it.
struct StartCase {
    std::optional<std::string> stored;
    std::string system;
    std::string language;
    std::optional<std::string> storedAfter;
};

TEST_F(LocalizationTest, LanguageChoiceAtSceneStart) {
    const std::vector<StartCase> cases = {
        {"de", "es", "de", "de"},          // the stored choice wins, untouched
        {std::nullopt, "fr", "fr", "fr"},  // a supported system language is stored
        {std::nullopt, "tr", "tr", "tr"},
        {std::nullopt, "es", "en", std::nullopt},  // unsupported: English, not stored
        {std::nullopt, "", "en", std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.system + " -> " + c.language);
        // Without this, a language stored by one row would win over the device language of the
        // next: "de" from the first row would hide "fr" in the second.
        ctx().prefs().deleteAll();
        if (c.stored) ctx().prefs().setString("Language", *c.stored);
        systemLanguage(c.system);
        EXPECT_EQ(Localization::ChooseStartLanguage(), c.language);
        if (c.storedAfter) {
            EXPECT_EQ(ctx().prefs().getString("Language"), *c.storedAfter);
        } else {
            EXPECT_FALSE(ctx().prefs().hasKey("Language"));
        }
    }
}

TEST_F(LocalizationTest, StoredUnknownCodeIsServedInEnglishWithTheEnglishFlag) {
    ctx().prefs().setString("Language", "xx");
    auto& m = makeManager<LocalizationManager>("Loc");
    // Sprites stand in the order tr, en, de, fr, the same order as the index given to
    // SelectLanguage, so English is 1.
    m.languageSprites = {"flag_tr", "flag_en", "flag_de", "flag_fr"};
    m.settingsPanelLanguageImg = &root().addChild("Flag")->add<Image>();
    start();
    // The stored code stays as it is; only the table and the flag fall back to English. Language()
    // can therefore hold a code that has no table of its own.
    EXPECT_EQ(Localization::Language(), "xx");
    EXPECT_EQ(m.GetLocalizedText("Oyuncu"), "Player");
    EXPECT_EQ(m.settingsPanelLanguageImg->sprite, "flag_en");
}

TEST_F(LocalizationTest, LookupGivesQuestionMarkForAnythingUnserved) {
    systemLanguage("tr");
    auto& m = makeManager<LocalizationManager>("Loc");
    EXPECT_EQ(m.GetLocalizedText("Oyuncu"), "?");  // tables not built yet
    start();
    // Waking makes this component the one behind instance(), so the static Text() calls below
    // answer from the same tables as the member function.
    EXPECT_EQ(LocalizationManager::instance(), &m);
    struct Case {
        const char* lang;
        const char* key;
        const char* text;
    };
    // The rows cover a misspelt key, a key that differs only in case ("oyuncu" against "Oyuncu"),
    // and the end of the numbered labels: textList_147 exists and textList_148 does not, which
    // makes 148 labels counted from 0.
    const std::vector<Case> cases = {
        {"tr", "dakika", "dk"},      {"tr", "saniye", "sn"},      {"en", "dakika", "min"},
        {"en", "saniye", "s"},       {"tr", "Oyuncuu", "?"},      {"en", "Oyuncuu", "?"},
        {"de", "Oyuncuu", "?"},      {"fr", "Oyuncuu", "?"},      {"tr", "textList_147", "SÜRÜM"},
        {"tr", "textList_148", "?"}, {"fr", "textList_148", "?"}, {"en", "oyuncu", "?"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.lang) + " " + c.key);
        // Language() returns a reference, so this assignment changes the code in place without
        // SelectLanguage. The lookups follow at once because the table is picked by the current
        // code on each call.
        Localization::Language() = c.lang;
        EXPECT_EQ(m.GetLocalizedText(c.key), c.text);
        EXPECT_EQ(LocalizationManager::Text(c.key), c.text);
    }
    // A missing key is treated like an unknown one, so the result of a failed reverse lookup can
    // be passed straight in.
    EXPECT_EQ(m.GetLocalizedText(std::nullopt), "?");
}

TEST_F(LocalizationTest, OfflineLabelBoundaries) {
    systemLanguage("en");
    auto& m = makeManager<LocalizationManagerOffline>("Loc");
    start();
    EXPECT_EQ(m.GetLocalizedText("textList_48"), "PLAYER");
    // The offline table ends at textList_48, so it serves 49 labels, the number the offline label
    // test below builds.
    EXPECT_EQ(m.GetLocalizedText("textList_49"), "?");
    // Phrase keys are themselves Turkish words, here looked up for their English text.
    EXPECT_EQ(LocalizationManagerOffline::Text("AÇIK"), "OPEN");
}

TEST_F(LocalizationTest, EveryOnlineLabelIsFilledAndA149thStopsTheApplication) {
    // The first round has 148 labels, served by textList_0 to textList_147. The second adds label
    // 148, whose key is in no table, and that ends the application early.
    for (int extra : {0, 1}) {
        SCOPED_TRACE(extra);
        // Recorded events are not tied to the manager, so they are cleared to make sent() speak
        // for this round alone.
        services::Analytics::current().clearRecorded();
        ctx().prefs().setString("Language", "de");
        auto& m = makeManager<LocalizationManager>("Loc");
        m.textList = texts(148 + extra);
        m.duplicatedTextList = texts(31, "Dup");
        m.settingsPanelLanguageImg = &root().addChild("Flag")->add<Image>();
        m.languageSprites = {"flag_tr", "flag_en", "flag_de", "flag_fr"};
        start();
        EXPECT_EQ(m.textList[0]->text, "VERBINDEN");
        // Labels are written in list order, so the ones before the missing key already carry
        // German text when the failure comes.
        EXPECT_EQ(m.textList[147]->text, "VERSION");
        if (extra == 0) {
            EXPECT_FALSE(sent("error_language_de"));
            EXPECT_EQ(m.settingsPanelLanguageImg->sprite, "flag_de");
            EXPECT_EQ(m.duplicatedTextList[0]->text, "TISCH\nÖFFNEN");
        } else {
            EXPECT_TRUE(sent("error_language_de"));
            // The placeholder is still there: the failure comes before anything is written to this
            // label, not even "?".
            EXPECT_EQ(m.textList[148]->text, "unset");
            // The later steps were skipped.
            EXPECT_EQ(m.settingsPanelLanguageImg->sprite, "");
            EXPECT_EQ(m.duplicatedTextList[0]->text, "unset");
        }
        engine::Destroy(holder_);
        // The frame lets the destruction finish, so the old manager is gone before the next round
        // wakes a new one.
        advanceFrame();
    }
}

TEST_F(LocalizationTest, OfflineLabelsAndDuplicates) {
    ctx().prefs().setString("Language", "fr");
    auto& m = makeManager<LocalizationManagerOffline>("Loc");
    m.textList = texts(49);
    m.duplicatedTextList = texts(26, "Dup");
    int relabels = 0;
    // One counter stands behind three callbacks, so the total of 3 below fits one relabel each
    // when the language is applied at start.
    m.menu.BlofOnOff = m.menu.AudioOnOff = m.menu.GameHelpOnOff = [&] { ++relabels; };
    start();
    EXPECT_EQ(m.textList[5]->text, "LE BIEN");
    EXPECT_EQ(m.duplicatedTextList[0]->text, "Fin");
    EXPECT_EQ(m.duplicatedTextList[1]->text, "EN ÉQUIPE");
    EXPECT_EQ(m.duplicatedTextList[2]->text, "SCORE TOTAL");
    EXPECT_EQ(m.duplicatedTextList[23]->text, "JETONS GAGNÉS");
    EXPECT_EQ(m.duplicatedTextList[24]->text, "CARTES");
    // The house-ad panel's OK, with the label that panel writes, so a switch never leaves it
    // in the previous language.
    EXPECT_EQ(m.duplicatedTextList[25]->text, "LE BIEN");
    EXPECT_EQ(relabels, 3);
    // A failed application would have left an event here, so the empty list shows that both lists
    // were filled to the end.
    EXPECT_TRUE(services::Analytics::current().recorded().empty());
}

TEST_F(LocalizationTest, DuplicatedEntryNineFollowsTheLanguage) {
    systemLanguage("tr");
    auto& m = makeManager<LocalizationManager>("Loc");
    m.duplicatedTextList = texts(31, "Dup");
    start();
    // This entry has a space where entry 4, checked in the short-list test, has a line break, so
    // the two are not interchangeable in Turkish.
    EXPECT_EQ(m.duplicatedTextList[9]->text, "MASA ARA");
    EXPECT_EQ(m.duplicatedTextList[28]->text, "TAMAM");
    m.SelectLanguage(1);
    EXPECT_EQ(m.duplicatedTextList[9]->text, "CONNECT");
    // Entries 6 and 9 read the same in English. Checking both after the switch shows that entry 9
    // was rewritten and did not keep its Turkish text.
    EXPECT_EQ(m.duplicatedTextList[6]->text, "CONNECT");
}

TEST_F(LocalizationTest, ShortDuplicateListStopsSilently) {
    systemLanguage("tr");
    auto& m = makeManager<LocalizationManager>("Loc");
    // Five entries end at index 4, well short of the 31 used elsewhere. Running out of duplicate
    // labels ends only that step and records no event, unlike a label without a key in textList.
    m.duplicatedTextList = texts(5, "Dup");
    auto* status = &root().addChild("Status")->add<Text>();
    // This text is written after the duplicate labels, which makes it the witness that the steps
    // behind them still ran.
    m.shell.soloBiddingText = status;
    start();
    EXPECT_EQ(m.duplicatedTextList[4]->text, "MASA\nARA");
    EXPECT_EQ(status->text, "EL SEÇİMİ");  // the application carried on
    EXPECT_TRUE(services::Analytics::current().recorded().empty());
}

TEST_F(LocalizationTest, RemainingTextsFollowSettingsAndCounts) {
    struct Case {
        int sound, chat, cardClick, notifications, players;
        const char *soundText, *chatText, *clickText, *notifText, *countText;
        bool chatInteractable;
    };
    // In these rows only the value 1 means open or double click; 0, 2 and 5 all give the other
    // text. A player count of 0 shows a single space instead of "0 Player", while 57 gives "57
    // Player".
    const std::vector<Case> cases = {
        {1, 1, 1, 1, 57, "OPEN", "OPEN", "DOUBLE CLICK", "OPEN", "57 Player", true},
        {2, 0, 5, 0, 0, "CLOSED", "CLOSED", "ONE CLICK", "CLOSED", " ", false},
        {0, 2, 0, 2, 1, "CLOSED", "CLOSED", "ONE CLICK", "CLOSED", "1 Player", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.countText);
        // A stored language makes the expected English texts independent of the device language.
        ctx().prefs().setString("Language", "en");
        ctx().prefs().setInt("Sound", c.sound);
        ctx().prefs().setInt("Chat", c.chat);
        ctx().prefs().setInt("CardClick", c.cardClick);
        ctx().prefs().setInt("Notifications", c.notifications);
        auto& m = makeManager<LocalizationManager>("Loc");
        // One batch serves all the shell fields: 0 to 3 are the settings texts, 4 is the level,
        // and 5 and 6 are the two scroll view counts.
        auto t = texts(7, "Shell");
        auto& chatBtn = root().addChild("ChatBtn")->add<engine::Button>();
        m.shell = {};
        m.shell.settingsPanelSoundText = t[0];
        m.shell.settingsPanelChatText = t[1];
        m.shell.chatBtn = &chatBtn;
        m.shell.settingsPanelCardClickOptionText = t[2];
        m.shell.settingsPanelNotificationsOptionText = t[3];
        m.shell.lobbyPlayerLevelText = t[4];
        m.shell.scrollViewTexts = {t[5], t[6]};
        m.shell.level = [] { return 12; };
        // The count is copied into the callback, so the callback does not depend on the loop
        // variable.
        m.shell.connectedPlayers = [p = c.players] { return p; };
        start();
        EXPECT_EQ(t[0]->text, c.soundText);
        EXPECT_EQ(t[1]->text, c.chatText);
        EXPECT_EQ(chatBtn.interactable, c.chatInteractable);
        EXPECT_EQ(t[2]->text, c.clickText);
        EXPECT_EQ(t[3]->text, c.notifText);
        EXPECT_EQ(t[4]->text, "Level 12");
        EXPECT_EQ(t[5]->text, c.countText);
        EXPECT_EQ(t[6]->text, c.countText);
        engine::Destroy(holder_);
        advanceFrame();
    }
}

TEST_F(LocalizationTest, RoomStatusIsFoundAgainInTheNewLanguage) {
    systemLanguage("tr");
    auto& m = makeManager<LocalizationManager>("Loc");
    auto* status = &root().addChild("Status")->add<Text>();
    m.shell.roomStatusText = status;
    start();
    EXPECT_EQ(status->text, "");  // empty stays empty
    // The manager is not told which status this is. It has to find the key from the text on
    // screen, so the text must match the Turkish table exactly.
    status->text = "OYUN BAŞLATILIYOR...";
    m.SelectLanguage(1);
    EXPECT_EQ(status->text, "THE GAME IS STARTING...");
    // This switch starts from the English text written by the previous one, so the search has to
    // use the table of the language being left, not a fixed Turkish one.
    m.SelectLanguage(3);
    EXPECT_EQ(status->text, "LE JEU COMMENCE...");
    status->text = "not a table text";
    m.SelectLanguage(0);
    // A text found in no table has no key, and the lookup turns a missing key into "?".
    EXPECT_EQ(status->text, "?");
}

TEST_F(LocalizationTest, SelectLanguageSwitchesEverythingAndClosesSettings) {
    systemLanguage("tr");
    auto& m = makeManager<LocalizationManager>("Loc");
    m.textList = texts(148);
    // One mark for each language index; alpha 1 shows the current language and alpha 0 the others.
    m.languageImages = images(4);
    m.languageSprites = {"flag_tr", "flag_en", "flag_de", "flag_fr"};
    m.settingsPanelLanguageImg = &root().addChild("Flag")->add<Image>();
    auto* sound = &root().addChild("Sound")->add<Text>();
    m.shell.settingsPanelSoundText = sound;
    int panelToggles = 0;
    m.shell.openCloseSettingsPanel = [&] { ++panelToggles; };
    ctx().prefs().setInt("Sound", 1);
    start();
    EXPECT_EQ(m.textList[9]->text, "HEMEN OYNA");
    EXPECT_EQ(m.languageImages[0]->color().a, 1);

    m.SelectLanguage(2);
    EXPECT_EQ(Localization::Language(), "de");
    EXPECT_EQ(ctx().prefs().getString("Language"), "de");
    EXPECT_EQ(m.textList[9]->text, "JETZT SPIELEN");
    EXPECT_EQ(sound->text, "OFFEN");
    EXPECT_EQ(m.settingsPanelLanguageImg->sprite, "flag_de");
    for (int i = 0; i < 4; ++i) EXPECT_EQ(m.languageImages[i]->color().a, i == 2 ? 1 : 0) << i;
    EXPECT_EQ(panelToggles, 1);

    // Index 7 stands for no language. The language, the preference and the labels stay German, but
    // the marks are still cleared and the settings panel is still toggled, so the count reaches 2.
    m.SelectLanguage(7);
    EXPECT_EQ(Localization::Language(), "de");
    EXPECT_EQ(ctx().prefs().getString("Language"), "de");
    EXPECT_EQ(m.textList[9]->text, "JETZT SPIELEN");
    for (int i = 0; i < 4; ++i) EXPECT_EQ(m.languageImages[i]->color().a, 0) << i;
    EXPECT_EQ(panelToggles, 2);
}

TEST_F(LocalizationTest, ADestroyedLabelFailsTheApplicationCleanly) {
    systemLanguage("tr");
    auto& m = makeManager<LocalizationManager>("Loc");
    m.textList = texts(10);
    start();
    engine::Destroy(m.textList[3]->nodePtr());
    // The label reference turns false only once its widget is gone, so a frame is run before the
    // switch.
    advanceFrame();
    m.SelectLanguage(1);
    EXPECT_TRUE(sent("error_language_en"));
    // Labels 0 to 2 were written before the loop reached the destroyed label 3, so a failed switch
    // leaves the labels partly in the new language.
    EXPECT_EQ(m.textList[2]->text, "Sign in with Apple");
    EXPECT_FALSE(m.textList[3]);
}

TEST_F(LocalizationTest, SentencesAndSupportTopicsFollowTheLanguage) {
    systemLanguage("en");
    auto& m = makeManager<LocalizationManager>("Loc");
    // The manager keeps only pointers to these lists and writes into them on each language change,
    // so they have to outlive those calls. The sizes 4 and 5 match the last sentences checked
    // below.
    std::vector<std::string> tab0(4, "x"), tab2(5, "x");
    m.sendableSentencesTab_0 = &tab0;
    m.sendableSentencesTab_2 = &tab2;
    auto& topics = root().addChild("Topics")->add<engine::Dropdown>();
    // The dropdown gets its four options beforehand, and a language change replaces their texts.
    topics.addOptions({"a", "b", "c", "d"});
    m.supportType = &topics;
    m.supportTypeEN = {"Payment", "Bug", "Idea", "Other"};
    m.supportTypeTR = {"Ödeme", "Hata", "Öneri", "Diğer"};
    start();
    EXPECT_EQ(tab0[0], "QUICK PLEASE!");
    EXPECT_EQ(tab0[3], "THANKS!");
    EXPECT_EQ(tab2[0], "OH SNAP!");
    EXPECT_EQ(tab2[4], "I'M LEAVING");
    EXPECT_EQ(topics.options[3].text, "Other");
    m.SelectLanguage(0);
    EXPECT_EQ(tab2[4], "ÇIKIYORUM");
    EXPECT_EQ(topics.options[0].text, "Ödeme");

    // A sentence list that is too short is a failure of the whole application.
    tab2.resize(4);
    m.SelectLanguage(1);
    EXPECT_TRUE(sent("error_language_en"));
}

TEST_F(LocalizationTest, WithoutChatOrSupportTheirStepsAreSkipped) {
    systemLanguage("en");
    auto& m = makeManager<LocalizationManager>("Loc");
    m.languageSprites = {"flag_tr", "flag_en", "flag_de", "flag_fr"};
    m.settingsPanelLanguageImg = &root().addChild("Flag")->add<Image>();
    // The sentence lists and the support dropdown are left unset. The flag and the empty event
    // list show that their absence neither stops the application nor counts as a failure.
    start();
    EXPECT_EQ(m.settingsPanelLanguageImg->sprite, "flag_en");
    EXPECT_TRUE(services::Analytics::current().recorded().empty());
}

TEST_F(LocalizationTest, WeeklyRulesTextIsBuiltOnDemand) {
    systemLanguage("tr");
    auto& m = makeManager<LocalizationManager>("Loc");
    // Without a rules text there is nothing to write to, and this call reports that by throwing
    // instead of recording an event.
    EXPECT_THROW(m.LocalizeWeeklyQuestionTab(), std::logic_error);
    m.rulesText = &root().addChild("Rules")->add<Text>();
    start();
    m.LocalizeWeeklyQuestionTab();
    const std::string turkish =
        "·  Skor tablosu haftalık olarak sıfırlanmaktadır.\n"
        "·  Haftalık skor tablosuna sadece oyun sonunda kazanılan çipler ve satın alınan çipler "
        "eklenilmektedir.\n"
        "·  Haftalık Ödüller"
        "\n\t\t1.Oyuncu 10.000.000 ÇİP"
        "\n\t\t2.Oyuncu 5.000.000 ÇİP"
        "\n\t\t3.Oyuncu 1.000.000 ÇİP"
        "\n\t\t4-10.Oyuncu 500.000 ÇİP";
    EXPECT_EQ(m.rulesText->text, turkish);
    m.SelectLanguage(3);
    EXPECT_EQ(m.rulesText->text, turkish);  // kept until the panel is opened again
    // The four prizes are for place 1, place 2, place 3 and places 4 to 10. They are strings and
    // are shown as given, so "20.000.000" keeps its dots and is followed by the French unit.
    m.shell.weeklyPrizes = [] { return std::array<std::string, 4>{"20.000.000", "5", "3", "1"}; };
    m.LocalizeWeeklyQuestionTab();
    EXPECT_NE(m.rulesText->text.find("\n\t\t1.Joueur 20.000.000 D'OR\n\t\t2."), std::string::npos);
    // rfind with position 0 can match only at the start, so this checks the beginning of the text.
    EXPECT_EQ(m.rulesText->text.rfind("·  La table de score", 0), 0u);
}

TEST_F(LocalizationTest, KeyByValuePrefersThePhraseKey) {
    systemLanguage("tr");
    auto& m = makeManager<LocalizationManager>("Loc");
    start();
    // In the Turkish table a phrase is its own key, so the expected result equals the value
    // searched for.
    EXPECT_EQ(LocalizationManager::KeyByValue(m.trText, "ÇIKIŞ"), "ÇIKIŞ");
    // The form with a line break is no phrase key, so the search gives the numbered label key.
    EXPECT_EQ(LocalizationManager::KeyByValue(m.trText, "MASA\nARA"), "textList_8");
    EXPECT_EQ(LocalizationManager::KeyByValue(m.trText, "nothing like it"), std::nullopt);
}

TEST_F(LocalizationTest, CrossPromotionDescriptionByLanguage) {
    systemLanguage("de");
    auto& m = makeManager<LocalizationManager>("Loc");
    auto* desc = &root().addChild("Desc")->add<Text>();
    desc->text = "old";
    m.shell.otherGameDescriptionText = desc;
    // The descriptions are listed in the order tr, en, de, fr.
    m.shell.crossPromo = [] {
        return std::optional<CrossPromoDescriptions>({"tr text", "en text", "de text", "fr text"});
    };
    start();
    EXPECT_EQ(desc->text, "de text");
    ctx().prefs().setString("Language", "xx");
    Localization::Language() = "xx";
    // Table lookups serve "xx" in English, but this description has no such fallback, so the
    // German text stays.
    m.ActivateLanguage("xx");
    EXPECT_EQ(desc->text, "de text");  // other codes leave it
}

TEST(DeviceInfoTest, LanguageFromLocaleName) {
    // The language is the part before "_" or ".", so "tr_TR.UTF-8" gives "tr". "C" and "POSIX"
    // name no language and give an empty code, also with an encoding behind them.
    const std::vector<std::pair<std::string, std::string>> cases = {
        {"tr_TR.UTF-8", "tr"}, {"de_DE", "de"}, {"fr", "fr"},   {"en_US.utf8", "en"}, {"C", ""},
        {"POSIX", ""},         {"", ""},        {"C.UTF-8", ""}};
    for (const auto& [name, code] : cases)
        EXPECT_EQ(DeviceInfo::languageFromLocaleName(name), code);
}

}  // namespace
