/*
 * Keeps an ad service and a consent service in slots of the current app context, each made from
 * the settings on first use. The settings are read only at that moment, so a later change does not
 * reach a service already made. An installed replacement takes the same slot and is returned from
 * then on.
 */
#include "platform/services/ads/AdsPlatform.h"

#include "platform/engine/Context.h"

namespace zintu::services::ads {

namespace {
struct AdsSlot {
    std::unique_ptr<AdsService> sdk;
};
Post QueueOf(engine::AppContext& app) {
    engine::Dispatch* d = &app.dispatch();
    return [d](std::function<void()> fn) { d->post(std::move(fn)); };
}
}  // namespace

AdsService& Sdk() {
    auto& app = engine::ctx();
    auto& slot = app.get<AdsSlot>();
    if (!slot.sdk) {
        const auto& s = app.settings();
        AdsConfig c;
        // The config's own default is the fallback, so without a setting this stays 3.0 seconds.
        c.interstitialSeconds = s.getDouble("ads.interstitial_seconds", c.interstitialSeconds);
        c.rewardedSeconds = s.getDouble("ads.rewarded_seconds", c.rewardedSeconds);
        c.noFill = s.getBool("ads.no_fill", false);
        slot.sdk = std::make_unique<AdsService>(c, QueueOf(app));
    }
    return *slot.sdk;
}

void InstallSdk(std::unique_ptr<AdsService> sdk) {
    // The previous service is destroyed here, so references taken earlier from Sdk() must not be
    // used afterwards.
    engine::ctx().get<AdsSlot>().sdk = std::move(sdk);
}

}  // namespace zintu::services::ads

namespace zintu::services::consent {

namespace {
struct ConsentSlot {
    std::unique_ptr<ConsentService> service;
};
}  // namespace

ConsentService& Consent() {
    auto& app = engine::ctx();
    auto& slot = app.get<ConsentSlot>();
    if (!slot.service) {
        ConsentConfig c;
        c.file = app.profileDir() / "consent" / "answer";
        c.required = app.settings().getBool("consent.required", true);
        engine::Dispatch* d = &app.dispatch();
        slot.service = std::make_unique<ConsentService>(
            c, [d](std::function<void()> fn) { d->post(std::move(fn)); });
    }
    return *slot.service;
}

void InstallConsent(std::unique_ptr<ConsentService> service) {
    engine::ctx().get<ConsentSlot>().service = std::move(service);
}

}  // namespace zintu::services::consent
