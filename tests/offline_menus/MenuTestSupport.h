#pragma once
// Small pieces shared by the menu tests: a hand-drained callback queue and the offline scene's
// settings for tests (no consent form, short videos, no remote info file).
#include <deque>
#include <functional>
#include <optional>
#include <string>

#include "platform/engine/Context.h"
#include "shop/HouseAds.h"

namespace zintu::test {

// Callbacks posted by a service, run only when the test drains them.
struct PostQueue {
    std::deque<std::function<void()>> items;
    std::function<void(std::function<void()>)> post() {
        return [this](std::function<void()> fn) { items.push_back(std::move(fn)); };
    }
    void drain() {
        while (!items.empty()) {
            auto fn = std::move(items.front());
            items.pop_front();
            fn();
        }
    }
};

// No consent form, five-second videos, and every remote info download fails, later than the call.
inline void UseQuietOfflineServices(engine::AppContext& app) {
    app.settings().set("consent.required", false);
    app.settings().set("ads.rewarded_seconds", 5);
    shop::RemoteInfoFetcher() = [&app](const std::string&, auto done) {
        app.dispatch().post([done] { done(std::nullopt); });
    };
}

}  // namespace zintu::test
