// The offline menus on the virtual clock, over a table whose own routines are not running.
#include <gtest/gtest.h>

#include <deque>

#include "offline/ButtonManager.h"
#include "offline/ButtonManagerLayout.h"
#include "offline/GameManager.h"
#include "offline/TableRegistry.h"
#include "offline_menus/MenuTestSupport.h"
#include "platform/engine/Widgets.h"
#include "platform/services/browser/UrlOpener.h"
#include "platform/services/games/GamesPlatform.h"
#include "shared/ValueCodecs.h"
#include "shop/HouseAds.h"
#include "support/EngineHarness.h"

using namespace zintu;
using namespace zintu::offline;
using engine::Node;
using engine::Text;

namespace {

// A games service that records every call and answers as scripted, through the queue.
class ScriptedGames : public services::games::GamesService {
  public:
    explicit ScriptedGames(engine::AppContext& app) : app_(app) {}
    bool signInWorks = true;
    // What the board holds for the player; nullopt plays a player without a row.
    std::optional<std::int64_t> ownScore;
    std::vector<std::string> calls;
    std::vector<std::int64_t> reported;
    bool authenticated = false;

    void Activate(bool) override { calls.push_back("activate"); }
    void Authenticate(std::function<void(bool)> done) override {
        calls.push_back("authenticate");
        // The flag changes at once while the reply waits in the queue, so IsAuthenticated is
        // already true before done runs.
        if (signInWorks) authenticated = true;
        // The outcome is copied into the reply, so changing signInWorks afterwards does not alter
        // an answer already on its way.
        app_.dispatch().post([done, ok = signInWorks] { done(ok); });
    }
    bool IsAuthenticated() const override { return authenticated; }
    void LoadOwnScore(const std::string&,
                      std::function<void(std::optional<std::int64_t>)> done) override {
        calls.push_back("load");
        app_.dispatch().post([done, s = ownScore] { done(s); });
    }
    // The callback is dropped, so a caller never hears back from a report; tests read the reported
    // list instead.
    void ReportScore(std::int64_t score, const std::string&, std::function<void(bool)>) override {
        calls.push_back("report");
        reported.push_back(score);
    }
    void ShowLeaderboardUI(const std::string&) override { calls.push_back("show"); }

  private:
    engine::AppContext& app_;
};

// Holds a GameManager on an inactive node and the menus built over it. Tests tap buttons by node
// path or call ButtonManager directly, move the clock, then compare game fields, stored
// preferences and visible panels.
class MenusTest : public test::EngineTest {
  protected:
    void SetUp() override {
        // The quiet settings and the scripted service go in before the menus are built, so nothing
        // in the build can meet the real ones.
        test::UseQuietOfflineServices(ctx());
        auto games = std::make_unique<ScriptedGames>(ctx());
        // Taken before ownership moves into InstallGames; the pointer is good for as long as that
        // service stays installed.
        games_ = games.get();
        services::games::InstallGames(std::move(games));
        Node* table = root().addChild("Table");
        table->setActive(false);  // the table's own start-up stays out of these tests
        gm = &table->add<GameManager>();
        // Entered by hand, and taken out again in TearDown so that the registry keeps no pointer
        // to this test's table.
        ctx().get<TableRegistry>().gameManager = gm;
        // The stored balance is encrypted with this key. StoredGold and the sync test repeat it,
        // so all of them must change together.
        gm->password = "kerb47";
        gm->endingNumber = 51;
        gm->usNameText = &table->addChild("UsName")->add<Text>();
        gm->endCount = &table->addChild("EndCount")->add<Text>();
        gm->endCountText2 = &table->addChild("EndCount2")->add<Text>();
        gm->usGoldText = &table->addChild("UsGold")->add<Text>();
        bm = &BuildOfflineMenus(root(), *gm);
        advanceFrames(2);
    }
    void TearDown() override { ctx().get<TableRegistry>().gameManager = nullptr; }

