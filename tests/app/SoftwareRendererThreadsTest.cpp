#include "app/SoftwareRendererThreads.h"

#include <gtest/gtest.h>

TEST(SoftwareRendererThreads, FollowTheDisplayWithinTheCores)
{
    struct Case {
        long long pixels;
        int cores;
        int threads;
    } const cases[] = {
        {1920LL * 1080, 15, 1},   // one thread keeps one pass at the display's rate
        {2560LL * 1440, 15, 2},
        {3840LL * 2160, 15, 4},   // two and a half million pixels a thread
        {2'500'000, 15, 1},
        {2'500'001, 15, 2},
        {3840LL * 2160, 3, 3},    // never more than the cores
        {2560LL * 1440, 1, 1},
        {0, 15, 1},               // no display measured
        {-5, 15, 1},
        {7680LL * 4320 * 4, 64, 32},  // the renderer's own ceiling
        {1920LL * 1080, 0, 1},
    };
    for (const Case& c : cases)
        EXPECT_EQ(softwareRendererThreads(c.pixels, c.cores), c.threads)
            << c.pixels << " pixels on " << c.cores << " cores";
}
