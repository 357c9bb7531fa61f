/*
 * Owns one app context and drives it frame by frame for a test. The stepping and input helpers all
 * end in advanceFrame, which makes this harness's context current before it ticks, so several
 * harnesses can take turns in one process. Construction remembers the context that was current and
 * destruction puts it back, so nested harnesses should go in reverse order of creation.
 */
#include "support/EngineHarness.h"

#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cmath>
#include <random>
#include <thread>

#include "platform/engine/Widgets.h"

namespace zintu::test {

using namespace zintu::engine;

TempDir::TempDir() {
    static std::atomic<int> counter{0};
    auto base = std::filesystem::temp_directory_path();
    std::random_device rd;
    for (int i = 0; i < 100; ++i) {
        auto p = base / ("zintu-test-" + std::to_string(::getpid()) + "-" +
                         std::to_string(counter++) + "-" + std::to_string(rd() % 100000));
        std::error_code ec;
        // Returns false on an error and also when the folder already exists, so a folder somebody
        // else made is not adopted; the next round tries a new name.
        if (std::filesystem::create_directory(p, ec)) {
            path_ = p;
            std::filesystem::permissions(p, std::filesystem::perms::owner_all, ec);
            return;
        }
    }
    throw std::runtime_error("cannot make a temporary folder");
}

TempDir::~TempDir() {
    std::error_code ec;
    // The error_code form does not throw on a file system error, which would end the program from
    // inside a destructor.
    std::filesystem::remove_all(path_, ec);
}

Harness::Harness() : Harness(Options{}) {}

Harness::Harness(Options o) {
    // A folder passed in is not owned: temp_ stays empty and the data outlives the harness, so a
    // second harness can start on it.
    if (o.dataDir.empty()) {
        temp_ = std::make_unique<TempDir>();
        dataDir_ = temp_->path();
    } else {
        dataDir_ = o.dataDir;
    }
    AppContext::Options co;
    co.profile = o.profile;
    co.dataDir = dataDir_;
    co.seed = o.seed;
    co.fixedWallClock = true;
    co.echoLog = o.echoLog;
    prev_ = currentContext();
    ctx_ = std::make_unique<AppContext>(co);
    setCurrentContext(ctx_.get());
}

Harness::~Harness() {
    // The context is torn down while it is still the current one. The temporary folder goes later
    // still, with the members, once nothing in the context uses it.
    ctx_.reset();
    setCurrentContext(prev_);
}

void Harness::advanceFrame(double frame) {
    makeCurrent();
    ctx_->engine().tick(frame);
}

void Harness::advanceFrames(int n, double frame) {
    for (int i = 0; i < n; ++i) advanceFrame(frame);
}

void Harness::advance(double seconds, double frame) {
    // Counted in real seconds: a time scale of 0 (a paused game) still lets the frames run.
    const engine::Clock& clock = ctx_->clock();
    const double end = clock.unscaledTime() + seconds;
    for (int guard = 0; guard < 10000000; ++guard) {
        double left = end - clock.unscaledTime();
        // Absorbs rounding left by adding up frames. For 0.04 s at 1/60 the steps are two full
        // frames and a last one of about 0.0067.
        if (left <= 1e-9) break;
        advanceFrame(left < frame ? left : frame);
    }
}

void Harness::advanceTo(double t, double frame) {
    // Steps of `frame`, the last one shortened; a remainder below a microsecond is dropped.
    for (int guard = 0; guard < 10000000; ++guard) {
        double left = t - now();
        if (left <= 1e-9) break;
        advanceFrame(left < frame ? left : frame);
        // Here left is still the distance from before the frame. With t = 1 and now() = 0.5, a
        // frame that moves time gives about 1.017 and the loop goes on; a stopped clock gives
        // exactly 1 and ends it.
        if (now() + left <= t) break;  // game time is stopped (time scale 0): t is never reached
    }
}

bool Harness::advanceUntil(const std::function<bool()>& pred, double maxSeconds) {
    const engine::Clock& clock = ctx_->clock();
    const double end = clock.unscaledTime() + maxSeconds;
    while (clock.unscaledTime() < end) {
        if (pred()) return true;
        advanceFrame();
    }
    // Counts the frame that crossed the limit, and is the only check when maxSeconds is 0.
    return pred();
}

bool Harness::waitUntil(const std::function<bool()>& pred, double wallSeconds) {
    const auto end = std::chrono::steady_clock::now() +
                     std::chrono::milliseconds(static_cast<long>(wallSeconds * 1000));
    while (std::chrono::steady_clock::now() < end) {
        if (pred()) return true;
        advanceFrame();
        // Sleeps only while the answer is still out, to let other threads work. The predicate can
        // run twice in a round, so it must have no side effects.
        if (!pred()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return pred();
}

Node* Harness::find(const std::string& path, Node* from) {
    // A search from a given node does not fall back to the kept root.
    if (from) return from->find(path);
    if (Node* n = root().find(path)) return n;
    return ctx_->scenes().keptRoot().find(path);
}

void Harness::tapAt(Vec2 world) {
    ctx_->input().pointerDown(world);
    advanceFrame();
    ctx_->input().pointerUp(world);
    advanceFrame();
}

bool Harness::tapNode(Node* n) {
    if (!n) return false;
    Vec2 c[4];
    n->worldCorners(c);
    // Corners 0 and 2 are opposite, so their midpoint is the centre even of a rotated node.
    Vec2 centre{(c[0].x + c[2].x) / 2, (c[0].y + c[2].y) / 2};
    tapAt(centre);
    // True means only that the node exists; hit testing may have given the tap to another node.
    return true;
}

bool Harness::tap(const std::string& path, Node* from) {
    return tapNode(find(path, from));
}

void Harness::drag(Vec2 a, Vec2 b, int steps) {
    ctx_->input().pointerDown(a);
    advanceFrame();
    // Starts at 1 because the press already stands at a; the last move has t = 1 and lands on b.
    // Five steps give 0.2, 0.4, 0.6, 0.8 and 1.
    for (int i = 1; i <= steps; ++i) {
        float t = static_cast<float>(i) / static_cast<float>(steps);
        ctx_->input().pointerMove({a.x + (b.x - a.x) * t, a.y + (b.y - a.y) * t});
        advanceFrame();
    }
    ctx_->input().pointerUp(b);
    advanceFrame();
}

void Harness::pressBack() {
    ctx_->input().keyDown(Key::Escape);
    advanceFrame();
    ctx_->input().keyUp(Key::Escape);
    advanceFrame();
}

std::string Harness::text(const std::string& path, Node* from) {
    Node* n = find(path, from);
    if (!n) return "";
    if (auto* t = n->get<Text>()) return t->text;
    return "";
}

bool Harness::isActive(const std::string& path, Node* from) {
    Node* n = find(path, from);
    return n && n->activeInHierarchy();
}

}  // namespace zintu::test
