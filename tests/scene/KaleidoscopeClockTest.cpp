/*
 * Checks the frame clock against a tick counter set by hand, so that elapsed time is exact: the
 * clock reads scriptedCount through scripted, at the tick rate each test gives it.
 */
#include "scene/FrameClock.h"

#include <gtest/gtest.h>

namespace {

std::uint64_t scriptedCount = 0;
std::uint64_t scripted()
{
    return scriptedCount;
}

TEST(FrameClock, SecondsAreWholeMillisecondsSinceTheFirstStart)
{
    FrameClock clock(scripted, 1000000);
    scriptedCount = 5000000;
    EXPECT_EQ(clock.seconds(), 0.0f);
    clock.start();
    // At a million ticks a second this is 1234.999 ms, cut to 1234 and not rounded; 1000 ticks
    // more give 1235.
    scriptedCount += 1234999;
    EXPECT_FLOAT_EQ(clock.seconds(), 1.234f);
    clock.start();  // a later scene must not restart the time line
    scriptedCount += 1000;
    EXPECT_FLOAT_EQ(clock.seconds(), 1.235f);
}

TEST(FrameClock, LongRunsDoNotOverflow)
{
    FrameClock clock(scripted, 1000000000);
    scriptedCount = 0;
    clock.start();
    // That is 1.728e16 ticks; multiplied by 1000 for milliseconds they would exceed a signed
    // 64-bit integer.
    const std::uint64_t days200 = 200ull * 24 * 3600 * 1000000000ull;
    scriptedCount = days200;
    EXPECT_FLOAT_EQ(clock.seconds(), 200.0f * 24 * 3600);
}

}  // namespace
