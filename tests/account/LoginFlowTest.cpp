// The sign-in screen against a real zintu-server on loopback: the guest's first and second
// start, the version gate, and the failures that must end at the buttons with a message.
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sqlite3.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <thread>

#include "AccountFixture.h"
#include "Harness.h"
#include "account/LoginManager.h"
#include "platform/engine/Locale.h"
#include "platform/engine/Widgets.h"
#include "platform/net/Http.h"
#include "platform/services/OnlineServices.h"
#include "platform/services/overlay/ServiceOverlays.h"
#include "platform/services/push/PushTokenSource.h"
#include "platform/services/rooms/FakeRoomServer.h"
#include "platform/services/rooms/RoomClient.h"
#include "platform/services/social/SocialSdk.h"
#include "shared/Localization.h"
#include "shared/ValueCodecs.h"
#include "shop/AdManager.h"
#include "shop/HouseAds.h"

using namespace zintu;
using account::AccountDataScript;
using account::LoginManager;

namespace {

// A port that takes connections and never answers.
class SilentPort {
  public:
    // The connection is completed by the system from the listen backlog although nobody calls
    // accept. A client therefore connects, sends its request and waits until its own timeout,
    // which is a different failure from a refused connection.
    SilentPort() {
        fd_ = ::socket(AF_INET, SOCK_STREAM, 0);
        // Zeroing the address leaves the port at 0, which lets the system choose a free one.
        // getsockname reads the choice back.
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        ::bind(fd_, reinterpret_cast<sockaddr*>(&a), sizeof a);
        ::listen(fd_, 8);
        socklen_t len = sizeof a;
        ::getsockname(fd_, reinterpret_cast<sockaddr*>(&a), &len);
        // The port comes back in network byte order and has to be turned round before it can go
        // into a URL.
        port_ = ntohs(a.sin_port);
    }
    ~SilentPort() { ::close(fd_); }
    std::uint16_t port() const { return port_; }

  private:
    int fd_ = -1;
    std::uint16_t port_ = 0;
};

class LoginFlowTest : public test::AccountTest {
  protected:
    // The order of these members matters at the end: the backend client goes first, then the HTTP
    // client it refers to, and the server last.
    test::TestServer server;
    std::unique_ptr<net::HttpClient> http;
    std::unique_ptr<backend::BackendClient> live;
    int hook = 0;
    int landed = 0;

    // Puts the real backend in place of the scripted one. Requests move only when the frame hook
    // polls the HTTP client, so a test that stops advancing frames gets no answers.
    void SetUp() override {
        http = std::make_unique<net::HttpClient>(ctx().dispatch());
        auto* h = http.get();
        hook = ctx().engine().addFrameHook("http", [h] { h->poll(); });
        live = std::make_unique<backend::BackendClient>(
            *http, "http://127.0.0.1:" + std::to_string(server.port()));
        use(live.get());
        ctx().settings().set("server.port", server.port());
        // This hook marks the successful end of a sign-in. Tests set landed back to 0 before each
        // further sign-in, or they would see the earlier one.
        account::AccountNeighbours::current().landLobbyIfWaiting = [this] { ++landed; };
    }
    // The hook holds a plain pointer to the HTTP client and must be gone before that client is
    // destroyed.
    void TearDown() override { ctx().engine().removeFrameHook(hook); }

