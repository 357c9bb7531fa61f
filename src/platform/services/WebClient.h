#pragma once
// An HTTP client for the platform stand-ins that were not handed one: made on first use, kept in
// the app context and polled once a frame by an engine frame hook.
#include "platform/net/Http.h"

namespace zintu::engine {
class AppContext;
}

namespace zintu::services {

net::HttpClient& WebClient(engine::AppContext& app);

}  // namespace zintu::services
