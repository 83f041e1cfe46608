// See VideoRender.h. The drawing thread owns the GL context, the scene and the sound;
// the encoding thread owns the file's encoders.
#include "render/VideoRender.h"

#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <memory>

#include <GL/gl.h>

extern "C" {
#include <libavutil/log.h>
}

#include "render/EncodeWorker.h"
#include "render/MediaWriter.h"
#include "render/MusicSound.h"
#include "render/OffscreenContext.h"
#include "render/OutputFile.h"
#include "render/RenderProgress.h"
#include "render/SongSound.h"
#include "render/VideoFormat.h"
#include "scene/Kaleidoscope.h"
#include "sound/MusicGenerator.h"

namespace {

using Clock = std::chrono::steady_clock;

// Measured on the steady clock, so a change of the system's time cannot make a phase negative.
double since(Clock::time_point start)
{
    return std::chrono::duration<double>(Clock::now() - start).count();
}

// Hands back 1, renderVideo's failure status, so that a caller can print and leave in one
// statement.
int failWith(const std::string& why)
{
    std::fprintf(stderr, "prismoth: %s\n", why.c_str());
    return 1;
}

// Decimal units, each from its own threshold up: 2,500,000 bytes give "2.5 MB" and 40,000 give "40
// kB". A file that cannot be examined gives "?", as the size is only for the closing message.
std::string sizeText(const std::string& path)
{
    struct stat info {};
    if (stat(path.c_str(), &info) != 0)
        return "?";
    char text[32];
    const double bytes = static_cast<double>(info.st_size);
    if (bytes >= 1e9)
        std::snprintf(text, sizeof text, "%.2f GB", bytes / 1e9);
    else if (bytes >= 1e6)
        std::snprintf(text, sizeof text, "%.1f MB", bytes / 1e6);
    else
        std::snprintf(text, sizeof text, "%.0f kB", bytes / 1e3);
    return text;
}

}  // namespace

