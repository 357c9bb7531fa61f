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
    // The Online half's side (store video item, badge, coin reward), when it listens.
    struct OnlineSide {
        std::function<void(bool open)> OpenCloseRewardedImages;
        std::function<void(bool open)> OpenCloseNotification;
        std::function<void()> Reward;               // pays the coin bonus; called once per video
        std::function<bool()> interstitialAllowed;  // XP and the account's ad switch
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
    void OpenCloseNotification(bool open);

    // The in-app overlays (children of this node).
    engine::Node* overlayNode() const { return overlay_.get(); }
    engine::Node* bannerNode() const { return banner_.get(); }
    engine::Node* consentNode() const { return consent_.get(); }

  private:
    bool AdsRemoved();
    bool InOffline();
    void OnSdkReady();
    void OfflineOffer();
    void OfflineFallback();
    void OnRewardedHidden();
    void BuildOverlays();
    void SyncOverlays();

    bool sdkReadyHandled_ = false;
    // A video shown in the "Online" scene whose coin bonus is still unpaid; the SDK may repeat
    // its reward event or send it after the close.
    bool onlineRewardOwed_ = false;
    engine::NodeRef overlay_, banner_, consent_;
};

}  // namespace zintu::shop
