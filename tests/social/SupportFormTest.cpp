// The support form in the real Online scene over the real server, used by taps and typing: the
// topic chosen in the drop-down reaches the stored message's subject in the player's language,
// the language switch relabels the options, the message edit is counted once per edit, and the
// access code's developer row copies the id to the clipboard and opens the ads debugger only
// for the makers.
#include <gtest/gtest.h>

#include <filesystem>
#include <set>

#include "account/UIManagerIhaleliIhalesizEsli.h"
#include "account_online/OnlineSceneClients.h"
#include "platform/engine/Settings.h"
#include "platform/render/Offscreen.h"
#include "platform/services/ads/AdsPlatform.h"
#include "platform/services/analytics/Analytics.h"
#include "platform/services/clipboard/Clipboard.h"
#include "shared/Localization.h"
#include "shop/AdManager.h"
#include "social/SupportManager.h"

namespace zintu::test {
namespace {

using social::SupportManager;

// Drives one signed-in guest client against a running server. Whatever touches the client's scene
// goes through in(), while net->pumpFor and pumpUntil are called outside it to let time pass and
// messages travel. Helpers that use ASSERT return void and end just themselves when they fail.
class SupportFormOnline : public ::testing::Test, protected SceneClients {
  protected:
    OnlineClients::Client* c = nullptr;

    template <class F>
    decltype(auto) in(F&& fn) {
        return net->with(*c, std::forward<F>(fn));
    }

    void SetUp() override {
        c = &open("ayse", "tr");
        ASSERT_TRUE(signInAsGuest(*c));
        // The ads' consent question comes first after the sign-in.
        auto consentBox = [&] {
            return in([] {
                auto* ads = shop::AdManager::instance();
                engine::Node* n = ads ? ads->consentNode() : nullptr;
                return n && n->activeInHierarchy() ? n->find("Box/Agree") : nullptr;
            });
        };
        ASSERT_TRUE(net->pumpUntil([&] { return consentBox() != nullptr; }));
        ASSERT_TRUE(tap(consentBox()));
        net->pumpFor(1.0);
        in([] {
            // The lock of an earlier message is not what these tests look at.
            engine::ctx().prefs().deleteKey("LastSupportMessage");
        });
    }

    SupportManager& sm() {
        // The return type is written out because a lambda would otherwise return a copy. The
        // manager is looked up at each call and not kept.
        return in([]() -> SupportManager& { return SupportManager::current(); });
    }
    bool tap(engine::Node* n) {
        // A missing node gives false, so a wrong path shows up as a failed check at the tap and
        // not as a crash.
        return n && in([&] { return c->harness->tapNode(n); });
    }
    static bool shown(engine::Node* n) { return n && n->activeInHierarchy(); }

