#pragma once
// The platform's native alert: a title, a text and one or two buttons, each with its callback.
// The stand-in is drawn by the app as a modal in-app dialog (see overlay/ServiceOverlays.h);
// one alert shows at a time and later ones wait their turn. Escape is the cancel button (the
// only button of a one-button alert). A button's callback runs once, through the dispatch queue.
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/services/Queue.h"

namespace zintu::services::alert {

struct AlertButton {
    std::string label;
    std::function<void()> onTap;  // may be empty
};

struct AlertRequest {
    std::string title;
    std::string message;
    AlertButton positive;                 // the first (right-hand) button
    std::optional<AlertButton> negative;  // the cancel button of a two-button alert
};

class NativeAlert {
  public:
    virtual ~NativeAlert() = default;
    // Returns an id for the alert.
    virtual int Show(AlertRequest request) = 0;
    virtual bool IsShowing() const = 0;
};

enum class AlertAnswer { Positive, Negative };

class AlertStandIn : public NativeAlert {
  public:
    explicit AlertStandIn(Post post);
    int Show(AlertRequest request) override;
    bool IsShowing() const override { return current_.has_value(); }

    struct Shown {
        int id = 0;
        AlertRequest request;
    };
    // The alert on screen, if any.
    const std::optional<Shown>& current() const { return current_; }
    // Everything the app asked to show, in order (title, text and labels as asked).
    const std::vector<AlertRequest>& requests() const { return requests_; }
    std::size_t queued() const { return waiting_.size(); }

    // A tap on a button of the alert on screen: closes it, runs that button's callback once and
    // shows the next waiting alert. False when nothing is shown or there is no such button.
    bool Tap(AlertAnswer answer);
    // The back key: the cancel button.
    bool Back();

  private:
    Post post_;
    int lastId_ = 0;
    std::optional<Shown> current_;
    std::vector<Shown> waiting_;
    std::vector<AlertRequest> requests_;
};

// The context's alert (a stand-in made on first use) and its replacement in one call.
NativeAlert& Alert();
void InstallAlert(std::unique_ptr<NativeAlert> alert);
// The stand-in behind Alert(), or nullptr when something else was installed.
AlertStandIn* AlertStandInOf();

}  // namespace zintu::services::alert
