#pragma once
// The Online scene's screen controller and widget registry. The scene fills the registry; the
// shell runs the layout step, the four settings toggles and the settings panel, the back key
// with its panel dispatcher, the quit prompt, the store button and the links. The table view
// of the match adds its own operations to this class later.
#include <functional>
#include <string>
#include <vector>

#include "platform/engine/Component.h"
#include "platform/engine/Math.h"
#include "platform/engine/Node.h"
#include "shared/WidgetRef.h"

namespace zintu::engine {
class Button;
class Graphic;
class Image;
class LayoutGroup;
class Text;
}  // namespace zintu::engine

namespace zintu::account {

// ---- the back key's panel dispatcher, without presentation ----

// What the Online panels look like when the back key is released.
struct OnlinePanelsView {
    bool wheel = false;
    bool facebookBlockedInfo = false;  // the house ads' panel (false without house ads)
    bool discount = false;
    bool badWords = false;
    bool support = false;
    bool inAppPurchase = false;
    bool inGameGift = false;
    bool languageSelection = false;
    bool settings = false;
    bool searchTable = false;
    bool chat = false;
    bool friendRequestResult = false;
    bool friendRequest = false;
    bool specificFriend = false;
    bool openTable = false;
    bool myFriends = false;
    bool questionMark = false;
    bool leaderBoard = false;
    bool gameInvitation = false;
    bool needMoreCoin = false;
    bool updateVersionCanResume = false;
    bool activateTrial = false;
    bool table = false;  // panelZintuGame
    bool popUpEnding = false;
    // Only read while the table is shown.
    bool connected = false;
    bool gameStarted = false;
    bool areYouSureLeave = false;
    bool handFinishScreen = false;
    bool popUpRound = false;
};

enum class OnlineBack {
    NoPanel,  // nothing open: the quit prompt
    CloseWheel,
    CloseFacebookBlocked,
    CloseDiscount,  // at once, then the offer badge pulses
    CloseBadWords,
    CloseSupport,
    CloseStore,
    CloseGift,
    CloseLanguage,
    ToggleSettings,
    CloseSearchTable,
    ToggleChat,
    CloseFriendRequestResult,
    CloseFriendRequest,
    CloseSpecificFriend,
    CloseOpenTable,
    CloseMyFriends,
    CloseQuestionMark,
    CloseLeaderBoard,  // and hide the spinner
    CloseGameInvitation,
    CloseNeedMoreCoin,
    UpdateLater,  // and close the version panel
    CloseTrial,
    LeaveFromGameEnd,  // back to the lobby, close the game-end popup
    AskLeave,          // show areYouSureLeavePanel
    BackToLobby,
    CloseLeaveQuestion,
    Nothing,  // at the table, nothing to do; still counts as handled
};

struct OnlineBackPlan {
    bool handled = false;  // what CheckIfAnyPanelIsOpen returns
    OnlineBack action = OnlineBack::NoPanel;
    bool click = false;  // the button-click sound
};

// The first open panel in the fixed order decides; at the table the leave rule does.
OnlineBackPlan PlanOnlineBackKey(const OnlinePanelsView& v);

// Screen size decisions: tall at a ratio of 0.5 or less, wide padding above 0.6.
enum class ScreenKind { Tall, Default, Wide };
ScreenKind ScreenKindFor(float width, float height);

// "%" escapes of everything but the unreserved characters, for query values.
std::string EscapeUriData(const std::string& text);

class UIManagerIhaleliIhalesizEsli : public engine::Component {
  public:
    using NodeRef = engine::NodeRef;
    template <class T>
    using Ref = WidgetRef<T>;

    static UIManagerIhaleliIhalesizEsli* instance();

    // Screen numbers of the switcher that the Online half uses.
    static constexpr int kSignInScreen = 0;
    static constexpr int kLobbyScreen = 1;
    static constexpr int kWaitingScreen = 6;
    static constexpr int kWheelScreen = 19;
    static constexpr int kChatScreen = 23;
    static constexpr int kTableScreen = 26;
    static constexpr int kScreenCount = 27;

    // ---- initial values ----
    float fadetime = 0.3f;
    float iPhoneXPanelOffset = -217.8f;
    float discountWarningIphoneXOffset = -33.0f;
    float iPhoneXWidth = 1125, iPhoneXHeight = 2436;
    float iPhoneXAspectRatio = 0;
    float startingAnimationLenght = 0.13f;
    bool canOpenScrathNotification = true;
    std::string gameLink = "BENİM KUPON KODUM: ";

    // ---- screen state ----
    float currentWidht = 0, currentHeight = 0;
    bool isIphoneX_UI_Active = false;
    bool isChatEnabledFromSettings = false;
    bool canUseSettings = false;
    std::string privacyPolicy;
    bool isComingFromInGame = false;

    // ---- sign-in screen ----
    NodeRef topBarLoginScreenDefault, botBarLoginScreenDefault;
    NodeRef topBarLoginScreenIphoneXRatio, botBarLoginScreenIphoneXRatio;
    NodeRef profileSection, youHaveBeenBannedPanel, handGlassLeaderboard;