    void OpenSettings() {
        // A fatal assertion in a helper leaves only the helper; the calling test carries on and
        // fails at its own checks.
        ASSERT_TRUE(tapNode(root().findDeep("SettingsButton")));
        // Panels slide in and out over time, and 0.4 s is long enough for either to finish.
        advance(0.4);
        ASSERT_TRUE(isActive("Menus/SettingsPopUp"));
    }
    std::string Pref(const std::string& k) { return ctx().prefs().getString(k, "<none>"); }
    // Returns -1 when decryption yields nothing. No test expects that balance, so such a failure
    // shows up as a mismatch.
    int StoredGold() {
        auto plain = Cipher::Decrypt(ctx().prefs().getString("UserGold"), "kerb47");
        return plain ? std::stoi(*plain) : -1;
    }

    GameManager* gm = nullptr;
    ButtonManager* bm = nullptr;
    ScriptedGames* games_ = nullptr;
};

TEST_F(MenusTest, TargetButtonCyclesAndIsBlockedAboveTheTarget) {
    OpenSettings();
    // The fixture starts at 51, so five taps go once round the cycle and end where they began.
    const int expected[] = {81, 101, 151, 201, 51};
    for (int want : expected) {
        ASSERT_TRUE(tap("Menus/SettingsPopUp/EndingButton"));
        // One tap has to reach the game, the preference, both table labels and the button's own
        // text; if one were missed, the screen and the next run would disagree.
        EXPECT_EQ(gm->endingNumber, want);
        EXPECT_EQ(Pref("roundEnd"), std::to_string(want));
        EXPECT_EQ(gm->endCount->text, "Bitiş\n" + std::to_string(want));
        EXPECT_EQ(gm->endCountText2->text, "Bitiş\n" + std::to_string(want));
        EXPECT_EQ(text("Menus/SettingsPopUp/EndingButton/Text"), std::to_string(want));
    }
    gm->usPoint = 52;  // above 51: the target may not change now
    tap("Menus/SettingsPopUp/EndingButton");
    EXPECT_EQ(gm->endingNumber, 51);
    EXPECT_EQ(Pref("roundEnd"), "51");
    EXPECT_TRUE(isActive("Menus/WarningPanel"));
    advance(0.4);
    ASSERT_TRUE(tap("Menus/WarningPanel/Content/Ok"));
    advance(0.4);
    EXPECT_FALSE(isActive("Menus/WarningPanel"));

    gm->usPoint = 51;  // equal does not block
    bm->EndCountSelect();
    EXPECT_EQ(gm->endingNumber, 81);
}

TEST_F(MenusTest, BackKeyOpensTheQuitQuestionAndClosesTheChooserInOnePress) {
    bm->CardSelect();
    advance(0.4);
    ASSERT_TRUE(isActive("Menus/CardSelectPanel"));
    pressBack();
    // The question is up before any time passes, while the chooser is still sliding and needs the
    // wait below to disappear.
    EXPECT_TRUE(isActive("Menus/AreYouSureLeavePanel"));
    advance(0.4);
    EXPECT_FALSE(isActive("Menus/CardSelectPanel"));
    EXPECT_TRUE(isActive("Menus/AreYouSureLeavePanel"));

    // With the question up, the back key closes nothing of its own.
    pressBack();
    advance(0.4);
    EXPECT_TRUE(isActive("Menus/AreYouSureLeavePanel"));
    ASSERT_TRUE(tap("Menus/AreYouSureLeavePanel/Content/No"));
    advance(0.4);
    EXPECT_FALSE(isActive("Menus/AreYouSureLeavePanel"));
}

TEST_F(MenusTest, BackKeyClosesTheSettingsPopUp) {
    OpenSettings();
    pressBack();
    advance(0.4);
    EXPECT_FALSE(isActive("Menus/SettingsPopUp"));
    // The same press also raises the question, as the settings rows of the back-key table demand.
    EXPECT_TRUE(isActive("Menus/AreYouSureLeavePanel"));
}

TEST_F(MenusTest, APanelReopenedDuringItsSlideOutStaysOpen) {
    bm->SlidePanel(bm->warningPanel, 0);
    advance(0.4);
    bm->SlideOutPanel(bm->warningPanel);
    // Short enough to be still inside the slide-out, so the next call reopens a moving panel.
    advance(0.1);
    bm->SlidePanel(bm->warningPanel, 0);
    // Past the point where the first slide-out would have finished. If its final hide were still
    // pending, the reopened panel would vanish here.
    advance(0.5);
    EXPECT_TRUE(isActive("Menus/WarningPanel"));
    // The panel's first child is the part that moves; it must be back at its resting place and not
    // stuck halfway.
    EXPECT_NEAR(bm->warningPanel->child(0)->localPosition().y, 0, 0.5);
}

TEST_F(MenusTest, NameOfSpacesIsIgnoredAndALeadingSpaceKept) {
    gm->usNameText->text = "Siz";
    bm->inputName->setText("   ");
    bm->GetName();
    // The check on the name comes before both writes, so neither the preference nor the label on
    // the table changes.
    EXPECT_EQ(Pref("username"), "<none>");
    EXPECT_EQ(gm->usNameText->text, "Siz");
    bm->inputName->setText(" Ali");
    bm->GetName();
    // The name is stored as typed: blanks decide whether it is usable, but they are not trimmed.
    EXPECT_EQ(Pref("username"), " Ali");
    EXPECT_EQ(gm->usNameText->text, " Ali");
}

TEST_F(MenusTest, DeveloperPanelOpensOnTheEighthTapAndNeedsTheExactCode) {
    OpenSettings();
    for (int i = 0; i < 7; ++i) ASSERT_TRUE(tap("Menus/SettingsPopUp/Coin"));
    advance(0.4);
    EXPECT_FALSE(isActive("Menus/GodPanel"));
    tap("Menus/SettingsPopUp/Coin");
    advance(0.4);
    ASSERT_TRUE(isActive("Menus/GodPanel"));

    bm->godName->setText("zive");
    tap("Menus/GodPanel/Content/Ok");
    advance(0.4);
    EXPECT_TRUE(isActive("Menus/GodPanel")) << "a wrong code leaves the entry open";
    EXPECT_FALSE(isActive("Menus/DevPanel"));

    bm->godName->setText("ZIVE");
    tap("Menus/GodPanel/Content/Ok");
    advance(0.4);
    EXPECT_FALSE(isActive("Menus/GodPanel"));
    ASSERT_TRUE(isActive("Menus/DevPanel"));

    // Filled first, so that the empty list after Ok can only come from the developer panel.
    gm->deckList = {1, 2, 3};
    tap("Menus/DevPanel/Content/SetEnd");
    tap("Menus/DevPanel/Content/SetTurn");
    EXPECT_TRUE(bm->setEnd1);
    EXPECT_TRUE(bm->setTurn1);
    tap("Menus/DevPanel/Content/Ok");
    advance(0.4);
    // A target of 1 is not in the cycle 51, 81, 101, 151, 201, so EndCountSelect below finds no
    // successor and leaves it alone.
    EXPECT_EQ(gm->endingNumber, 1);
    EXPECT_EQ(gm->endCount->text, "Bitiş\n1");
    EXPECT_TRUE(gm->deckList.empty());
    EXPECT_EQ(Pref("roundEnd"), "<none>") << "the developer target is not stored";
    bm->EndCountSelect();
    EXPECT_EQ(gm->endingNumber, 1) << "a target outside the cycle does nothing";
}

TEST_F(MenusTest, DeveloperPanelStaysShutWithoutItsCodeSetting) {
    ctx().settings().set("offline.developer_code", nullptr);
    OpenSettings();
    for (int i = 0; i < 8; ++i) ASSERT_TRUE(tap("Menus/SettingsPopUp/Coin"));
    advance(0.4);
    // The eight taps do not depend on the code setting, so the entry still opens; the refusal
    // happens when a code is confirmed.
    ASSERT_TRUE(isActive("Menus/GodPanel"));
    // The empty text is tried as well, because a missing setting must not count as an empty code
    // that matches it.
    for (const char* typed : {"ZIVE", ""}) {
        bm->godName->setText(typed);
        tap("Menus/GodPanel/Content/Ok");
        advance(0.4);
        EXPECT_FALSE(isActive("Menus/DevPanel")) << typed;
    }
    EXPECT_TRUE(logContains("offline.developer_code is not set"));
}

TEST_F(MenusTest, SwitchesWriteTheirPreferencesAndMute) {
    // "Audio" missing: the click writes "ON" and unmutes.
    bm->AudioClick();
    EXPECT_EQ(Pref("Audio"), "ON");
    EXPECT_FALSE(bm->winAudio.mute);
    bm->AudioClick();
    EXPECT_EQ(Pref("Audio"), "OFF");
    EXPECT_TRUE(bm->throw_audio2.mute);
    // Empties the list of played sounds, so that anything found in it afterwards comes from
    // PlayWin.
    ctx().audio().clearPlayed();
    bm->PlayWin();
    EXPECT_TRUE(ctx().audio().played().empty()) << "a muted source plays nothing";

    // The bluff button's picture sits on the holder's first child, as in the scene.
    Node* blofHolder = root().addChild("BlofButton");
    auto& blofImage = blofHolder->addChild("Button")->add<engine::Image>();
    gm->blofButton = blofHolder;
    // With the rule stored as on, BlofClicked arms a bluff and tints the button. The two ASSERTs
    // make sure there is something to drop before BlofClick turns the rule off.
    ctx().prefs().setString("Blof", "ON");
    gm->BlofClicked();
    ASSERT_TRUE(gm->isBlof);
    ASSERT_NE(blofImage.color(), engine::Color::white());
    bm->BlofClick();
    EXPECT_EQ(Pref("Blof"), "OFF");
    EXPECT_FALSE(gm->isBlof) << "an armed bluff is dropped with the rule";
    EXPECT_EQ(blofImage.color(), engine::Color::white()) << "and its button shows it";

    // GameHelpOnOff and GameHelpClick work on the same preference and the same game flag, so the
    // second call undoes the first.
    bm->GameHelpOnOff();
    EXPECT_EQ(Pref("gameHelp"), "ON");
    EXPECT_TRUE(gm->gameHelp);
    bm->GameHelpClick();
    EXPECT_EQ(Pref("gameHelp"), "OFF");
    EXPECT_FALSE(gm->gameHelp);
}

TEST_F(MenusTest, ThrowSoundsAlternateBetweenTheTwoSources) {
    ctx().audio().clearPlayed();
    std::vector<bool> fromFirst;
    for (int i = 0; i < 4; ++i) {
        // PlayThrow flips this flag on each call, so it has to be read before the call to tell
        // which source the sound came from.
        const bool before = bm->throwbool;
        bm->PlayThrow();
        fromFirst.push_back(before);
    }
    EXPECT_EQ(fromFirst, (std::vector<bool>{false, true, false, true}));
    // The flag alone would alternate even for silent sources; four played sounds show that both
    // were heard.
    EXPECT_EQ(ctx().audio().played().size(), 4u);
}

TEST_F(MenusTest, ModePanelConfirmShowsOnlyForAnotherMode) {
    // The stored name stands for index 1, which the panel takes as the mode in force when it
    // opens.
    ctx().prefs().setString("gameMod", "DÖRTLÜ");
    bm->GameModChange();
    advance(0.4);
    EXPECT_EQ(bm->firstPickedMod, 1);
    // Nothing else has been picked yet, so there is nothing to confirm.
    EXPECT_FALSE(bm->startGameMode->activeSelf());
    tap("Menus/GameModePanel/Content/Mode2");
    EXPECT_TRUE(bm->startGameMode->activeSelf());
    EXPECT_EQ(bm->pickedMode, 2);
    tap("Menus/GameModePanel/Content/Mode1");
    EXPECT_FALSE(bm->startGameMode->activeSelf()) << "the mode in force hides the confirm again";
}

TEST_F(MenusTest, SignInFailureChangesNothing) {
    games_->signInWorks = false;
    bm->ConnectOrDisconnectOnGooglePlayGames();
    // The refusal travels through the dispatch queue, so it takes frames to arrive.
    advanceFrames(2);
    EXPECT_TRUE(logContains("Login failed"));
    EXPECT_FALSE(bm->isAuth);
    EXPECT_TRUE(bm->loginButton->activeSelf());
    EXPECT_FALSE(bm->leaderBoardButton->activeSelf());
    EXPECT_EQ(Pref("signedIn"), "<none>");
    // Signed out: nothing but the sign-in reaches the service.
    bm->ReportScore(100);
    bm->AdjustStoreVaraibles();
    bm->OpenLeaderBoardScore();
    advanceFrames(2);
    // Loading, reporting and showing would each have left an entry of their own, so this list
    // proves that the three calls above stopped before the service.
    for (const auto& c : games_->calls) EXPECT_TRUE(c == "activate" || c == "authenticate") << c;
}

// The higher of board and local balance wins. 5000 against 3000 raises the balance and sends
// nothing, 5000 against 7000 sends 7000, and equal values send nothing.
struct SyncCase {
    std::optional<std::int64_t> board;
    int local;
    int goldAfter;
    std::vector<std::int64_t> reported;
};

TEST_F(MenusTest, SignInSyncsTheBalanceWithTheBoard) {
    const SyncCase cases[] = {
        {5000, 3000, 5000, {}},
        {5000, 7000, 7000, {7000}},
        {5000, 5000, 5000, {}},
        {std::nullopt, 4000, 4000, {4000}},           // no row yet: the balance goes on the board
        {std::int64_t{1} << 40, 10, 2147483647, {}},  // clamped to int32
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.local);
        // The cases share one fixture. Without this reset and the one of isAuth below, the button
        // would show the board from the second case on instead of signing in.
        games_->authenticated = false;
        games_->reported.clear();
        games_->ownScore = c.board;
        bm->isAuth = false;
        gm->usGold = c.local;
        gm->usGoldText->text = std::to_string(c.local);
        // The field, the label and the encrypted preference start out equal, so a sync that
        // updates only some of them is caught.
        StoreGold(c.local, "kerb47");
        bm->ConnectOrDisconnectOnGooglePlayGames();
        // The sign-in reply and the score reply pass through the queue one after the other, hence
        // a frame more than for a failed sign-in.
        advanceFrames(3);
        EXPECT_TRUE(bm->isAuth);
        EXPECT_EQ(Pref("signedIn"), "true");
        EXPECT_FALSE(bm->loginButton->activeSelf());
        EXPECT_TRUE(bm->leaderBoardButton->activeSelf());
        EXPECT_EQ(gm->usGold, c.goldAfter);
        // The test never fills the seat array itself, so seat 0 can be compared only where the
        // sync has written a new balance.
        if (c.goldAfter != c.local) {
            EXPECT_EQ(gm->playersGold[0], c.goldAfter);
        }
        EXPECT_EQ(StoredGold(), c.goldAfter);
        EXPECT_EQ(gm->usGoldText->text, std::to_string(c.goldAfter));
        EXPECT_EQ(games_->reported, c.reported);
    }
    // Once signed in, the button shows the board.
    bm->ConnectOrDisconnectOnGooglePlayGames();
    // The last call is "show" and not "authenticate": the same button has changed its job.
    EXPECT_EQ(games_->calls.back(), "show");
}

