#pragma once
// The offline scene's menu controller: back key, panels, settings, choices, switches, the
// games-service leaderboard buttons, the rewarded-video buttons and the developer panel.
#include <array>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "offline/DeveloperPanel.h"
#include "offline/Gold.h"
#include "offline/TableServices.h"
#include "platform/engine/Component.h"
#include "platform/engine/Node.h"

namespace zintu::engine {
class Image;
class Text;
class InputField;
}  // namespace zintu::engine

namespace zintu::offline {

class GameManager;

// A sound source of the table: a clip played by name, muted by the sound switch.
struct SoundSource {
    std::string clip;
    bool mute = false;
    void Play() const;
    void Stop() const;
};

class ButtonManager : public engine::Component, public TableMenus {
  public:
    using Node = engine::Node;
    using Text = engine::Text;

    static ButtonManager* instance();

    // ---- fields of the scene ----
    float tweenDelayFade = 0.3f;
    Node* profileSelectPanel = nullptr;
    Node* innerprofileparent = nullptr;
    Node* rootPanel = nullptr;  // the games-service leaderboard view
    Node* areYouSureLeavePanel = nullptr;
    engine::InputField* inputName = nullptr;
    SoundSource throw_Audio, winAudio, loseAudio, zintuAudio, throw_audio2, giftAudio, aaaAudio;
    std::array<std::string, 3> throwAudio{"throw1", "throw2", "throw3"};
    Node* settingsPopUp = nullptr;
    float fadetime = 0.3f;
    std::vector<int> endCountList{51, 81, 101, 151, 201};
    Text* endingText = nullptr;
    Node* warningPanel = nullptr;
    Node* cardSelectPanel = nullptr;
    Node* cardSelectInnerParent = nullptr;
    std::array<engine::Image*, 6> cp{};  // cp1 to cp6
    bool rewardedOnce = false;
    Text* audioText = nullptr;
    Text* blofText = nullptr;
    Text* gameHelpText = nullptr;
    int godmodeCount = 0;
    Node* godPanel = nullptr;
    engine::InputField* godName = nullptr;
    Node* devPanel = nullptr;
    bool setTurn1 = false, setEnd1 = false;
    Node* setTurn1Mark = nullptr;
    Node* setEnd1Mark = nullptr;
    int firstPickedMod = 0;
    int pickedMode = 0;
    std::vector<Node*> gameModList;
    Node* startGameMode = nullptr;
    Node* gameModePanel = nullptr;
    Text* gameModeText = nullptr;
    Node* gameHelpButton = nullptr;
    // Games service.
    std::string LEADERBOARDID;
    bool isAuth = false;
    Node* loginButton = nullptr;
    Node* leaderBoardButton = nullptr;
    Node* leaderboardRows = nullptr;  // rows of the in-app leaderboard view
    // The maker's announcement from the remote info file.
    Node* InfoPanel = nullptr;
    Text* info_TitleText = nullptr;
    Text* info_DescriptionText = nullptr;
    // Gold labels of the panels.
    GoldLabels goldLabels;
    // Opens a store page; the default is the platform URL opener (checked http(s), no shell).
    std::function<bool(const std::string& url)> openUrl;
    // Ends the app (the quit question's yes button).
    std::function<void()> quitApp;

    // ---- lifecycle ----
    void Awake() override;
    void Start() override;
    void Update() override;
    void OnDestroy() override;

    // ---- panels ----
    void SlidePanel(Node* tr, double delay) override;
    void SlideOutPanel(Node* tr) override;
    void OpenSettings();
    void CloseSettings();
    void SetAlphaOne(Node* tr);
    void SetAlphaZero(Node* tr);
    void SetZero(Node* tr);

    // ---- choices ----
    void SlideProfilePic();
    void ProfileSelectClicked();
    void GetProfileSelect() override;
    void CardSelect();
    void OnCardSelect();
    void GetSelectedCard() override;
    void GetName();
    void EndCountSelect();
    void NewGame();
    void boi_NewGame();
    void GameModChange();
    void GameModOnClicked();
    void ModeChange();
    void AppQuit();