    // Stores a plain pointer, so the backend passed in has to live as long as requests may use it.
    void use(backend::IBackend* b) { account::OnlineServices::current().backend = b; }
    // Runs frames until the condition holds, for at most 5000 rounds. The server works in real
    // time while the frames are simulated, so the short sleep gives it a chance to answer. The
    // condition may be evaluated several times in a round and should have no side effects that add
    // up.
    bool waitFor(const std::function<bool()>& pred) {
        for (int i = 0; i < 5000 && !pred(); ++i) {
            advanceFrame();
            if (!pred()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        return pred();
    }
    LoginManager& login() { return *LoginManager::instance(); }
    engine::Button& guestButton() { return *login().guestLogBtnLobby.get(); }
    std::string status() { return login().LabelStatus->text; }
    // Open means that the guest and the social button are both visible and can be pressed.
    // Half-open states, such as buttons shown while still locked, do not count.
    bool buttonsOpen() {
        auto& g = guestButton();
        auto& s = *login().facebookLogBtnLobby.get();
        return g.node().activeInHierarchy() && g.interactable && s.node().activeInHierarchy() &&
               s.interactable;
    }
    // The player taps the guest button and the sign-in runs to its end.
    void tapGuest() {
        ASSERT_TRUE(buttonsOpen());
        guestButton().pointerClick();
        ASSERT_FALSE(guestButton().interactable);  // no second sign-in while this one runs
    }
    // Names the four ways a sign-in can end, so a wait stops at a failure at once instead of
    // running through all its rounds. Callers must then check which end was reached.
    bool signInEnded() {
        return landed > 0 || buttonsOpen() ||
               login().updateGameVersionPanel_cannotResume->activeSelf() ||
               ui()->youHaveBeenBannedPanel->activeSelf();
    }
    void noSecretsLogged(const std::string& ticket) {
        // An empty string is found in every text, so without this check a missing ticket would be
        // reported as leaked by every record.
        ASSERT_FALSE(ticket.empty());
        for (const auto& rec : ctx().log().records())
            EXPECT_EQ(rec.text.find(ticket), std::string::npos) << rec.text;
    }
    // The operator edits the title data with a connection of his own.
    void setTitleData(const std::string& key, const std::string& value) {
        sqlite3* op = nullptr;
        ASSERT_EQ(sqlite3_open((server.dir() / "zintu.db").c_str(), &op), SQLITE_OK);
        // The running server has the same database open. The timeout makes this connection wait
        // for a lock instead of failing at once.
        sqlite3_busy_timeout(op, 5000);
        sqlite3_stmt* st = nullptr;
        sqlite3_prepare_v2(op, "INSERT OR REPLACE INTO title_data(key, value) VALUES (?1, ?2)", -1,
                           &st, nullptr);
        // The transient flag makes SQLite copy the text, so the binding does not depend on the
        // string's lifetime.
        sqlite3_bind_text(st, 1, key.c_str(), -1, SQLITE_TRANSIENT);
        sqlite3_bind_text(st, 2, value.c_str(), -1, SQLITE_TRANSIENT);
        // The statement runs inside this check, so removing the check would remove the write as
        // well.
        EXPECT_EQ(sqlite3_step(st), SQLITE_DONE);
        sqlite3_finalize(st);
        sqlite3_close(op);
    }
    long long serverBalance(const std::string& id) {
        return std::stoll(server.sqlText(
            "SELECT balance FROM currency WHERE account_id = ?1 AND code = 'BC'", id));
    }
};

TEST_F(LoginFlowTest, FirstAndSecondStartOfAGuest) {
    openOnline();
    ASSERT_TRUE(buttonsOpen());
    // The scripted transport stays silent because the fixture has put the real backend in its
    // place.
    EXPECT_TRUE(transport->sent().empty());
    tapGuest();
    // The status and the whole log are collected only if the assertion fails, as the streamed
    // expression is not evaluated otherwise.
    ASSERT_TRUE(waitFor([&] { return signInEnded(); })) << [&] {
        std::string all = status() + "\n";
        for (const auto& rec : ctx().log().records()) all += rec.text + "\n";
        return all;
    }();
    // The wait above also accepts a reopened screen or a panel, so the landing itself is checked
    // separately.
    ASSERT_EQ(landed, 1);

    // The account the server made for this installation's id, with its coins and title data.
    const std::string device = account::DeviceUniqueIdentifier();
    EXPECT_EQ(device.size(), 32u);
    EXPECT_FALSE(ctx().prefs().hasKey("device.install_id"));  // secure storage only
    const std::string id = server.sqlText(
        "SELECT account_id FROM devices WHERE kind = 'android' AND device_id = ?1", device);
    ASSERT_EQ(r().PLAYFAB_ID, id);
    EXPECT_TRUE(r().IS_NEWLY_CREATED);
    // Compared with the server's own row and not with a fixed number, so the starting coins can
    // change without touching this test.
    EXPECT_EQ(r().BC_COIN, serverBalance(id));
    EXPECT_EQ(r().GAME_START_COIN, 100);
    EXPECT_EQ(r().DAILY_PRIZE_RESET_IN_SECONDS, 86400);
    EXPECT_TRUE(r().canAddOfflineCoins);
    EXPECT_EQ(LoginManager::run().targets.selectablePricesList.front(), 100);
    EXPECT_EQ(r().LAST_LOGIN_TIME, "");  // no login before this one
    // A new account's prize time starts at this login: no wheel yet, and the server keeps it.
    ASSERT_TRUE(r().LAST_PRIZE_TIME.has_value());
    // The record takes the server's time from the login, which is what makes the first wheel wait.
    EXPECT_EQ(*r().LAST_PRIZE_TIME, login().formattedServerTimeStr);
    EXPECT_FALSE(login().isDailyWheelPrize);
    // The prize time is saved by a request of its own, and its answer may come after the landing,
    // so the row has to be waited for.
    ASSERT_TRUE(waitFor([&] {
        return server.sqlText(
                   "SELECT value FROM user_data WHERE account_id = ?1 AND key = "
                   "'LAST_PRIZE_TIME'",
                   id) == *r().LAST_PRIZE_TIME;
    }));
    EXPECT_TRUE(r().isStatsLoaded && r().isCoinLoaded);
    EXPECT_EQ(ctx().prefs().getInt("LOGIN_TYPE"), account::AccountRecord::LOGIN_GUEST);
    EXPECT_EQ(ctx().prefs().getString("PLAYER_PLAYFAB_ID"), id);
    EXPECT_TRUE(LoginManager::run().isLogin);
    noSecretsLogged(*r().PLAYFAB_SESSION_TICKET);

    // Coins owed to this player from a failed addition come back at the next sign-in.
    AccountDataScript::OnPlayFabErrorAddCoin(40, {"ConnectionError", "", 0}, id);
    // Taken after the failure was booked: the server knows nothing of the 40 yet, so the later
    // balance must be exactly this plus 40.
    const long long before = serverBalance(id);

    // Second start: a guest is never signed in by itself; the same tap gives the same account.
    landed = 0;
    ASSERT_TRUE(ctx().scenes().loadNow("Online"));
    advanceFrames(2);
    EXPECT_TRUE(buttonsOpen());
    // The count of sessions still being 1 shows that entering the scene did not sign the guest in
    // behind the buttons.
    EXPECT_EQ(server.sqlText("SELECT count(*) FROM sessions WHERE account_id = ?1", id), "1");
    tapGuest();
    ASSERT_TRUE(waitFor([&] { return landed > 0; }));
    EXPECT_EQ(r().PLAYFAB_ID, id);
    EXPECT_FALSE(r().IS_NEWLY_CREATED);
    // This time there was a login before, so the server reports its time. At the first sign-in the
    // same field was empty.
    EXPECT_FALSE(r().LAST_LOGIN_TIME->empty());
    EXPECT_FALSE(login().isDailyWheelPrize);  // a day has not passed
    EXPECT_TRUE(engine::parseIso8601(*r().LAST_LOGIN_TIME).has_value());
    // The debt is paid by a request sent during the sign-in, so the balance may rise a little
    // after the landing.
    ASSERT_TRUE(waitFor([&] { return serverBalance(id) == before + 40; }));
    EXPECT_EQ(account::OwedCoinsFor(id), 0);
    noSecretsLogged(*r().PLAYFAB_SESSION_TICKET);
}

// An operator's typo in a stake list keeps the stakes of the previous login, not a part of them.
TEST_F(LoginFlowTest, ABadStakeListKeepsThePreviousLoginsStakes) {
    openOnline();
    tapGuest();
    ASSERT_TRUE(waitFor([&] { return landed > 0; }));
    // A copy, not a reference, as the second login works on the same list.
    const auto stakes = LoginManager::run().targets.selectablePricesList;
    // With a single stake, a list cut short after its first good entry could look the same as the
    // kept one.
    ASSERT_GT(stakes.size(), 1u);
    // The middle entry contains two capital letters instead of zeros. The numbers around it are
    // readable, so a lenient reader would end up with a partial list.
    setTitleData("ROOM_CREATION_GOLD_RANGE", "100,5OO,1000");
    landed = 0;
    ASSERT_TRUE(ctx().scenes().loadNow("Online"));
    advanceFrames(2);
    tapGuest();
    ASSERT_TRUE(waitFor([&] { return landed > 0; }));
    EXPECT_EQ(LoginManager::run().targets.selectablePricesList, stakes);
}

// The name sent is cut at 25 letters, whatever their width in bytes, and the server takes it.
TEST_F(LoginFlowTest, TheRandomDisplayNameIsCutInLettersNotBytes) {
    openOnline();
    tapGuest();
    ASSERT_TRUE(waitFor([&] { return landed > 0; }));
    const std::string id = *r().PLAYFAB_ID;
    // Counts the letters of a UTF-8 text by skipping the continuation bytes, whose top two bits
    // are 10. A two-byte letter such as "ş" thus counts once.
    auto letters = [](const std::string& s) {
        std::size_t n = 0;
        for (unsigned char c : s)
            if ((c & 0xC0) != 0x80) ++n;
        return n;
    };
    struct Case {
        const char* label;
        const char* prefix;
        std::size_t letters;
    };
    // The dot is sent as an underscore, followed by a random tail. "Deniz A_" has 8 letters and
    // the tail brings it to 22, below the limit. The third name already has 20, so just 5 letters
    // of the tail fit, and the last fills all 25 by itself.
    const Case cases[] = {
        {"Deniz A.", "Deniz A_", 22},
        {"Gökçegül Ş.", "Gökçegül Ş_", 25},  // 25 letters in 28 bytes: nothing cut
        {"Çağdaşşükrüğüşçöı Ö.", "Çağdaşşükrüğüşçöı Ö_", 25},
        {"Şşşşşşşşşşşşşşşşşşşşşşşşşş Ö.", "Şşşşşşşşşşşşşşşşşşşşşşşşş", 25},
    };
    for (const auto& c : cases) {
        // Emptying the column first means that any name found afterwards was sent in this case and
        // is not left from the one before.
        server.sqlText("UPDATE accounts SET display_name = NULL WHERE id = ?1", id);
        r().LABEL_DISPLAY_NAME = c.label;
        login().SetPlayerDisplayName();
        std::string sent;
        ASSERT_TRUE(waitFor([&] {
            sent = server.sqlText("SELECT display_name FROM accounts WHERE id = ?1", id);
            return sent != "<none>" && !sent.empty();
        })) << c.label;
        EXPECT_EQ(sent.rfind(c.prefix, 0), 0u) << sent;
        EXPECT_EQ(letters(sent), c.letters) << sent;
        // The name shown to the player keeps its dot and its full length: just the name that is
        // sent gets changed.
        EXPECT_EQ(r().LABEL_DISPLAY_NAME, c.label);
    }
}

TEST_F(LoginFlowTest, AnIPhoneSignsInWithItsOwnDeviceKind) {
    // The platform has to be set before the scene opens, because it decides whether the Apple
    // button is shown.
    ctx().settings().set("platform", "ios");
    openOnline();
    EXPECT_TRUE(login().appleLogBtnLobby->node().activeSelf());
    tapGuest();
    ASSERT_TRUE(waitFor([&] { return landed > 0; }));
    // The device is registered under its own kind, whereas the default platform in these tests is
    // stored as android.
    EXPECT_EQ(server.sqlText("SELECT kind FROM devices WHERE account_id = ?1", *r().PLAYFAB_ID),
              "ios");
}

TEST_F(LoginFlowTest, ABuildBelowTheMinimumStopsAtTheUpdatePanel) {
    // Both limits are written before the sign-in, which reads the title data on its way.
    setTitleData("minAndroidVersion", "58");
    setTitleData("currentAndroidVersion", "60");
    openOnline();
    tapGuest();
    ASSERT_TRUE(waitFor([&] { return login().updateGameVersionPanel_cannotResume->activeSelf(); }));
    // A few more frames give a sign-in that wrongly went on the chance to show itself before the
    // checks.
    advanceFrames(5);
    EXPECT_EQ(landed, 0);
    EXPECT_FALSE(r().PLAYFAB_ID.has_value());
    EXPECT_FALSE(login().updateGameVersionPanel_canResume->activeSelf());
}

TEST_F(LoginFlowTest, ANewerBuildOnTheServerOffersTheUpdateAndGoesOn) {
    // The minimum is left as the server has it. A higher current version alone offers the update
    // and does not stop the player.
    setTitleData("currentAndroidVersion", "60");
    openOnline();
    tapGuest();
    ASSERT_TRUE(waitFor([&] { return landed > 0; }));
    EXPECT_TRUE(login().updateGameVersionPanel_canResume->activeSelf());
    EXPECT_TRUE(r().PLAYFAB_ID.has_value());
}

// Each failure ends at the open buttons with its message; none hangs.
TEST_F(LoginFlowTest, FailuresEndAtTheButtonsWithTheirMessage) {
    // Two kinds of failure are tried: a port where the connection is refused, and one that accepts
    // it and stays silent. The silent one gets a limit of 300 milliseconds to keep the test short.
    SilentPort silent;
    auto deadHttp = std::make_shared<backend::HttpTransport>(*http, "http://127.0.0.1:1", 2000);
    auto silentHttp = std::make_shared<backend::HttpTransport>(
        *http, "http://127.0.0.1:" + std::to_string(silent.port()), 300);
    backend::BackendClient down(deadHttp), mute(silentHttp);
    openOnline("tr");
    for (backend::IBackend* b :
         {static_cast<backend::IBackend*>(&down), static_cast<backend::IBackend*>(&mute)}) {
        // Each round begins at the open buttons that the round before has to have restored, which
        // tapGuest checks first.
        use(b);
        tapGuest();
        // The waiting sign shows while the request runs and must be gone again once the buttons
        // are back.
        EXPECT_TRUE(ui()->handGlassLeaderboard->activeSelf());
        ASSERT_TRUE(waitFor([&] { return buttonsOpen(); }));
        // Both failures lead to the same text in the language the scene was opened with.
        EXPECT_EQ(status(), "Lütfen internet bağlantınızı kontrol ediniz.");
        EXPECT_FALSE(ui()->handGlassLeaderboard->activeSelf());
        EXPECT_FALSE(login().onLoginPanel->activeSelf());
        EXPECT_FALSE(r().PLAYFAB_ID.has_value());
        EXPECT_EQ(landed, 0);
    }
}

TEST_F(LoginFlowTest, ABannedAccountSeesThePanelAndIsForgotten) {
    openOnline();
    tapGuest();
    ASSERT_TRUE(waitFor([&] { return landed > 0; }));
    const std::string id = *r().PLAYFAB_ID;
    // The ban comes after a good first sign-in, so there is a stored login that has to be
    // forgotten.
    server.sqlExec("UPDATE accounts SET banned = 1 WHERE id = ?1", id);
    ASSERT_TRUE(ctx().scenes().loadNow("Online"));
    advanceFrames(2);
    tapGuest();
    ASSERT_TRUE(waitFor([&] { return ui()->youHaveBeenBannedPanel->activeSelf(); }));
    // The default of -1 tells a login type that was reset to 0 from one that is missing.
    EXPECT_EQ(ctx().prefs().getInt("LOGIN_TYPE", -1), 0);
    // The counter was not reset, so 1 is the landing from before the ban and the banned sign-in
    // added none.
    EXPECT_EQ(landed, 1);
}

}  // namespace

namespace {

namespace social = services::social;

class SocialLoginTest : public LoginFlowTest {
  protected:
    int lobbyPanels = 0;
    // The base part must come first because it sets up the backend and the server settings. The
    // overlays provide the login dialog that the tests type into.
    void SetUp() override {
        LoginFlowTest::SetUp();
        services::overlay::InstallServiceOverlays(ctx());
        account::AccountNeighbours::current().showLobbyPanel = [this](bool) { ++lobbyPanels; };
    }
    social::SocialStandIn& sdk() { return *social::SocialStandInOf(); }
    // The pointer is tested before it is used, because newProfile installs a null one and the
    // dialog may be asked about in between.
    bool dialogOpen() { return social::SocialStandInOf() && sdk().loginDialog().has_value(); }
    // The player types into the social network's dialog and signs in there.
    void typeInDialog(const std::string& name, const std::string& password) {
        // The dialog opens some frames after the button was pressed. Submitting before that would
        // be refused.
        ASSERT_TRUE(waitFor([&] { return dialogOpen(); }));
        ASSERT_TRUE(sdk().SubmitLogin(name, password));
    }
    // Gives the error text if the line exists and is visible, and an empty string otherwise, so
    // callers can wait for it to become non-empty.
    std::string dialogMessage() {
        auto* n = find("PlatformOverlays/SocialLogin/Box/Error");
        return n && n->activeInHierarchy() ? n->get<engine::Text>()->text : std::string();
    }
    // A fresh profile on another device: no preferences, no secure storage.
    void newProfile() {
        // The record lives on across scene loads, so it is replaced together with the stored data.
        // Otherwise the old id could make the new profile look signed in.
        ctx().prefs().deleteAll();
        ctx().secure().clear();
        social::InstallSocial(nullptr);
        r() = account::AccountRecord{};
    }
};

TEST_F(SocialLoginTest, SignInLinkResumeLogoutAndASecondProfile) {
    openOnline();
    login().facebookLogBtnLobby->pointerClick();
    typeInDialog("Deniz Ak", "kırmızı-7");
    ASSERT_TRUE(waitFor([&] { return landed > 0; }));
    // The lobby panel is shown once for this sign-in, not again for each reply that arrives.
    EXPECT_EQ(lobbyPanels, 1);
    const std::string id = *r().PLAYFAB_ID;
    EXPECT_EQ(r().LOGIN_TYPE, account::AccountRecord::LOGIN_FACEBOOK);
    EXPECT_EQ(ctx().prefs().getInt("LOGIN_TYPE"), account::AccountRecord::LOGIN_FACEBOOK);
    EXPECT_EQ(ctx().prefs().getString("FBOOK_NAME"), "Deniz Ak");
    EXPECT_EQ(ctx().prefs().getString("FBOOK_PLAYFAB_ID"), id);
    const std::string token = ctx().secure().get("FBOOK_ACCESS_TOKEN").value_or("");
    // The length check makes sure that the search of the log looks for a real token and not for a
    // short text that could match by chance.
    ASSERT_GT(token.size(), 20u);
    // The token belongs in secure storage, and this shows that no copy lies in the ordinary
    // preferences.
    EXPECT_FALSE(ctx().prefs().hasKey("FBOOK_ACCESS_TOKEN"));
    noSecretsLogged(token);
    noSecretsLogged(*r().PLAYFAB_SESSION_TICKET);

    // The next start resumes the stored social login without the dialog.
    landed = 0;
    ASSERT_TRUE(ctx().scenes().loadNow("Online"));
    // Nobody presses a button here: loading the scene is enough to resume the login. The guest in
    // the earlier test had to tap again.
    ASSERT_TRUE(waitFor([&] { return landed > 0; }));
    EXPECT_FALSE(dialogOpen());
    EXPECT_EQ(r().PLAYFAB_ID, id);

    // The settings' log-out forgets it: buttons, no name, nothing resumed at the next start.
    r().LABEL_DISPLAY_NAME = "Deniz A.";
    ui()->OpenCloseSettingsPanel();
    // Half a second of frames lets the settings panel finish opening before its button is used.
    advanceFrames(30);
    ui()->facebookBtnInSettings->pointerClick();
    advanceFrames(2);
    EXPECT_FALSE(r().LABEL_DISPLAY_NAME.has_value());
    EXPECT_EQ(ctx().prefs().getInt("LOGIN_TYPE"), 0);
    // A forgotten token is stored as one blank and not removed, so code that looks for a stored
    // token has to treat the blank as none.
    EXPECT_EQ(ctx().secure().get("FBOOK_ACCESS_TOKEN"), " ");
    EXPECT_TRUE(buttonsOpen());
    landed = 0;
    // A resume would begin when the scene loads. After three frames the buttons are still open and
    // nothing has landed.
    ASSERT_TRUE(ctx().scenes().loadNow("Online"));
    advanceFrames(3);
    EXPECT_TRUE(buttonsOpen());
    EXPECT_EQ(landed, 0);

    // Another installation signs in to the same social account and gets the same player.
    newProfile();
    ASSERT_TRUE(ctx().scenes().loadNow("Online"));
    advanceFrames(2);
    login().facebookLogBtnLobby->pointerClick();
    typeInDialog("Deniz Ak", "kırmızı-7");
    ASSERT_TRUE(waitFor([&] { return landed > 0; }));
    // The player is found through the social account and not through the device, whose stored data
    // was just cleared.
    EXPECT_EQ(r().PLAYFAB_ID, id);
}

TEST_F(SocialLoginTest, AWrongPasswordStaysInTheDialogWithItsMessage) {
    // Asking the server for a token registers the name, so the password typed below meets an
    // existing account and is wrong for it.
    ASSERT_EQ(server.socialToken("Ece").size() > 0, true);  // "Ece" is registered elsewhere
    openOnline("de");
    login().facebookLogBtnLobby->pointerClick();
    typeInDialog("Ece", "not-her-password");
    ASSERT_TRUE(waitFor([&] { return !dialogMessage().empty(); }));
    // A search with start position 0 tests for the beginning alone, so more text may follow the
    // refusal.
    EXPECT_EQ(dialogMessage().rfind("Anmeldung abgelehnt.", 0), 0u) << dialogMessage();
    EXPECT_TRUE(dialogOpen());
    EXPECT_FALSE(r().PLAYFAB_ID.has_value());
    // The refusal came from the social network's part, before any game account was created or
    // linked.
    EXPECT_EQ(server.sqlText("SELECT count(*) FROM accounts WHERE social_id IS NOT NULL"), "0");
    // Giving up in the dialog brings the buttons back.
    ASSERT_TRUE(sdk().CancelLogin());
    ASSERT_TRUE(waitFor([&] { return buttonsOpen(); }));
    EXPECT_EQ(landed, 0);
}

TEST_F(SocialLoginTest, AGuestLinkedToTheSocialAccountKeepsItsPlayer) {
    openOnline();
    tapGuest();
    ASSERT_TRUE(waitFor([&] { return landed > 0; }));
    const std::string guest = *r().PLAYFAB_ID;
    // The link ends in a landing of its own, so the guest's landing has to be forgotten before the
    // link starts.
    landed = 0;
    // The settings panel's social button links the guest.
    ui()->OpenCloseSettingsPanel();
    advanceFrames(30);
    ui()->facebookBtnInSettings->pointerClick();
    typeInDialog("Mert", "mavi");
    ASSERT_TRUE(waitFor([&] { return landed > 0; }));
    // Linking must add the social login to the guest's account. A different id here would mean
    // that the guest had lost the progress.
    EXPECT_EQ(r().PLAYFAB_ID, guest);
    EXPECT_EQ(ctx().prefs().getInt("LOGIN_TYPE"), account::AccountRecord::LOGIN_FACEBOOK);
    EXPECT_NE(server.sqlText("SELECT social_id FROM accounts WHERE id = ?1", guest), "<none>");
    // From now on the social login signs in to the former guest, here and elsewhere.
    newProfile();
    ASSERT_TRUE(ctx().scenes().loadNow("Online"));
    advanceFrames(2);
    landed = 0;
    login().facebookLogBtnLobby->pointerClick();
    typeInDialog("Mert", "mavi");
    ASSERT_TRUE(waitFor([&] { return landed > 0; }));
    // With a cleared device the old player can be reached only through the social account, which
    // proves that the link is kept by the server.
    EXPECT_EQ(r().PLAYFAB_ID, guest);
}

// The link lands through the profile reply alone: it must dress the lobby as a social login.
TEST_F(SocialLoginTest, ALinkedGuestLandsWithTheSocialPicture) {
    int socialPictures = 0, linkButtons = 0;
    auto& n = account::AccountNeighbours::current();
    // These replace hooks that outlive the test body and hold references to its local counters,
    // which is why they are set to null at the end.
    n.loadFacebookImgInLobby = [&] { ++socialPictures; };
    n.showLinkWithFbButton = [&] { ++linkButtons; };
    openOnline();
    tapGuest();
    ASSERT_TRUE(waitFor([&] { return landed > 0; }));
    // A guest gets the button that offers the link and no social picture.
    EXPECT_EQ(linkButtons, 1);
    EXPECT_EQ(socialPictures, 0);
    landed = 0;
    ui()->OpenCloseSettingsPanel();
    advanceFrames(30);
    ui()->facebookBtnInSettings->pointerClick();
    typeInDialog("Selin", "yeşil-3");
    ASSERT_TRUE(waitFor([&] { return landed > 0; }));
    EXPECT_EQ(socialPictures, 1);
    // Still 1 from the guest's landing: the second landing chose the picture instead of offering
    // the link again.
    EXPECT_EQ(linkButtons, 1);
    // The counters go out of scope now, and a later call through these hooks would write to dead
    // variables.
    n.loadFacebookImgInLobby = nullptr;
    n.showLinkWithFbButton = nullptr;
}

TEST_F(SocialLoginTest, AppleSignInOnAnIPhone) {
    ctx().settings().set("platform", "ios");
    // The Apple sign-in goes through the online services, which need the test server's address and
    // the shared HTTP client before the scene is opened.
    services::online::Endpoint e;
    e.http = http.get();
    e.host = "127.0.0.1";
    e.port = server.port();
    services::online::Attach(ctx(), e);
    openOnline();
    login().appleLogBtnLobby->pointerClick();
    ASSERT_TRUE(waitFor([&] { return landed > 0; }));
    const std::string id = *r().PLAYFAB_ID;
    EXPECT_NE(server.sqlText("SELECT apple_sub FROM accounts WHERE id = ?1", id), "<none>");
    EXPECT_EQ(ctx().prefs().getInt("LOGIN_TYPE"), account::AccountRecord::APPLE_ID_LOGIN);
    noSecretsLogged(login().appleUserID);
    // A stored Apple login is resumed only while a match waits to be rejoined; then a new Apple
    // sign-in gets the token first.
    landed = 0;
    ASSERT_TRUE(ctx().scenes().loadNow("Online"));
    // The login type is stored but no match is waiting, so the buttons stay open, unlike with a
    // stored social login.
    advanceFrames(3);
    EXPECT_TRUE(buttonsOpen());
    // A remembered room name is what marks a match as waiting. With it, the same scene load
    // resumes without a tap.
    ctx().prefs().setString("LastPlayedRoomName", "room-1");
    ASSERT_TRUE(ctx().scenes().loadNow("Online"));
    ASSERT_TRUE(waitFor([&] { return landed > 0; }));
    EXPECT_EQ(r().PLAYFAB_ID, id);
    // An empty endpoint detaches the services from the HTTP client, which is destroyed with the
    // fixture.
    services::online::Attach(ctx(), {});
}

}  // namespace

namespace {

TEST_F(SocialLoginTest, ARefusedStoredTokenAsksTheNetworkAgainOnce) {
    // A stored social login whose token the backend does not accept.
    ctx().prefs().setInt("LOGIN_TYPE", account::AccountRecord::LOGIN_FACEBOOK);
    // The text has the place of a token but no account behind it, so the resume fails at the
    // backend and not for want of a token.
    ctx().secure().set("FBOOK_ACCESS_TOKEN", "not-a-token-of-this-network");
    openOnline("en");
    // The refusal forgets the token and opens the network's own login instead.
    ASSERT_TRUE(waitFor([&] { return dialogOpen(); }));
    EXPECT_EQ(ctx().secure().get("FBOOK_ACCESS_TOKEN"), " ");
    // The one retry is spent as soon as the dialog opens. The flag keeps a token that is refused
    // again from opening dialog after dialog.
    EXPECT_FALSE(login().canTryToReconnectFacebook);
    typeInDialog("Sena", "yeşil");
    ASSERT_TRUE(waitFor([&] { return landed > 0; }));
    EXPECT_EQ(r().LOGIN_TYPE, account::AccountRecord::LOGIN_FACEBOOK);

    // A second refusal in the same scene entry ends at the buttons with the message.
    login().onFacebookLogout(false);
    // A token in the record lets the button go straight to the backend, where it is refused,
    // instead of asking the network for a new one.
    r().FBOOK_ACCESS_TOKEN = "still-not-a-token";
    login().onFacebookLoginClicked();
    ASSERT_TRUE(waitFor([&] { return buttonsOpen(); }));
    // The first refusal opened the dialog. This one must not, and shows the message at the buttons
    // instead.
    EXPECT_FALSE(dialogOpen());
    EXPECT_EQ(status(), "Sign-in failed...");
}

}  // namespace

namespace {

TEST_F(LoginFlowTest, TheDevicesCountersWinAndReachTheServerWhenTheSyncIsDue) {
    openOnline();
    tapGuest();
    ASSERT_TRUE(waitFor([&] { return landed > 0; }));
    const std::string id = *r().PLAYFAB_ID;
    EXPECT_FALSE(login().canUpdatePlayfabVariables);  // a new account's first sync is not due

    // The server holds 35 wins and a sync 25 hours before this login; the device holds 40.
    const auto last = std::chrono::system_clock::time_point(std::chrono::seconds(
        std::stoll(server.sqlText("SELECT last_login FROM accounts WHERE id = ?1", id))));
    // 25 hours is just over a day, enough for the sync to be due at the next login.
    const std::string before = engine::toIso8601(last - std::chrono::hours(25));
    server.sqlExec(
        "INSERT OR REPLACE INTO user_data(account_id, key, value, updated) "
        "VALUES (?1, 'NUM_WIN', '35', 0)",
        id);
    server.sqlExec(
        "INSERT OR REPLACE INTO user_data(account_id, key, value, updated) "
        "VALUES (?1, 'LAST_PLAYFAB_VARIABLES_UPDATE_TIME', ?2, 0)",
        id, before);
    // Counters are kept encoded on the device, so the test has to store the value in the same form
    // for it to be read back as 40.
    ctx().prefs().setString("NUM_WIN", AccountCodec::Encrypt("40"));
    // The difference between device and server clocks enters the calculation. Fixing the clock
    // keeps it near zero and makes the stored sync time predictable.
    ctx().wallClock().setFixed(last);  // the device's clock agrees with the server's
    // Read before the second login, which writes its own time over it. The server is expected to
    // receive this older value.
    const std::string deviceSync =
        AccountCodec::Decrypt(ctx().prefs().getString("LAST_PLAYFAB_VARIABLES_UPDATE_TIME"));

    landed = 0;
    ASSERT_TRUE(ctx().scenes().loadNow("Online"));
    advanceFrames(2);
    tapGuest();
    ASSERT_TRUE(waitFor([&] { return landed > 0; }));
    // The device's 40 wins over the server's 35.
    EXPECT_EQ(r().NUM_WIN, 40);
    auto serverValue = [&](const char* key) {
        return server.sqlText(
            std::string("SELECT value FROM user_data WHERE account_id = ?1 AND key = '") + key +
                "'",
            id);
    };
    // The landing does not wait for the sync, so the server's row may follow a little later.
    ASSERT_TRUE(waitFor([&] { return serverValue("NUM_WIN") == "40"; }));
    // The server keeps the device's previous sync time; the device the time of this one.
    EXPECT_EQ(serverValue("LAST_PLAYFAB_VARIABLES_UPDATE_TIME"), deviceSync);
    EXPECT_EQ(AccountCodec::Decrypt(ctx().prefs().getString("LAST_PLAYFAB_VARIABLES_UPDATE_TIME")),
              engine::toIso8601(last));
    // Once the sync has gone through the flag is taken back, so later changes wait for the next
    // period.
    EXPECT_TRUE(waitFor([&] { return !login().canUpdatePlayfabVariables; }));
}

TEST_F(LoginFlowTest, TheSyncIsDueFromTheFullPeriodAfterTheHourOffset) {
    openOnline();
    // The same manager serves all the cases, so each one sets the hour difference again before
    // asking.
    auto& m = login();
    const auto lastLogin = *engine::parseIso8601("2026-03-10T12:00:00Z");
    LoginManager::run().targets.PLAYFAB_UPDATE_IN_HOURS = 24;
    struct Case {
        const char* what;
        const char* lastSync;
        double hourDifference;
        bool due;
    };
    // From 12:30 on one day to 12:00 on the next are 23.5 hours. An offset of 0.9 is cut to 0 and
    // leaves that short of 24, while 1.2 is cut to 1 and gives 24.5. Exactly 24 hours is already
    // due.
    const Case cases[] = {
        {"23.5 hours", "2026-03-09T12:30:00Z", 0, false},
        {"24 hours", "2026-03-09T12:00:00Z", 0, true},
        {"23.5 hours on a clock 0.9 hours ahead (cut to 0)", "2026-03-09T12:30:00Z", 0.9, false},
        {"23.5 hours plus a whole hour of offset", "2026-03-09T12:30:00Z", 1.2, true},
    };
    for (const auto& c : cases) {
        m.hourDifferenceFromLocal = c.hourDifference;
        EXPECT_EQ(m.CanUpdatePlayfabVariables(c.lastSync, lastLogin), c.due) << c.what;
    }
    // Set to true so that an overwrite by the failed reading would show. The returned false and
    // the stored flag are two separate things here.
    m.canUpdatePlayfabVariables = true;
    EXPECT_FALSE(m.CanUpdatePlayfabVariables("yesterday", lastLogin));
    EXPECT_TRUE(m.canUpdatePlayfabVariables);  // unreadable: unchanged
}

}  // namespace

namespace {

TEST_F(LoginFlowTest, ReopeningTheButtonsDuringTheirClosingKeepsThemShown) {
    openOnline();
    auto& m = login();
    // The fade changes the picture's alpha, so a button can be active and pressable and still be
    // invisible. This is why the tests look at the colour too.
    auto alpha = [](engine::Button* b) { return b->node().get<engine::Image>()->color().a; };
    m.CloseLoginPanelButtons();
    // Presses are refused from the first moment, long before the fade has finished.
    EXPECT_FALSE(guestButton().interactable);
    advanceFrames(60);  // a whole second: the closing ends hidden
    EXPECT_FALSE(guestButton().node().activeSelf());
    EXPECT_FALSE(m.facebookLogBtnLobby->node().activeSelf());

    m.OpenLoginPanelButtons();
    // The undisturbed opening is checked first, so a failure in the second half points to the
    // interruption.
    advanceFrames(60);
    ASSERT_TRUE(buttonsOpen());
    EXPECT_FLOAT_EQ(alpha(&guestButton()), 1.f);

    m.CloseLoginPanelButtons();
    advanceFrames(20);  // a third of a second into the closing
    m.OpenLoginPanelButtons();
    // A whole second is longer than what was left of the closing. If its end still came, it would
    // have hidden the buttons by now.
    advanceFrames(60);
    EXPECT_TRUE(buttonsOpen());
    EXPECT_FLOAT_EQ(alpha(&guestButton()), 1.f);
    EXPECT_FLOAT_EQ(alpha(m.facebookLogBtnLobby.get()), 1.f);
}

}  // namespace

namespace {

namespace rooms = services::rooms;

// The sign-in's hand-overs to the neighbours of the Online half, as they come.
class HandOverTest : public LoginFlowTest {
  protected:
    // One entry for each hand-over in the order of the calls. The tests compare either the whole
    // sequence or the presence of single names.
    std::vector<std::string> calls;
    // -1 means not yet, as engine times are not negative. The difference between the two gives the
    // delay of the push key.
    double landedAt = -1, pushKeyAt = -1;
    std::string pushToken;
    // What the offer hook does is chosen by the tests: it turns the offer on, leaves it off or
    // throws.
    bool offerTurnsOn = false, offerFails = false;
    // Declared before the client, so the client is destroyed while its server still exists.
    rooms::FakeRoomServer fakeRooms;
    std::unique_ptr<rooms::RoomClient> roomClient;

