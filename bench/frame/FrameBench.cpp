// Frame times of the program's own draw path (renderFrame: the scene with the button
// swarm, its music block, the buffer swap) in a full-screen window, for 1 and 10 passes
// and 10 and 36 reflections, with the swarm's update of its sixty sprites timed alone
// alongside. The music renders its blocks into a discarding output, so the sound card
// does not pace the loop.
// With --underruns SECONDS [PASSES REFLECTIONS] it instead plays one setting (the
// heaviest unless given) for that long through the real sound device output, paced by
// it as the program is, and prints the frame intervals, the output's underrun count and
// the frames whose meters the flash guard held.
// Every run spawns the swarm from the same seed and lets it gather in the wedge for a
// few seconds first, so that two runs, or two builds, draw comparable pictures.
// With --dump FILE PASSES REFLECTIONS [on|off] it draws one frame at a scripted time with
// fixed level meters, mirrors on (unless off) and the given reflection count (7.2 for a
// 50 degree wedge, whose last copy is cut), and writes the frame's RGB bytes to FILE, for
// comparing builds (bench/frame/frame_diff).
// With --turns [FRAMES] it draws the frames of every setting alternately with the wedge
// drawn once and placed in each copy, and with each copy drawing the sprites itself.
// With --paced [FRAMES] the frames of each setting start on the ticks of a 60 Hz clock, as
// the program's do, instead of back to back: a software renderer's threads then sleep
// between frames and are woken for each, and its processor time per frame is what the
// program pays. A frame that outlasts its tick waits for the next one after it.
// Usage: frame_bench [frames per setting] | frame_bench --underruns SECONDS [P R]
//        | frame_bench --dump FILE PASSES REFLECTIONS [on|off] | frame_bench --turns [FRAMES]
//        | frame_bench --paced [FRAMES]
#include <sys/resource.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include <GL/gl.h>

#include "app/GLWindow.h"
#include "common/Random.h"
#include "scene/ButtonSwarm.h"
#include "scene/FrameClock.h"
#include "sound/MusicGenerator.h"
#include "soundserver/ServerOutput.h"

