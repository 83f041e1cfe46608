// A song's channels as the picture hears them: whatever their number, each one reaches
// the analysis; and when a sound starts to show: in the frame nearest to it, never in one
// before it.
#include "render/SongSound.h"

#include <gtest/gtest.h>

#include <sndfile.h>

#include <cmath>
#include <random>
#include <string>
#include <vector>

#include "tests/support/ScratchDirectory.h"

namespace {

// Writes mono float samples as a WAV at `rate`.
void writeSong(const std::string& path, const std::vector<float>& samples, int rate)
{
    SF_INFO info{};
    info.samplerate = rate;
    info.channels = 1;
    info.format = SF_FORMAT_WAV | SF_FORMAT_FLOAT;
    SNDFILE* file = sf_open(path.c_str(), SFM_WRITE, &info);
    ASSERT_NE(file, nullptr) << path;
    ASSERT_EQ(sf_writef_float(file, samples.data(), static_cast<sf_count_t>(samples.size())),
              static_cast<sf_count_t>(samples.size()));
    sf_close(file);
}

// The loudest meter of the frame shown at `seconds`; 0 where it shows silence.
double loudestAt(SongSound& song, double seconds)
{
    std::string error;
    EXPECT_TRUE(song.prepare(seconds, error)) << error;
    double loudest = 0.0;
    if (const LevelMeters* meters = song.momentAt(seconds).meters)
        for (double level : meters->level)
            loudest = std::max(loudest, level);
    return loudest;
}

// The loudest meter over the frames of a second of the song's video at 30 fps.
double loudestOverASecond(SongSound& song)
{
    double loudest = 0.0;
    std::string error;
    for (int frame = 3; frame <= 30; ++frame) {
        const double t = frame / 30.0;
        EXPECT_TRUE(song.prepare(t, error)) << error;
        if (const LevelMeters* meters = song.momentAt(t).meters)
            for (double level : meters->level)
                loudest = std::max(loudest, level);
    }
    return loudest;
}

// Hits and a hum in one channel only, the others silent, in each channel in turn; with
// counts of no usual layout too, which FFmpeg will not mix by itself.
TEST(SongSound, HearsAnyChannelOfAnyCount)
{
    ScratchDirectory scratch;
    const int rate = 44100;
    const long frames = rate * 3 / 2;
    for (int channels : {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 12, 16}) {
        for (int loud = 0; loud < channels; ++loud) {
            std::vector<float> samples(static_cast<std::size_t>(frames) * channels, 0.0f);
            for (long i = 0; i < frames; ++i) {
                const double t = static_cast<double>(i) / rate;
                samples[static_cast<std::size_t>(i) * channels + loud] = static_cast<float>(
                    0.3 * std::sin(2 * M_PI * 110 * t) + 0.5 * std::exp(-std::fmod(t, 0.25) * 40) * std::sin(i * 1.7));
            }
            const std::string path = (scratch.path() / ("song" + std::to_string(channels) + ".wav")).string();
            SF_INFO info{};
            info.samplerate = rate;
            info.channels = channels;
            info.format = SF_FORMAT_WAV | SF_FORMAT_FLOAT;
            SNDFILE* file = sf_open(path.c_str(), SFM_WRITE, &info);
            ASSERT_NE(file, nullptr) << channels;
            ASSERT_EQ(sf_writef_float(file, samples.data(), frames), frames);
            sf_close(file);

            SongSound song(30);
            std::string error;
            ASSERT_TRUE(song.open(path, error)) << channels << " channels: " << error;
            EXPECT_EQ(song.channels(), channels);
            EXPECT_GT(loudestOverASecond(song), 0.05) << channels << " channels, sound in channel " << loud;
        }
    }
}

// Silence, then at `start` seconds a hit: noise that starts at once and lasts 0.3 s.
std::vector<float> hitAt(double start, int rate)
{
    std::vector<float> samples(static_cast<std::size_t>(rate * 3), 0.0f);
    std::mt19937 random(7);
    std::uniform_real_distribution<float> noise(-0.5f, 0.5f);
    const auto first = static_cast<std::size_t>(std::lround(start * rate));
    for (std::size_t i = first; i < first + static_cast<std::size_t>(rate * 3 / 10); ++i)
        samples[i] = noise(random);
    return samples;
}

// A hit shows in no frame whose middle comes before it, and at the latest in the first
// frame whose middle comes one analysis hop (5.8 ms) after it: at 60 fps, the frame
// nearest to the hit unless the hit comes in the last hop before that frame's middle.
// Several frame rates, and hits at frame starts, inside frames and just before them.
TEST(SongSound, AHitShowsNearItsOwnFrameAndNeverBefore)
{
    ScratchDirectory scratch;
    struct Case {
        double fps;
        long frame;
        double intoFrame;  // where the hit falls, in frames from that frame's start
        long shownBy;      // the frame that must show it
    };
    const Case cases[] = {
        {60, 90, 0.0, 90},  {60, 91, 0.0, 91},  {60, 92, 0.0, 92},    {60, 93, 0.0, 93},
        {60, 90, 0.3, 91},  {60, 91, 0.6, 92},  {60, 92, -0.02, 92},  {60, 93, -0.45, 93},
        {30, 45, 0.0, 45},  {30, 46, 0.3, 46},  {30, 47, -0.4, 47},   {30, 48, 0.7, 49},
        {25, 40, 0.0, 40},  {24, 37, 0.3, 37},  {50, 75, -0.2, 75},   {120, 180, 0.0, 181},
        {10, 15, 0.0, 15},  {10, 16, 0.4, 16},  {5, 8, 0.0, 8},       {5, 9, -0.4, 9},
    };
    const int rate = 44100;
    const double hop = ListenAnalyser::hopFrames / ListenAnalyser::sampleRate;
    for (const Case& c : cases) {
        const double hit = (c.frame + c.intoFrame) / c.fps;
        // The case's own arithmetic: the frame to show it has its middle a hop past the hit.
        ASSERT_GE((c.shownBy + 0.5) / c.fps, hit + hop) << c.fps << " fps, frame " << c.shownBy;
        const std::string path = (scratch.path() / "hit.wav").string();
        writeSong(path, hitAt(hit, rate), rate);
        SongSound song(c.fps);
        std::string error;
        ASSERT_TRUE(song.open(path, error)) << error;
        const std::string where = "a hit at " + std::to_string(hit) + " s, " + std::to_string(c.fps) + " fps";
        long k = 1;
        for (; (k + 0.5) / c.fps < hit; ++k)
            ASSERT_EQ(loudestAt(song, k / c.fps), 0.0) << where << ": frame " << k << " shows it";
        for (; k < c.shownBy; ++k)
            loudestAt(song, k / c.fps);
        EXPECT_GT(loudestAt(song, c.shownBy / c.fps), 0.01) << where << ": frame " << c.shownBy << " does not show it";
    }
}

// A swarm step takes what was heard by its own moment: a hit just after a step's moment
// reaches the next step, not that one.
TEST(SongSound, AStepTakesNothingHeardAfterIt)
{
    ScratchDirectory scratch;
    const int rate = 22050;
    const long block = ListenAnalyser::blockHops * ListenAnalyser::hopFrames;
    for (long step : {20L, 21L, 33L}) {
        for (long after : {1L, 64L, 500L}) {
            const std::string path = (scratch.path() / "hit.wav").string();
            writeSong(path, hitAt(static_cast<double>(step * block + after) / rate, rate), rate);
            SongSound song(60);
            std::string error;
            ASSERT_TRUE(song.open(path, error)) << error;
            ASSERT_TRUE(song.prepare(static_cast<double>((step + 2) * block) / rate, error)) << error;
            const FrameMoment moment = song.momentAt(static_cast<double>((step + 1) * block) / rate);
            auto loudest = [&](long s) {
                double most = 0.0;
                if (const LevelMeters* meters = moment.stepMeters(s))
                    for (double level : meters->level)
                        most = std::max(most, level);
                return most;
            };
            EXPECT_EQ(loudest(step), 0.0) << "step " << step << " hears a hit " << after << " frames after it";
            EXPECT_GT(loudest(step + 1), 0.05) << "step " << step + 1 << " misses a hit " << after
                                               << " frames before it";
        }
    }
}

}  // namespace
