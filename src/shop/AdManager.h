#pragma once
// The one ad manager of the run: consent, the offline banner, capped interstitials and rewarded
// videos over the ad-mediation stand-in, whose full-screen ads and consent form it draws as
// in-app overlays.
#include <functional>
#include <optional>
#include <string>

#include "platform/engine/Component.h"
#include "platform/engine/Node.h"
#include "platform/engine/Scheduler.h"
#include "shared/WidgetRef.h"

namespace zintu::engine {
class Button;
class Graphic;
}  // namespace zintu::engine

namespace zintu::shop {

class AdManager : public engine::Component {
  public:
    static AdManager* instance();

    std::string adUnitId;  // interstitial
    std::string bannerAdUnitId;
    std::string adUnitIdRewarded;
    bool isApplovinInit = false;
    bool isCMPInit = false;
    bool isBannerLoaded = false;
    bool isInterstitialShown = false;
    std::optional<double> lastInterstitialTime;  // monotonic seconds of the last one shown
    bool isRewardedLoaded = false;
    bool isRewardedGive = false;
    bool isRewardedClosed = false;

    // The offline table's side, filled while the "Offline" scene runs.
    struct OfflineSide {
        std::function<void()> AddRewarded;
        std::function<bool()> wrongMove;
        std::function<bool()> rewardedOnce;
        engine::NodeRef rewardedVideoButton, rewardedText, otherGames;
    };
    OfflineSide offline;
    // The Online store's video item and its free-video badge, as the store builds them; any of
    // them may be missing.
    struct StoreVideoItem {
        WidgetRef<engine::Graphic> rewardedVideoPriceContainer, rewardedVideoAdsImg, goldIcon;
        WidgetRef<engine::Button> rewardedVideoButton;  // its own image dims with the item
        WidgetRef<engine::Graphic> bonusText, freeText;
        WidgetRef<engine::Graphic> notificationText, notificationImage;  // the badge
    };
    // The Online half's side (store video item, badge, coin reward), when it listens.
    struct OnlineSide {
        StoreVideoItem store;
        std::function<void()> Reward;               // pays the coin bonus; called once per video
        std::function<bool()> interstitialAllowed;  // XP and the account's ad switch
        std::function<bool()> inAppActive;  // the account's IS_IN_APP_ACTIVE (on when unset)
    };
    OnlineSide online;

    void Awake() override;
    void Start() override;
    void Update() override;
    void OnDestroy() override;

    void InitApplovin();
    void InitAdmobAdProperties();
    void InitCMP();
    void RequestAds();
    void RequestInterstitial();
    void ShowInterstitial();
    void RequestRewardedVideo();
    void ShowRewardedVideo();
    void RequestBanner();
    void ShowBanner();
    void HideBanner();
    engine::Routine ShowBannerIenumerator();
    void OnVideoReady(const std::string& networkName, double ecpm);
    void OpenCloseRewardedImages(bool open);
    void OpenCloseNotification(bool open);

    // The interstitial that may follow a leave from the online table back to the lobby, run by
    // the table screen 0.4 s after the leave: shown only with the table's permission for one,
    // after a leave the player asked for, outside a resume-alone room, and with XP and the
    // account's ad switch allowing it; the usual spacing rule applies.
    void ShowInterstitialAfterLeave(bool permitted, bool deleteRoomName, bool resumeAloneRoom);

    // The in-app overlays (children of this node).
    engine::Node* overlayNode() const { return overlay_.get(); }
    engine::Node* bannerNode() const { return banner_.get(); }
    engine::Node* consentNode() const { return consent_.get(); }
    engine::Node* debuggerNode() const { return debugger_.get(); }

  private:
    bool AdsRemoved();
    bool InOffline();
    void OnSdkReady();
    void OfflineOffer();
    void OfflineFallback();
    void OnRewardedHidden();
    void BuildOverlays();
    void SyncOverlays();
    // The mediation debugger's panel (AdManagerDebugger.cpp).
    void BuildDebugger();
    void SyncDebugger();
    std::string DebuggerText();

    bool sdkReadyHandled_ = false;
    // A video shown in the "Online" scene whose coin bonus is still unpaid; the SDK may repeat
    // its reward event or send it after the close.
    bool onlineRewardOwed_ = false;
    engine::NodeRef overlay_, banner_, consent_, debugger_;
};

}  // namespace zintu::shop
