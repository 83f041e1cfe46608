// The flash guard's cost per frame: judging the meters, on meters that turn every frame
// (the guard searches for how far to go) and on meters that move smoothly (it only judges
// them); and reading back a coarse copy of each frame and counting its flashes, in a GL
// window of 1920 x 1080 and of 1366 x 768, on the program's grid and finer ones (needs an
// X display). A frame lasts a block, 46.4 ms; the share is the time here over that.
#include <GL/gl.h>
#include <SDL.h>
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>

#include "scene/FlashGuard.h"
#include "scene/FrameProbe.h"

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

// The probe and the count, timed alone: the frame is drawn and finished first, as it
// is by the time the program reads it.
void BM_probeAndCount(benchmark::State& state)
{
    const int width = static_cast<int>(state.range(0)), height = static_cast<int>(state.range(1));
    const int across = static_cast<int>(state.range(2));
    if (SDL_Init(SDL_INIT_VIDEO) != 0) {
        state.SkipWithError(SDL_GetError());
        return;
    }
    SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
    SDL_Window* window = SDL_CreateWindow("flash_guard_bench", 0, 0, width, height,
                                          SDL_WINDOW_OPENGL | SDL_WINDOW_BORDERLESS);
    SDL_GLContext context = window ? SDL_GL_CreateContext(window) : nullptr;
    if (!context) {
        state.SkipWithError(SDL_GetError());
        if (window)
            SDL_DestroyWindow(window);
        return;
    }
    glViewport(0, 0, width, height);
    FlashGuard guard;
    FrameProbe probe(across);
    double t = 0.0;
    int frame = 0;
    for (auto _ : state) {
        // Bright and dark in turn, so the count has transitions to judge.
        const float v = frame++ % 3 == 0 ? 0.9f : 0.1f;
        glClearColor(v, v * 0.5f, 0.2f, 1.0f);
        glClear(GL_COLOR_BUFFER_BIT);
        glFinish();
        const auto begin = std::chrono::steady_clock::now();
        probe.read(0, 0, width, height);
        guard.shown(probe.rgb(), probe.width(), probe.height(), t);
        state.SetIterationTime(std::chrono::duration<double>(std::chrono::steady_clock::now() - begin).count());
        SDL_GL_SwapWindow(window);
        t += 1024.0 / 22050.0;
    }
    SDL_GL_DeleteContext(context);
    SDL_DestroyWindow(window);
    SDL_Quit();
}

}  // namespace

BENCHMARK(BM_guardTurningEveryFrame);
BENCHMARK(BM_guardSmooth);
BENCHMARK(BM_probeAndCount)
    ->Args({1920, 1080, 96})
    ->Args({1920, 1080, 64})
    ->Args({1920, 1080, FrameProbe::defaultAcross})
    ->Args({1366, 768, FrameProbe::defaultAcross})
   ->UseManualTime()->Unit(benchmark::kMicrosecond);
BENCHMARK_MAIN();
