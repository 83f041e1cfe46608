// The flash guard's cost per frame, on meters that turn every frame (the guard searches
// for how far to go) and on meters that move smoothly (it only judges them). A frame at
// 60 Hz is 16.7 ms; the share is the time here over that.
#include <benchmark/benchmark.h>

#include "scene/FlashGuard.h"

namespace {

void run(benchmark::State& state, bool turning)
{
    FlashGuard guard;
    LevelMeters m;
    double t = 0.0;
    int frame = 0;
    for (auto _ : state) {
        const bool up = turning ? frame % 2 == 0 : (frame / 60) % 2 == 0;
        for (int k = 0; k < LevelMeters::count; ++k)
            m[k] = up ? 0.05 + 0.001 * (frame % 7) : 0.0;
        benchmark::DoNotOptimize(guard.apply(&m, t));
        t += 1.0 / 60.0;
        ++frame;
    }
}

void BM_guardTurningEveryFrame(benchmark::State& state) { run(state, true); }
void BM_guardSmooth(benchmark::State& state) { run(state, false); }

}  // namespace

BENCHMARK(BM_guardTurningEveryFrame);
BENCHMARK(BM_guardSmooth);
BENCHMARK_MAIN();
