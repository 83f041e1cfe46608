// The cost of analysing one 1024-frame block of heard sound, in percent of the block's
// duration (46.4 ms at 22050 Hz), from CPU time: the "pct_of_block" column. Music-like sound and
// silence after it side by side; silence must not cost more (no denormal slowdown).
#include <cmath>
#include <vector>

#include <benchmark/benchmark.h>

#include "listen/ListenAnalyser.h"

namespace {

constexpr int blockFrames = 1024;
const double blockSeconds = blockFrames / ListenAnalyser::sampleRate;

// Ten seconds of bass, drones, a melody and clicks.
std::vector<float> musicLike()
{
    std::vector<float> s(static_cast<std::size_t>(10.0 * ListenAnalyser::sampleRate));
    double phase = 0.0;
    for (std::size_t i = 0; i < s.size(); ++i) {
        const double t = i / ListenAnalyser::sampleRate;
        const double note = 600.0 + 100 * (static_cast<int>(t / 0.3) % 9);
        phase += 2.0 * M_PI * note / ListenAnalyser::sampleRate;
        const double v = 0.3 * std::sin(2.0 * M_PI * 55.0 * t) + 0.1 * std::sin(2.0 * M_PI * 110.0 * t) +
                         0.1 * std::sin(2.0 * M_PI * 220.0 * t) + 0.25 * std::sin(phase) +
                         (i % 4409 == 0 ? 0.25 : 0.0);
        s[i] = static_cast<float>(v);
    }
    return s;
}

void reportFractionOfBlock(benchmark::State& state)
{
    state.counters["pct_of_block"] = benchmark::Counter(
        blockSeconds / 100.0, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}

void BM_listenBlockMusic(benchmark::State& state)
{
    const std::vector<float> music = musicLike();
    ListenAnalyser analyser([](const ListenReading& r) { benchmark::DoNotOptimize(r.meters.level[0]); });
    std::size_t at = 0;
    for (auto _ : state) {
        analyser.process(music.data() + at, blockFrames);
        at = (at + blockFrames) % (music.size() - blockFrames);
    }
    reportFractionOfBlock(state);
}

void BM_listenBlockSilenceAfterMusic(benchmark::State& state)
{
    const std::vector<float> music = musicLike();
    const std::vector<float> silence(blockFrames, 0.0f);
    ListenAnalyser analyser([](const ListenReading& r) { benchmark::DoNotOptimize(r.meters.level[0]); });
    analyser.process(music.data(), music.size());
    for (auto _ : state)
        analyser.process(silence.data(), blockFrames);
    reportFractionOfBlock(state);
}

}  // namespace

BENCHMARK(BM_listenBlockMusic)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_listenBlockSilenceAfterMusic)->Unit(benchmark::kMicrosecond);
BENCHMARK_MAIN();
