#pragma once
// Test harness: a fresh app context on a virtual clock, a temporary data folder and a fixed
// seed; helpers to step frames and poke the tree.
//
//   class MyTest : public zintu::test::EngineTest {};
//   TEST_F(MyTest, Taps) {
//       auto* b = root().addChild("Ok");  b->add<Image>();  b->add<Button>();
//       tap("Ok");  advance(0.5);  EXPECT_TRUE(isActive("Ok"));
//   }
#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>

#include "platform/engine/Context.h"
#include "platform/engine/Node.h"

namespace zintu::test {

// A temporary folder removed on destruction.
class TempDir {
  public:
    TempDir();
    ~TempDir();
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;
    const std::filesystem::path& path() const { return path_; }

  private:
    std::filesystem::path path_;
};

class Harness {
  public:
    struct Options {
        std::string profile = "test";
        std::uint32_t seed = 12345;
        bool echoLog = false;
        std::filesystem::path dataDir;  // empty: a fresh temporary folder
    };
    Harness();
    explicit Harness(Options options);
    virtual ~Harness();

    engine::AppContext& ctx() { return *ctx_; }
    // The active scene root (a live 750 x 1334 canvas).
    engine::Node& root() { return ctx_->scenes().activeRoot(); }
    const std::filesystem::path& dataDir() const { return dataDir_; }
    // Makes this harness's context current (it is current after construction).
    void makeCurrent() { engine::setCurrentContext(ctx_.get()); }

    // One frame of `frame` seconds (default 1/60).
    void advanceFrame(double frame = engine::Engine::kFrame);
    void advanceFrames(int n, double frame = engine::Engine::kFrame);
    // Frame by frame at 60 fps until `seconds` more real time has passed (the last frame is
    // shortened to land exactly).
    void advance(double seconds, double frame = engine::Engine::kFrame);
    // Frame by frame until game time reaches t (returns at once while game time is stopped).
    void advanceTo(double t, double frame = engine::Engine::kFrame);
    // Frames until pred holds or maxSeconds of real time passed; returns whether it held.
    bool advanceUntil(const std::function<bool()>& pred, double maxSeconds = 10);
    // Frames until pred holds or wallSeconds of wall-clock time passed; returns whether it held.
    // For answers that come over sockets from other threads: a loaded machine can take longer
    // than any number of virtual seconds that pass in a few milliseconds.
    bool waitUntil(const std::function<bool()>& pred, double wallSeconds = 30);
    double now() { return ctx_->clock().time(); }

    // Node by path from a root (default: the active scene root, then the kept root).
    engine::Node* find(const std::string& path, engine::Node* from = nullptr);
    // Taps the centre of the node at path (press, one frame, release, one frame) through the
    // input model, so hit testing applies. Returns false when the node is missing.
    bool tap(const std::string& path, engine::Node* from = nullptr);
    bool tapNode(engine::Node* n);
    // Taps a world point.
    void tapAt(engine::Vec2 world);
    // Drags from a to b in `steps` moves, one frame each.
    void drag(engine::Vec2 a, engine::Vec2 b, int steps = 5);
    // Presses and releases the back key (two frames).
    void pressBack();
    // Text of the Text component at path ("" when missing).
    std::string text(const std::string& path, engine::Node* from = nullptr);
    bool isActive(const std::string& path, engine::Node* from = nullptr);
    bool logContains(const std::string& s) { return ctx_->log().contains(s); }

  private:
    std::unique_ptr<TempDir> temp_;
    std::filesystem::path dataDir_;
    std::unique_ptr<engine::AppContext> ctx_;
    engine::AppContext* prev_ = nullptr;
};

// gtest fixture over Harness.
class EngineTest : public ::testing::Test, public Harness {
  public:
    EngineTest() = default;
    explicit EngineTest(Options o) : Harness(std::move(o)) {}
};

}  // namespace zintu::test
