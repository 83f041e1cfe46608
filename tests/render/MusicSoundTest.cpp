// Our music as a video's sound: the swarm's step clock counts the blocks of the sound in
// the file, so a step takes the block heard at the frame it is drawn for, the pre-roll
// counted before the first.
#include "render/MusicSound.h"

#include <cmath>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "sound/MusicGenerator.h"

namespace {

TEST(MusicSound, StepClockTurnsOverWhereTheSoundsBlocksBegin)
{
    MusicSound sound;
    const double rate = sound.rate();
    // Blocks after the pre-roll, in the order a video reaches them.
    for (long block : {0L, 1L, 2L, 40L, 200L}) {
        const double first = static_cast<double>(MusicGenerator::preRollFrames + block * MusicGenerator::blockFrames);
        const double at = first / rate;
        std::string error;
        ASSERT_TRUE(sound.prepare(at, error)) << error;

        const FrameMoment before = sound.momentAt((first - 1.0) / rate);
        EXPECT_LT(before.heardBlocks, static_cast<double>(block)) << "block " << block;
        const FrameMoment moment = sound.momentAt(at);
        EXPECT_NEAR(moment.heardBlocks, static_cast<double>(block), 1e-6) << "block " << block;
        ASSERT_TRUE(moment.stepMeters) << "block " << block;
        const auto step = static_cast<long>(std::floor(moment.heardBlocks + 1e-9));
        // The step takes the very block being heard, not a neighbour with like meters.
        EXPECT_EQ(moment.stepMeters(step), MusicGenerator::metersAtFrame(first)) << "block " << block;
        EXPECT_NE(moment.stepMeters(step), MusicGenerator::metersAtFrame(first - 1.0)) << "block " << block;
    }
}

TEST(MusicSound, StepsComeAtTheBlockRateOfTheGeneratorsClock)
{
    // The generator makes 22050 frames a second in blocks of 1024, after a second of
    // pre-roll; the file's clock must be the same, or the swarm drifts off the beat.
    const double blocksPerSecond = 22050.0 / 1024.0;
    MusicSound sound;
    const struct {
        double seconds;
        double heardBlocks;
    } cases[] = {
        {1.0, 0.0},
        {1.0 + 1024.0 / 22050.0, 1.0},
        {2.0, blocksPerSecond},
        {2.9, 1.9 * blocksPerSecond},
        {0.5, -0.5 * blocksPerSecond},
    };
    std::string error;
    ASSERT_TRUE(sound.prepare(3.0, error)) << error;
    for (const auto& c : cases)
        EXPECT_NEAR(sound.momentAt(c.seconds).heardBlocks, c.heardBlocks, 1e-6) << c.seconds << " s";
    // Two seconds of sound are two seconds of the generator's frames.
    std::vector<float> out;
    EXPECT_EQ(sound.takeSound(2.0, out), 44100);
    EXPECT_EQ(out.size(), 2u * 44100);
}

TEST(MusicSound, NoStepIsDueDuringThePreRoll)
{
    MusicSound sound;
    std::string error;
    for (double at : {0.0, 0.25, 0.5, 0.99}) {
        ASSERT_TRUE(sound.prepare(at, error)) << error;
        EXPECT_LT(sound.momentAt(at).heardBlocks, 0.0) << at << " s";
    }
}

}  // namespace
