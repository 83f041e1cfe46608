// Frame costs of the swarm. update() runs alone; drawing runs in a 1920 by 1080 GL
// window the way the scene draws a frame: pass 0 repeats the sprites in every wedge
// copy, later passes capture the previous picture and repeat it as the feedback quad.
// Each drawing repetition is one frame, so the statistics are per frame.
#include <GL/gl.h>
#include <SDL.h>
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <vector>

#include "common/Random.h"
#include "scene/ButtonSwarm.h"

namespace {

// Gives each meter its own nonzero level, rising from 0.01 in steps of 0.01.
LevelMeters busyMeters()
{
    LevelMeters m;
    for (int k = 0; k < LevelMeters::count; ++k)
        m[k] = 0.01 * (k + 1);
    return m;
}

// Makes no GL context of its own, so it sets the swarm up with createSprites() and spawnAll()
// where Stage calls init().
void BM_SwarmUpdate(benchmark::State& state)
{
    seedRandom(1);
    LevelMeters meters = busyMeters();
    SceneState scene;
    scene.levelMeters = &meters;
    ButtonSwarm swarm(scene);
    swarm.createSprites();
    swarm.spawnAll();
    for (auto _ : state) {
        swarm.update();
        // ButtonSprite::age() derives lifePhase from scene.now, so the clock has to move for
        // sprites to age. At 1/21.5 s a step, a 16 s life takes 344 iterations.
        scene.now += 1.0f / 21.5f;
        benchmark::DoNotOptimize(swarm.sprites.data());
    }
}
BENCHMARK(BM_SwarmUpdate);

// One full-HD window, the swarm with its real textures, and the feedback texture.
struct Stage {
    SDL_Window* window = nullptr;
    SDL_GLContext context = nullptr;
    SceneState scene;
    LevelMeters meters = busyMeters();
    ButtonSwarm* swarm = nullptr;
    GLuint feedback = 0;

    // Any failure returns early with swarm still null, which is what ok() tests. The swarm and the
    // feedback texture come after the context because GL calls need a current one.
    Stage()
    {
        if (SDL_Init(SDL_INIT_VIDEO) != 0)
            return;
        // SDL reads these attributes when it creates the window, so they must be set first.
        SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
        SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, 16);
        window = SDL_CreateWindow("swarm_bench", 0, 0, 1920, 1080,
                                  SDL_WINDOW_OPENGL | SDL_WINDOW_BORDERLESS);
        if (!window || !(context = SDL_GL_CreateContext(window))) {
            std::fprintf(stderr, "swarm_bench: %s\n", SDL_GetError());
            return;
        }
        scene.width = 1920;
        scene.height = 1080;
        scene.levelMeters = &meters;
        seedRandom(1);
        swarm = new ButtonSwarm(scene);
        swarm->init();
        // Untimed updates carry the swarm past its freshly spawned state before the first measured
        // frame.
        for (int i = 0; i < 100; ++i)
            swarm->update();
        glGenTextures(1, &feedback);
        glBindTexture(GL_TEXTURE_2D, feedback);
        std::vector<unsigned char> zeros(512 * 512 * 4);
        glTexImage2D(GL_TEXTURE_2D, 0, 4, 512, 512, 0, GL_RGBA, GL_UNSIGNED_BYTE, zeros.data());
        // The default minifying filter expects mipmaps; with only level 0 supplied, the texture
        // would be incomplete and not be applied.
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
        glMatrixMode(GL_PROJECTION);
        glLoadIdentity();
        glOrtho(-5.5 * 16 / 9, 5.5 * 16 / 9, -5.5, 5.5, -10, 10);
        glMatrixMode(GL_MODELVIEW);
    }

    bool ok() const { return swarm != nullptr; }

