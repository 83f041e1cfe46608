// Frame times of renderFrame (scene draw, music block, buffer swap) in a full-screen
// window, for 1 and 10 passes and 10 and 36 reflections. The music renders its blocks
// but hands them to a discarding output, so the sound card does not pace the loop.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include <GL/gl.h>

#include "app/GLWindow.h"
#include "sound/MusicGenerator.h"

namespace {

std::unique_ptr<AudioOutput> makeDiscard()
{
    return std::make_unique<DiscardOutput>();
}

double percentile(std::vector<double> v, double p)
{
    std::sort(v.begin(), v.end());
    return v[static_cast<std::size_t>(p * (v.size() - 1))];
}

}  // namespace

int main(int argc, char** argv)
{
    const int frames = argc > 1 ? std::atoi(argv[1]) : 100;
    MusicGenerator::setOutputFactory(makeDiscard);

    Application application;
    GLWindow window;
    glWindow = &window;
    if (!registerWindowClass(application))
        return 1;
    const DesktopSize desktop = desktopSize();
    window.width = desktop.width;
    window.height = desktop.height;
    window.fullscreen = 1;
    if (!createGLWindow(window)) {
        std::fprintf(stderr, "frame_bench: no window\n");
        return 1;
    }
    window.scene = std::make_unique<Kaleidoscope>(window.width, window.height);

    std::printf("%dx%d, %d frames per setting; the audio block lasts 46.4 ms\n", window.width,
                window.height, frames);
    std::printf("%-8s %-12s %10s %10s\n", "passes", "reflections", "median ms", "p95 ms");
    double baseline = 0.0;
    for (int passes : {1, 10}) {
        for (float angle : {36.0f, 10.0f}) {
            window.scene->passes = passes;
            std::vector<double> ms;
            for (int i = 0; i < frames + 5; ++i) {
                window.scene->requestedAngle = angle;
                const auto start = std::chrono::steady_clock::now();
                renderFrame(window);
                // The swap only queues the frame; wait for it so each sample is one whole frame.
                glFinish();
                const auto end = std::chrono::steady_clock::now();
                if (i >= 5)
                    ms.push_back(std::chrono::duration<double, std::milli>(end - start).count());
            }
            const double median = percentile(ms, 0.5);
            if (baseline == 0.0)
                baseline = median;
            std::printf("%-8d %-12.0f %10.2f %10.2f   (x%.1f of the first)\n", passes,
                        360.0f / angle, median, percentile(ms, 0.95), median / baseline);
        }
    }

    window.scene.reset();
    destroyGLWindow(window);
    unregisterWindowClass(application);
    return 0;
}
