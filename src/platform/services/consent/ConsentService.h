#pragma once
// The user-consent stand-in: the consent state and a consent form that the app draws as an
// in-app dialog. The answer is kept in a small file in the user's data folder.
#include <filesystem>
#include <functional>
#include <optional>
#include <stdexcept>
#include <string>

namespace zintu::services::consent {

using Post = std::function<void(std::function<void()>)>;

enum class ConsentStatus { Unknown, Required, NotRequired, Obtained };

struct ConsentConfig {
    std::filesystem::path file;  // where the answer is kept; empty keeps it in memory only
    bool required = true;        // the user lives where consent must be asked
    bool failUpdate = false;     // the consent-state request fails
    // The form request throws ConsentError, as the platform's does when it has no window to
    // show the form in.
    bool throwOnForm = false;
};

class ConsentError : public std::runtime_error {
  public:
    using std::runtime_error::runtime_error;
};

// A failure is a text; no failure is nothing.
using Done = std::function<void(std::optional<std::string> error)>;

class ConsentService {
  public:
    ConsentService(ConsentConfig config, Post post);

    void RequestConsentInfoUpdate(Done done);
    ConsentStatus status() const { return status_; }
    bool IsConsentFormAvailable() const { return updated_ && status_ == ConsentStatus::Required; }
    // Shows the form when consent is still required; `done` runs once the user has answered, or
    // at once (through the queue) when no form was needed.
    void LoadAndShowConsentFormIfRequired(Done done);

    // The dialog.
    bool IsFormShown() const { return formShown_; }
    void Answer(bool agreed);
    std::optional<bool> agreed() const { return agreed_; }

  private:
    void Save() const;

    ConsentConfig config_;
    Post post_;
    bool updated_ = false;
    bool formShown_ = false;
    ConsentStatus status_ = ConsentStatus::Unknown;
    std::optional<bool> agreed_;
    Done pending_;
};

}  // namespace zintu::services::consent