    void drawPass(int pass, int passes, int copies)
    {
        swarm->beginDraw(pass == passes - 1, pass);
        // Each copy clipped to its sector, mirrored copies alternating, as the scene does.
        const float angle = 360.0f / copies;
        const double k = 3.14159265358979 / 180.0;
        // Plane 0 keeps x >= 0 and plane 1 cuts the rest down to a wedge running from -90 degrees
        // to -90 + angle. With 10 copies that is -90 to -54 degrees.
        const double planes[2][4] = {{1, 0, 0, 0}, {-std::cos(angle * k), -std::sin(angle * k), 0, 0}};
        glEnable(GL_CLIP_PLANE0);
        glEnable(GL_CLIP_PLANE1);
        for (int i = 0; i < copies; ++i) {
            glPushMatrix();
            // Integer division gives each pair one rotation: with 10 copies, copies 2 and 3 both
            // turn by 72 degrees. The mirrored one fills the sector on the other side of the
            // pair's axis, so an even count closes the circle.
            glRotatef(static_cast<float>(i / 2 * 2) * angle, 0, 0, 1);
            if (i % 2)
                glScalef(-1, 1, 1);
            // Mirroring reverses the winding, so odd copies must count clockwise faces as front.
            glFrontFace(i % 2 ? GL_CW : GL_CCW);
            // GL transforms a clip plane by the modelview matrix current at this call, so both
            // planes are set again after each copy's rotation and mirroring.
            glClipPlane(GL_CLIP_PLANE0, planes[0]);
            glClipPlane(GL_CLIP_PLANE1, planes[1]);
            if (pass == 0)
                swarm->drawSprites();
            else
                swarm->drawFeedback(feedback);
            glPopMatrix();
        }
        glDisable(GL_CLIP_PLANE0);
        glDisable(GL_CLIP_PLANE1);
        glFrontFace(GL_CCW);
        swarm->endDraw();
    }

    void frame(int passes, int copies)
    {
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
        glLoadIdentity();
        // Keeps the window's shape at 512 lines: 1920 * 512 / 1080 gives 910. The copy below then
        // starts at column (910 - 512) / 2 = 199 and takes the central square.
        const int c = scene.width * 512 / scene.height;
        for (int p = 0; p < passes - 1; ++p) {
            glViewport(0, 0, c, 512);
            drawPass(p, passes, copies);
            // The copy goes into whichever texture is bound, so the bind must follow the drawing.
            // The clear after it leaves the next pass an empty buffer.
            glBindTexture(GL_TEXTURE_2D, feedback);
            glCopyTexImage2D(GL_TEXTURE_2D, 0, GL_RGB, (c - 512) / 2, 0, 512, 512, 0);
            glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
        }
        glViewport(0, 0, scene.width, scene.height);
        drawPass(passes - 1, passes, copies);
        // Waits until GL has carried out the commands, so the measured time covers the drawing and
        // not just its queueing.
        glFinish();
    }
};

// Built on the first call and then shared by every frame benchmark, so swarm and feedback state
// carry over between repetitions.
Stage& stage()
{
    static Stage s;
    return s;
}

void BM_SwarmFrame(benchmark::State& state)
{
    Stage& s = stage();
    if (!s.ok()) {
        state.SkipWithError("no 1920x1080 GL window (set DISPLAY to a large enough X screen)");
        return;
    }
    const int passes = static_cast<int>(state.range(0));
    const int copies = static_cast<int>(state.range(1));
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        s.swarm->update();
        s.frame(passes, copies);
        const std::chrono::duration<double> took = std::chrono::steady_clock::now() - start;
        state.SetIterationTime(took.count());
        // The swap comes after the time is taken, so a wait for the display's refresh is not
        // counted.
        SDL_GL_SwapWindow(s.window);
    }
}

// Sorts a copy and truncates the index: for 60 repetitions 0.95 * 59 = 56.05 picks element 56, the
// 57th smallest.
double percentile95(const std::vector<double>& v)
{
    std::vector<double> sorted(v);
    std::sort(sorted.begin(), sorted.end());
    return sorted[static_cast<std::size_t>(0.95 * (sorted.size() - 1))];
}

BENCHMARK(BM_SwarmFrame)
    ->ArgNames({"passes", "copies"})
    ->Args({1, 10})
    ->Args({1, 36})
    ->Args({10, 10})
    ->Args({10, 36})
    ->Iterations(1)
    ->Repetitions(60)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->ComputeStatistics("p95", percentile95)
    ->ReportAggregatesOnly(true);

}  // namespace

BENCHMARK_MAIN();
