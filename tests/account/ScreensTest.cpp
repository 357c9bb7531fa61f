// The Online shell's frames and its settings panel drawn, for looking at
// (build/release/screenshots/online_*.png).
#include <SDL.h>

#include <filesystem>
#include <set>

#include "AccountFixture.h"
#include "platform/engine/Widgets.h"
#include "platform/render/Offscreen.h"
#include "shared/FadeInFadeOutPanel.h"

using namespace zintu;
namespace fs = std::filesystem;

namespace {

// Fixture for tests whose main product is pictures. The checks catch a frame that is blank or was
// not written; whether it looks right is judged by eye from the files.
class ScreensTest : public test::AccountTest {
  protected:
    // Draws the scene roots as they stand, without advancing time, so a caller has to let its
    // fades finish first. A failed ASSERT leaves only this helper, and the calling test goes on.
    void Screenshot(const std::string& name) {
        // Created on the first call and kept for the whole process, so every later screenshot
        // reuses the loaded fonts and art.
        static render::Graphics* graphics = new render::Graphics();  // fonts and art, once
        render::Offscreen target(*graphics);
        SDL_Surface* s = target.draw(ctx().scenes().roots());
        ASSERT_NE(s, nullptr);
        std::set<unsigned> colours;
        // Looks at every seventh pixel both ways, which is enough to tell a drawn frame from an
        // empty one: a surface 700 pixels wide gives 100 samples per row.
        for (int y = 0; y < s->h; y += 7)
            for (int x = 0; x < s->w; x += 7) colours.insert(target.pixel(x, y));
        // Exactly 50 colours still fails. Being an EXPECT, it lets the picture be written anyway,
        // so a suspicious frame can be opened.
        EXPECT_GT(colours.size(), 50u) << name;
        const fs::path dir = fs::path(ZINTU_BINARY_DIR) / "screenshots";
        fs::create_directories(dir);
        std::string error;
        EXPECT_TRUE(render::savePng(s, (dir / (name + ".png")).string(), &error)) << error;
    }
    // Starts the fade out and the fade in together, then waits once for both.
    void switchScreen(int from, int to) {
        auto* sw = FadeInFadeOutPanel::instance();
        sw->OnDisableEvent(from);
        sw->OnEnableEvent(to);
        advance(0.8);
    }
};

TEST_F(ScreensTest, FramesOfTheShell) {
    using U = account::UIManagerIhaleliIhalesizEsli;
    // Each language opens the shell and signs in anew, so both sets of pictures start from the
    // sign-in frame. The tag keeps the names apart, as in online_lobby_tr and online_lobby_en.
    for (const char* lang : {"tr", "en"}) {
        const std::string tag = std::string("_") + lang;
        openOnline(lang);
        signedInAs("0123456789ABCDEF", 1234567);
        // The XP has to be in the record before FindUserLevel runs; 100 XP gives the level 4
        // checked on the lobby below.
        r().XP = 100;
        account::AccountDataScript::FindUserLevel(false);
        account::AccountDataScript::RefreshCoinText();
        advance(0.6);
        Screenshot("online_signin" + tag);
        switchScreen(U::kSignInScreen, U::kLobbyScreen);
        EXPECT_EQ(ui()->lobbyPlayerLevelText->text,
                  lang == std::string("tr") ? "Seviye 4" : "Level 4");
        Screenshot("online_lobby" + tag);
        // The lobby is not disabled here, so the waiting screen is drawn over it.
        FadeInFadeOutPanel::instance()->OnEnableEvent(U::kWaitingScreen);
        advance(0.8);
        Screenshot("online_waiting" + tag);
        // No wait of its own: the 0.8 seconds after the store button cover this fade too.
        FadeInFadeOutPanel::instance()->OnDisableEvent(U::kWaitingScreen);
        ui()->ShopBtnClick();
        advance(0.8);
        Screenshot("online_store" + tag);
        // Hidden directly, not through the fade switcher, so the store is gone before the wheel
        // fades in.
        ui()->inAppPurchasePanel->setActive(false);
        FadeInFadeOutPanel::instance()->OnEnableEvent(U::kWheelScreen);
        advance(0.8);
        Screenshot("online_wheel" + tag);
        FadeInFadeOutPanel::instance()->OnDisableEvent(U::kWheelScreen);
        switchScreen(U::kLobbyScreen, U::kTableScreen);
        Screenshot("online_table" + tag);
        FadeInFadeOutPanel::instance()->OnEnableEvent(U::kChatScreen);
        advance(0.8);
        Screenshot("online_chat" + tag);
    }
}

// The passes build on each other: each one starts in the language the previous one picked.
TEST_F(ScreensTest, SettingsPanelInTheFourLanguages) {
    const struct {
        int flag;
        const char* code;
        const char* title;
        const char* sound;
    } langs[] = {{0, "tr", "AYARLAR", "AÇIK"},
                 {1, "en", "SETTINGS", "OPEN"},
                 {2, "de", "EINSTELLUNGEN", "OFFEN"},
                 {3, "fr", "PARAMÈTRES", "OUVERT"}};
    // Starting in English makes the first pass, Turkish, a real change, and so is every later
    // pass.
    openOnline("en");
    signedInAs("0123456789ABCDEF", 500);
    account::AccountDataScript::FindUserLevel(false);
    account::AccountDataScript::RefreshCoinText();
    switchScreen(0, 1);
    // While this flag is off, the settings panel does not answer its toggle.
    ui()->canUseSettings = true;
    for (const auto& l : langs) {
        SCOPED_TRACE(l.code);
        // The player's road: settings, the flag, a language; the settings close with it.
        ui()->OpenCloseSettingsPanel();
        advance(0.5);
        ASSERT_TRUE(tap("Body/LanguageButton", ui()->settingsPanel.get()));
        advance(0.6);
        ASSERT_TRUE(
            tap("Body/Flag_flag_" + std::string(l.code == std::string("en") ? "en" : l.code),
                ui()->languageSelectionPanel.get()));
        advance(0.8);
        EXPECT_FALSE(ui()->settingsPanel->activeSelf());
        // Opened again because picking a language closed it; the title and the sound label are
        // read in the new language.
        ui()->OpenCloseSettingsPanel();
        advance(0.5);
        EXPECT_EQ(text("Body/Title", ui()->settingsPanel.get()), l.title);
        EXPECT_EQ(ui()->settingsPanelSoundText->text, l.sound);
        EXPECT_EQ(ctx().prefs().getString("Language"), l.code);
        Screenshot(std::string("online_settings_") + l.code);
        // OpenCloseSettingsPanel is a toggle, so a panel left open would be closed by the first
        // call of the next pass.
        ui()->OpenCloseSettingsPanel();
        advance(0.5);
    }
}

TEST_F(ScreensTest, TallLayoutFrames) {
    using U = account::UIManagerIhaleliIhalesizEsli;
    // Set before openOnline, because the layout is decided while the shell starts. 1125 / 2436 is
    // about 0.46, a tall screen.
    ctx().screen() = {1125, 2436};
    openOnline("tr");
    signedInAs("0123456789ABCDEF", 2500);
    account::AccountDataScript::FindUserLevel(false);
    account::AccountDataScript::RefreshCoinText();
    advance(0.6);
    // Stops here if the tall layout was not chosen, so that no picture of another layout is saved
    // under a tall name.
    ASSERT_TRUE(ui()->isIphoneX_UI_Active);
    Screenshot("online_signin_tall");
    switchScreen(U::kSignInScreen, U::kLobbyScreen);
    Screenshot("online_lobby_tall");
    switchScreen(U::kLobbyScreen, U::kTableScreen);
    Screenshot("online_table_tall");
}

}  // namespace
