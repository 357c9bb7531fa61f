#pragma once
// The ad-mediation stand-in: a banner strip, interstitials and rewarded videos drawn by the app
// as in-app overlays, with the mediation events a real SDK fires. Every event reaches the
// listeners through the caller's queue, later than the call that caused it.
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace zintu::services::ads {

using Post = std::function<void(std::function<void()>)>;

enum class AdFormat { Banner, Interstitial, Rewarded };

struct AdInfo {
    std::string adUnitId;
    std::string networkName;
    double revenue = 0.0;  // eCPM of the stand-in network
};

struct AdsConfig {
    std::string networkName = "ZintuHouse";
    double revenue = 1.0;
    double interstitialSeconds = 3.0;  // before the close button shows
    double rewardedSeconds = 5.0;      // a reward needs the whole countdown
    bool noFill = false;               // every load fails, as with no ad inventory
    bool failInitialize = false;       // Initialize throws, as a broken SDK set-up does
};

// The mediation events. Unset handlers are skipped.
struct AdsEvents {
    std::function<void()> OnSdkInitialized;
    std::function<void(const AdInfo&)> OnBannerLoaded;
    std::function<void(const std::string& unit, int code)> OnBannerLoadFailed;
    std::function<void(const AdInfo&)> OnInterstitialLoaded;
    std::function<void(const std::string& unit, int code)> OnInterstitialLoadFailed;
    std::function<void(const AdInfo&)> OnInterstitialDisplayed;
    std::function<void(const AdInfo&)> OnInterstitialHidden;
    std::function<void(const AdInfo&)> OnRewardedLoaded;
    std::function<void(const std::string& unit, int code)> OnRewardedLoadFailed;
    std::function<void(const AdInfo&)> OnRewardedDisplayed;
    std::function<void(const AdInfo&)> OnRewardedReceivedReward;
    std::function<void(const AdInfo&)> OnRewardedHidden;
};

// The full-screen ad being shown, for the overlay to draw.
struct AdOverlay {
    AdFormat format = AdFormat::Interstitial;
    std::string adUnitId;
    double remaining = 0.0;  // seconds of countdown left
    bool closable = false;
    bool rewardEarned = false;
};

class AdsService {
  public:
    AdsService(AdsConfig config, Post post);

    AdsEvents& events() { return events_; }
    AdsConfig& config() { return config_; }

    void Initialize(const std::string& sdkKey);
    bool IsInitialized() const { return initialized_; }

    void LoadBanner(const std::string& unit);
    bool IsBannerLoaded(const std::string& unit) const;
    void ShowBanner(const std::string& unit);
    void HideBanner(const std::string& unit);
    bool IsBannerShown() const { return bannerShown_; }

    void LoadInterstitial(const std::string& unit);
    bool IsInterstitialReady(const std::string& unit) const;
    void ShowInterstitial(const std::string& unit);

    void LoadRewardedAd(const std::string& unit);
    bool IsRewardedAdReady(const std::string& unit) const;
    void ShowRewardedAd(const std::string& unit);

    // The overlay's countdown runs on the app's clock.
    void Tick(double dt);
    const std::optional<AdOverlay>& overlay() const { return overlay_; }
    // The overlay's close button; does nothing until the countdown has ended.
    bool CloseOverlay();

    // The mediation debugger: a panel of the service's state over everything, drawn by the
    // app, until its close button.
    void ShowMediationDebugger();
    bool IsMediationDebuggerShown() const { return debuggerShown_; }
    void CloseMediationDebugger() { debuggerShown_ = false; }

    // Every call that reached the service, for tests ("load:interstitial:<unit>", "show:...").
    const std::vector<std::string>& calls() const { return calls_; }

  private:
    enum class Slot { Empty, Loading, Ready };
    void Emit(std::function<void()> fn);
    AdInfo Info(const std::string& unit) const;
    void Load(AdFormat f, const std::string& unit);

    AdsConfig config_;
    Post post_;
    AdsEvents events_;
    bool initialized_ = false;
    std::map<std::pair<int, std::string>, Slot> slots_;
    bool bannerShown_ = false;
    std::optional<AdOverlay> overlay_;
    bool debuggerShown_ = false;
    std::vector<std::string> calls_;
};

}  // namespace zintu::services::ads
