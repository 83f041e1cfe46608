// The cost of one renderBlock (1024 frames, every voice sounding) against a bare loop
// of the same STK unit generators without meters or frame hand-over.
#include <memory>

#include <benchmark/benchmark.h>
#include <stk/JCRev.h>
#include <stk/Sitar.h>

#include "common/Random.h"
#include "sound/Drone.h"
#include "sound/MusicGenerator.h"
#include "sound/Tabla.h"

namespace {

// The whole ensemble sounds: every random draw is small, so every beat strikes all.
int lowDraws()
{
    static int n = 0;
    // Draws run 0, 7, 14 up to 994, then 1, 8 and on; 7 shares no factor with 1000, so 1000
    // successive draws cover 0 to 999 once each.
    return (n++ * 7) % 1000;
}

void BM_renderBlock(benchmark::State& state)
{
    setRandomSource(lowDraws);
    MusicGenerator::setOutputFactory([]() -> std::unique_ptr<AudioOutput> {
        return std::make_unique<DiscardOutput>();
    });
    const LevelMeters* meters = nullptr;
    MusicGenerator::start(meters);
    // Forty untimed blocks, 40 * 1024 / 22050 or about 1.9 s of music, so the opening stays out of
    // the measurement.
    for (int i = 0; i < 40; ++i)
        MusicGenerator::renderBlock(meters);
    for (auto _ : state)
        MusicGenerator::renderBlock(meters);
    MusicGenerator::stop();
}

struct BareEnsemble {
    Drone drones[4] = {Drone(50.0), Drone(50.0), Drone(50.0), Drone(50.0)};
    stk::Sitar sitar{50.0};
    Tabla tabla;
    stk::JCRev reverbA{4.0};
    stk::JCRev reverbB{2.0};
};

void BM_bareLoop(benchmark::State& state)
{
    // Must precede the construction below: STK's reverbs size their delay lines from the global
    // sample rate when they are built.
    stk::Stk::setSampleRate(22050.0);
    auto e = std::make_unique<BareEnsemble>();
    const double freq[4] = {55.0, 82.41, 220.0, 110.0};
    for (int d = 0; d < 4; ++d)
        e->drones[d].noteOn(freq[d], 0.0);
    double sink = 0.0;
    int countdown = 6000;
    int stroke = 0;
    for (auto _ : state) {
        // One iteration is 1024 samples, the length of one rendered block, so the two benchmarks'
        // times compare directly.
        for (int i = 0; i < 1024; ++i) {
            const double d0 = e->drones[0].tick();
            const double d2 = e->drones[2].tick();
            const double s = e->sitar.tick();
            e->reverbA.tick(s + d2 + d0);
            // JCRev turns its mono input into two output channels; their mean folds them back to
            // one.
            const double left = 0.5 * (e->reverbA.lastOut(0) + e->reverbA.lastOut(1));
            const double g = e->drones[3].tick() + e->drones[1].tick();
            const double t = e->tabla.tick();
            e->reverbB.tick(0.5 * t + g);
            const double right = 0.5 * (e->reverbB.lastOut(0) + e->reverbB.lastOut(1));
            sink += left + right;
            // Strikes sitar and tabla every 6000 samples, about 0.27 s; the first falls in the
            // sixth iteration, and the stroke number cycles through 0 to 14.
            if (--countdown == 0) {
                countdown = 6000;
                e->sitar.noteOn(220.0, 0.3);
                e->tabla.noteOn(stroke++ % 15, 0.5);
            }
        }
        // Keeps the optimiser from discarding the synthesis, whose sum is otherwise unused.
        benchmark::DoNotOptimize(sink);
    }
}

}  // namespace

BENCHMARK(BM_renderBlock)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_bareLoop)->Unit(benchmark::kMicrosecond);
BENCHMARK_MAIN();