    // The lobby's support button, then the panel's slide.
    void openForm() {
        engine::Node* button = in([] {
            auto* ui = account::UIManagerIhaleliIhalesizEsli::instance();
            return ui ? ui->supportBtn.get() : nullptr;
        });
        ASSERT_TRUE(shown(button));
        ASSERT_TRUE(tap(button));
        // Waits out the slide, so that later taps meet the fields at their final position.
        net->pumpFor(0.7);
        ASSERT_TRUE(shown(sm().supportPanel.get()));
    }
    // Taps the field, types, then taps the frame beside the e-mail's title, which ends the
    // editing.
    void type(engine::InputField* f, const std::string& s) {
        ASSERT_TRUE(tap(&f->node()));
        // The field must have the focus before text comes in, and the frame lets it take the text.
        // Typing adds to what the field already holds.
        in([&] {
            c->ctx().input().textInput(s);
            c->harness->advanceFrame();
        });
        ASSERT_TRUE(tap(sm().supportPanel->find("Body/EmailTitle")));
    }
    void chooseTopic(int option) {
        // The first tap opens the list, and its items are looked up after that. Options count from
        // 0 in the order shown.
        ASSERT_TRUE(tap(&sm().supportType->node()));
        engine::Node* item =
            sm().supportType->node().find("Dropdown List/Item " + std::to_string(option));
        ASSERT_TRUE(shown(item));
        ASSERT_TRUE(tap(item));
        net->pumpFor(0.1);
    }
    std::vector<std::string> shownOptions() {
        std::vector<std::string> out;
        for (int i = 0; i < 4; ++i) {
            engine::Node* n = sm().supportType->node().find("Dropdown List/Item " +
                                                            std::to_string(i) + "/Item Label");
            out.push_back(n ? n->get<engine::Text>()->text : "<none>");
        }
        return out;
    }
    std::vector<std::string> subjects() {
        // Reads the server's own table and not the client's view of it, so a subject found here
        // has really been stored. Sorting by id puts the newest message last.
        return net->server()->db().transaction([&](server::Conn& db) {
            std::vector<std::string> out;
            auto q = db.prepare("SELECT subject FROM support ORDER BY id");
            while (q.step()) out.push_back(q.text(0));
            return out;
        });
    }
    // Settings, its language button, then the flag.
    void selectLanguage(int flag) {
        static const char* const kFlags[] = {"flag_tr", "flag_en", "flag_de", "flag_fr"};
        auto node = [&](const std::string& path) {
            // The search runs through the whole tree by name, so the test doesn't need to know
            // under which panel a button sits.
            return in([&] { return c->harness->root().findDeep(path); });
        };
        ASSERT_TRUE(tap(node("SettingsButton")));
        net->pumpFor(0.6);
        ASSERT_TRUE(tap(node("LanguageButton")));
        net->pumpFor(0.6);
        ASSERT_TRUE(tap(node(std::string("Flag_") + kFlags[flag])));
        net->pumpFor(0.7);
        // Choosing a flag must close both panels, as the next step taps the lobby's support
        // button.
        ASSERT_FALSE(shown(node("SettingsPanel")));
        ASSERT_FALSE(shown(node("LanguageSelectionPanel")));
    }
    std::string localized(const std::string& key) {
        return in([&] { return LocalizationManager::Text(key); });
    }
    std::vector<std::string> recordedEvents() {
        return in([] { return services::Analytics::current().recorded(); });
    }

