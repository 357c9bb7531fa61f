// Drawing the busiest table we have: 52 cards and 40 texts, software renderer, 750 x 1334.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "platform/engine/Context.h"
#include "platform/engine/Redraw.h"
#include "platform/engine/Widgets.h"
#include "platform/render/Art.h"
#include "platform/render/Offscreen.h"
#include "platform/render/SceneRenderer.h"

namespace {

using namespace zintu;

// One Graphics for the whole process, made on first use, so creating it is not repeated for each
// benchmark run.
render::Graphics& graphics() {
    static render::Graphics g;
    return g;
}

void buildBusyTable(engine::Node& root) {
    engine::Node* bg = root.addChild("Background");
    bg->add<engine::Image>().sprite = "tableBackground";
    bg->stretchToParent();
    for (int id = 0; id < 52; ++id) {
        engine::Node* c = root.addChild("Card" + std::to_string(id));
        c->add<engine::Image>().sprite = render::cardPictureName(id);
        c->setSizeDelta({150, 210});
        // Thirteen columns and four rows: card 0 is at (-300, 450) and card 51 at (300, -330). At
        // 150 wide and 50 apart, neighbours overlap.
        c->setAnchoredPosition({-300.f + (id % 13) * 50.f, 450.f - (id / 13) * 260.f});
        // The tilt takes three values in turn, -10, -3 and 4 degrees, because id * 7 modulo 21 is
        // 0, 7 or 14. Most cards are thus drawn rotated.
        c->setLocalEulerAngles({0, 0, float((id * 7) % 21) - 10.f});
        c->add<engine::Button>();
    }
    for (int i = 0; i < 40; ++i) {
        engine::Node* t = root.addChild("Text" + std::to_string(i));
        auto& text = t->add<engine::Text>();
        text.text = "Oyuncu " + std::to_string(i) + ": <color=orange>" + std::to_string(1000 * i) +
                    "</color> puan";
        text.fontSize = 24;
        t->setSizeDelta({300, 32});
        // Two columns of twenty rows, from y = 620 down to -558 for the last text.
        t->setAnchoredPosition({-200.f + (i % 2) * 400.f, 620.f - (i / 2) * 62.f});
    }
}

// An app in a temporary data folder holding the busiest table, one frame in; the folder goes with it.
struct BusyTableApp {
    // mkdtemp writes the chosen name over the X's, so it needs a writable array and not a literal.
    // On failure the path is empty, which the benchmarks test before they measure.
    static std::filesystem::path makeDir() {
        char dir[] = "/tmp/zintu-bench-XXXXXX";
        return mkdtemp(dir) ? std::filesystem::path(dir) : std::filesystem::path();
    }
    static engine::AppContext::Options optionsFor(const std::filesystem::path& dir) {
        engine::AppContext::Options options;
        options.profile = "bench";
        options.dataDir = dir;
        options.echoLog = false;
        return options;
    }
    // The order of these members matters: the app's options are made from dir, and the scope needs
    // the app.
    std::filesystem::path dir = makeDir();
    engine::AppContext app{optionsFor(dir)};
    engine::ContextScope use{app};
    BusyTableApp() {
        buildBusyTable(app.scenes().activeRoot());
        app.engine().tick(engine::Engine::kFrame);
    }
    ~BusyTableApp() {
        // With the error_code form, a folder that cannot be removed does not throw out of the
        // destructor.
        std::error_code ec;
        std::filesystem::remove_all(dir, ec);
    }
};

// With argument 0 the same picture is drawn again each time; with 1 every text changes before each
// draw. Comparing the two shows what changed texts cost.
void BM_DrawBusyTable(benchmark::State& state) {
    const bool changingTexts = state.range(0) != 0;
    BusyTableApp busy;
    if (busy.dir.empty()) {
        state.SkipWithError("no temporary folder");
        return;
    }
    engine::AppContext& app = busy.app;
    render::Offscreen off(graphics());
    auto texts = app.scenes().activeRoot().getAllInChildren<engine::Text>();
    // Drawn once before the loop, so the first picture is not part of the measured time.
    off.draw(app.scenes().roots());
    int frame = 0;
    for (auto _ : state) {
        // The frame number makes each string new: 100000 on the first pass, 100001 on the next.
        // Building the strings is inside the timing as well.
        if (changingTexts)
            for (size_t i = 0; i < texts.size(); ++i)
                texts[i]->text = "Oyuncu " + std::to_string(i) + ": <color=orange>" +
                                 std::to_string(100000 + frame) + "</color> puan";
        off.draw(app.scenes().roots());
        ++frame;
    }
    state.counters["images"] = off.renderer().stats().images;
    state.counters["texts"] = off.renderer().stats().texts;
    state.counters["keptTexts"] = off.renderer().stats().keptTexts;
}
BENCHMARK(BM_DrawBusyTable)
    ->Arg(0)
    ->Arg(1)
    ->Unit(benchmark::kMillisecond)
    ->ArgName("changingTexts");

// What the window pays every frame, drawn or not, to know whether the picture changed.
void BM_DrawnStateOfBusyTable(benchmark::State& state) {
    BusyTableApp busy;
    if (busy.dir.empty()) {
        state.SkipWithError("no temporary folder");
        return;
    }
    engine::AppContext& app = busy.app;
    // Nothing reads the result, so DoNotOptimize keeps the call from being dropped.
    for (auto _ : state) benchmark::DoNotOptimize(engine::drawnState(app.scenes().roots()));
}
BENCHMARK(BM_DrawnStateOfBusyTable)->Unit(benchmark::kMicrosecond);

// The fonts are loaded once, but each iteration starts a new ArtBook, so no surface made by the
// previous book is at hand and every listed sprite is asked for afresh.
void BM_GenerateArt(benchmark::State& state) {
    render::Fonts fonts;
    for (auto _ : state) {
        render::ArtBook art(fonts);
        for (auto& info : render::spriteList()) benchmark::DoNotOptimize(art.surface(info.name));
    }
}
BENCHMARK(BM_GenerateArt)->Unit(benchmark::kMillisecond)->Iterations(2);

}  // namespace