    // ---- switches ----
    void AudioOnOff() override;
    void AudioClick();
    void GameHelpOnOff() override;
    void GameHelpClick();
    void BlofOnOff() override;
    void BlofClick();

    // ---- sounds ----
    void PlayWin() override;
    void PlayLose() override;
    void PlayZintu() override;
    void PlayAAA() override;
    void StopAAA() override;
    void PlayGift();
    void PlayThrow() override;

    // ---- other buttons ----
    void ConsentButtonClicked(int tmp);
    void ShowRewardedButton(bool tmp);
    void IconClicked();

    // ---- developer panel ----
    void GodMode();
    void GodPanel();
    void setTurn();
    void setEnd();
    void GodTamam();

    // ---- games service ----
    void ConnectOrDisconnectOnGooglePlayGames() override;
    void LoginLeaderboardButton();
    void OpenLeaderBoardScore();
    void ReportScore(int score);
    void AdjustStoreVaraibles();

    // ---- gold presentation ----
    void SetGameModeText(const std::string& text) override;
    void OnGoldSettled() override;
    void LateForGold() override;
    void OnNewGame() override;
    void giftHolderFade();
    void giftHolderFinished();

    // Layout groups of a mode: two seats or four.
    void SetModeLayout(bool fourSeats);
    // Rebuilds the leaderboard view's rows.
    void FillLeaderboardView(const std::string& leaderboardId);
    // Texts by the offline tables of the current language.
    std::string Localized(const std::string& key) const;
    // The partnership captions of the computer seats, shown in that mode only.
    void ShowTeams();

  private:
    GameManager* gm() const;
    void ApplyMode(int index);
    void SetTargetLabels(int target);
    void SignedIn();
    void LinkInfoPanel();
    bool IsShown(Node* n) const { return n && n->activeSelf(); }
    void KillPanelTweens(Node* tr);
    std::vector<SoundSource*> Sources();

    DeveloperGate gate_;
};

// ---- menu rules without presentation ----

// What the panels look like when the back key is released.
struct BackKeyView {
    // A stand-in overlay (consent form, full-screen ad) covers everything and takes no back key.
    bool overlayShown = false;
    // Panels drawn over the quit question: the announcement and the developer panels.
    bool infoShown = false;
    bool godShown = false;
    bool devShown = false;
    bool quitShown = false;
    bool popUpEndingShown = false;
    bool turnEndShown = false;
    bool rootShown = false;
    bool cardSelectShown = false;
    bool profileSelectShown = false;
    bool warningShown = false;
    bool settingsShown = false;
    bool gameModeShown = false;
    bool wrongMoveShown = false;
    bool backButtonRewardedFailed = false;
};

enum class BackAction {
    None,
    SlideOutRoot,
    NewGame,
    SlideOutCardSelect,
    SlideOutProfileSelect,
    SlideOutWarning,
    CloseSettings,
    SlideOutGameMode,
    RefuseMissedCapture,
    SlideOutInfo,
    SlideOutGod,
    SlideOutDev,
};

struct BackKeyPlan {
    bool openQuit = false;  // the quit question slides in
    BackAction action = BackAction::None;
};

// The back key acts on the top-most panel only: nothing under a stand-in overlay, and a panel drawn
// over the quit question just closes. Otherwise the quit question opens while it, the game-over
// pop-up and the hand-end panel are hidden; in the same press the first open panel of the chain
// closes.
BackKeyPlan PlanBackKey(const BackKeyView& v);

// The target cycle 51 -> 81 -> 101 -> 151 -> 201 -> 51; nothing for a target not in the list.
std::optional<int> NextTarget(int current, const std::vector<int>& endCountList);
// A total above the target blocks a change; a total equal to it does not.
bool TargetChangeBlocked(int usPoint, int opponentPoint, int endingNumber);

// A name counts when it holds at least one character other than the space.
bool IsUsableName(const std::string& name);

// "İKİLİ" 0, "DÖRTLÜ" 1, anything else 2 ("EŞLİ").
int ModeIndexOf(const std::string& gameMod);
const char* ModeNameOf(int index);

}  // namespace zintu::offline
