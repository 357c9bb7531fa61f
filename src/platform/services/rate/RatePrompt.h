#pragma once
// The platform's rate-the-app prompt: the app hands over its texts and asks it to show; the
// prompt itself decides whether it does. The stand-in shows at most once a run, never again
// after "rate" or "reject", and not again within the postpone time after "later". Its answer is
// kept in the profile's preferences; "rate" opens the store page when one is set.
#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace zintu::engine {
class AppContext;
}

namespace zintu::services::rate {

struct RateTexts {
    std::string title;
    std::string message;
    std::string rate;
    std::string postpone;
    std::string reject;
};

class RatePrompt {
  public:
    virtual ~RatePrompt() = default;
    virtual void SetTexts(RateTexts texts) = 0;
    // Asks the prompt to show itself; it may decline.
    virtual void Show() = 0;
    virtual bool IsShowing() const = 0;
};

enum class RateAnswer { Rate, Postpone, Reject };

struct RateConfig {
    std::chrono::hours postpone{72};  // "later" waits this long
    std::string storeUrl;             // opened by "rate"; empty opens nothing
};

class RatePromptStandIn : public RatePrompt {
  public:
    // Reads and writes its state in the context's preferences and times by its wall clock.
    RatePromptStandIn(engine::AppContext& app, RateConfig config,
                      std::function<bool(const std::string&)> openUrl = nullptr);
    void SetTexts(RateTexts texts) override { texts_ = std::move(texts); }
    void Show() override;
    bool IsShowing() const override { return showing_; }

    const RateTexts& texts() const { return texts_; }
    // Each Show call with the texts it had and whether the prompt came up.
    struct Request {
        RateTexts texts;
        bool shown = false;
    };
    const std::vector<Request>& requests() const { return requests_; }
    // A tap on one of the three buttons of the prompt on screen.
    bool Answer(RateAnswer answer);
    // The back key: "later".
    bool Back() { return Answer(RateAnswer::Postpone); }

  private:
    engine::AppContext& app_;
    RateConfig config_;
    std::function<bool(const std::string&)> openUrl_;
    RateTexts texts_;
    bool showing_ = false;
    bool shownThisRun_ = false;
    std::vector<Request> requests_;
};

RatePrompt& Rate();
void InstallRate(std::unique_ptr<RatePrompt> prompt);
RatePromptStandIn* RateStandInOf();

}  // namespace zintu::services::rate
