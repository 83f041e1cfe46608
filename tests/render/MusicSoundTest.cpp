// Our music as a video's sound: the swarm's step clock counts the blocks of the sound in
// the file, so a step takes the block heard at the frame it is drawn for, the pre-roll
// counted before the first.
#include "render/MusicSound.h"

#include <cmath>
#include <string>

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
