#pragma once
// The sign-in of the Online scene: the stored-login resume, the guest, social and Apple paths,
// linking a guest to the social account, the backend's sign-in errors and the logout
// (LoginSignIn.cpp), and the post-login sequence that applies the combined login result
// (LoginSequence.cpp). A new component comes with every entry into the scene; what lives for
// the whole run (isLogin, the title-data destinations) is kept in the app context.
#include <chrono>
#include <memory>
#include <optional>
#include <string>

#include "account/TitleData.h"
#include "platform/engine/Component.h"
#include "platform/engine/Node.h"
#include "platform/engine/Tween.h"
#include "shared/WidgetRef.h"

namespace zintu::backend {
struct Error;
namespace wire {
struct LoginResult;
}
}  // namespace zintu::backend
namespace zintu::services::social {
struct LoginResult;
struct GraphResult;
}  // namespace zintu::services::social
namespace zintu::engine {
class Button;
class Text;
}  // namespace zintu::engine

namespace zintu::account {

// Per app, for the whole run.
struct LoginRunState {
    bool isLogin = false;  // the first login result of the run arrived
    int XP = 0;            // the separate experience total of UpdateXP
    bool isXPUpdated = false;
    bool photoSwitchHidden = false;  // the operator hid the photo at the last sign-in
    TitleDataTargets targets;
};

// The photo switch at sign-in: the user data first, then the preference (the operator's 1 in the
// user data is never lifted by the device).
struct PhotoPlan {
    bool hidden = false;        // IS_FBOOK_PHOTO_BAN
    bool switchHidden = false;  // the operator hid the photo: no switch
    std::optional<int> writePref;
};
PhotoPlan PlanPhotoState(const std::optional<std::string>& userData, std::optional<int> pref);

// The daily prize test: due when the hours from the last prize to the server time reach the
// reset period in whole hours (below one hour: due at every test).
bool DailyPrizeDue(std::chrono::system_clock::time_point lastPrize,
                   std::chrono::system_clock::time_point serverTime, int resetSeconds);
// A stored prize time: "dd/MM/yyyy HH:mm:ss", or the invariant form; nullopt when unreadable.
std::optional<std::chrono::system_clock::time_point> ReadPrizeTime(const std::string& text);

// The per-install device id of this profile: random, made once, kept in secure storage (never
// a hardware id).
std::string DeviceUniqueIdentifier();

// The running platform from the setting "platform" ("android" unless "ios").
bool RunningOnIPhone();

class LoginManager : public engine::Component {
  public:
    template <class T>
    using Ref = WidgetRef<T>;
    using NodeRef = engine::NodeRef;

    static LoginManager* instance();
    static LoginRunState& run();

    // ---- widgets (set by the scene) ----
    Ref<engine::Text> LabelStatus, TextPlayerName, playfabIDTextDEBUG;
    NodeRef onLoginPanel, explanationTxt_5;
    Ref<engine::Button> facebookLogBtnLobby, guestLogBtnLobby, appleLogBtnLobby,
        offlineLevelBtnLobby;
    NodeRef updateGameVersionPanel_canResume, updateGameVersionPanel_cannotResume;

    // ---- state of this scene entry ----
    std::string appleUserID;
    bool canTryToReconnectFacebook = true;
    double hourDifferenceFromLocal = 0;
    std::string LAST_PLAYFAB_VARIABLES_UPDATE_TIME;
    bool canUpdatePlayfabVariables = false;
    std::string formattedServerTimeStr;
    bool isDailyWheelPrize = false;
    bool isDailyDiscountActive = false;
    double totalRemainingSecondsOffer = 0;

    void Awake() override;
    void Start() override;
    void OnDestroy() override;

    // ---- sign-in (LoginSignIn.cpp) ----
    void OpenLoginPanel();
    void onGuestLoginClicked();
    void onFacebookLoginClicked();
    void LinkWithFacebook();
    void SignInWithAppleButtonPressed();
    void SignInWithApple();
    void LoginWithApple();
    void LogoutFromApple();
    void OpenLoginPanelButtons();
    void CloseLoginPanelButtons();
    void InitFB();
    void SetInit();
    void GetFBLoginData();
    void AuthCallBack(const services::social::LoginResult& result);
    void loginPlayFabWithFacebook();
    void onLinkWithFacebookResult();
    void DisplayUserName(const services::social::GraphResult& result);
    void OnPlayFabError(const backend::Error& error);
    void onFacebookLogout(bool delete_keys);
    void UpdateNow();
    void UpdateLater() {}

    // ---- post-login sequence (LoginSequence.cpp) ----
    void onLoginResult(const backend::wire::LoginResult& result);
    void CheckForPrefs();
    void SetPlayerDisplayName();
    bool CanUpdatePlayfabVariables(const std::string& LAST_PLAYFAB_UPDATE_TIME,
                                   std::chrono::system_clock::time_point lastLogin);
    void OverridePlayfabVariables();
    bool CompareTimes(const std::string& LAST_PRIZE_TIME,
                      std::chrono::system_clock::time_point serverTime);

  private:
    void status(const char* key);
    void showSpinner(bool on);
    void requestProfile();  // graph "/me" for DisplayUserName
    // The closing fades of the login buttons; an opening stops them first.
    engine::Sequence sequanceFB_2, sequanceGuest_2, sequanceApple_2;
    void lobbyFocus(int indexer);
};

}  // namespace zintu::account
