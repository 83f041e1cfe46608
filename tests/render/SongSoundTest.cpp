// A song's channels as the picture hears them: whatever their number, each one reaches
// the analysis.
#include "render/SongSound.h"

#include <gtest/gtest.h>

#include <sndfile.h>

#include <cmath>
#include <string>
#include <vector>

#include "tests/support/ScratchDirectory.h"

namespace {

// The loudest meter over a second of the song.
double loudestOverASecond(SongSound& song)
{
    double loudest = 0.0;
    std::string error;
    for (double t = 0.1; t <= 1.0; t += 0.05) {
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

            SongSound song;
            std::string error;
            ASSERT_TRUE(song.open(path, error)) << channels << " channels: " << error;
            EXPECT_EQ(song.channels(), channels);
            EXPECT_GT(loudestOverASecond(song), 0.05) << channels << " channels, sound in channel " << loud;
        }
    }
}

}  // namespace