TEST_F(MenusTest, VideoBonusIsPaidOnceAndNotAfterANewGame) {
    gm->usGold = 1000;
    gm->pendingGoldBonus.Offer(60);
    bm->LateForGold();
    advance(0.1);
    EXPECT_EQ(gm->usGold, 1000) << "paid 0.2 s later";
    // Together with the 0.1 s above this makes 0.3 s, past the 0.2 s delay.
    advance(0.2);
    EXPECT_EQ(gm->usGold, 1060);
    EXPECT_EQ(StoredGold(), 1060);
    ASSERT_NE(gm->giftHolder, nullptr);
    EXPECT_TRUE(gm->giftHolder->activeSelf());
    EXPECT_EQ(gm->giftHolder->child(0)->child(0)->get<Text>()->text, "+60");
    // 5.8 s have now passed since LateForGold was called, enough for the gift animation to run out
    // and hide its holder.
    advance(5.5);
    EXPECT_FALSE(gm->giftHolder->activeSelf()) << "the animation ends hidden";

    // The first payment took the offer out of pendingGoldBonus, so this call finds nothing to pay.
    bm->LateForGold();  // a second video
    advance(0.5);
    EXPECT_EQ(gm->usGold, 1060);

    gm->pendingGoldBonus.Offer(10);
    gm->pendingGoldBonus.Clear();  // a new game withdraws it
    bm->LateForGold();
    advance(0.5);
    EXPECT_EQ(gm->usGold, 1060);
}

