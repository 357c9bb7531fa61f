#include "app/App.h"

#include <SDL.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "app/EmbeddedServer.h"
#include "app/Showcase.h"
#include "platform/engine/Redraw.h"
#include "platform/net/Http.h"
#include "platform/render/Clipboard.h"
#include "platform/render/Offscreen.h"
#include "platform/render/PictureDecoder.h"
#include "platform/render/SceneRenderer.h"
#include "platform/render/Sound.h"
#include "platform/render/Window.h"
#include "platform/services/OnlineServices.h"
#include "platform/services/overlay/ServiceOverlays.h"

#if __has_include("app/OfflineScene.h")
#include "app/OfflineScene.h"
#define ZINTU_HAVE_OFFLINE_SCENE 1
#endif
#if __has_include("app/OnlineScene.h")
#include "app/OnlineScene.h"
#define ZINTU_HAVE_ONLINE_SCENE 1
#endif

namespace zintu::app {

void registerScene(engine::AppContext& ctx, const std::string& name, int buildIndex,
                   SceneBuilder build) {
    ctx.scenes().registerScene(name, buildIndex, std::move(build));
}

void installScenes(engine::AppContext& ctx) {
    registerScene(ctx, "Offline", 0, buildShowcase);
    registerScene(ctx, "Online", 1, buildShowcase);
#ifdef ZINTU_HAVE_OFFLINE_SCENE
    registerOfflineScene(ctx);
#endif
#ifdef ZINTU_HAVE_ONLINE_SCENE
    registerOnlineScene(ctx);
#endif
}

std::string startScene(engine::AppContext& ctx, const CliOptions& options) {
    if (!options.scene.empty()) return options.scene;
    for (const engine::Scene& s : ctx.scenes().scenes())
        if (s.buildIndex == 0) return s.name;
    return "Offline";
}

namespace {

// A window keeps its HTTP connection to the server open with a request this often (under the
// server's one-minute keep-alive), so a background server never takes a running window for
// gone; a server found gone is started again.
constexpr double kKeepAliveSeconds = 30;

void connectServer(engine::AppContext& ctx, OnlineConnection& online) {
    const std::string host = ctx.settings().getString("server.host", "127.0.0.1");
    const int port = ctx.settings().getInt("server.port", 7350);
    std::string error;
    if (port > 0 && port < 65536) {
        ServerLaunch launch;
        launch.program = serverProgramBeside();
        launch.idleExitSeconds =
            ctx.settings().getInt("server.idle_exit_seconds", launch.idleExitSeconds);
        online.server =
            EmbeddedServer::ensure(host, std::uint16_t(port), ctx.dataDir(), &error, launch);
    } else {
        error = "server.port is out of range";
    }
    if (!online.server) {
        ctx.log().error("no game server at " + host + ":" + std::to_string(port) + ": " + error);
        return;
    }
    services::online::Endpoint e;
    e.http = online.http.get();
    e.host = online.server->host();
    e.port = online.server->port();
    e.requestTimeoutMs =
        static_cast<long>(1000 * ctx.settings().getDouble("server.request_timeout_seconds", 15.0));
    services::online::Attach(ctx, e);
}

void keepAlive(engine::AppContext& ctx, OnlineConnection& online) {
    if (!online.server || online.server->startedHere()) return;
    net::HttpRequest req;
    req.url = online.server->baseUrl() + "/zintu_info.json";
    req.timeoutMs = 5000;
    online.http->send(std::move(req), [&ctx, &online](const net::HttpResult& r) {
        if (r.status != 0 || !online.server) return;
        // Nothing answers any more (the server was stopped or died): bring one up again.
        ctx.log().warning("the game server stopped answering; starting it again");
        online.server.reset();
        connectServer(ctx, online);
    });
}

}  // namespace

OnlineConnection& ensureOnlineConnection(engine::AppContext& ctx) {
    auto& online = ctx.get<OnlineConnection>();
    if (!online.http) {
        online.http = std::make_unique<net::HttpClient>(ctx.dispatch());
        ctx.engine().addFrameHook("http", [&ctx, &online] {
            online.http->poll();
            // Unscaled time: a paused game still holds its server.
            const double now = ctx.clock().unscaledTime();
            if (now - online.lastKeepAlive >= kKeepAliveSeconds) {
                online.lastKeepAlive = now;
                keepAlive(ctx, online);
            }
        });
    }
    if (!online.server) connectServer(ctx, online);
    return online;
}

void configure(engine::AppContext& ctx, const CliOptions& options) {
    render::registerSprites(ctx.sprites());
    // Downloaded pictures decode here; the platform stand-ins draw over every scene.
    render::installPictureDecoder(ctx);
    services::overlay::InstallServiceOverlays(ctx);
    // The Online half talks to zintu-server: use the one that answers, or run it here.
    ctx.scenes().addSceneLoaded([&ctx](const engine::Scene& scene) {
        if (scene.name == "Online") ensureOnlineConnection(ctx);
    });
    if (!options.language.empty()) ctx.prefs().setString("Language", options.language);
    if (!options.serverHost.empty()) {
        ctx.settings().set("server.host", options.serverHost);
        ctx.settings().set("server.port", options.serverPort);
    }
}

namespace {

// SDL falls back to its offscreen driver when there is no display; a window there would be
// invisible, so that counts as no display unless the user chose the driver.
bool haveDisplay(std::string& why) {
    const char* chosen = std::getenv("SDL_VIDEODRIVER");
#ifdef __linux__
    if (!chosen && !std::getenv("DISPLAY") && !std::getenv("WAYLAND_DISPLAY")) {
        why = "neither DISPLAY nor WAYLAND_DISPLAY is set";
        return false;
    }
#endif
    if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) {
        why = SDL_GetError();
        return false;
    }
    std::string driver = SDL_GetCurrentVideoDriver() ? SDL_GetCurrentVideoDriver() : "";
    if (!chosen && (driver == "offscreen" || driver == "dummy")) {
        SDL_QuitSubSystem(SDL_INIT_VIDEO);
        why = "no display server answered";
        return false;
    }
    return true;
}

int runHeadless(engine::AppContext& ctx, const CliOptions& o) {
    render::Graphics graphics;
    const int frames = std::max(1, int(std::lround(o.after / engine::Engine::kFrame)));
    for (int i = 0; i < frames; ++i) ctx.engine().tick(engine::Engine::kFrame);
    render::Offscreen target(graphics);
    std::string error;
    bool saved = render::savePng(target.draw(ctx.scenes().roots()), o.screenshot, &error);
    ctx.engine().quit();
    if (!saved) {
        std::fprintf(stderr, "zintu: could not write %s: %s\n", o.screenshot.c_str(),
                     error.c_str());
        return 1;
    }
    return 0;
}

int runWindow(engine::AppContext& ctx) {
    render::Graphics graphics;
    render::MixerAudio audio;
    audio.attach(ctx.audio());
    const render::WindowRect place = render::chooseWindowPlacement(
        render::loadWindowPlacement(ctx.prefs()), render::Window::usableDisplays());
    render::Window window(graphics, "Zintu", place);
    if (!window.ok()) {
        std::fprintf(stderr, "zintu: could not open the window: %s\n", window.error().c_str());
        return 1;
    }
    services::clipboard::InstallClipboard(std::make_unique<render::SdlClipboard>());
    render::EventTranslator events(ctx.input());
    // A callback posted from a network thread wakes the loop from its sleep.
    const Uint32 wakeEvent = SDL_RegisterEvents(1);
    if (wakeEvent != Uint32(-1))
        ctx.dispatch().setWake([wakeEvent] {
            SDL_Event e{};
            e.type = wakeEvent;
            SDL_PushEvent(&e);
        });
    engine::FramePacer pacer;
    render::Viewport shown;
    const Uint64 freq = SDL_GetPerformanceFrequency();
    const double frame = engine::Engine::kFrame;
    Uint64 last = SDL_GetPerformanceCounter();
    while (!ctx.input().quitRequested()) {
        const Uint64 start = SDL_GetPerformanceCounter();
        window.pumpEvents(events);
        double dt = std::min(0.1, double(start - last) / freq);
        last = start;
        ctx.engine().tick(dt);
        if (ctx.input().quitRequested()) break;
        // Draw only a picture that differs from the one on screen.
        const render::Viewport vp = window.viewport();
        if (events.takeRedraw() || vp.w != shown.w || vp.h != shown.h || vp.x != shown.x ||
            vp.y != shown.y)
            pacer.invalidate();
        shown = vp;
        if (pacer.needsDraw(ctx.scenes().roots()) && !events.paused()) {
            window.draw(ctx.scenes().roots());
            pacer.drawn();
        }
        // At most 60 frames a second while anything moves; between, sleep until the next timed
        // step (it is due when the wait ends: the next frame's delta covers it) or an event.
        auto spent = [&] { return double(SDL_GetPerformanceCounter() - start) / freq; };
        const double next = pacer.nextTickIn(ctx.engine(), frame);
        if (const double s = spent(); s < frame) SDL_Delay(Uint32((frame - s) * 1000));
        if (const double s = spent(); next > frame && next > s) window.waitEvents(next - s);
    }
    ctx.dispatch().setWake({});
    render::saveWindowPlacement(ctx.prefs(), window.placement());
    ctx.engine().quit();
    return 0;
}

}  // namespace

