#include "app/SoftwareRendererThreads.h"

#include <gtest/gtest.h>

TEST(SoftwareRendererThreads, FollowTheDisplayWithinTheCores)
{
    struct Case {
        long long pixels;
        int cores;
        int threads;
    } const cases[] = {
        {1920LL * 1080, 15, 4},   // the heaviest setting keeps its rate with four
        {2560LL * 1440, 15, 4},
        {3840LL * 2160, 15, 9},   // a million pixels a thread beyond
        {4000LL * 1000, 15, 4},   // exactly four million
        {4000LL * 1000 + 1, 15, 5},
        {3840LL * 2160, 6, 6},    // never more than the cores
        {1920LL * 1080, 2, 2},
        {1920LL * 1080, 1, 1},
        {0, 15, 4},               // no display measured
        {-5, 15, 4},
        {7680LL * 4320 * 2, 64, 32},  // the renderer's own ceiling
        {1920LL * 1080, 0, 1},
    };
    for (const Case& c : cases)
        EXPECT_EQ(softwareRendererThreads(c.pixels, c.cores), c.threads)
            << c.pixels << " pixels on " << c.cores << " cores";
}
