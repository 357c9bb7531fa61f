#pragma once
// How a platform stand-in hands its events to the game: through the app's dispatch queue, so a
// callback always runs later than the call that caused it, on the main thread.
#include <functional>

#include "platform/engine/Context.h"

namespace zintu::services {

using Post = std::function<void(std::function<void()>)>;

inline Post QueueOf(engine::AppContext& app) {
    engine::Dispatch* d = &app.dispatch();
    return [d](std::function<void()> fn) { d->post(std::move(fn)); };
}

}  // namespace zintu::services
