// The sign-in side of the login component: stored-login resume, the guest, social and Apple
// paths, the social link, the backend's sign-in errors and the logout. The social access token
// and the Apple identity token never reach the log.
#include <random>

#include "account/AccountDataScript.h"
#include "account/LocalNotificationManager.h"
#include "account/LoginManager.h"
#include "account/RejoinMark.h"
#include "account/Services.h"
#include "account/UIManagerIhaleliIhalesizEsli.h"
#include "platform/crypto/Crypto.h"
#include "platform/engine/Context.h"
#include "platform/engine/Tween.h"
#include "platform/engine/Widgets.h"
#include "platform/services/OnlineServices.h"
#include "platform/services/backend/wire.h"
#include "platform/services/social/SocialSdk.h"
#include "shared/DeviceInfo.h"
#include "shared/FadeInFadeOutPanel.h"
#include "shared/Localization.h"
#include "shop/AdManager.h"

namespace zintu::account {

namespace {

namespace social = services::social;
using R = AccountRecord;

// One slot per app context, so apps running side by side do not see each other's component. The
// pointer owns nothing: Awake sets it and OnDestroy clears it.
struct LoginSlot {
    LoginManager* instance = nullptr;
    // Kept in the slot and not in the component, so it outlives OnDestroy and the next component
    // of the same app finds it again.
    LoginRunState run;
};

constexpr const char* kInstallIdKey = "device.install_id";
constexpr const char* kTokenKey = "FBOOK_ACCESS_TOKEN";
// The email permission is needed by DisplayUserName, which reads the address from the profile
// reply.
constexpr const char* kPermissions = "public_profile,email,user_friends";

// A reply runs with its app current, and not at all once the component is gone.
template <class... A, class F>
std::function<void(A...)> forComponent(LoginManager& m, F fn) {
    // The context and the life token are taken when the request is made, because another app may
    // be current when the reply arrives. The raw pointer is used only after the token has been
    // checked, and an exception ends in the log instead of reaching the service that calls back.
    engine::AppContext* app = &m.context();
    std::weak_ptr<void> life = m.lifeToken();
    LoginManager* self = &m;
    return [app, life, self, fn = std::move(fn)](A... args) {
        if (life.expired()) return;
        engine::ContextScope use(*app);
        try {
            fn(*self, args...);
        } catch (const std::exception& e) {
            app->log().error(std::string("login callback failed: ") + e.what());
        }
    };
}

backend::LoginOptions loginOptions() {
    // Shared by the guest, social and Apple logins, so all three ask for an account to be created
    // and send the same installation id.
    backend::LoginOptions o;
    o.createAccount = true;
    o.titleId = AccountDataScript::record().PLAYFAB_TITLE_ID;
    o.installId = DeviceUniqueIdentifier();
    return o;
}

// Turns the exception of an unavailable SDK into a null pointer, so callers choose their own
// fallback with a plain test.
social::SocialSdk* socialSdk() {
    try {
        return &social::Social();
    } catch (const std::exception&) {
        return nullptr;  // no server attached
    }
}

void initSocialIfNeeded() {
    // Started without waiting: the empty callback continues nothing. A path that needs the SDK
    // ready before its next step goes through InitFB instead.
    if (auto* s = socialSdk(); s && !s->IsInitialized()) s->Init([] {});
}

}  // namespace

std::string DeviceUniqueIdentifier() {
    auto& secure = engine::ctx().secure();
    // An empty stored value counts as missing. Otherwise the stored id is returned, which keeps a
    // guest on the same account from one start to the next.
    if (auto id = secure.get(kInstallIdKey); id && !id->empty()) return *id;
    std::random_device rd;
    std::string id;
    static const char* hex = "0123456789abcdef";
    // Each round keeps the low four bits of a random number as one hex digit, so 0x2b gives 11 and
    // appends 'b'. 32 digits make 128 random bits, enough that two installations do not meet on
    // one id in practice.
    for (int i = 0; i < 32; ++i) id.push_back(hex[rd() & 15]);
    secure.set(kInstallIdKey, id);
    return id;
}

bool RunningOnIPhone() {
    return DeviceInfo::isIPhone();
}

// Null without a current app, before the first Awake and after OnDestroy, so callers have to test
// the result.
LoginManager* LoginManager::instance() {
    auto* app = engine::currentContext();
    auto* slot = app ? app->find<LoginSlot>() : nullptr;
    return slot ? slot->instance : nullptr;
}

LoginRunState& LoginManager::run() {
    return engine::ctx().get<LoginSlot>().run;
}

void LoginManager::Awake() {
    context().get<LoginSlot>().instance = this;
    // The statistics writer asks whether the counter sync is due.
    AccountNeighbours::current().canUpdatePlayfabVariables = [] {
        // The component is looked up at each call and not captured, so the hook may outlive it and
        // then answers false.
        auto* m = instance();
        return m && m->canUpdatePlayfabVariables;
    };
    CheckForPrefs();
}

void LoginManager::OnDestroy() {
    auto& slot = context().get<LoginSlot>();
    // A successor's Awake may already have registered itself. Clearing without this test would
    // unregister the new component.
    if (slot.instance == this) slot.instance = nullptr;
}

void LoginManager::Start() {
    // The shell's settings panel links, logs out and skips the update through this component.
    if (auto* ui = UIManagerIhaleliIhalesizEsli::instance()) {
        // These hooks look the component up when they are pressed, so a panel that outlives this
        // component calls nothing or reaches its successor.
        auto& n = ui->neighbours;
        n.LinkWithFacebook = [] {
            if (auto* m = instance()) m->LinkWithFacebook();
        };
        n.onFacebookLogout = [](bool deleteKeys) {
            if (auto* m = instance()) m->onFacebookLogout(deleteKeys);
        };
        n.UpdateLater = [] {
            if (auto* m = instance()) m->UpdateLater();
        };
    }
    if (RunningOnIPhone())
        if (auto* b = appleLogBtnLobby.get()) b->node().setActive(true);
    if (LabelStatus) LabelStatus->text = " ";
    OpenLoginPanel();
}

void LoginManager::status(const char* key) {
    // The key is the Turkish sentence itself, so rewording it at a call site also changes which
    // translation is found.
    if (LabelStatus) LabelStatus->text = LocalizationManager::Text(key);
}

void LoginManager::showSpinner(bool on) {
    if (auto* ui = UIManagerIhaleliIhalesizEsli::instance())
        if (auto* s = ui->handGlassLeaderboard.get()) s->setActive(on);
    if (auto* p = onLoginPanel.get()) p->setActive(on);
}

void LoginManager::lobbyFocus(int) {
    // The lobby's room shadows belong to the lobby screen, which dresses its own focus.
}

void LoginManager::OpenLoginPanel() {
    // A stored Apple login is resumed only for a match still worth rejoining.
    DropExpiredRejoinMark();
    if (auto* sw = FadeInFadeOutPanel::instance())
        sw->OnEnableEvent(UIManagerIhaleliIhalesizEsli::kSignInScreen);
    auto& r = AccountDataScript::record();
    auto& prefs = context().prefs();
    // The stored values overwrite the record's copies on every opening. TRYING_LOGIN_TYPE is not
    // read from storage: it keeps what the record held, which is how an unfinished link is
    // recognised below.
    r.FBOOK_ACCESS_TOKEN = context().secure().get(kTokenKey).value_or("");
    r.FBOOK_NAME = prefs.getString("FBOOK_NAME");
    r.FBOOK_ID = prefs.getString("FBOOK_ID");
    r.LOGIN_TYPE = prefs.getInt("LOGIN_TYPE", 0);
    // A guest login is not resumed by itself. Treated as no login, it falls through to the last
    // branch and the buttons are shown. Only the record changes here, not the stored preference.
    if (r.LOGIN_TYPE == R::LOGIN_GUEST) r.LOGIN_TYPE = R::LOGIN_NOT_EXIST;
    // Tested before the stored type, so an unfinished link wins over the login the player already
    // has.
    if (r.TRYING_LOGIN_TYPE == R::LINKING_WITH_FACEBOOK) {
        LinkWithFacebook();
    } else if (r.LOGIN_TYPE == R::LOGIN_FACEBOOK) {
        onFacebookLoginClicked();
    } else if (r.LOGIN_TYPE == R::APPLE_ID_LOGIN && prefs.hasKey("LastPlayedRoomName")) {
        // Without a token of this scene entry a new Apple sign-in gets one first.
        if (appleUserID.empty())
            SignInWithApple();
        else
            LoginWithApple();
    } else {
        OpenLoginPanelButtons();
    }
}

namespace {

constexpr double kButtonFade = 0.75;

// Every picture and text of the buttons fades together; the sequence ends with the last one.
engine::Sequence fadeButtons(std::initializer_list<engine::Button*> buttons, float alpha) {
    // Joined fades run side by side: a button with three graphics still takes 0.75 in all, not
    // three times that. Null buttons are skipped, so callers may pass widgets the scene does not
    // have.
    auto seq = engine::tween::sequence();
    for (auto* b : buttons) {
        if (!b) continue;
        for (auto* g : b->node().getAllInChildren<engine::Graphic>(true))
            seq.join(engine::tween::fade(g, alpha, kButtonFade));
    }
    return seq;
}

}  // namespace

void LoginManager::OpenLoginPanelButtons() {
    // A closing still running must not hide a button this opening shows.
    for (auto* seq : {&sequanceFB_2, &sequanceGuest_2, &sequanceApple_2})
        if (seq->isActive()) seq->kill();
    // The node is activated before its fade starts, and interactable is set again because
    // CloseLoginPanelButtons switched it off.
    auto open = [](engine::Button* b) {
        if (!b) return;
        b->node().setActive(true);
        b->interactable = true;
    };
    open(facebookLogBtnLobby.get());
    open(guestLogBtnLobby.get());
    open(offlineLevelBtnLobby.get());
    // The opening fades are not kept in members. Only closing fades are, since they alone end by
    // hiding a button.
    fadeButtons({facebookLogBtnLobby.get()}, 1.f);
    fadeButtons({guestLogBtnLobby.get(), offlineLevelBtnLobby.get()}, 1.f);
    if (auto* b = appleLogBtnLobby.get()) {
        // Off the iPhone the Apple button is switched off on every opening, whatever state the
        // scene gave it.
        if (RunningOnIPhone()) {
            open(b);
            fadeButtons({b}, 1.f);
        } else {
            b->node().setActive(false);
        }
    }
    if (auto* p = onLoginPanel.get()) p->setActive(false);
}

void LoginManager::CloseLoginPanelButtons() {
    // Presses are refused at once, while the buttons are still fading, so a second tap cannot
    // start a second login.
    for (auto* b : {facebookLogBtnLobby.get(), guestLogBtnLobby.get(), appleLogBtnLobby.get()})
        if (b) b->interactable = false;
    auto hide = [](engine::Button* b) {
        if (b) b->node().setActive(false);
    };
    // Kept in a member so that OpenLoginPanelButtons can kill it. Without that, a login failing
    // within the 0.75 of the fade would show the button and then lose it when this sequence
    // completes.
    sequanceFB_2 = fadeButtons({facebookLogBtnLobby.get()}, 0.f);
    engine::Button* fb = facebookLogBtnLobby.get();
    sequanceFB_2.onComplete([hide, fb, life = lifeToken()] {
        if (!life.expired()) hide(fb);
    });
    // Guest and offline share one sequence and are therefore hidden in the same step.
    sequanceGuest_2 = fadeButtons({guestLogBtnLobby.get(), offlineLevelBtnLobby.get()}, 0.f);
    engine::Button* guest = guestLogBtnLobby.get();
    engine::Button* offline = offlineLevelBtnLobby.get();
    sequanceGuest_2.onComplete([hide, guest, offline, life = lifeToken()] {
        if (life.expired()) return;
        hide(guest);
        hide(offline);
    });
    if (RunningOnIPhone()) {
        sequanceApple_2 = fadeButtons({appleLogBtnLobby.get()}, 0.f);
        engine::Button* apple = appleLogBtnLobby.get();
        sequanceApple_2.onComplete([hide, apple, life = lifeToken()] {
            if (!life.expired()) hide(apple);
        });
    }
}

void LoginManager::onGuestLoginClicked() {
    auto& r = AccountDataScript::record();
    // Only the attempt is noted here. LOGIN_TYPE stays as it is while the request is under way.
    r.TRYING_LOGIN_TYPE = R::LOGIN_GUEST;
    try {
        initSocialIfNeeded();
        status("Misafir olarak giriş yapılıyor...");
        if (auto* e = explanationTxt_5.get()) e->setActive(false);
        showSpinner(true);
        CloseLoginPanelButtons();
        auto* b = OnlineServices::current().backendInUse();
        // Thrown only to reach the catch below, so a missing backend ends in the same place as a
        // request that could not be built.
        if (!b) throw std::runtime_error("no backend");
        auto ok = forComponent<const backend::wire::LoginResult&>(
            *this,
            [](LoginManager& m, const backend::wire::LoginResult& res) { m.onLoginResult(res); });
        auto fail = forComponent<const backend::Error&>(
            *this, [](LoginManager& m, const backend::Error& e) { m.OnPlayFabError(e); });
        // Both calls send the same generated installation id, and only the backend's device kind
        // differs by platform.
        if (RunningOnIPhone())
            b->loginWithIOSDeviceId(DeviceUniqueIdentifier(), loginOptions(), ok, fail);
        else
            b->loginWithAndroidDeviceId(DeviceUniqueIdentifier(), loginOptions(), ok, fail);
    } catch (const std::exception&) {
        // A builder that throws ends like any other error: back at the buttons.
        OnPlayFabError({"ConnectionError", "the login could not be sent", 0});
    }
}

void LoginManager::onFacebookLoginClicked() {
    auto& r = AccountDataScript::record();
    // Checked before anything on the panel changes, so a blocked player simply gets the buttons
    // back. The false passed to the info panel marks a login, where LinkWithFacebook passes true.
    if (r.FB_API_BLOCKED) {
        OpenLoginPanelButtons();
        if (auto& open = AccountNeighbours::current().openFacebookBlockedInfoPanel) open(false);
        return;
    }
    status("Giriş yapılıyor...");
    if (auto* e = explanationTxt_5.get()) e->setActive(false);
    showSpinner(true);
    CloseLoginPanelButtons();
    r.TRYING_LOGIN_TYPE = R::LOGIN_FACEBOOK;
    // A single space is the mark onFacebookLogout leaves for "no token", so it counts like an
    // empty one. Without a usable token the path runs through InitFB, GetFBLoginData and
    // AuthCallBack before it reaches the backend login; a stored token goes there directly.
    const std::string token = r.FBOOK_ACCESS_TOKEN.value_or("");
    if (token.empty() || token == " ")
        InitFB();
    else
        loginPlayFabWithFacebook();
}

void LoginManager::InitFB() {
    // Login and link both come through here and differ only in TRYING_LOGIN_TYPE, which
    // AuthCallBack reads at the end. The SDK has to be initialised before its login dialog, so the
    // first use continues in SetInit.
    auto* s = socialSdk();
    if (!s) {
        onFacebookLogout(true);
        return;
    }
    if (s->IsInitialized())
        GetFBLoginData();
    else
        s->Init(forComponent<>(*this, [](LoginManager& m) { m.SetInit(); }));
}

void LoginManager::SetInit() {
    if (auto* s = socialSdk(); s && s->IsInitialized()) GetFBLoginData();
}

void LoginManager::GetFBLoginData() {
    auto* s = socialSdk();
    if (!s) return;
    s->LogInWithReadPermissions(
        {kPermissions},
        forComponent<const social::LoginResult&>(
            *this, [](LoginManager& m, const social::LoginResult& res) { m.AuthCallBack(res); }));
}

void LoginManager::AuthCallBack(const social::LoginResult& result) {
    // A cancelled dialog is handled like an error. The logout also resets TRYING_LOGIN_TYPE, so an
    // abandoned link is not taken up again by the next OpenLoginPanel.
    if (!result.error.empty() || result.cancelled) {
        onFacebookLogout(true);
        return;
    }
    try {
        auto* s = socialSdk();
        if (!s || !s->IsLoggedIn() || !result.token) {
            onFacebookLogout(true);
            return;
        }
        auto& r = AccountDataScript::record();
        // The record has to hold the token before either branch goes on: loginPlayFabWithFacebook
        // and onLinkWithFacebookResult both read it from there. The secure copy is what
        // OpenLoginPanel loads later.
        r.FBOOK_ACCESS_TOKEN = result.token->tokenString;
        context().secure().set(kTokenKey, result.token->tokenString);
        // The decision follows the trying type: only a link links.
        if (r.TRYING_LOGIN_TYPE == R::LINKING_WITH_FACEBOOK) {
            status("Facebook girişiniz onaylanıyor...");
            auto* b = OnlineServices::current().backendInUse();
            if (!b) throw std::runtime_error("no backend");
            b->linkFacebookAccount(
                result.token->tokenString,
                forComponent<>(*this, [](LoginManager& m) { m.onLinkWithFacebookResult(); }),
                forComponent<const backend::Error&>(
                    *this, [](LoginManager& m, const backend::Error& e) { m.OnPlayFabError(e); }));
        } else {
            loginPlayFabWithFacebook();
        }
    } catch (const std::exception&) {
        onFacebookLogout(true);
    }
}

void LoginManager::loginPlayFabWithFacebook() {
    // Reached with a fresh token from AuthCallBack or with a stored one from
    // onFacebookLoginClicked. If the backend rejects a stored token as invalid, OnPlayFabError
    // wipes it and retries once, and that retry finds " " and asks the player for a new one.
    try {
        initSocialIfNeeded();
        status("Giriş yapılıyor...");
        auto* b = OnlineServices::current().backendInUse();
        if (!b) throw std::runtime_error("no backend");
        b->loginWithFacebook(
            AccountDataScript::record().FBOOK_ACCESS_TOKEN.value_or(""), loginOptions(),
            forComponent<const backend::wire::LoginResult&>(
                *this, [](LoginManager& m,
                          const backend::wire::LoginResult& res) { m.onLoginResult(res); }),
            forComponent<const backend::Error&>(
                *this, [](LoginManager& m, const backend::Error& e) { m.OnPlayFabError(e); }));
    } catch (const std::exception&) {
        OnPlayFabError({"ConnectionError", "the login could not be sent", 0});
    }
}

void LoginManager::LinkWithFacebook() {
    auto& r = AccountDataScript::record();
    if (r.FB_API_BLOCKED) {
        OpenLoginPanelButtons();
        if (auto& open = AccountNeighbours::current().openFacebookBlockedInfoPanel) open(true);
        return;
    }
    auto* sw = FadeInFadeOutPanel::instance();
    if (sw) {
        // Running panel animations are killed first, then the lobby is closed and the sign-in
        // screen opened, so no leftover lobby animation plays into the new screen.
        sw->KillAllInPanel(UIManagerIhaleliIhalesizEsli::kSignInScreen);
        sw->KillAllInPanel(UIManagerIhaleliIhalesizEsli::kLobbyScreen);
    }
    status("Facebook hesabınız ile birleştiriliyor...");
    showSpinner(true);
    auto* ui = UIManagerIhaleliIhalesizEsli::instance();
    if (ui && ui->settingsPanel && ui->settingsPanel->activeSelf()) ui->OpenCloseSettingsPanel();
    if (sw) {
        sw->OnPanelDisableEvent();
        sw->OnDisableEvent(UIManagerIhaleliIhalesizEsli::kLobbyScreen);
        sw->OnEnableEvent(UIManagerIhaleliIhalesizEsli::kSignInScreen);
    }
    // Set before InitFB because AuthCallBack decides by it, possibly much later. If the sign-in
    // screen is entered again meanwhile, OpenLoginPanel sees this value and resumes the link.
    r.TRYING_LOGIN_TYPE = R::LINKING_WITH_FACEBOOK;
    InitFB();
}

void LoginManager::onLinkWithFacebookResult() {
    auto& r = AccountDataScript::record();
    r.LOGIN_TYPE = R::LOGIN_FACEBOOK;
    r.TRYING_LOGIN_TYPE = R::LOGIN_FACEBOOK;  // the link is done: not resumed as a link
    // From now on the stored type is the social login, so the next OpenLoginPanel signs in that
    // way with the token saved below.
    context().prefs().setInt("LOGIN_TYPE", R::LOGIN_FACEBOOK);
    context().secure().set(kTokenKey, r.FBOOK_ACCESS_TOKEN.value_or(" "));
    showSpinner(false);
    auto* s = socialSdk();
    // The profile request needs a logged-in SDK session. Without one the whole login is dropped,
    // including the type and token just stored.
    if (!s || !s->IsLoggedIn()) {
        onFacebookLogout(true);
        return;
    }
    requestProfile();
}

void LoginManager::requestProfile() {
    auto* s = socialSdk();
    if (!s) {
        onFacebookLogout(true);
        return;
    }
    // The reply carries the account's id although it is not listed, since the Graph API returns it
    // with any field selection. DisplayUserName relies on that.
    s->API("/me?fields=first_name,last_name,email",
           forComponent<const social::GraphResult&>(
               *this, [](LoginManager& m, const social::GraphResult& g) { m.DisplayUserName(g); }));
}

void LoginManager::DisplayUserName(const social::GraphResult& result) {
    auto& r = AccountDataScript::record();
    if (!result.error.empty()) {
        // The logout comes first because it blanks the status label and the token. The message
        // would be lost if it were set earlier, and the retry has to find no token so that it asks
        // for a new one.
        onFacebookLogout(true);
        status("Facebook girişinde hata ile karşılaştık :(");
        if (canTryToReconnectFacebook) {
            // Cleared before the retry, so a second failure stops at the buttons instead of
            // looping.
            canTryToReconnectFacebook = false;
            onFacebookLoginClicked();
        }
        return;
    }
    // Parsing with exceptions off gives a discarded value for broken text. That is no object, so
    // each field reads as empty and the lobby still opens.
    auto j = nlohmann::json::parse(result.rawResult, nullptr, false);
    auto text = [&](const char* key) {
        return j.is_object() && j.contains(key) && j[key].is_string() ? j[key].get<std::string>()
                                                                      : std::string();
    };
    // The separator is added in any case: a missing last name gives "Ada " and a reply without
    // names gives a single space.
    r.FBOOK_NAME = text("first_name") + " " + text("last_name");
    r.FBOOK_ID = text("id");
    // Saving the address and setting the reminder are extras. If either throws, the error is
    // swallowed and the player still gets to the lobby.
    try {
        if (const std::string email = text("email"); !email.empty()) {
            r.EMAIL_ADDRESS = email;
            if (r.IS_NEWLY_CREATED) {
                AccountDataScript::SavePlayerEMail();
                if (auto* reminder = LocalNotificationManager::instance())
                    reminder->PostDailyPrizeWheelNotification(86520);
            }
        }
    } catch (const std::exception&) {
    }
    // OpenLoginPanel reads these two back into the record on its next run.
    context().prefs().setString("FBOOK_NAME", *r.FBOOK_NAME);
    context().prefs().setString("FBOOK_ID", *r.FBOOK_ID);
    auto& n = AccountNeighbours::current();
    if (n.showLobbyPanel) n.showLobbyPanel(isDailyWheelPrize);
    // A link lands here without the sign-in's profile step: the social picture replaces the
    // guest's link button.
    if (n.loadFacebookImgInLobby) n.loadFacebookImgInLobby();
    if (auto* ui = UIManagerIhaleliIhalesizEsli::instance())
        if (auto* p = ui->profileSection.get()) p->setActive(true);
    AccountDataScript::CheckAllDatasIsLoaded();
}

void LoginManager::SignInWithAppleButtonPressed() {
    SignInWithApple();
}

void LoginManager::SignInWithApple() {
    // This step only obtains the identity token and leaves the panel alone; the waiting view
    // begins in LoginWithApple. An unavailable service is turned into a null pointer and ends in a
    // log line.
    backend::IStandIns* apple = nullptr;
    try {
        apple = &services::online::StandIns();
    } catch (const std::exception&) {
    }
    if (!apple) {
        context().log().warning("Sign in with Apple failed Unknown no service");
        return;
    }
    // The device's Apple ID stands for the person: the installation's own id.
    apple->appleSignIn(
        DeviceUniqueIdentifier(),
        forComponent<const std::string&>(*this,
                                         [](LoginManager& m, const std::string& token) {
                                             // The token lives in the component and is not stored.
                                             // A new component therefore starts without one, and
                                             // OpenLoginPanel sends it through SignInWithApple
                                             // first.
                                             m.appleUserID = token;
                                             m.LoginWithApple();
                                         }),
        forComponent<const backend::Error&>(*this, [](LoginManager& m, const backend::Error& e) {
            m.context().log().warning("Sign in with Apple failed " + e.name + " " + e.message);
        }));
}

void LoginManager::LoginWithApple() {
    auto& r = AccountDataScript::record();
    r.TRYING_LOGIN_TYPE = R::APPLE_ID_LOGIN;
    initSocialIfNeeded();
    status("Apple ID ile giriş yapılıyor...");
    if (auto* e = explanationTxt_5.get()) e->setActive(false);
    showSpinner(true);
    CloseLoginPanelButtons();
    // Stored before the backend has answered. If the login fails, OnPlayFabError calls
    // onFacebookLogout(true), which sets the type back to 0.
    context().prefs().setInt("LOGIN_TYPE", R::APPLE_ID_LOGIN);
    r.LOGIN_TYPE = R::APPLE_ID_LOGIN;
    auto* b = OnlineServices::current().backendInUse();
    if (!b) {
        OnPlayFabError({"ConnectionError", "no backend", 0});
        return;
    }
    b->loginWithApple(
        appleUserID, loginOptions(),
        forComponent<const backend::wire::LoginResult&>(
            *this,
            [](LoginManager& m, const backend::wire::LoginResult& res) { m.onLoginResult(res); }),
        forComponent<const backend::Error&>(
            *this, [](LoginManager& m, const backend::Error& e) { m.OnPlayFabError(e); }));
}

void LoginManager::LogoutFromApple() {
    // Only the login type is forgotten, in the record and in the preferences. Screens and loaded
    // player data stay as they are, unlike with onFacebookLogout.
    AccountDataScript::record().LOGIN_TYPE = 0;
    context().prefs().setInt("LOGIN_TYPE", 0);
}

void LoginManager::OnPlayFabError(const backend::Error& error) {
    // Every failed login or link request ends here, whichever path sent it. The logout has to run
    // first: it shows the explanation, blanks the status and closes all panels, so the lines below
    // would be undone if they came before it.
    onFacebookLogout(true);
    if (auto* e = explanationTxt_5.get()) e->setActive(false);
    status("Giriş yapılamadı...");
    namespace err = backend::wire::err;
    if (error.name == err::InvalidFacebookToken) {
        // The logout above has replaced the rejected token with " ", so this retry goes through
        // the SDK's dialog. With the one retry used up, the general failure message stays and the
        // buttons are already open.
        if (canTryToReconnectFacebook) {
            canTryToReconnectFacebook = false;
            onFacebookLoginClicked();
        }
    } else if (error.name == err::AccountAlreadyLinked) {
        status("Önceden bağlı hesap hata 1");
        OpenLoginPanelButtons();
        showSpinner(false);
    } else if (error.name == err::LinkedAccountAlreadyClaimed) {
        status("Onceden bağlı hesap hata 2");
        OpenLoginPanelButtons();
        showSpinner(false);
    } else if (error.name == err::AccountBanned) {
        // Shown after the logout, whose CloseAllPanels would otherwise close it again.
        if (auto* ui = UIManagerIhaleliIhalesizEsli::instance())
            if (auto* p = ui->youHaveBeenBannedPanel.get()) p->setActive(true);
    } else {
        showSpinner(false);
        OpenLoginPanelButtons();
        status("Bağlantınızı kontrol edin");
    }
}

void LoginManager::onFacebookLogout(bool delete_keys) {
    auto& r = AccountDataScript::record();
    // With true the login itself is forgotten, so the next start shows the buttons. With false
    // only the session and the screens are reset; the stored type and token remain and can be
    // resumed.
    if (delete_keys) {
        r.LOGIN_TYPE = R::LOGIN_NOT_EXIST;
        r.TRYING_LOGIN_TYPE = R::LOGIN_NOT_EXIST;
        // A space and not an empty string, in the record and in secure storage alike;
        // onFacebookLoginClicked accepts both as "no token".
        r.FBOOK_ACCESS_TOKEN = " ";
        r.IS_FBOOK_PHOTO_BAN = false;
        context().prefs().setInt("LOGIN_TYPE", 0);
        context().secure().set(kTokenKey, " ");
        // An SDK that was never initialised has no session to end, so LogOut is skipped.
        if (auto* s = socialSdk(); s && s->IsInitialized()) s->LogOut();
    }
    r.totalAddedCoin = 0;
    if (LabelStatus) LabelStatus->text = "";
    if (auto* ads = shop::AdManager::instance()) ads->OpenCloseNotification(false);
    showSpinner(false);
    // Cleared so that the previous player's statistics and coins do not count as loaded for the
    // next one.
    r.isStatsLoaded = false;
    r.isCoinLoaded = false;
    r.IS_FBOOK_PHOTO_BAN = false;
    // The next player must not be greeted with this one's name.
    r.LABEL_DISPLAY_NAME.reset();
    auto* ui = UIManagerIhaleliIhalesizEsli::instance();
    if (ui) {
        // The same call opens and closes the panel, so it is made only while the panel is showing.
        if (ui->settingsPanel && ui->settingsPanel->activeSelf()) ui->OpenCloseSettingsPanel();
        ui->canUseSettings = false;
    }
    if (auto* e = explanationTxt_5.get()) e->setActive(true);
    if (auto* sw = FadeInFadeOutPanel::instance()) {
        sw->KillAllInPanel(UIManagerIhaleliIhalesizEsli::kSignInScreen);
        sw->KillAllInPanel(UIManagerIhaleliIhalesizEsli::kLobbyScreen);
        sw->OnPanelDisableEvent();
        sw->OnDisableEvent(UIManagerIhaleliIhalesizEsli::kLobbyScreen);
        auto& n = AccountNeighbours::current();
        if (n.closeDiscountWarningPanel) n.closeDiscountWarningPanel();
        sw->OnEnableEvent(UIManagerIhaleliIhalesizEsli::kSignInScreen);
    }
    if (ui) ui->CloseAllPanels();
    // Last, after all panels are closed and the sign-in screen is enabled, so the buttons are what
    // remains on screen.
    OpenLoginPanelButtons();
}

void LoginManager::UpdateNow() {
    const auto& r = AccountDataScript::record();
    // Both store links are data of the account record and are read at the moment of the press.
    OnlineServices::current().openUrl(RunningOnIPhone() ? r.IOS_APP_LINK : r.ANDROID_APP_LINK);
}

}  // namespace zintu::account
