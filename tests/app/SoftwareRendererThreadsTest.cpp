#include "app/SoftwareRendererThreads.h"

#include <gtest/gtest.h>

TEST(SoftwareRendererThreads, FollowTheDisplayWithinTheCores)
{
    struct Case {
        long long pixels;
        int cores;
        int threads;
    } const cases[] = {
        {1920LL * 1080, 15, 2},   // two at least: ten passes keep every second refresh
        {2560LL * 1440, 15, 2},
        {3840LL * 2160, 15, 4},   // two and a half million pixels a thread
        {7'500'000, 15, 3},
        {7'500'001, 15, 4},
        {3840LL * 2160, 3, 3},    // never more than the cores
        {2560LL * 1440, 1, 1},
        {0, 15, 2},               // no display measured
        {-5, 15, 2},
        {7680LL * 4320 * 4, 64, 32},  // the renderer's own ceiling
        {1920LL * 1080, 0, 1},
    };
    for (const Case& c : cases)
        EXPECT_EQ(softwareRendererThreads(c.pixels, c.cores), c.threads)
            << c.pixels << " pixels on " << c.cores << " cores";
}
