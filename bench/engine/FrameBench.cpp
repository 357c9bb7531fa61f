// One engine frame of a busy table: 2,000 nodes, 300 running tweens, 100 repeating timers.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <vector>

#include "platform/engine/Context.h"

using namespace zintu::engine;

namespace {

// A minimal per-frame behaviour, so that the tick also has Update overrides to call.
struct Spinner : Cloneable<Spinner> {
    float angle = 0;
    void Update() override { angle += 1; }
};

// Owns the app and its scope. The scope refers to the app, so it is declared after it and is
// destroyed first. The timers capture this, so a Scene must stay where it was built.
struct Scene {
    std::unique_ptr<AppContext> app;
    std::unique_ptr<ContextScope> use;
    int fired = 0;

    Scene() {
        AppContext::Options o;
        o.dataDir = std::filesystem::temp_directory_path() / "zintu-bench";
        o.seed = 1;
        o.echoLog = false;
        o.fixedWallClock = true;
        app = std::make_unique<AppContext>(o);
        use = std::make_unique<ContextScope>(*app);
        Node& root = app->scenes().activeRoot();
        // 40 holders x 49 cards = 1,960 nodes, plus the holders: about 2,000.
        std::vector<Node*> cards;
        for (int h = 0; h < 40; ++h) {
            Node* holder = root.addChild("Holder" + std::to_string(h));
            holder->setSizeDelta({700, 100});
            holder->add<CanvasGroup>();
            for (int c = 0; c < 49; ++c) {
                Node* card = holder->addChild("Card");
                card->setSizeDelta({70, 100});
                // Centres the overlapping row: card 0 sits at -240 and card 48 at 240.
                card->setAnchoredPosition({float(c * 10 - 240), 0});
                auto& img = card->add<Image>();
                img.sprite = "karo_9";
                // Per holder, 7 of the 49 cards get a text and 5 get a spinner, which makes 280
                // texts and 200 spinners in all.
                if (c % 7 == 0) card->add<Text>().text = "<color=red>10</color>";
                if (c % 10 == 0) card->add<Spinner>();
                cards.push_back(card);
            }
        }
        for (int i = 0; i < 300; ++i) {
            // Every sixth card, up to index 1794 of 1,960, so no card carries two tweens. The
            // three kinds get 100 each and loop without end, which keeps the load level however
            // long the benchmark runs.
            Node* card = cards[static_cast<std::size_t>(i * 6)];
            if (i % 3 == 0)
                tween::moveLocal(card, {100, 200, 0}, 2.0).setLoops(-1, LoopType::Yoyo);
            else if (i % 3 == 1)
                tween::fade(card->get<Image>(), 0.2f, 1.5).setLoops(-1, LoopType::Yoyo);
            else
                tween::rotateZ(card, 360, 3.0, RotateMode::FastBeyond360)
                    .setLoops(-1)
                    .setEase(Ease::Linear);
        }
        // Each timer has its own name, and both numbers grow with i, the last from 0.5 to 1.49, so
        // that the timers do not all fall due in the same frame.
        for (int i = 0; i < 100; ++i)
            app->scheduler().invokeRepeating(this, "Tick" + std::to_string(i), 0.01 * i,
                                             0.5 + 0.01 * i, [this] { ++fired; });
        // Ten frames run before measuring, so the work of the first frames stays out of the
        // samples.
        for (int i = 0; i < 10; ++i) app->engine().tick(1.0 / 60);
    }
};

// Times each tick itself, because the library reports a mean and the median and p95 need single
// samples. The sort and the index picks come after the loop, and an empty sample list gives 0.
void BM_EngineFrame(benchmark::State& state) {
    Scene s;
    std::vector<double> us;
    us.reserve(100000);
    for (auto _ : state) {
        auto t0 = std::chrono::steady_clock::now();
        s.app->engine().tick(1.0 / 60);
        auto t1 = std::chrono::steady_clock::now();
        us.push_back(std::chrono::duration<double, std::micro>(t1 - t0).count());
    }
    std::sort(us.begin(), us.end());
    state.counters["median_us"] = us.empty() ? 0 : us[us.size() / 2];
    state.counters["p95_us"] = us.empty() ? 0 : us[us.size() * 95 / 100];
    state.counters["tweens"] = s.app->tweens().playingCount();
    state.counters["timers"] = static_cast<double>(s.app->scheduler().pendingCount());
}
BENCHMARK(BM_EngineFrame)->Unit(benchmark::kMicrosecond)->MinTime(2.0);

}  // namespace
