// Which swarm steps a frame takes, for frames at any rate against the step clock.
#include "timing/StepSchedule.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace {

constexpr double blocksPerSecond = 22050.0 / 1024.0;

// Every step index handed out over `seconds` of frames at `fps`, in order.
std::vector<long> stepsTaken(double fps, double seconds, double startBlocks = 3.25)
{
    StepSchedule schedule;
    std::vector<long> taken;
    const int frames = static_cast<int>(seconds * fps);
    for (int f = 0; f < frames; ++f) {
        const double h = startBlocks + f * blocksPerSecond / fps;
        const StepSchedule::Plan p = schedule.plan(h);
        for (int i = 0; i < p.count; ++i)
            taken.push_back(p.first + i);
        // The frame shows steps floor(h) and floor(h) + 1, at the fraction of h.
        EXPECT_EQ(schedule.next(), static_cast<long>(std::floor(h)) + 2) << fps << " fps, frame " << f;
        EXPECT_NEAR(p.blend, h - std::floor(h), 1e-9) << fps << " fps, frame " << f;
    }
    return taken;
}

TEST(StepSchedule, EveryStepIsTakenOnceInOrderAtAnyFrameRate)
{
    for (double fps : {7.0, 20.0, 21.53, 30.0, 60.0, 144.0}) {
        const std::vector<long> taken = stepsTaken(fps, 20.0);
        ASSERT_FALSE(taken.empty()) << fps;
        EXPECT_EQ(taken.front(), 4) << "the state at the start stands for step 3; " << fps;
        for (std::size_t i = 1; i < taken.size(); ++i)
            ASSERT_EQ(taken[i], taken[i - 1] + 1) << fps << " fps, at " << i;
        // 20 s of frames reach about 430 blocks, whatever their rate.
        EXPECT_NEAR(static_cast<double>(taken.size()), 20.0 * blocksPerSecond, blocksPerSecond / 7.0 + 2.0) << fps;
    }
}

TEST(StepSchedule, StallsCatchUpWithinABoundJumpsSkipAndTheClockGoingBackWaits)
{
    StepSchedule s;
    s.plan(10.5);
    EXPECT_EQ(s.next(), 12);

    // 0.3 s without a frame: 6.5 steps due, taken over two frames of at most eight.
    StepSchedule::Plan p = s.plan(17.0);
    EXPECT_EQ(p.first, 12);
    EXPECT_EQ(p.count, 7);
    EXPECT_FALSE(p.skipped);
    p = s.plan(30.2);
    EXPECT_EQ(p.count, StepSchedule::maxStepsPerFrame);
    EXPECT_DOUBLE_EQ(p.blend, 1.0) << "behind: the latest step is shown whole";
    p = s.plan(30.4);
    EXPECT_EQ(p.first, 27);
    EXPECT_EQ(p.count, 5);
    EXPECT_NEAR(p.blend, 0.4, 1e-9);

    // The heard clock stepped back (a re-lock): nothing is taken twice, the frame holds.
    p = s.plan(29.0);
    EXPECT_EQ(p.count, 0);
    EXPECT_DOUBLE_EQ(p.blend, 0.0);

    // Ten seconds gone (minimised): the swarm skips ahead instead of racing.
    p = s.plan(30.4 + 10.0 * blocksPerSecond);
    EXPECT_TRUE(p.skipped);
    EXPECT_EQ(p.count, 1);
    EXPECT_EQ(s.next(), static_cast<long>(std::floor(30.4 + 10.0 * blocksPerSecond)) + 2);

    // No clock at all takes nothing.
    p = s.plan(std::nan(""));
    EXPECT_EQ(p.count, 0);

    // A new clock starts afresh, wherever it stands.
    s.restart();
    p = s.plan(-5.5);
    EXPECT_TRUE(p.skipped);
    EXPECT_EQ(p.first, -5);
    EXPECT_EQ(p.count, 1);
}

}  // namespace
