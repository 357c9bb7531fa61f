// The Online shell: the back key's dispatcher, the quit prompt, the settings toggles and
// panel, the layout decision, the store button and the links.
#include <gtest/gtest.h>

#include "AccountFixture.h"
#include "platform/engine/Widgets.h"
#include "platform/services/alert/NativeAlert.h"
#include "platform/services/browser/UrlOpener.h"
#include "shared/FadeInFadeOutPanel.h"
#include "shared/ScreenLayout.h"
#include "shared/SoundPlayer.h"

using namespace zintu;
using account::OnlineBack;
using account::OnlinePanelsView;
using account::PlanOnlineBackKey;

namespace {

// Builds a view from pointers to its bool members: each one named is set to true, the rest keep
// their defaults. A row of the table then lists only what is open.
OnlinePanelsView With(std::initializer_list<bool OnlinePanelsView::*> shown) {
    OnlinePanelsView v;
    for (auto m : shown) v.*m = true;
    return v;
}

// Pins the order in which the back key looks at the panels. Most rows open a second panel that
// comes later in the order, so a swap of the two shows up as a wrong action. The rows with the
// table then depend on the match state: connected, started, hand end and the popups.
TEST(OnlineBackKey, Table) {
    using V = OnlinePanelsView;
    // handled and action are separate answers. A disconnected table gives handled with Nothing:
    // the key is used up, so no quit prompt follows. Only the two rows with neither a panel nor
    // the table leave the key unhandled.
    struct Case {
        const char* what;
        V view;
        bool handled;
        OnlineBack action;
        bool click;
    } cases[] = {
        {"nothing open: the quit prompt", {}, false, OnlineBack::NoPanel, false},
        {"wheel before the discount", With({&V::wheel, &V::discount}), true, OnlineBack::CloseWheel,
         true},
        {"blocked social info closes silently", With({&V::facebookBlockedInfo, &V::discount}), true,
         OnlineBack::CloseFacebookBlocked, false},
        {"discount", With({&V::discount, &V::settings}), true, OnlineBack::CloseDiscount, true},
        {"bad words before support", With({&V::badWords, &V::support}), true,
         OnlineBack::CloseBadWords, true},
        {"support before the store", With({&V::support, &V::inAppPurchase}), true,
         OnlineBack::CloseSupport, true},
        {"store before the gift panel", With({&V::inAppPurchase, &V::inGameGift}), true,
         OnlineBack::CloseStore, true},
        {"gift panel", With({&V::inGameGift, &V::table}), true, OnlineBack::CloseGift, true},
        {"language before settings, no click", With({&V::languageSelection, &V::settings}), true,
         OnlineBack::CloseLanguage, false},
        {"settings", With({&V::settings, &V::chat}), true, OnlineBack::ToggleSettings, true},
        {"table search", With({&V::searchTable, &V::chat}), true, OnlineBack::CloseSearchTable,
         true},
        {"chat", With({&V::chat, &V::table}), true, OnlineBack::ToggleChat, true},
        {"friend request result", With({&V::friendRequestResult, &V::friendRequest}), true,
         OnlineBack::CloseFriendRequestResult, true},
        {"friend request", With({&V::friendRequest, &V::specificFriend}), true,
         OnlineBack::CloseFriendRequest, true},
        {"stats card before the friends list", With({&V::specificFriend, &V::myFriends}), true,
         OnlineBack::CloseSpecificFriend, true},
        {"open table before the friends list", With({&V::openTable, &V::myFriends}), true,
         OnlineBack::CloseOpenTable, true},
        {"friends list", With({&V::myFriends, &V::leaderBoard}), true, OnlineBack::CloseMyFriends,
         true},
        {"rules", With({&V::questionMark, &V::leaderBoard}), true, OnlineBack::CloseQuestionMark,
         true},
        {"leaderboard", With({&V::leaderBoard, &V::gameInvitation}), true,
         OnlineBack::CloseLeaderBoard, true},
        {"invitation", With({&V::gameInvitation}), true, OnlineBack::CloseGameInvitation, true},
        {"more coins", With({&V::needMoreCoin}), true, OnlineBack::CloseNeedMoreCoin, true},
        {"update later", With({&V::updateVersionCanResume}), true, OnlineBack::UpdateLater, true},
        {"trial", With({&V::activateTrial, &V::table}), true, OnlineBack::CloseTrial, true},
        {"lobby without panels", With({&V::connected, &V::gameStarted}), false, OnlineBack::NoPanel,
         false},
        {"game over at the table", With({&V::table, &V::popUpEnding, &V::gameStarted}), true,
         OnlineBack::LeaveFromGameEnd, true},
        {"running match asks", With({&V::table, &V::connected, &V::gameStarted}), true,
         OnlineBack::AskLeave, false},
        {"hand end asks even offline", With({&V::table, &V::handFinishScreen}), true,
         OnlineBack::AskLeave, false},
        {"not started: back to the lobby", With({&V::table, &V::connected}), true,
         OnlineBack::BackToLobby, false},
        {"between rounds closes the question", With({&V::table, &V::connected, &V::popUpRound}),
         true, OnlineBack::CloseLeaveQuestion, true},
        {"question already up in a running match with the round popup",
         With({&V::table, &V::connected, &V::gameStarted, &V::areYouSureLeave, &V::popUpRound}),
         true, OnlineBack::CloseLeaveQuestion, true},
        {"question already up, no popup",
         With({&V::table, &V::connected, &V::gameStarted, &V::areYouSureLeave}), true,
         OnlineBack::Nothing, false},
        {"disconnected table", With({&V::table}), true, OnlineBack::Nothing, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // The plan comes from the flags alone, so the whole table runs without opening a scene.
        const auto plan = PlanOnlineBackKey(c.view);
        EXPECT_EQ(plan.handled, c.handled);
        EXPECT_EQ(plan.action, c.action);
        EXPECT_EQ(plan.click, c.click);
    }
}

// Width divided by height decides, and the rows sit close to the limits: 500x1000 (0.5) is still
// Tall and 550x1000 (0.55) is Default; 600x1000 (0.6) is still Default and 610x1000 (0.61) is
// Wide. A square screen is Wide too.
TEST(OnlineLayout, RatioDecidesTheLayout) {
    using K = account::ScreenKind;
    const struct {
        float w, h;
        K kind;
    } cases[] = {{1125, 2436, K::Tall},   {500, 1000, K::Tall},    {750, 1334, K::Default},
                 {550, 1000, K::Default}, {600, 1000, K::Default}, {610, 1000, K::Wide},
                 {1080, 1080, K::Wide}};
    for (auto c : cases) EXPECT_EQ(account::ScreenKindFor(c.w, c.h), c.kind) << c.w << "x" << c.h;
}

// Opens the shell with the alert, the URL opener and the quit call replaced by recorders, so a
// test can count what the player would have seen. Tests that need stored preferences or another
// screen size set them before openShell, since the shell reads both as it starts.
class ShellTest : public test::AccountTest {
  protected:
    std::vector<account::NativeAlert> alerts;
    std::vector<std::string> opened;
    int quits = 0;

    // The replacements go in before openOnline, so that anything raised during the start is
    // recorded as well. They capture the fixture and write into its fields.
    void openShell() {
        auto& s = account::OnlineServices::current();
        s.showAlert = [this](const account::NativeAlert& a) { alerts.push_back(a); };
        s.openUrl = [this](const std::string& url) {
            opened.push_back(url);
            // Reports the link as opened, so the shell carries on as after a success.
            return true;
        };
        // Counts instead of ending the process, which would take the test run with it.
        s.quitApp = [this] { ++quits; };
        openOnline();
    }
    // Activates the node directly, without the button or switcher that normally opens it, then
    // lets a second pass so that any opening animation is over before the next key press.
    void show(engine::NodeRef n) {
        n->setActive(true);
        advance(1);
    }
};

// Two panels are opened together and each press may close only one: first the wheel, then the
// discount. Only the third press, with nothing left open, reaches the quit prompt.
TEST_F(ShellTest, BackKeyClosesOnlyTheFirstPanelAndOtherwiseAsksToQuit) {
    openShell();
    show(ui()->wheelOfFortunePanel);
    show(ui()->discountPanel);
    pressBack();
    advance(1);
    EXPECT_FALSE(ui()->wheelOfFortunePanel->activeSelf());
    EXPECT_TRUE(ui()->discountPanel->activeSelf());
    // A press that closed a panel must not also raise the prompt.
    EXPECT_TRUE(alerts.empty());
    pressBack();
    EXPECT_FALSE(ui()->discountPanel->activeSelf());  // at once
    advance(1);
    EXPECT_TRUE(alerts.empty());

    pressBack();
    ASSERT_EQ(alerts.size(), 1u);
    EXPECT_EQ(alerts[0].title, "Zintu");
    EXPECT_EQ(alerts[0].message, "Are you sure you want to quit?");
    EXPECT_EQ(alerts[0].positive, "Yes");
    EXPECT_EQ(alerts[0].negative, "No");
    // Calls the stored answers directly. Both run on the same recorded alert, so the count goes
    // from 0 after No to 1 after Yes.
    alerts[0].onNegative();
    EXPECT_EQ(quits, 0);
    alerts[0].onPositive();
    EXPECT_EQ(quits, 1);
}

// Without replacements the shell uses the platform's own alert and URL opener: the quit prompt
// appears on the drawn alert, "No" keeps the game, "Yes" quits; a link reaches the opener.
TEST_F(ShellTest, QuitPromptAndLinksUseThePlatformAlertAndOpener) {
    std::vector<std::vector<std::string>> launched;
    // The real opener is installed, but its launcher only records the argument list and starts no
    // process.
    services::browser::InstallOpener(std::make_unique<services::browser::SystemUrlOpener>(
        [&launched](const std::vector<std::string>& argv) {
            launched.push_back(argv);
            return true;
        }));
    auto& s = account::OnlineServices::current();
    // Only quitting is replaced here; showAlert and openUrl stay as they are, which is the point
    // of the test.
    s.quitApp = [this] { ++quits; };
    openOnline();
    auto* alert = services::alert::AlertStandInOf();
    ASSERT_NE(alert, nullptr);

    pressBack();
    advance(1);
    // The prompt has to be up before an answer can be tapped, hence the assertion ahead of each
    // Tap.
    ASSERT_TRUE(alert->current().has_value());
    EXPECT_EQ(alert->current()->request.message, "Are you sure you want to quit?");
    ASSERT_TRUE(alert->Tap(services::alert::AlertAnswer::Negative));
    advance(1);
    EXPECT_EQ(quits, 0);

    // The No above closed the first prompt, so this press has to raise a new one.
    pressBack();
    advance(1);
    ASSERT_TRUE(alert->current().has_value());
    ASSERT_TRUE(alert->Tap(services::alert::AlertAnswer::Positive));
    advance(1);
    EXPECT_EQ(quits, 1);

    ui()->OpenPrivacyPolicy();
    ASSERT_EQ(launched.size(), 1u);
    // Two arguments: the program and the link. The rfind at position 0 below is a test for the
    // prefix.
    EXPECT_EQ(launched[0].size(), 2u);
    EXPECT_EQ(launched[0][1].rfind("https://", 0), 0u) << launched[0][1];
}

// With settings locked the back key still counts as handled: the panel stays and the quit prompt
// does not appear in its place. Unlocking and pressing again closes it, which shows that the lock
// alone held it open.
TEST_F(ShellTest, LockedSettingsStayOpenAndShowNoPrompt) {
    openShell();
    ui()->canUseSettings = true;
    ui()->OpenCloseSettingsPanel();
    advance(1);
    ASSERT_TRUE(ui()->settingsPanel->activeSelf());
    // Locked only after the panel is open, because opening it needs the flag as well.
    ui()->canUseSettings = false;
    pressBack();
    advance(1);
    EXPECT_TRUE(ui()->settingsPanel->activeSelf());
    EXPECT_TRUE(alerts.empty());
    ui()->canUseSettings = true;
    pressBack();
    advance(1);
    EXPECT_FALSE(ui()->settingsPanel->activeSelf());
}

TEST_F(ShellTest, AtTheTableTheBackKeyAsksBeforeLeavingARunningMatch) {
    openShell();
    bool started = false;
    int backToLobby = 0;
    // The shell asks its neighbours for the match state and hands the return to the lobby over to
    // them, so these two hooks stand for the game side.
    ui()->neighbours.isGameStarted = [&] { return started; };
    ui()->neighbours.onBackToLobbyButtonClick = [&] { ++backToLobby; };
    show(ui()->panelZintuGame);
    // Not connected, not started, no hand end: nothing to do, and no quit prompt either.
    pressBack();
    // The table alone gives a handled press with nothing to do: no prompt, no return to the lobby
    // and no question.
    EXPECT_TRUE(alerts.empty());
    EXPECT_EQ(backToLobby, 0);
    EXPECT_FALSE(ui()->areYouSureLeavePanel->activeSelf());
    // The game-over popup returns to the lobby.
    show(ui()->popUpEnding);
    pressBack();
    advance(1);
    // One press both calls the neighbour once and hides the popup.
    EXPECT_EQ(backToLobby, 1);
    EXPECT_FALSE(ui()->popUpEnding->activeSelf());
}

// Runs with no toggles stored beforehand, so what is read afterwards was written by the start
// itself.
TEST_F(ShellTest, FirstStartWritesTheDefaults) {
    openShell();
    auto& p = ctx().prefs();
    // The fallback of -1 tells a missing key from a stored 0, which matters for CardClick, whose
    // default is 0.
    EXPECT_EQ(p.getInt("Sound", -1), 1);
    EXPECT_EQ(p.getInt("Chat", -1), 1);
    EXPECT_EQ(p.getInt("CardClick", -1), 0);
    EXPECT_EQ(p.getInt("Notifications", -1), 1);
    EXPECT_EQ(ui()->settingsPanelSoundText->text, "OPEN");
    EXPECT_EQ(ui()->settingsPanelCardClickOptionText->text, "ONE CLICK");
    // CardClick is stored the other way round from this flag: 0 means one click, 1 means double
    // click.
    EXPECT_TRUE(r().isOneClickCardOptionActive);
    EXPECT_TRUE(ui()->isChatEnabledFromSettings);
    // The screen size is stored at the first start as well, and later starts take the layout from
    // it, not from the current screen.
    EXPECT_FLOAT_EQ(p.getFloat("ScreenWidth"), 750);
    EXPECT_FLOAT_EQ(p.getFloat("ScreenHeight"), 1334);
}

// Only a stored 1 counts as set. Sound 2 therefore reads as off, and CardClick 5 reads as one
// click, because double click needs exactly 1.
TEST_F(ShellTest, StoredTogglesReadOnlyOneAsOnAndFlipThroughTheirButtons) {
    auto& p = ctx().prefs();
    p.setInt("Sound", 2);
    p.setInt("CardClick", 5);
    p.setInt("Chat", 0);
    p.setInt("Notifications", 1);
    openShell();
    EXPECT_EQ(ui()->settingsPanelSoundText->text, "CLOSED");
    EXPECT_FALSE(SoundSwitch::current().isGameSound);
    EXPECT_EQ(ui()->settingsPanelCardClickOptionText->text, "ONE CLICK");
    EXPECT_FALSE(ui()->chatBtn->interactable);

    ui()->canUseSettings = true;
    ui()->OpenCloseSettingsPanel();
    advance(1);
    // The presses run in order and share the stored state. Sound starts from the odd value 2,
    // shown as CLOSED, so the first press stores 1 and the second 0; from then on only 0 and 1 are
    // written.
    struct Press {
        const char* button;
        const char* key;
        int stored;
        std::string shown;
    } presses[] = {
        {"Body/SoundButton", "Sound", 1, "OPEN"},
        {"Body/SoundButton", "Sound", 0, "CLOSED"},
        {"Body/CardClickButton", "CardClick", 1, "DOUBLE CLICK"},
        {"Body/ChatButton", "Chat", 1, "OPEN"},
        {"Body/NotificationsButton", "Notifications", 0, "CLOSED"},
    };
    for (const auto& x : presses) {
        SCOPED_TRACE(x.button);
        ASSERT_TRUE(tap(x.button, ui()->settingsPanel.get()));
        EXPECT_EQ(p.getInt(x.key), x.stored);
        // Each button has its label as a child named Text; it must change together with the stored
        // value.
        EXPECT_EQ(text(std::string(x.button) + "/Text", ui()->settingsPanel.get()), x.shown);
    }
    // Besides the preference and the label, each press has to reach the running game: the sound
    // switch, the card option, the chat button and the notification flag.
    EXPECT_FALSE(SoundSwitch::current().isGameSound);
    EXPECT_FALSE(r().isOneClickCardOptionActive);
    EXPECT_TRUE(ui()->chatBtn->interactable);
    EXPECT_FALSE(r().isNotificationsEnabledFromSettings);
}

// The same sound is asked for twice, once before and once after the toggle, and only the first may
// be played. A first start has sound on, so a single toggle turns it off.
TEST_F(ShellTest, SoundToggleSilencesTheSoundPlayer) {
    openShell();
    // Drops whatever the start of the shell may have played, so that the count below covers only
    // the two clicks.
    ctx().audio().clearPlayed();
    SoundPlayer::instance()->PlayButtonClickSound();
    ui()->ChangeSoundState();  // off
    SoundPlayer::instance()->PlayButtonClickSound();
    EXPECT_EQ(ctx().audio().played().size(), 1u);
}

// One button has two meanings: a guest gets CONNECT and the link call, a Facebook login gets LOG
// OUT and the logout call. The two counters show that neither press triggers the other action.
TEST_F(ShellTest, SettingsButtonLinksOrLogsOutByLoginType) {
    openShell();
    int links = 0;
    std::vector<bool> logouts;
    ui()->neighbours.LinkWithFacebook = [&] { ++links; };
    ui()->neighbours.onFacebookLogout = [&](bool keys) { logouts.push_back(keys); };
    ui()->canUseSettings = true;
    // Set before the panel opens, because the button's label is checked right after opening.
    r().LOGIN_TYPE = account::AccountRecord::LOGIN_GUEST;
    ui()->OpenCloseSettingsPanel();
    advance(1);
    EXPECT_EQ(ui()->facebookText->text, "CONNECT");
    ASSERT_TRUE(tap("Body/FacebookButton", ui()->settingsPanel.get()));
    EXPECT_EQ(links, 1);
    // Closes the panel, so that the new login type is picked up when it opens again two steps
    // later.
    ui()->OpenCloseSettingsPanel();
    advance(1);
    r().LOGIN_TYPE = account::AccountRecord::LOGIN_FACEBOOK;
    ui()->OpenCloseSettingsPanel();
    advance(1);
    EXPECT_EQ(ui()->facebookText->text, "LOG OUT");
    ASSERT_TRUE(tap("Body/FacebookButton", ui()->settingsPanel.get()));
    EXPECT_EQ(links, 1);
    // Exactly one logout, called with true.
    EXPECT_EQ(logouts, std::vector<bool>{true});
    advance(1);
    // Nothing toggles the panel after the tap, so the logout closes the settings by itself.
    EXPECT_FALSE(ui()->settingsPanel->activeSelf());
}

// The first start stores the size it sees, and every later start uses the stored one, so the
// layout does not change when the device is turned.
TEST_F(ShellTest, TallScreenIsKeptFromTheFirstStart) {
    ctx().screen() = {1125, 2436};
    openShell();
    EXPECT_TRUE(ui()->isIphoneX_UI_Active);
    EXPECT_TRUE(ScreenLayout::current().isIphoneX_UI_Active);
    EXPECT_TRUE(ui()->topBarInLobbyIphoneXRatio->activeSelf());
    EXPECT_FALSE(ui()->topBarInLobby->activeSelf());
    // currentRoundText is pointed at the label of the tall layout, so code that writes the round
    // needs no layout check of its own.
    EXPECT_TRUE(ui()->currentRoundText.get() == ui()->currentRoundTextIphoneX.get());
    // Later, turned on its side: still the stored size.
    ctx().screen() = {2436, 1125};
    // Loads the scene again, as a second start would. Taken from the screen, 2436 / 1125 is about
    // 2.17 and would give the Wide layout.
    ctx().scenes().loadNow("Online");
    advanceFrames(2);
    EXPECT_TRUE(ui()->isIphoneX_UI_Active);
    EXPECT_FLOAT_EQ(ui()->currentWidht, 1125);
}

// The limit is inclusive: 249 coins show no support button and 250 do. A recorded purchase shows
// it whatever the coins, as with 10.
TEST_F(ShellTest, StoreButtonShowsSupportFromTwoHundredFiftyCoinsOrAfterAPurchase) {
    openShell();
    const struct {
        int coins;
        bool purchased, support;
    } cases[] = {{249, false, false}, {250, false, true}, {10, true, true}};
    for (auto c : cases) {
        r().BC_COIN = c.coins;
        // The preference is never cleared again, so a row with a purchase has to come last; a row
        // after it would see the purchase too.
        if (c.purchased) ctx().prefs().setInt("INAPPBTN", 1);
        ui()->ShopBtnClick();
        EXPECT_TRUE(ui()->inAppPurchasePanel->activeSelf());
        EXPECT_EQ(ui()->supportBtn->activeSelf(), c.support) << c.coins;
    }
}

// Four links are asked for and three are opened: the policy, the tweet and the first update link.
// The second update link is not a web address and never reaches the opener.
TEST_F(ShellTest, LinksCarryEscapedValuesAndOnlyWebAddressesOpen) {
    openShell();
    ui()->OpenPrivacyPolicy();
    // The text holds a letter outside ASCII and the characters & and =, which would split the
    // query if left as they are. Escaping works on the UTF-8 bytes, so İ becomes %C4%B0.
    ui()->gameLink = "BENİM KUPON KODUM: a&b=c";
    ui()->ShareOnTwitter();
    r().ANDROID_APP_LINK = "https://play.google.com/store/apps/details?id=com.venkor.zintu";
    ui()->onUpdateButtonClicked();
    r().ANDROID_APP_LINK = "file:///etc/passwd";
    ui()->onUpdateButtonClicked();
    ASSERT_EQ(opened.size(), 3u);
    EXPECT_EQ(opened[0], "https://www.venkorgames.com/policy.html?lang=en");
    // The address opened is also left in the field, with the current language as its parameter.
    EXPECT_EQ(ui()->privacyPolicy, opened[0]);
    EXPECT_EQ(opened[1],
              "https://twitter.com/home?status=BEN%C4%B0M%20KUPON%20KODUM%3A%20a%26b%3Dc");
    EXPECT_EQ(opened[2], "https://play.google.com/store/apps/details?id=com.venkor.zintu");
}

// No time is advanced between the call and the checks: CloseAllPanels must not wait for a closing
// animation.
TEST_F(ShellTest, CloseAllPanelsHidesEveryOpenModalAtOnce) {
    openShell();
    show(ui()->supportPanel);
    show(ui()->inAppPurchasePanel);
    ui()->CloseAllPanels();
    EXPECT_FALSE(ui()->supportPanel->activeSelf());
    EXPECT_FALSE(ui()->inAppPurchasePanel->activeSelf());
}

TEST_F(ShellTest, EveryScreenNumberInUseShowsAndHidesItsFrame) {
    openShell();
    auto* sw = FadeInFadeOutPanel::instance();
    ASSERT_NE(sw, nullptr);
    // Numbers 0 to 26, the last being the table. Callers use plain numbers, so an entry added or
    // removed in the middle would shift every screen after it.
    EXPECT_EQ(sw->fadePanelList.size(), 27u);
    const std::pair<int, engine::Node*> screens[] = {
        {0, find("SignInScreen")},   {1, find("LobbyScreen")},
        {6, find("WaitingOverlay")}, {19, ui()->wheelOfFortunePanel.get()},
        {23, ui()->chatPanel.get()}, {26, ui()->panelZintuGame.get()},
    };
    // Each frame is shown and hidden before the next one, so the loop ends with all six hidden,
    // the lobby included.
    for (auto [index, frame] : screens) {
        SCOPED_TRACE(index);
        ASSERT_NE(frame, nullptr);
        sw->OnEnableEvent(index);
        advance(1);
        EXPECT_TRUE(frame->activeSelf());
        sw->OnDisableEvent(index);
        advance(1);
        EXPECT_FALSE(frame->activeSelf());
    }
    // A number no screen uses is an empty entry: switching to it changes nothing.
    sw->OnEnableEvent(5);
    advance(1);
    // The loop left the lobby hidden, and enabling an unused number must not bring it back.
    EXPECT_FALSE(find("LobbyScreen")->activeSelf());
}

}  // namespace