// Works in three stages: open everything that can fail early, draw and hand over frames while the
// worker encodes, then drain the worker and commit. An early return skips the commit. Locals are
// destroyed in reverse order, so their order of declaration matters.
int renderVideo(const RenderOptions& options, bool (*stopRequested)(), RenderStats* stats)
{
    // Our own lines say what went wrong; the libraries' chatter would bury them.
    av_log_set_level(AV_LOG_QUIET);
    // Looked up before any output is created, so an unknown extension is turned down with nothing
    // to undo.
    const VideoFormat* format = videoFormatFor(options.path);
    if (!format)
        return failWith("cannot tell what video to make of " + options.path + "; use one of " +
                        videoFormatList());
    std::string error;
    std::unique_ptr<SongSound> song;
    double length = options.seconds;
    if (!options.song.empty()) {
        song = std::make_unique<SongSound>(options.fps);
        if (!song->open(options.song, error))
            return failWith(error);
        // Requested seconds can only shorten a song: 30 asked of a 200-second song gives 30, and
        // 300 gives 200.
        length = options.secondsGiven ? std::min(options.seconds, song->seconds()) : song->seconds();
    }
    // Rounded to the nearest frame, and at least one even for a zero length: 2.51 s at 30 fps is
    // 75.3, so 75 frames.
    const long frames = std::max(1L, std::lround(length * options.fps));

    OutputFile output;
    if (!output.create(options.path))
        return failWith(output.error());
    // Comes before the scene, so it is destroyed after it and GL calls in the scene's teardown
    // still have their context.
    OffscreenContext context;
    if (!context.open(options.width, options.height))
        return failWith(context.error());

    SceneOptions sceneOptions;
    sceneOptions.seed = options.seed;
    sceneOptions.music = false;
    Kaleidoscope scene(options.width, options.height, defaultContent, sceneOptions);
    scene.passes = options.passes;
    // After the scene, so that the music draws from the seeded generator as it would live.
    if (options.volumeDb)
        MusicGenerator::setVolumeDb(*options.volumeDb);
    std::unique_ptr<MusicSound> music;
    if (!song)
        music = std::make_unique<MusicSound>();
    // Exactly one of song and music exists here. Both are declared outside the worker's block, so
    // the reference holds for the whole loop.
    SoundSource& sound = song ? static_cast<SoundSource&>(*song) : *music;

    MediaWriter writer;
    // The source must exist by now, since its rate and channel count go into the writer's
    // settings.
    MediaSettings settings{options.width, options.height, options.fps, sound.rate(), sound.channels()};
    if (!writer.open(output.hiddenPath(), *format, settings))
        return failWith(writer.error());

    RenderStats figures;
    RenderProgress progress(static_cast<double>(frames) / options.fps, isatty(STDERR_FILENO) == 1);
    const Clock::time_point start = Clock::now();
    // Frames given to the worker, not frames drawn: within the loop it runs one behind, and the
    // reported length comes from it.
    long handedOut = 0;
    bool interrupted = false;
    {
        // Four bytes a pixel, so 1920x1080 needs 8,294,400 a frame. The surrounding block destroys
        // the worker, which refers to the writer, before the output is committed.
        EncodeWorker worker(writer, static_cast<std::size_t>(options.width) * options.height * 4);
        // Frame k is read back while frame k + 1 is drawn into the other framebuffer, and
        // followed by the sound up to its end, so a stop leaves both streams equally long.
        auto encode = [&](long frame) {
            Clock::time_point phase = Clock::now();
            // The wait for a free buffer is timed apart from the reading. On null the frame is
            // dropped and handedOut stays as it was.
            std::uint8_t* buffer = worker.frameBuffer();
            figures.waitSeconds += since(phase);
            if (!buffer)
                return;
            phase = Clock::now();
            // The same remainder that drawInto used for this frame, so it finds that frame's
            // pixels as long as no later frame has reused the slot.
            context.read(static_cast<int>(frame % OffscreenContext::framebufferCount), buffer);
            figures.readSeconds += since(phase);
            worker.queueFrame(buffer);
            std::vector<float> samples;
            const long got = sound.takeSound(static_cast<double>(frame + 1) / options.fps, samples);
            if (got > 0)
                worker.queueSound(std::move(samples), got);
            handedOut = frame + 1;
        };
        bool stopped = false;
        long drawn = 0;
        for (long k = 0; k < frames && !worker.failed(); ++k) {
            if (stopRequested && stopRequested()) {
                stopped = true;
                break;
            }
            const double t = static_cast<double>(k) / options.fps;
            // A failure only leaves the loop here; the text in error makes the function fail
            // further down, once the progress line has ended.
            if (!sound.prepare(t, error))
                break;
            const Clock::time_point phase = Clock::now();
            context.drawInto(static_cast<int>(k % OffscreenContext::framebufferCount));
            scene.drawAt(Kaleidoscope::allowMirrors, sound.momentAt(t));
            // The software renderer starts on this frame's pixels as the last one is read.
            glFlush();
            figures.drawSeconds += since(phase);
            // Frame k - 1 is read only after frame k's drawing has been issued, which is what lets
            // the two overlap.
            if (k > 0)
                encode(k - 1);
            // Timed on its own because encode ran in between, and its reading and waiting must not
            // count as drawing.
            const Clock::time_point guard = Clock::now();
            scene.guardFrame();
            figures.drawSeconds += since(guard);
            drawn = k + 1;
            progress.update(static_cast<double>(handedOut) / options.fps);
        }
        // The last drawn frame has no successor to trigger its encoding. After a stop at k = 100,
        // frames 0 to 98 are handed over and frame 99 goes here.
        if (drawn > 0 && !worker.failed())
            encode(drawn - 1);
        // A song's last samples: those after the last frame's start are in its time.
        if (error.empty() && !stopped && song && song->prepare(length + 1.0, error)) {
            std::vector<float> samples;
            // Rounding can leave the song longer than the frames: 2.51 s at 30 fps ends its
            // pictures at 2.50 s, and this takes the remaining 0.01 s. A stopped video skips it,
            // keeping its sound level with its frames.
            const long got = sound.takeSound(length, samples);
            if (got > 0)
                worker.queueSound(std::move(samples), got);
        }
        progress.end();
        if (!error.empty())
            return failWith(error);
        if (stopped && handedOut == 0)
            return failWith("stopped before the first frame; no video made");
        // Must come before the commit and before encodeSeconds is read, so that both see the
        // finished encoding.
        if (!worker.finish())
            return failWith(writer.error());
        figures.encodeSeconds = worker.encodeSeconds();
        interrupted = stopped;
    }
    figures.wallSeconds = since(start);
    // Until this point the video exists under the hidden path the writer was given.
    if (!output.commit())
        return failWith(output.error());
    figures.frames = handedOut;
    figures.seconds = static_cast<double>(handedOut) / options.fps;
    std::fprintf(stderr, "prismoth: %s %s: %.2f s, %s\n", interrupted ? "stopped; wrote" : "wrote",
                 options.path.c_str(), figures.seconds, sizeText(options.path).c_str());
    if (stats)
        *stats = figures;
    return 0;
}