    // ---- lobby frame and player card ----
    std::vector<Ref<engine::Button>> lobbyButtons;
    NodeRef topBarInLobby, topBarInLobbyIphoneXRatio;
    Ref<engine::Button> shopBtn, shopBtn_2, chatBtn;
    Ref<engine::Text> bonusText;  // the rewarded-video bonus, from title data
    NodeRef supportBtn;
    Ref<engine::LayoutGroup> gameModesScrollViewLayout;  // the game-modes list's layout
    std::vector<Ref<engine::Text>> scrollViewTexts;
    Ref<engine::Text> roomStatusText;
    Ref<engine::Text> playerGoldText, lobbyPlayerLevelText, levelUpInfoText;
    Ref<engine::Image> levelBar, profilePictureInLobby;
    NodeRef levelUpPanel;

    // ---- settings ----
    NodeRef settingsPanel;
    std::vector<Ref<engine::Image>> settingsPanelImages;
    std::vector<Ref<engine::Text>> settingsPanelTexts;
    Ref<engine::Text> settingsPanelSoundText, settingsPanelChatText;
    Ref<engine::Text> settingsPanelCardClickOptionText, settingsPanelNotificationsOptionText;
    Ref<engine::Text> facebookText;
    Ref<engine::Button> facebookBtnInSettings, facebookBtnInSettingsParent;
    NodeRef languageSelectionPanel;

    // ---- special offer, wheel, modal panels and notices ----
    NodeRef discountWarning, discountPanel;
    NodeRef wheelOfFortunePanel;
    NodeRef supportPanel, badWordsWarningPanel, inAppPurchasePanel, inGameGiftPanel;
    NodeRef questionMarkPanel, searchTablePanel, chatPanel, areYouSureLeavePanel;
    NodeRef areYouSureToActivateTrialPanel, checkYourInternetConnectionNotification;
    NodeRef onlinePanel;

    // ---- screen adaptation ----
    NodeRef IphoneXPlayerNameLabelYPosition, sendGiftTransform;
    NodeRef topBarInGame, topBarInGameIphoneXRatio, topBarBtn, topBarBtnIphoneX;
    Ref<engine::Text> currentRoundText, currentRoundTextIphoneX;
    Ref<engine::Text> totalGameRoundText, totalGameRoundTextIphoneX;
    Ref<engine::Text> gameTypeText, gameTypeTextIphoneX;

    // ---- table view frame ----
    NodeRef panelZintuGame, popUpEnding, popUpRound, otherPlayersWaitingPanel;
    NodeRef handFinishPanel, gameFinishPanel;
    std::vector<Ref<engine::Text>> GoldLabels;

    // ---- table state the match writes and reads ----
    bool isDeliveringCards = false;
    int cardClickCounter = 0;
    bool throwbool = false;
    float timerForPlayerMove = 0;
    int currentRelSeat = 0;  // relative position of the seat to move; 2 for the opponent
    int playerLocalIndex = 0, playerReportIndex = 0, playerReportRelativeIndex = 0;
    std::string tempSeatNameOfPlayer;
    bool canPlayWarningSound = false;
    int playerWillThrow = 0;

    // What later parts of the Online half provide to the shell; each is checked before use.
    struct Neighbours {
        // House ads, friends, room creator and login panels (null while those are absent).
        NodeRef facebookBlockedInfoPanel;
        NodeRef friendRequestResultPanel, friendRequestPanel, specificFriendPanel;
        NodeRef myFriendsPanel, leaderBoardPanel, gameInvitationPanel;
        NodeRef openTablePanel, needMoreCoinPanel;
        NodeRef updateGameVersionPanel_canResume;
        std::function<void()> OpenCloseChatPanel;        // chat
        std::function<void()> onBackToLobbyButtonClick;  // table
        std::function<void()> UpdateLater;               // login
        std::function<void()> LinkWithFacebook;          // login
        std::function<void(bool deleteKeys)> onFacebookLogout;
        std::function<bool()> isGameStarted, isHandFinishScreen;  // match
        std::function<bool()> isNetworkReachable;
        std::function<void()> houseAdsContent;  // re-applies the remote info when inited
        std::function<void()> hideBannerIfLoaded;
    } neighbours;

    // ---- lifecycle ----
    void Awake() override;   // the layout step
    void Start() override;   // the settings step
    void Update() override;  // the back key and the quit prompt
    void OnDestroy() override;

    // ---- layout ----
    void ApplyLayout();

    // ---- settings ----
    void CheckInternetConnection();
    void ChangeSoundStateOnAwake();
    void ChangeChatStateOnAwake();
    void ChangeCardClickStateOnAwake();
    void ChangeNotificationsStateOnAwake();
    void ChangeSoundState();
    void ChangeChatState();
    void ChangeCardClickState();
    void ChangeNotificationsState();
    void OpenCloseSettingsPanel();
    void LogoutFacebook();

    // ---- back key ----
    OnlinePanelsView PanelsView() const;
    bool CheckIfAnyPanelIsOpen();
    void ShowQuitPrompt();
    void AppQuit();
    void QuitGame() { AppQuit(); }
    void CloseAllPanels();

    // ---- buttons and links ----
    void ShopBtnClick();
    void OpenLanguageSelectionPanel();
    void OpenPrivacyPolicy();
    void ShareOnTwitter();
    void GiveLevelUpGift();
    void onUpdateButtonClicked();
    void AnimateDiscountParent();

    // Writes a coin amount in short form ("1,5Mn") into the text.
    static void FormatBCoin(int bc_coin, engine::Text* textToFormat);
    static std::string FormatBCoinText(int bc_coin);

  private:
    std::string L(const std::string& key) const;
    void Click();
    void SendDown(engine::Node* panel);
    bool Shown(const NodeRef& n) const;
    void SetFacebookButton();
};

}  // namespace zintu::account