TEST_F(MenusTest, StoreLinksOpenOnlyCheckedAddresses) {
    std::vector<std::string> opened;
    // Stands in for the opener and notes what gets through; returning true reports the address as
    // opened.
    bm->openUrl = [&](const std::string& u) {
        opened.push_back(u);
        return true;
    };
    // Set after the menus were built, so the links must be read later than that for this test to
    // see them.
    ctx().settings().set("offline.store_links",
                         nlohmann::json::array({"https://example.org/a?x=1", "javascript:alert(1)",
                                                "https://example.org/b c"}));
    OpenSettings();
    for (int i = 0; i < 3; ++i) tap("Menus/SettingsPopUp/OtherGames/Icon" + std::to_string(i));
    // The script scheme and the address with a blank in it are both held back before the opener is
    // called.
    ASSERT_EQ(opened.size(), 1u);
    EXPECT_EQ(opened[0], "https://example.org/a?x=1");
}

TEST_F(MenusTest, StoreLinksGoThroughThePlatformUrlOpener) {
    std::vector<std::vector<std::string>> launched;
    // Here openUrl keeps its default, so a tap goes all the way to the platform opener. Its
    // launcher is replaced by one that records the command and starts no process.
    services::browser::InstallOpener(std::make_unique<services::browser::SystemUrlOpener>(
        [&](const std::vector<std::string>& argv) {
            launched.push_back(argv);
            return true;
        }));
    ctx().settings().set("offline.store_links",
                         nlohmann::json::array({"https://example.org/a?x=1", "file:///etc/passwd",
                                                "https://example.org/c"}));
    OpenSettings();
    for (int i = 0; i < 3; ++i) tap("Menus/SettingsPopUp/OtherGames/Icon" + std::to_string(i));
    // The refused middle entry does not shift the others: the third icon still opens the third
    // address.
    ASSERT_EQ(launched.size(), 2u);
    // Program and address are separate arguments, so the "?" and "=" reach the program unchanged,
    // with no shell to interpret them.
    EXPECT_EQ(launched[0], (std::vector<std::string>{"xdg-open", "https://example.org/a?x=1"}));
    EXPECT_EQ(launched[1], (std::vector<std::string>{"xdg-open", "https://example.org/c"}));
}

}  // namespace