    void SetUp() override {
        LoginFlowTest::SetUp();
        auto& n = account::AccountNeighbours::current();
        // Builds a hook that just records its name. The inner lambda keeps the pointer, which is
        // fine for string literals because they live as long as the program.
        auto rec = [this](const char* name) { return [this, name] { calls.push_back(name); }; };
        n.sendItDownFacebookBlockedInfoPanel = rec("sendItDownFacebookBlockedInfoPanel");
        n.clearLeaderBoardLists = rec("clearLeaderBoardLists");
        n.connectToChatServer = rec("connectToChatServer");
        n.loadFacebookImgInLobby = rec("loadFacebookImgInLobby");
        n.showLinkWithFbButton = rec("showLinkWithFbButton");
        n.readSpecialOfferTitleData = [this](const std::map<std::string, std::string>&) {
            calls.push_back("readSpecialOfferTitleData");
            // The name is recorded before the throw, so the call shows in the list even when the
            // offer cannot be read.
            if (offerFails) throw std::runtime_error("unreadable offer");
            r().isOfferActive = offerTurnsOn;
        };
        n.addFilterPrices = rec("addFilterPrices");
        n.cancelDecreaseTimeAndWriteOnText = rec("cancelDecreaseTimeAndWriteOnText");
        n.initializeSpecialOffer = rec("initializeSpecialOffer");
        n.closeDiscountWarningPanel = rec("closeDiscountWarningPanel");
        n.checkDailyOffer = rec("checkDailyOffer");
        // Replaces the counting hook from the base fixture, so it has to count the landing as
        // well, or every wait on landed would run out.
        n.landLobbyIfWaiting = [this] {
            calls.push_back("landLobbyIfWaiting");
            landedAt = now();
            ++landed;
        };
        n.connectToPhotonNetwork = rec("connectToPhotonNetwork");
        n.checkPendingGameInvitation = rec("checkPendingGameInvitation");
        n.pushKey = [this](const std::string& token) {
            calls.push_back("pushKey");
            pushKeyAt = now();
            pushToken = token;
        };
        n.loadInGamePlayerResultFacebookBlocked = [this](const nlohmann::json&) {
            calls.push_back("loadInGamePlayerResultFacebookBlocked");
        };
        n.loadPlayerInfoOnErrorFacebookBlocked = rec("loadPlayerInfoOnErrorFacebookBlocked");

        auto* app = &ctx();
        roomClient = std::make_unique<rooms::RoomClient>(
            fakeRooms.connector(), [app](std::function<void()> fn) { app->dispatch().post(fn); });
        account::OnlineServices::current().rooms = roomClient.get();
    }
    void TearDown() override {
        // The shared services hold a plain pointer to the room client, so it is cleared before the
        // client is destroyed with the fixture.
        account::OnlineServices::current().rooms = nullptr;
        LoginFlowTest::TearDown();
    }
    bool called(const std::string& name) const {
        return std::find(calls.begin(), calls.end(), name) != calls.end();
    }
    // The guest signs in and the sequence runs through its delayed push key.
    void signInAsGuest() {
        tapGuest();
        ASSERT_TRUE(waitFor([&] { return landed > 0; }));
        // The push key comes after the landing. Waiting for it here keeps a late call from falling
        // into the next case, after its list was cleared.
        ASSERT_TRUE(waitFor([&] { return pushKeyAt >= 0; }));
    }
};

TEST_F(HandOverTest, AGuestSignInHandsOverInTheSequencesOrder) {
    // The connection to the chat depends on this value, so without it the expected list would lack
    // that entry.
    setTitleData("PHOTON_CHAT_MESSAGING_FOR_INVITE", "1");
    openOnline();
    // The room creator's solo-bidding label, which the sequence names.
    auto* loc = LocalizationManager::instance();
    ASSERT_NE(loc, nullptr);
    // The label is made here because the sequence writes its text, which is checked at the end.
    loc->shell.soloBiddingText = &root().addChild("SoloBidding")->add<engine::Text>();
    // Both are switched off first, so finding them on afterwards is the work of the sign-in.
    ui()->canOpenScrathNotification = false;
    ui()->canUseSettings = false;
    tapGuest();
    ASSERT_TRUE(waitFor([&] { return landed > 0; }));
    EXPECT_FALSE(called("pushKey"));  // not with the sequence: two seconds later
    ASSERT_TRUE(waitFor([&] { return pushKeyAt >= 0; }));

    // The whole list is compared, so a missing, extra or repeated call fails just as a changed
    // order does.
    const std::vector<std::string> expected = {
        "sendItDownFacebookBlockedInfoPanel",
        "clearLeaderBoardLists",
        "connectToChatServer",
        "showLinkWithFbButton",
        "readSpecialOfferTitleData",
        "addFilterPrices",
        "cancelDecreaseTimeAndWriteOnText",
        "closeDiscountWarningPanel",  // the offer stayed off
        "checkDailyOffer",
        "landLobbyIfWaiting",
        "connectToPhotonNetwork",  // the room service was not connected
        "checkPendingGameInvitation",
        "pushKey",
    };
    EXPECT_EQ(calls, expected);
    // Times are sums of frame steps, so the lower bound allows for rounding. The upper bound
    // leaves two frames for the delay to be noticed.
    EXPECT_GE(pushKeyAt - landedAt, 2.0 - 1e-9);
    EXPECT_LT(pushKeyAt - landedAt, 2.0 + 2 * engine::Engine::kFrame);
    EXPECT_EQ(pushToken, services::push::PushTokens().Token());
    EXPECT_TRUE(ui()->canOpenScrathNotification);
    EXPECT_TRUE(ui()->canUseSettings);
    ASSERT_TRUE(loc->shell.soloBiddingText);
    EXPECT_EQ(loc->shell.soloBiddingText->text, "SELECT TURN");
}

TEST_F(HandOverTest, EachHandOverRunsOnlyUnderItsCondition) {
    // An empty optional means that the key is missing from the title data, which is not the same
    // as a key with the value 0.
    struct Case {
        const char* what;
        std::optional<const char*> chatFlag;  // title data PHOTON_CHAT_MESSAGING_FOR_INVITE
        bool roomsConnected;
        bool offerOn, offerFails;
        std::optional<const char*> cmpEnabled;  // title data CMP_ENABLED
        bool chat, connectRooms, offerStarted, consent;
    };
    // The chat needs exactly "1": both "0" and "2" leave it off. The consent step depends on the
    // key being there, whatever its value, so "0" starts it too. The room service is connected
    // only if it was not connected already.
    const Case cases[] = {
        {"chat switched on, offer on, consent key 0", "1", false, true, false, "0", true, true,
         true, true},
        {"chat switched off", "0", false, false, false, std::nullopt, false, true, false, false},
        {"no chat key, rooms already connected", std::nullopt, true, false, false, "1", false,
         false, false, true},
        {"an unreadable offer is switched off", "2", false, true, true, std::nullopt, false, true,
         false, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // The server keeps its title data through all the cases, so the two keys are removed
        // before a case sets its own.
        server.sqlExec(
            "DELETE FROM title_data WHERE key IN ('PHOTON_CHAT_MESSAGING_FOR_INVITE', "
            "'CMP_ENABLED')");
        if (c.chatFlag) setTitleData("PHOTON_CHAT_MESSAGING_FOR_INVITE", *c.chatFlag);
        if (c.cmpEnabled) setTitleData("CMP_ENABLED", *c.cmpEnabled);
        // Brings the room client from wherever the last case left it to the state this case needs,
        // and waits, since connecting and disconnecting both take some frames.
        if (c.roomsConnected && !roomClient->connected()) {
            roomClient->connect({"2", rooms::FakeRoomServer::ticketFor("0123456789ABCDEF")});
            ASSERT_TRUE(waitFor([&] { return roomClient->connectedAndReady(); }));
        } else if (!c.roomsConnected && roomClient->connected()) {
            roomClient->disconnect();
            ASSERT_TRUE(waitFor([&] { return !roomClient->connected(); }));
        }
        offerTurnsOn = c.offerOn;
        offerFails = c.offerFails;
        // The record, the list and the times are cleared together. A push time left over from the
        // last case would end the wait for the push key at once.
        r() = account::AccountRecord{};
        calls.clear();
        landed = 0;
        pushKeyAt = -1;
        // The game starts in the offline menus, which make the run's ad manager.
        app::installScenes(ctx());
        ASSERT_TRUE(ctx().scenes().loadNow("Offline"));
        advanceFrames(2);
        openOnline();
        auto* ads = shop::AdManager::instance();
        ASSERT_NE(ads, nullptr);
        // Cleared after the scenes have run, so that a true value below comes from this sign-in.
        ads->isCMPInit = false;
        signInAsGuest();

        EXPECT_EQ(called("connectToChatServer"), c.chat);
        EXPECT_EQ(called("connectToPhotonNetwork"), c.connectRooms);
        EXPECT_EQ(called("initializeSpecialOffer"), c.offerStarted);
        // Exactly one of the two follows the offer: it is started or its warning panel is closed.
        EXPECT_EQ(called("closeDiscountWarningPanel"), !c.offerStarted);
        if (c.offerFails) {
            // This case also asks for the offer to be on, but the hook throws before it gets
            // there, and the sign-in still runs to its end with the offer off.
            EXPECT_FALSE(r().isOfferActive);
        }
        EXPECT_EQ(ads->isCMPInit, c.consent);
        // A guest: the link button, never the social picture; no migration without the switches.
        EXPECT_TRUE(called("showLinkWithFbButton"));
        EXPECT_FALSE(called("loadFacebookImgInLobby"));
        EXPECT_FALSE(called("loadPlayerInfoOnErrorFacebookBlocked"));
        EXPECT_FALSE(called("loadInGamePlayerResultFacebookBlocked"));
    }
}

// A device that held a social account, signing in as a guest while social sign-in is blocked,
// asks the server for that account's progress.
TEST_F(HandOverTest, ABlockedSocialAccountsProgressIsAskedForOnlyWithBothSwitches) {
    // A real account of another device stands in for the old social one, so the request names an
    // id that the server knows.
    const std::string legacy = server.guest("another-installation").first;
    struct Case {
        const char* what;
        bool blocked, link;
        std::optional<std::string> storedSocialId;
        bool asked;
    };
    // The request needs both switches and a stored id that is not empty. Each of the other cases
    // takes away one of these.
    const Case cases[] = {
        {"both switches and a stored id", true, true, legacy, true},
        {"only the block", true, false, legacy, false},
        {"only the link", false, true, legacy, false},
        {"no stored id", true, true, std::nullopt, false},
        {"an empty stored id", true, true, std::string(), false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        r() = account::AccountRecord{};
        // The two switches come from the remote info file, read again for each case.
        const std::string file =
            nlohmann::json{{"FB_API_BLOCKED", c.blocked}, {"FB_LINK", c.link}}.dump();
        // The answer is posted and so arrives in a later frame, as a download would. The text is
        // captured by value because the local string ends with the round.
        shop::RemoteInfoFetcher() = [this, file](const std::string&, auto done) {
            ctx().dispatch().post([done, file] { done(file); });
        };
        // Removed first, because a case without an id must find no key at all and not the one
        // stored by the case before.
        ctx().prefs().deleteKey("FBOOK_PLAYFAB_ID");
        if (c.storedSocialId) ctx().prefs().setString("FBOOK_PLAYFAB_ID", *c.storedSocialId);
        calls.clear();
        landed = 0;
        pushKeyAt = -1;
        openOnline();
        // Asks for the info file after the scene is open and before the tap, so the switches are
        // in the record when the sign-in reads them.
        shop::HouseAds::instance()->CheckForLatestInfo();
        advanceFrames(2);
        // Makes sure that the switches have arrived. Otherwise a case that expects no request
        // could pass for the wrong reason.
        ASSERT_EQ(r().FB_API_BLOCKED, c.blocked);
        ASSERT_EQ(r().FB_LINK, c.link);
        signInAsGuest();
        if (c.asked) {
            // The other account is no social account of this installation: the server refuses.
            ASSERT_TRUE(waitFor([&] { return called("loadPlayerInfoOnErrorFacebookBlocked"); }));
            EXPECT_EQ(r().LEGACY_FACEBOOK_PLAYFAB_ID, legacy);
        } else {
            // Nothing can be waited for when no request is expected, so a few frames give a wrong
            // one time to show.
            advanceFrames(10);
            EXPECT_FALSE(called("loadPlayerInfoOnErrorFacebookBlocked"));
        }
        EXPECT_FALSE(called("loadInGamePlayerResultFacebookBlocked"));
    }
}

// A ticket the server no longer takes: coins won after it are owed, nobody is signed out, no
// message shows, and the next sign-in pays them.
TEST_F(LoginFlowTest, CoinsWonWithAnExpiredTicketArePaidAtTheNextSignIn) {
    openOnline();
    tapGuest();
    ASSERT_TRUE(waitFor([&] { return landed > 0; }));
    const std::string id = *r().PLAYFAB_ID;
    // Copied now, because the next sign-in puts a new ticket in the record and the old one is
    // still needed for the log search.
    const std::string oldTicket = *r().PLAYFAB_SESSION_TICKET;
    const long long before = serverBalance(id);
    const int coinsShown = r().BC_COIN;
    // 31 days are one more than the ticket lasts, so the server refuses it while the client still
    // believes it is signed in.
    server.advance(31 * 86400);  // past the test server's ticket lifetime of 30 days

    AccountDataScript::SaveCoinState(40, false);
    // The refusal has to travel back before the coins are booked as owed, so this is waited for
    // and not read at once.
    ASSERT_TRUE(waitFor([&] { return account::OwedCoinsFor(id) == 40; }));
    EXPECT_EQ(serverBalance(id), before);
    // The shown balance follows the server, so the 40 coins do not appear until they are really
    // paid.
    EXPECT_EQ(r().BC_COIN, coinsShown);
    EXPECT_EQ(r().PLAYFAB_ID, id);  // still signed in
    EXPECT_FALSE(buttonsOpen());
    noSecretsLogged(oldTicket);

    landed = 0;
    ASSERT_TRUE(ctx().scenes().loadNow("Online"));
    advanceFrames(2);
    tapGuest();
    ASSERT_TRUE(waitFor([&] { return landed > 0; }));
    // A new ticket is what lets the debt through: sent with the old one it would be refused again.
    EXPECT_NE(*r().PLAYFAB_SESSION_TICKET, oldTicket);
    ASSERT_TRUE(waitFor([&] { return serverBalance(id) == before + 40; }));
    // The debt is cleared once it is paid, so a further sign-in would not pay the same 40 again.
    EXPECT_EQ(account::OwedCoinsFor(id), 0);
    noSecretsLogged(oldTicket);
}

}  // namespace
