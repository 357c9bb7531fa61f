/*
 * Simulates an ad SDK as a small state machine: each pair of format and unit moves from Empty to
 * Loading to Ready, and a shown full-screen ad moves its slot back to Empty. Initialize must have
 * taken effect through the queue before a load counts. Showing fills the single overlay, Tick runs
 * its countdown, and CloseOverlay ends it. State is changed first and the matching event posted
 * after, so handlers see the new state.
 */
#include "platform/services/ads/AdsService.h"

#include <stdexcept>

namespace zintu::services::ads {

namespace {
const char* Name(AdFormat f) {
    switch (f) {
        case AdFormat::Banner:
            return "banner";
        case AdFormat::Interstitial:
            return "interstitial";
        case AdFormat::Rewarded:
            return "rewarded";
    }
    return "?";
}
constexpr int kNoFill = 204;
}  // namespace

AdsService::AdsService(AdsConfig config, Post post)
    : config_(std::move(config)), post_(std::move(post)) {
    // Without a queue the events run inline, inside the call that caused them.
    if (!post_) post_ = [](std::function<void()> fn) { fn(); };
}

void AdsService::Emit(std::function<void()> fn) {
    post_(std::move(fn));
}

AdInfo AdsService::Info(const std::string& unit) const {
    return {unit, config_.networkName, config_.revenue};
}

void AdsService::ShowMediationDebugger() {
    calls_.push_back("debugger");
    debuggerShown_ = true;
}

void AdsService::Initialize(const std::string& sdkKey) {
    calls_.push_back("init");
    // This check comes before the initialized one, so with the flag set even a repeated call
    // throws.
    if (config_.failInitialize) throw std::runtime_error("the mediation SDK could not start");
    if (initialized_) return;
    (void)sdkKey;  // the stand-in accepts any key; it is never logged
    Emit([this] {
        // The flag turns true only when the queue runs; loads asked for before that are recorded
        // in calls_ but do nothing.
        initialized_ = true;
        if (events_.OnSdkInitialized) events_.OnSdkInitialized();
    });
}

void AdsService::Load(AdFormat f, const std::string& unit) {
    calls_.push_back(std::string("load:") + Name(f) + ":" + unit);
    if (!initialized_) return;
    // The format is part of the key, so one unit id can be loaded separately as a banner and as an
    // interstitial.
    auto key = std::make_pair(static_cast<int>(f), unit);
    Slot& s = slots_[key];
    // A unit that is loading or ready is left alone, so a repeated load brings no second event.
    if (s != Slot::Empty) return;
    // Must be set before Emit: an inline queue runs the lambda at once, and it gives up unless the
    // slot is Loading.
    s = Slot::Loading;
    Emit([this, f, unit, key] {
        auto it = slots_.find(key);
        if (it == slots_.end() || it->second != Slot::Loading) return;
        const AdInfo info = Info(unit);
        if (config_.noFill) {
            // Back to Empty so that a later load can try again; left at Loading, the slot would
            // turn every further load away.
            it->second = Slot::Empty;
            auto& failed = f == AdFormat::Banner         ? events_.OnBannerLoadFailed
                           : f == AdFormat::Interstitial ? events_.OnInterstitialLoadFailed
                                                         : events_.OnRewardedLoadFailed;
            if (failed) failed(unit, kNoFill);
            return;
        }
        it->second = Slot::Ready;
        auto& loaded = f == AdFormat::Banner         ? events_.OnBannerLoaded
                       : f == AdFormat::Interstitial ? events_.OnInterstitialLoaded
                                                     : events_.OnRewardedLoaded;
        if (loaded) loaded(info);
    });
}

void AdsService::LoadBanner(const std::string& unit) {
    Load(AdFormat::Banner, unit);
}
void AdsService::LoadInterstitial(const std::string& unit) {
    Load(AdFormat::Interstitial, unit);
}
void AdsService::LoadRewardedAd(const std::string& unit) {
    Load(AdFormat::Rewarded, unit);
}

bool AdsService::IsBannerLoaded(const std::string& unit) const {
    // Looking up with find keeps a mere question from adding a slot.
    auto it = slots_.find({static_cast<int>(AdFormat::Banner), unit});
    return initialized_ && it != slots_.end() && it->second == Slot::Ready;
}
bool AdsService::IsInterstitialReady(const std::string& unit) const {
    auto it = slots_.find({static_cast<int>(AdFormat::Interstitial), unit});
    return initialized_ && it != slots_.end() && it->second == Slot::Ready;
}
bool AdsService::IsRewardedAdReady(const std::string& unit) const {
    auto it = slots_.find({static_cast<int>(AdFormat::Rewarded), unit});
    return initialized_ && it != slots_.end() && it->second == Slot::Ready;
}

void AdsService::ShowBanner(const std::string& unit) {
    calls_.push_back("show:banner:" + unit);
    // A show before the banner is loaded is not remembered. The flag is shared by all units, so
    // hiding any unit clears it.
    if (IsBannerLoaded(unit)) bannerShown_ = true;
}

void AdsService::HideBanner(const std::string& unit) {
    calls_.push_back("hide:banner:" + unit);
    bannerShown_ = false;
}

void AdsService::ShowInterstitial(const std::string& unit) {
    calls_.push_back("show:interstitial:" + unit);
    // One full-screen ad at a time: a show during another is recorded but dropped, and its slot
    // stays Ready.
    if (overlay_ || !IsInterstitialReady(unit)) return;
    // A shown ad is used up; the next one must be loaded again.
    slots_[{static_cast<int>(AdFormat::Interstitial), unit}] = Slot::Empty;
    overlay_ = AdOverlay{AdFormat::Interstitial, unit, config_.interstitialSeconds,
                         config_.interstitialSeconds <= 0, false};
    const AdInfo info = Info(unit);
    Emit([this, info] {
        if (events_.OnInterstitialDisplayed) events_.OnInterstitialDisplayed(info);
    });
}

void AdsService::ShowRewardedAd(const std::string& unit) {
    calls_.push_back("show:rewarded:" + unit);
    if (overlay_ || !IsRewardedAdReady(unit)) return;
    slots_[{static_cast<int>(AdFormat::Rewarded), unit}] = Slot::Empty;
    // Not closable even with a zero countdown, because Tick returns early on a closable overlay
    // and would then never grant the reward.
    overlay_ = AdOverlay{AdFormat::Rewarded, unit, config_.rewardedSeconds, false, false};
    const AdInfo info = Info(unit);
    Emit([this, info] {
        if (events_.OnRewardedDisplayed) events_.OnRewardedDisplayed(info);
    });
    // Runs after the displayed event was posted, so the reward event follows it in the queue.
    if (config_.rewardedSeconds <= 0) Tick(0);
}

void AdsService::Tick(double dt) {
    if (!overlay_ || overlay_->closable) return;
    // With 0.01 seconds left and a dt of 0.016 this gives -0.006; the value is then set to 0 and
    // the ad becomes closable. Later ticks return at the top, so the reward is posted once.
    overlay_->remaining -= dt;
    if (overlay_->remaining > 0) return;
    overlay_->remaining = 0;
    overlay_->closable = true;
    if (overlay_->format == AdFormat::Rewarded && !overlay_->rewardEarned) {
        overlay_->rewardEarned = true;
        const AdInfo info = Info(overlay_->adUnitId);
        Emit([this, info] {
            if (events_.OnRewardedReceivedReward) events_.OnRewardedReceivedReward(info);
        });
    }
}

bool AdsService::CloseOverlay() {
    if (!overlay_ || !overlay_->closable) return false;
    // Copied because the reset destroys the overlay, while its unit and format are still needed
    // for the event.
    const AdOverlay done = *overlay_;
    overlay_.reset();
    calls_.push_back(std::string("close:") + Name(done.format) + ":" + done.adUnitId);
    const AdInfo info = Info(done.adUnitId);
    Emit([this, info, f = done.format] {
        auto& hidden =
            f == AdFormat::Rewarded ? events_.OnRewardedHidden : events_.OnInterstitialHidden;
        if (hidden) hidden(info);
    });
    return true;
}

}  // namespace zintu::services::ads
