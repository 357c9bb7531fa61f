#include "platform/services/rate/RatePrompt.h"

#include "platform/engine/Context.h"
#include "platform/engine/Locale.h"
#include "platform/services/browser/UrlOpener.h"

namespace zintu::services::rate {

namespace {
constexpr const char* kState = "platform.rate.state";  // "rated", "rejected" or "postponed"
constexpr const char* kPostponedAt = "platform.rate.postponed_at";
}  // namespace

RatePromptStandIn::RatePromptStandIn(engine::AppContext& app, RateConfig config,
                                     std::function<bool(const std::string&)> openUrl)
    : app_(app), config_(std::move(config)), openUrl_(std::move(openUrl)) {
    if (!openUrl_) openUrl_ = [](const std::string& url) { return browser::OpenURL(url); };
}

void RatePromptStandIn::Show() {
    bool show = !showing_ && !shownThisRun_;
    const std::string state = app_.prefs().getString(kState);
    if (state == "rated" || state == "rejected") show = false;
    if (show && state == "postponed") {
        // An unreadable time counts as long ago.
        auto at = engine::parseIso8601(app_.prefs().getString(kPostponedAt));
        // With 72 hours, a prompt postponed on the 1st at 10:00 is declined until the 4th at 10:00
        // and may show from that moment on.
        if (at && app_.wallClock().nowUtc() < *at + config_.postpone) show = false;
    }
    requests_.push_back({texts_, show});
    if (!show) return;
    showing_ = true;
    shownThisRun_ = true;
}

bool RatePromptStandIn::Answer(RateAnswer answer) {
    // Without a prompt on screen nothing is written, so a second tap cannot overwrite the first
    // answer.
    if (!showing_) return false;
    showing_ = false;
    auto& prefs = app_.prefs();
    switch (answer) {
        case RateAnswer::Rate:
            prefs.setString(kState, "rated");
            if (!config_.storeUrl.empty()) openUrl_(config_.storeUrl);
            break;
        case RateAnswer::Reject:
            prefs.setString(kState, "rejected");
            break;
        case RateAnswer::Postpone:
            prefs.setString(kState, "postponed");
            // Show reads this time only while the state is "postponed", so an old one left beside
            // "rated" does no harm.
            prefs.setString(kPostponedAt, engine::toIso8601(app_.wallClock().nowUtc()));
            break;
    }
    return true;
}

namespace {
struct RateSlot {
    std::unique_ptr<RatePrompt> prompt;
};
}  // namespace

RatePrompt& Rate() {
    auto& app = engine::ctx();
    auto& slot = app.get<RateSlot>();
    if (!slot.prompt) {
        RateConfig c;
        c.postpone = std::chrono::hours(app.settings().getInt("rate.postpone_hours", 72));
        c.storeUrl = app.settings().getString("rate.store_url", "");
        slot.prompt = std::make_unique<RatePromptStandIn>(app, c);
    }
    return *slot.prompt;
}

void InstallRate(std::unique_ptr<RatePrompt> prompt) {
    engine::ctx().get<RateSlot>().prompt = std::move(prompt);
}

RatePromptStandIn* RateStandInOf() {
    return dynamic_cast<RatePromptStandIn*>(&Rate());
}

}  // namespace zintu::services::rate
