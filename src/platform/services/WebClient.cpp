/*
 * Makes the HTTP client of an app context on first use and ties its per-frame poll to a slot that
 * removes the hook again.
 */
#include "platform/services/WebClient.h"

#include <memory>

#include "platform/engine/Context.h"

namespace zintu::services {

namespace {
struct WebClientSlot {
    std::unique_ptr<net::HttpClient> http;
    engine::Engine* engine = nullptr;
    int hook = 0;
    ~WebClientSlot() {
        // The hook holds a raw pointer to the client, so it goes here, before the members are
        // destroyed.
        if (engine && hook) engine->removeFrameHook(hook);
    }
};
}  // namespace

net::HttpClient& WebClient(engine::AppContext& app) {
    auto& slot = app.get<WebClientSlot>();
    if (!slot.http) {
        slot.http = std::make_unique<net::HttpClient>(app.dispatch());
        net::HttpClient* h = slot.http.get();
        slot.engine = &app.engine();
        slot.hook = app.engine().addFrameHook("platform-http", [h] { h->poll(); });
    }
    return *slot.http;
}

}  // namespace zintu::services
