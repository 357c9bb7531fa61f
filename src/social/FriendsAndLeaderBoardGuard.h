#pragma once
// The callbacks of the screen controller's requests: they run with their app current and not
// at all once the controller is gone; a failing one is logged and the frame goes on.
#include <exception>
#include <memory>
#include <string>

#include "platform/engine/Context.h"
#include "platform/engine/Log.h"
#include "social/FriendsAndLeaderBoard.h"

namespace zintu::social {

template <class... A, class F>
std::function<void(A...)> FriendsAndLeaderBoard::guarded(F fn) {
    engine::AppContext* app = &context();
    std::weak_ptr<void> life = lifeToken();
    return [app, life, fn = std::move(fn)](A... args) {
        if (life.expired()) return;
        engine::ContextScope use(*app);
        try {
            fn(args...);
        } catch (const std::exception& e) {
            app->log().error(std::string("boards callback failed: ") + e.what());
        }
    };
}

}  // namespace zintu::social
