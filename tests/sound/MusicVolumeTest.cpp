// The music's volume on the real music, measured as a listener's meter would (EBU R128
// loudness through libebur128): loudness follows the volume, the limiter keeps the peaks
// under -1 dBFS at the top, 0 dB is the mix itself, the picture's meters never follow
// the volume, and a change glides rather than clicks.
#include <ebur128.h>
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <vector>

#include "tests/sound/RenderedMusic.h"

namespace {

constexpr int blocks = 40 * 22050 / 1024;  // forty seconds after the pre-roll

double integratedLoudness(const RenderedMusic& m)
{
    ebur128_state* state = ebur128_init(2, 22050, EBUR128_MODE_I);
    std::vector<double> frames(2 * m.left.size());
    for (std::size_t i = 0; i < m.left.size(); ++i) {
        frames[2 * i] = m.left[i];
        frames[2 * i + 1] = m.right[i];
    }
    ebur128_add_frames_double(state, frames.data(), m.left.size());
    double lufs = 0.0;
    ebur128_loudness_global(state, &lufs);
    ebur128_destroy(&state);
    return lufs;
}

double samplePeak(const RenderedMusic& m)
{
    double peak = 0.0;
    for (std::size_t i = 0; i < m.left.size(); ++i)
        peak = std::max({peak, std::abs(m.left[i]), std::abs(m.right[i])});
    return peak;
}

const RenderedMusic& atZero()
{
    static const RenderedMusic music = renderMusic(0.0, blocks);
    return music;
}

TEST(MusicVolume, LoudnessFollowsTheVolumeAndTheMetersDoNot)
{
    const double reference = integratedLoudness(atZero());
    std::printf("at 0 dB: %.1f LUFS, peak %.1f dBFS\n", reference, 20 * std::log10(samplePeak(atZero())));
    for (double volume = MusicGenerator::minVolumeDb; volume <= 6.0; volume += MusicGenerator::volumeStepDb) {
        const RenderedMusic m = renderMusic(volume, blocks);
        const double lufs = integratedLoudness(m);
        EXPECT_NEAR(lufs - reference, volume, 1.0) << volume << " dB";
        // The meters are taken from the voices, before the volume.
        ASSERT_EQ(m.meters.size(), atZero().meters.size());
        for (std::size_t b = 0; b < m.meters.size(); ++b)
            for (int k = 0; k < LevelMeters::count; ++k)
                ASSERT_EQ(m.meters[b][k], atZero().meters[b][k]) << volume << " dB, block " << b;
    }
}

TEST(MusicVolume, AtTheTopNoSamplePassesMinus1dBFS)
{
    const RenderedMusic m = renderMusic(MusicGenerator::maxVolumeDb, blocks);
    const double peakDb = 20 * std::log10(samplePeak(m));
    const double unlimitedDb = 20 * std::log10(samplePeak(atZero())) + MusicGenerator::maxVolumeDb;
    std::printf("at +12 dB: %.1f LUFS, peak %.2f dBFS (%.2f dBFS unlimited)\n", integratedLoudness(m),
                peakDb, unlimitedDb);
    // The music must reach past the ceiling here, or the case shows nothing.
    EXPECT_GT(unlimitedDb, -1.0);
    EXPECT_LT(peakDb, -1.0);
}

// Far below the limiter the volume is a plain gain, so the mix at 0 dB is the quieter
// one scaled back up: had the limiter touched the music at 0 dB, its peaks would differ.
TEST(MusicVolume, ZeroDecibelsIsTheMixItself)
{
    const RenderedMusic quiet = renderMusic(-12.0, blocks);
    const double gain = std::pow(10.0, -12.0 / 20.0);
    ASSERT_EQ(quiet.left.size(), atZero().left.size());
    double worst = 0.0;
    for (std::size_t i = 0; i < quiet.left.size(); ++i) {
        worst = std::max(worst, std::abs(quiet.left[i] - gain * atZero().left[i]));
        worst = std::max(worst, std::abs(quiet.right[i] - gain * atZero().right[i]));
    }
    EXPECT_LT(worst, 1e-12);
}

// A key press mid-music: the gain glides from one value to the other over 20 ms, then
// holds it exactly.
TEST(MusicVolume, AChangeGlides)
{
    const int changeAfter = 100;
    const RenderedMusic changed = renderMusic(0.0, 200, changeAfter, [] { MusicGenerator::setVolumeDb(-6.0); });
    const RenderedMusic& plain = atZero();
    const std::size_t at = 22050 + static_cast<std::size_t>(changeAfter) * 1024;
    const double target = std::pow(10.0, -6.0 / 20.0);
    const int glide = 441;
    // The steepest the gain moves, as a share of the whole change a sample: a glide over
    // `glide` samples moves a glide-th of it. Samples near the music's zero crossings
    // say little of the gain and are skipped, so the slope is taken over the gap.
    double previous = 1.0, steepest = 0.0;
    std::size_t previousAt = at - 101;
    for (std::size_t i = at - 100; i < at + 2 * glide; ++i) {
        if (std::abs(plain.left[i]) < 1e-3)
            continue;
        const double gain = changed.left[i] / plain.left[i];
        if (i < at) {
            ASSERT_EQ(gain, 1.0) << i - at;
        } else if (i >= at + glide) {
            ASSERT_NEAR(gain, target, 1e-12) << i - at;
        }
        steepest = std::max(steepest, std::abs(gain - previous) / static_cast<double>(i - previousAt) / (1.0 - target));
        previous = gain;
        previousAt = i;
    }
    EXPECT_LT(steepest, 1.001 / glide);
}

// The volume is clamped to its range (set before a start, it holds for that start: the
// loudness case above).
TEST(MusicVolume, ClampedToItsRange)
{
    const struct {
        double set, kept;
    } cases[] = {
        {-12.0, -12.0}, {12.0, 12.0}, {-30.0, -30.0}, {-31.0, -30.0}, {40.0, 12.0}, {NAN, 0.0}, {1.5, 1.5},
    };
    for (const auto& c : cases) {
        MusicGenerator::setVolumeDb(c.set);
        EXPECT_EQ(MusicGenerator::volumeDb(), c.kept) << c.set;
    }
    MusicGenerator::setVolumeDb(0.0);
}

}  // namespace