int run(const CliOptions& o) {
    if (o.help) {
        std::fputs(usageText().c_str(), stdout);
        return 0;
    }
    if (o.version) {
        std::fputs(versionText().c_str(), stdout);
        return 0;
    }
    const bool headless = !o.screenshot.empty();
    if (headless) {
        // Drawn by the software renderer into memory; no window and no sound are needed.
        SDL_SetHint(SDL_HINT_VIDEODRIVER, "offscreen");
        SDL_Init(0);
    } else {
        std::string why;
        if (!haveDisplay(why)) {
            std::fprintf(stderr,
                         "zintu: no display to open a window on (%s).\n"
                         "To run without a window, write a screenshot instead:\n"
                         "  zintu --screenshot FILE.png --after SECONDS\n",
                         why.c_str());
            return 3;
        }
    }
    int code = 0;
    {
        engine::AppContext::Options options;
        options.profile = o.profile;
        engine::AppContext ctx(options);
        engine::ContextScope use(ctx);
        configure(ctx, o);
        installScenes(ctx);
        const std::string scene = startScene(ctx, o);
        if (!ctx.scenes().loadNow(scene)) {
            std::fprintf(stderr, "zintu: no scene named %s\n", scene.c_str());
            code = 1;
        } else {
            code = headless ? runHeadless(ctx, o) : runWindow(ctx);
        }
    }
    SDL_Quit();
    return code;
}

}  // namespace zintu::app