namespace {

using Clock = std::chrono::steady_clock;

constexpr double warmUpSeconds = 5.0;

// The swarm's and the music's draws from a fixed seed, the same in every run.
std::uint32_t benchState = 1234;
int benchRandom()
{
    benchState = benchState * 1103515245u + 12345u;
    return static_cast<int>(benchState >> 16) & 0x7FFF;
}

// A frame clock that moves one audio block per reading, for pictures that repeat exactly.
std::uint64_t scriptedTicks = 0;
std::uint64_t scriptedCounter()
{
    return scriptedTicks++ * 1024;
}

std::unique_ptr<AudioOutput> makeDiscard()
{
    return std::make_unique<DiscardOutput>();
}

// The real output, kept in sight so its underruns can be read; the generator owns it.
ServerOutput* device = nullptr;

std::unique_ptr<AudioOutput> makeDevice()
{
    auto output = std::make_unique<ServerOutput>(22050.0);
    device = output.get();
    return output;
}

double percentile(std::vector<double> v, double p)
{
    std::sort(v.begin(), v.end());
    return v[static_cast<std::size_t>(p * (v.size() - 1))];
}

// Process CPU time, every thread's.
double cpuSeconds()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_utime.tv_sec + usage.ru_stime.tv_sec +
           (usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
}

double msSince(Clock::time_point start)
{
    return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

// Holds the wedge at the given reflection count: the swarm's glide aims there too, so it
// does not pull the count back to its own target.
void holdReflections(Kaleidoscope& scene, double reflections)
{
    scene.nbrReflections = static_cast<float>(reflections);
    scene.requestedAngle = 360.0f / static_cast<float>(reflections);
    if (ButtonSwarm::current) {
        ButtonSwarm::current->targetRef = static_cast<int>(reflections);
        // A count that is not whole (a cut wedge) is held by stopping the glide.
        if (reflections != static_cast<int>(reflections))
            ButtonSwarm::current->snapRef = false;
    }
}

// One frame as the message loop draws it, waited for to the end.
double timedFrame(GLWindow& window)
{
    const Clock::time_point start = Clock::now();
    renderFrame(window);
    // The swap only queues the frame; wait for it so each sample is one whole frame.
    glFinish();
    return msSince(start);
}

// The display's ticks, 60 a second, for frames drawn at the program's pace. Unpaced, it
// never waits.
class Ticks {
public:
    static constexpr double hz = 60.0;
    explicit Ticks(bool paced) : paced_(paced) {}
    // Waits for the next tick not yet taken; one already gone by (the frame before
    // outlasted its interval) is skipped, as a display's refresh would be.
    void wait()
    {
        if (!paced_)
            return;
        const Clock::time_point now = Clock::now();
        if (taken_ == 0)
            next_ = now;
        while (next_ < now) {
            next_ += interval;
            ++taken_;
        }
        std::this_thread::sleep_until(next_);
        next_ += interval;
        ++taken_;
    }
    // Ticks gone by since the first wait, the frames' own among them.
    long taken() const { return taken_; }

private:
    static constexpr auto interval = std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(1.0 / hz));
    bool paced_;
    Clock::time_point next_{};
    long taken_ = 0;
};

// Lets the swarm gather in the wedge while frames are drawn.
void settle(GLWindow& window, double seconds)
{
    const Clock::time_point start = Clock::now();
    while (msSince(start) < seconds * 1000.0)
        renderFrame(window);
    glFinish();
}

// One frame at the given setting, after a scripted history, read back as RGB bytes.
int dumpFrame(GLWindow& window, const char* path, int passes, double reflections, bool mirrors)
{
    Kaleidoscope& scene = *window.scene;
    scene.mirrorsOff = !mirrors;
    // No music: fixed meters instead, so only the drawing decides the bytes.
    MusicGenerator::stop();
    const double meters[5] = {0.02, 0.03, 0.01, 0.2, 0.015};
    static LevelMeters fixed;
    for (int k = 0; k < 5; ++k)
        fixed[k] = meters[k];
    scene.levelMeters = &fixed;
    scene.passes = passes;
    for (int i = 0; i < 100; ++i) {
        holdReflections(scene, reflections);
        renderFrame(window);
    }
    holdReflections(scene, reflections);
    scene.draw(Kaleidoscope::allowMirrors);
    glFinish();
    std::vector<unsigned char> rgb(static_cast<std::size_t>(window.width) * window.height * 3);
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadBuffer(GL_BACK);
    glReadPixels(0, 0, window.width, window.height, GL_RGB, GL_UNSIGNED_BYTE, rgb.data());
    FILE* out = std::fopen(path, "wb");
    const bool written = out && std::fwrite(rgb.data(), 1, rgb.size(), out) == rgb.size();
    if (out)
        std::fclose(out);
    if (!written) {
        std::fprintf(stderr, "frame_bench: cannot write %s\n", path);
        return 1;
    }
    std::printf("%dx%d, %d passes, %g reflections, mirrors %s: %zu bytes to %s\n", window.width,
                window.height, passes, reflections, mirrors ? "on" : "off", rgb.size(), path);
    return 0;
}

void frameFigures(GLWindow& window, int frames, bool paced)
{
    Kaleidoscope& scene = *window.scene;
    std::printf("%dx%d, %d frames per setting, %s; the audio block lasts 46.4 ms\n", window.width,
                window.height, frames, paced ? "each on a tick of 60 Hz" : "back to back");
    // CPU time, the renderer's threads included, is steadier than wall time on a busy
    // machine: compare builds by it.
    std::printf("%-8s %-12s %10s %10s %12s%s\n", "passes", "reflections", "median ms", "p95 ms",
                "cpu ms/frame", paced ? "  refreshes/frame" : "");
    double baseline = 0.0;
    for (int passes : {1, 10}) {
        for (int reflections : {10, 36}) {
            scene.passes = passes;
            holdReflections(scene, reflections);
            std::vector<double> ms;
            Ticks ticks(paced);
            for (int i = 0; i < 5; ++i) {
                ticks.wait();
                timedFrame(window);
            }
            const long ticksBefore = ticks.taken();
            const double cpuStart = cpuSeconds();
            for (int i = 0; i < frames; ++i) {
                ticks.wait();
                ms.push_back(timedFrame(window));
            }
            const double cpuPerFrame = (cpuSeconds() - cpuStart) * 1000.0 / frames;
            const double median = percentile(ms, 0.5);
            if (baseline == 0.0)
                baseline = median;
            std::printf("%-8d %-12d %10.2f %10.2f %12.2f", passes, reflections, median,
                        percentile(ms, 0.95), cpuPerFrame);
            if (paced)
                std::printf("  %16.2f", static_cast<double>(ticks.taken() - ticksBefore) / frames);
            std::printf("   (x%.2f of the first; p95 %.2f of the block)\n", median / baseline,
                        percentile(ms, 0.95) / 46.4);
        }
    }

    // Where a frame's time goes at the default setting: the scene's drawing to the end,
    // the flash guard's look at it, the swap that puts it up.
    scene.passes = 1;
    holdReflections(scene, 10);
    std::vector<double> drawn, guarded, swapped;
    for (int i = 0; i < frames; ++i) {
        const Clock::time_point start = Clock::now();
        scene.draw(Kaleidoscope::allowMirrors);
        glFinish();
        drawn.push_back(msSince(start));
        const Clock::time_point guardStart = Clock::now();
        scene.guardFrame();
        guarded.push_back(msSince(guardStart));
        const Clock::time_point swapStart = Clock::now();
        swapBuffers(window.native);
        glFinish();
        swapped.push_back(msSince(swapStart));
    }
    std::printf("1 pass, 10 reflections by part, median ms: drawing %.2f  flash guard %.2f  swap %.2f\n",
                percentile(drawn, 0.5), percentile(guarded, 0.5), percentile(swapped, 0.5));

    // The sprites' motion alone, many times over, against the lightest whole frame.
    ButtonSwarm* swarm = ButtonSwarm::current;
    if (!swarm)
        return;
    std::vector<double> us;
    for (int i = 0; i < 2000; ++i) {
        const Clock::time_point start = Clock::now();
        swarm->update();
        us.push_back(msSince(start) * 1000.0);
    }
    const double median = percentile(us, 0.5);
    std::printf("update of %d sprites: median %.2f us, p95 %.2f us (x%.4f of the lightest frame)\n",
                ButtonSwarm::spriteCount, median, percentile(us, 0.95), median / 1000.0 / baseline);
}

// The wedge drawn once and placed in every copy against every copy drawing the sprites
// itself, frame by frame in turns, so that both meet the same load: processor time per
// frame of each and their ratio, for every setting.
void compositionFigures(GLWindow& window, int frames)
{
    Kaleidoscope& scene = *window.scene;
    std::printf("%dx%d, %d frames per setting and way, in turns\n", window.width, window.height, frames);
    std::printf("%-8s %-12s %14s %14s %8s\n", "passes", "reflections", "once cpu ms", "per copy ms", "ratio");
    for (int passes : {1, 10}) {
        for (int reflections : {10, 36}) {
            scene.passes = passes;
            holdReflections(scene, reflections);
            double spent[2] = {0.0, 0.0};
            for (int i = 0; i < 2 * (frames + 5); ++i) {
                const int way = i % 2;
                scene.drawWedgeOnce = way == 0;
                const double start = cpuSeconds();
                timedFrame(window);
                if (i >= 10)
                    spent[way] += cpuSeconds() - start;
            }
            scene.drawWedgeOnce = true;
            std::printf("%-8d %-12d %14.2f %14.2f %8.2f\n", passes, reflections, spent[0] * 1000.0 / frames,
                        spent[1] * 1000.0 / frames, spent[0] / spent[1]);
        }
    }
}

int underrunRun(GLWindow& window, double seconds, int passes, int reflections)
{
    Kaleidoscope& scene = *window.scene;
    if (!device) {
        std::fprintf(stderr, "frame_bench: the scene did not open the sound device\n");
        return 1;
    }
    scene.passes = passes;
    holdReflections(scene, reflections);
    const std::uint64_t before = device->underruns();
    const long heldBefore = scene.flashGuard().heldFrames(), framesBefore = scene.flashGuard().frames();
    std::vector<double> ms;
    const Clock::time_point start = Clock::now();
    while (msSince(start) < seconds * 1000.0)
        ms.push_back(timedFrame(window));
    const double elapsed = msSince(start) / 1000.0;
    const std::uint64_t underruns = device->underruns() - before;
    const double median = percentile(ms, 0.5), p95 = percentile(ms, 0.95);
    std::printf("%dx%d, %d passes, %d reflections, real output, %.1f s\n", window.width,
                window.height, passes, reflections, elapsed);
    std::printf("frames %zu (%.2f per second, the audio rate is 21.53)\n", ms.size(),
                ms.size() / elapsed);
    std::printf("frame interval ms: median %.2f (x%.3f of the block)  p95 %.2f (x%.3f)  max %.2f\n",
                median, median / 46.44, p95, p95 / 46.44, percentile(ms, 1.0));
    std::printf("output's underrun counter after the warm-up: %llu (all: %llu)  overflows %llu  "
                "playing %d\n",
                static_cast<unsigned long long>(underruns),
                static_cast<unsigned long long>(device->underruns()),
                static_cast<unsigned long long>(device->overflows()), device->playing() ? 1 : 0);
    // Our music against the flash guard: the frames whose meters it held.
    const long held = scene.flashGuard().heldFrames() - heldBefore;
    const long guarded = scene.flashGuard().frames() - framesBefore;
    std::printf("flash guard: meters held on %ld of %ld frames (%.1f %%)\n", held, guarded,
                guarded ? 100.0 * held / guarded : 0.0);
    return device->playing() ? 0 : 1;
}

}  // namespace

