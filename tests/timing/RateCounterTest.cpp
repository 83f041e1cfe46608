// Frames and steps a second as the statistics show them.
#include "timing/RateCounter.h"

#include <gtest/gtest.h>

namespace {

TEST(RateCounter, CountsTheLastSecondOnly)
{
    RateCounter r;
    EXPECT_EQ(r.framesPerSecond(), 0.0);
    r.frame(0, 0);
    EXPECT_EQ(r.framesPerSecond(), 0.0) << "one frame is no rate";
    // Two seconds at 30 frames a second, a step every 46.4 ms; then 60 a second.
    long steps = 0;
    std::int64_t t = 0;
    for (int f = 1; f <= 60; ++f) {
        t = f * 1000000000LL / 30;
        steps = static_cast<long>(t / 46439909);
        r.frame(t, steps);
    }
    EXPECT_NEAR(r.framesPerSecond(), 30.0, 0.01);
    EXPECT_NEAR(r.stepsPerSecond(), 21.53, 1.1);
    for (int f = 1; f <= 600; ++f) {
        r.frame(t + f * 1000000000LL / 60, steps);
    }
    EXPECT_NEAR(r.framesPerSecond(), 60.0, 0.01) << "after the ring has wrapped";
    EXPECT_EQ(r.stepsPerSecond(), 0.0) << "no step in the last second";
}

TEST(RateCounter, TwoFramesAreARate)
{
    // The overlay shows a rate from the second frame on, taken from the one gap.
    const struct {
        std::int64_t gapNs;
        long steps;
        double fps;
        double sps;
    } cases[] = {
        {1000000000LL / 30, 1, 30.0, 30.0},
        {250000000, 3, 4.0, 12.0},
        {1000000000, 0, 1.0, 0.0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.gapNs);
        RateCounter r;
        r.frame(7000, 5);
        r.frame(7000 + c.gapNs, 5 + c.steps);
        EXPECT_NEAR(r.framesPerSecond(), c.fps, c.fps * 1e-6);
        EXPECT_NEAR(r.stepsPerSecond(), c.sps, c.sps * 1e-6);
    }
}

TEST(RateCounter, FasterThanItsRingHoldsCountsTheFramesItKept)
{
    // More frames in a second than marks kept: the rate comes from the kept marks alone.
    for (const int perSecond : {600, 1000, 5000}) {
        SCOPED_TRACE(perSecond);
        RateCounter r;
        const std::int64_t step = 1000000000LL / perSecond;
        for (int f = 0; f < 3 * perSecond; ++f)
            r.frame(f * step, f / 10);
        EXPECT_NEAR(r.framesPerSecond(), 1e9 / step, 1e9 / step * 0.001);
        EXPECT_NEAR(r.stepsPerSecond(), 1e8 / step, 1e8 / step * 0.01);
    }
}

}  // namespace