    render::Graphics& graphics() {
        // Made on first use and shared by all later pictures, which saves loading it again for
        // each one.
        static render::Graphics g;
        return g;
    }
    void shoot(const std::string& name) {
        in([&] {
            render::Offscreen off(graphics());
            SDL_Surface* s = off.draw(c->ctx().scenes().roots());
            // Inside the lambda this ends just the lambda, which is why it returns nothing.
            ASSERT_NE(s, nullptr);
            const auto dir = std::filesystem::path(ZINTU_BINARY_DIR) / "screens" / "support";
            std::filesystem::create_directories(dir);
            std::string err;
            EXPECT_TRUE(render::savePng(s, (dir / (name + ".png")).string(), &err)) << err;
        });
    }
};

TEST_F(SupportFormOnline, TheChosenTopicReachesTheStoredSubjectInThePlayersLanguage) {
    struct Case {
        int flag;               // language button: 0 tr, 1 en, 2 de, 3 fr
        std::vector<int> taps;  // options tapped, in order
        std::string topic;      // in the subject
        std::string label;      // the caption after the taps
        std::vector<std::string> options;
    };
    const std::vector<std::string> tr = {"SATIN ALMA", "HATA BİLDİRİMİ", "HESAP", "DİĞER"};
    const std::vector<std::string> en = {"PURCHASE", "BUG REPORT", "ACCOUNT", "OTHER"};
    const std::vector<std::string> de = {"KAUF", "FEHLERMELDUNG", "KONTO", "SONSTIGES"};
    const std::vector<std::string> fr = {"ACHAT", "PROBLÈME TECHNIQUE", "COMPTE", "AUTRE"};
    const std::vector<Case> cases = {
        {0, {1}, "HATA BİLDİRİMİ", "HATA BİLDİRİMİ", tr},
        {1, {0}, "PURCHASE", "PURCHASE", en},
        {3, {}, "SUPPORT_TYPE_NOT_SELECTED", "Sujet", fr},
        // The fourth option is where the drop-down rests: tapping it changes nothing.
        {2, {3}, "SUPPORT_TYPE_NOT_SELECTED", "Thema", de},
        {2, {2, 3}, "SONSTIGES", "SONSTIGES", de},
    };
    const std::string id = SceneClients::id(*c);
    // Messages stay in the table from case to case, so each case waits for one more than were
    // there before.
    std::size_t sent = 0;
    for (const Case& k : cases) {
        SCOPED_TRACE(k.topic + " in language " + std::to_string(k.flag));
        selectLanguage(k.flag);
        // Sending a message sets a lock against the next one. It is removed here, or the second
        // case could not send.
        in([] { engine::ctx().prefs().deleteKey("LastSupportMessage"); });
        openForm();
        // Before a choice the caption is the word for the topic in the chosen language, such as
        // "Sujet" in French, which shows that the language switch reached the form.
        EXPECT_EQ(sm().dropdownLabel->text, localized("Konu"));
        type(sm().email, "ayse@example.com");
        type(sm().message, "Kartlar görünmüyor, lütfen bakın.");
        for (int option : k.taps) chooseTopic(option);
        EXPECT_EQ(sm().dropdownLabel->text, k.label);
        // The open list shows the language's four topics.
        ASSERT_TRUE(tap(&sm().supportType->node()));
        EXPECT_EQ(shownOptions(), k.options);
        ASSERT_TRUE(tap(&sm().supportType->node()));  // closes it again
        ASSERT_TRUE(tap(sm().sendButton.get()));
        // The message travels to the server after the tap, so its arrival is waited for. The exact
        // count also catches a message that is stored twice at once.
        ASSERT_TRUE(net->pumpUntil([&] { return subjects().size() == sent + 1; }));
        ++sent;
        // With options 2 and then 3 tapped in German, the subject is "ZintuOnlineHD SONSTIGES - "
        // and the id. Without a choice it carries the placeholder SUPPORT_TYPE_NOT_SELECTED in
        // every language.
        EXPECT_EQ(subjects().back(), "ZintuOnlineHD " + k.topic + " - " + id);
        net->pumpFor(0.7);
        EXPECT_FALSE(shown(sm().supportPanel.get()));
        // Sending leaves a notice on the screen, which is put away so that it can't be in the way
        // of the next case's taps.
        in([] { SupportManager::current().cantSendMessageNotification->setActive(false); });
    }
}

TEST_F(SupportFormOnline, ReopeningTheFormResetsTheTopic) {
    openForm();
    chooseTopic(0);
    EXPECT_EQ(sm().supportTypeString, "SATIN ALMA");
    // Closing without sending must drop the chosen topic, or the next message would go out under
    // an old one.
    ASSERT_TRUE(tap(sm().supportPanel->find("Body/CloseButton")));
    net->pumpFor(0.7);
    openForm();
    EXPECT_EQ(sm().supportTypeString, "SUPPORT_TYPE_NOT_SELECTED");
    EXPECT_EQ(sm().dropdownLabel->text, "Konu");
    // 3 is the resting value as well as the index of the fourth option. This is why tapping that
    // option first, with nothing else chosen, doesn't count as a choice.
    EXPECT_EQ(sm().supportType->value(), 3);
    EXPECT_FALSE(sm().supportType->expanded());
}

TEST_F(SupportFormOnline, EachEditThatChangesTheMessageIsCountedOnce) {
    // Counts over all events recorded so far, so the expected numbers add up through the test.
    auto modified = [&] {
        const auto events = recordedEvents();
        return std::count(events.begin(), events.end(), "support_modified");
    };
    openForm();
    EXPECT_EQ(modified(), 0);
    type(sm().message, "Merhaba");
    EXPECT_EQ(modified(), 1);
    // The field is left with the same text it had on entering, so no edit is counted. Leaving the
    // field isn't enough by itself.
    type(sm().message, "");  // focused and left without typing
    EXPECT_EQ(modified(), 1);
    type(sm().email, "ayse@example.com");  // the other field is not the message
    EXPECT_EQ(modified(), 1);
    type(sm().message, " dünya");
    EXPECT_EQ(modified(), 2);
    // The second typing was added to the first, so both edits changed the same message.
    EXPECT_EQ(sm().message->text(), "Merhaba dünya");
}

TEST_F(SupportFormOnline, TheAccessCodeRevealsTheIdAndOnlyTheMakersGetTheAdsDebugger) {
    const std::string id = SceneClients::id(*c);
    // The code and the closing word come from the app's settings, so the test goes along when they
    // are changed there.
    const std::string code =
        in([] { return engine::ctx().settings().getString("support.debug_code", ""); });
    const std::string closeWord =
        in([] { return engine::ctx().settings().getString("support.debug_close_word", ""); });
    // Without a code, the cases below would prove nothing about it.
    ASSERT_FALSE(code.empty());
    auto debuggerShown = [&] {
        return in([] {
            auto* ads = shop::AdManager::instance();
            // Both sides must agree: the ads service reports the debugger as shown, and its panel
            // is really visible.
            return services::ads::Sdk().IsMediationDebuggerShown() && ads &&
                   shown(ads->debuggerNode());
        });
    };
    // maker says whether the player's id is put in the makers' list. The last two fields are what
    // must be visible after the tap on send.
    struct Case {
        std::string email;
        bool maker;
        bool idShown, debugger;
    };
    for (const Case& k : std::vector<Case>{
             {code, false, true, false},
             {code, true, true, true},
             {closeWord, true, false, false},
             // Near the code is not the code: an address test, a notice, nothing else.
             {code.substr(0, 4) + "ZNTK", true, false, false},
         }) {
        SCOPED_TRACE(k.email + (k.maker ? " (maker)" : ""));
        in([&] {
            // The player's id stands second in the list, so finding it takes more than a look at
            // the first entry. Players who aren't makers get an empty list.
            SupportManager::current().ourPlayfabIDs =
                k.maker ? std::vector<std::string>{"someone-else", id} : std::vector<std::string>{};
        });
        openForm();
        type(sm().email, k.email);
        ASSERT_TRUE(tap(sm().sendButton.get()));
        net->pumpFor(0.2);
        EXPECT_EQ(shown(sm().playfabIDTextDEBUG->nodePtr()), k.idShown);
        if (k.idShown) {
            EXPECT_EQ(sm().playfabIDTextDEBUG->text, id);
        }
        EXPECT_EQ(debuggerShown(), k.debugger);
        if (k.debugger) {
            shoot("ads_debugger");
            // The stand-in's state, then its close button.
            const std::string text = in([] {
                return shop::AdManager::instance()
                    ->debuggerNode()
                    ->find("Box/Body")
                    ->get<engine::Text>()
                    ->text;
            });
            // Just the labels are looked for, as the state written after them may differ from run
            // to run.
            for (const char* part : {"SDK: ", "Consent: ", "Interstitial zintu_interstitial: ",
                                     "Rewarded zintu_rewarded: ", "Interstitial spacing: "})
                EXPECT_NE(text.find(part), std::string::npos) << part << " in " << text;
            // The debugger is closed first, since the copy and close buttons of the form are
            // tapped next.
            ASSERT_TRUE(tap(
                in([] { return shop::AdManager::instance()->debuggerNode()->find("Box/Close"); })));
            net->pumpFor(0.1);
            EXPECT_FALSE(debuggerShown());
        }
        if (k.idShown) {
            // The row's copy button puts the id on the clipboard.
            in([] { services::clipboard::ClipboardStandInOf()->SetText(""); });
            ASSERT_TRUE(tap(sm().playfabIDTextDEBUG->node().find("Copy")));
            EXPECT_EQ(in([] { return services::clipboard::ClipboardStandInOf()->text(); }), id);
        }
        // Nothing has been sent, so the form is still open and has to be closed by hand before the
        // next case opens it.
        ASSERT_TRUE(tap(sm().supportPanel->find("Body/CloseButton")));
        net->pumpFor(0.7);
        in([] { SupportManager::current().cantSendMessageNotification->setActive(false); });
    }
    EXPECT_TRUE(subjects().empty());  // the words send nothing
}

TEST_F(SupportFormOnline, PicturesOfTheOpenTopicList) {
    // Two languages are enough to see that the open list fits its labels, and the message is typed
    // in the language chosen.
    for (int flag : {0, 1}) {
        selectLanguage(flag);
        openForm();
        type(sm().email, "ayse@example.com");
        type(sm().message, flag == 0 ? "Kartlar görünmüyor." : "The cards are not shown.");
        ASSERT_TRUE(tap(&sm().supportType->node()));
        net->pumpFor(0.1);
        shoot(std::string("support_topics_") + (flag == 0 ? "tr" : "en"));
        // Picking an option folds the list up again, so that the form's close button can be
        // tapped.
        ASSERT_TRUE(tap(sm().supportType->node().find("Dropdown List/Item 1")));
        ASSERT_TRUE(tap(sm().supportPanel->find("Body/CloseButton")));
        net->pumpFor(0.7);
    }
}

}  // namespace
}  // namespace zintu::test