int main(int argc, char** argv)
{
    const bool underruns = argc > 2 && std::strcmp(argv[1], "--underruns") == 0;
    const int soundPasses = underruns && argc > 4 ? std::atoi(argv[3]) : 10;
    const int soundReflections = underruns && argc > 4 ? std::atoi(argv[4]) : 36;
    const bool dump = argc > 4 && std::strcmp(argv[1], "--dump") == 0;
    const bool turns = argc > 1 && std::strcmp(argv[1], "--turns") == 0;
    const bool paced = argc > 1 && std::strcmp(argv[1], "--paced") == 0;
    const double seconds = underruns ? std::atof(argv[2]) : 0.0;
    const int frames = turns ? (argc > 2 ? std::atoi(argv[2]) : 300)
                       : paced ? (argc > 2 ? std::atoi(argv[2]) : 100)
                       : !underruns && !dump && argc > 1 ? std::atoi(argv[1]) : 100;
    const int dumpPasses = dump ? std::atoi(argv[3]) : 1;
    const double dumpReflections = dump ? std::atof(argv[4]) : 10.0;
    const bool dumpMirrors = !(dump && argc > 5 && std::strcmp(argv[5], "off") == 0);
    if ((underruns && seconds <= 0.0) || frames <= 0 ||
        (dump && (dumpPasses < 1 || dumpPasses > 10 || !(dumpReflections >= 4.0) ||
                  (argc > 5 && std::strcmp(argv[5], "on") != 0 && dumpMirrors)))) {
        std::fprintf(stderr, "usage: frame_bench [frames per setting]\n"
                             "       | frame_bench --underruns SECONDS [PASSES REFLECTIONS]\n"
                             "       | frame_bench --dump FILE PASSES REFLECTIONS [on|off]\n"
                             "       | frame_bench --turns [frames per setting]\n"
                             "       | frame_bench --paced [frames per setting]\n");
        return 2;
    }
    MusicGenerator::setOutputFactory(underruns ? makeDevice : makeDiscard);
    setRandomSource(benchRandom);
    if (dump)
        FrameClock::process() = FrameClock(scriptedCounter, 22050);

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
    // Unpaced, so a figure is the frame's own cost; the sound run keeps the program's pace.
    if (!underruns)
        window.pacer = std::make_unique<FramePacer>(1e6, 0, false);

    int status = 0;
    if (dump) {
        status = dumpFrame(window, argv[2], dumpPasses, dumpReflections, dumpMirrors);
    } else {
        settle(window, warmUpSeconds);
        if (underruns)
            status = underrunRun(window, seconds, soundPasses, soundReflections);
        else if (turns)
            compositionFigures(window, frames);
        else
            frameFigures(window, frames, paced);
    }

    window.scene.reset();
    device = nullptr;
    destroyGLWindow(window);
    unregisterWindowClass(application);
    return status;
}
