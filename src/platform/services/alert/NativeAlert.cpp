/*
 * Shows alerts one at a time: the first goes on screen, later ones wait in order, and a tap brings
 * up the next. Of three shows in a row, id 1 is visible while 2 and 3 wait.
 */
#include "platform/services/alert/NativeAlert.h"

namespace zintu::services::alert {

AlertStandIn::AlertStandIn(Post post) : post_(std::move(post)) {
    if (!post_) post_ = [](std::function<void()> fn) { fn(); };
}

int AlertStandIn::Show(AlertRequest request) {
    requests_.push_back(request);
    Shown s{++lastId_, std::move(request)};
    if (current_)
        waiting_.push_back(std::move(s));
    else
        current_ = std::move(s);
    return lastId_;
}

bool AlertStandIn::Tap(AlertAnswer answer) {
    if (!current_) return false;
    if (answer == AlertAnswer::Negative && !current_->request.negative) return false;
    AlertButton& b =
        answer == AlertAnswer::Positive ? current_->request.positive : *current_->request.negative;
    // Taken out before the reset, which destroys the alert holding it.
    std::function<void()> fn = std::move(b.onTap);
    current_.reset();
    if (!waiting_.empty()) {
        current_ = std::move(waiting_.front());
        waiting_.erase(waiting_.begin());
    }
    // Posted after the next alert has moved up, so an alert shown from the callback queues behind
    // those already waiting.
    if (fn) post_(std::move(fn));
    return true;
}

bool AlertStandIn::Back() {
    if (!current_) return false;
    return Tap(current_->request.negative ? AlertAnswer::Negative : AlertAnswer::Positive);
}

namespace {
struct AlertSlot {
    std::unique_ptr<NativeAlert> alert;
};
}  // namespace

NativeAlert& Alert() {
    auto& app = engine::ctx();
    auto& slot = app.get<AlertSlot>();
    if (!slot.alert) slot.alert = std::make_unique<AlertStandIn>(QueueOf(app));
    return *slot.alert;
}

void InstallAlert(std::unique_ptr<NativeAlert> alert) {
    engine::ctx().get<AlertSlot>().alert = std::move(alert);
}

AlertStandIn* AlertStandInOf() {
    // The pointer form of the cast gives null for another implementation instead of throwing.
    return dynamic_cast<AlertStandIn*>(&Alert());
}

}  // namespace zintu::services::alert
