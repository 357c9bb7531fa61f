// Whole two-player games through the plain rules, no presentation.
#include <benchmark/benchmark.h>

#include "offline/Rules.h"

namespace {

// The generator is seeded once, outside the loop, so successive games differ while each run begins
// the same sequence. The benchmark argument switches the last parameter: 0 off, 1 on.
void BM_IkiliGames(benchmark::State& state) {
    zintu::offline::SeededRandom rng(12345);
    int64_t games = 0;
    for (auto _ : state) {
        auto r = zintu::offline::simulateIkiliGame(rng, 51, state.range(0) != 0);
        benchmark::DoNotOptimize(r);
        ++games;
    }
    state.counters["games_per_s"] =
        benchmark::Counter(static_cast<double>(games), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_IkiliGames)->Arg(0)->Arg(1)->ArgName("blof");

}  // namespace
