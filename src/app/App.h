#pragma once
// The program: one engine context, the scenes, and either the window loop or a headless
// screenshot.
//
// Scenes: the showcase stands in for "Offline" (build index 0) and "Online" (build index 1) until
// a real builder registers under that name; registering a name again replaces its builder.
// A scene file hooks itself in by providing, in app/OfflineScene.h or app/OnlineScene.h,
//     void registerOfflineScene(engine::AppContext& ctx);   // resp. registerOnlineScene
// (namespace zintu::app) that calls registerScene(ctx, "Offline", 0, builder); installScenes()
// calls it when the header is present.
#include <functional>
#include <memory>
#include <string>

#include "app/Cli.h"
#include "app/EmbeddedServer.h"
#include "platform/engine/Context.h"
#include "platform/net/Http.h"

namespace zintu::app {

// What the Online half needs of the machine: the HTTP client (polled every frame) and the game
// server, either one that already answered or the one this process started.
struct OnlineConnection {
    std::unique_ptr<net::HttpClient> http;
    std::unique_ptr<EmbeddedServer> server;
    double lastKeepAlive = -1e9;  // the first frame checks the server at once
};

// Made when the Online scene first loads; kept for the rest of the run. It attaches the server
// to the context's Online services (platform/services/OnlineServices.h), which the game uses.
OnlineConnection& ensureOnlineConnection(engine::AppContext& ctx);

using SceneBuilder = std::function<void(engine::Node& root)>;

void registerScene(engine::AppContext& ctx, const std::string& name, int buildIndex,
                   SceneBuilder build);

// The showcase stand-ins, then every real scene the build holds.
void installScenes(engine::AppContext& ctx);

// Name of the scene a run opens: the option, else the scene of build index 0.
std::string startScene(engine::AppContext& ctx, const CliOptions& options);

// Applies the command line to a fresh context: sprite sizes into the catalogue, --lang into the
// preference "Language", --server into the settings "server.host" and "server.port".
void configure(engine::AppContext& ctx, const CliOptions& options);

// The whole program after the command line was read; returns the exit code.
int run(const CliOptions& options);

}  // namespace zintu::app
