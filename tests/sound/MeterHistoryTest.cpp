// The meters of the last blocks, read by the frame being heard: the block that holds a
// frame, the one from before the first block, and once the history has turned over,
// the oldest still kept for a frame before them all.
#include <gtest/gtest.h>

#include "sound/MeterHistory.h"

namespace {

// Meters that tell which entry they are by their tabla level.
LevelMeters tagged(double tag)
{
    LevelMeters m;
    m[LevelMeters::tabla] = tag;
    return m;
}

double tagAt(const MeterHistory& history, double frame)
{
    const LevelMeters* m = history.at(frame);
    return m ? (*m)[LevelMeters::tabla] : -1.0;
}

TEST(MeterHistory, AFrameReadsTheBlockThatHoldsItOrTheOldestKept)
{
    MeterHistory history(3);
    EXPECT_EQ(history.at(0.0), nullptr) << "nothing before a reset";
    history.reset(tagged(0.5));
    // Blocks of 100 frames from frame 1000 on, tagged 1, 2, ...
    const auto pushBlocks = [&](int from, int to) {
        for (int b = from; b <= to; ++b)
            history.push(1000 + 100 * (b - 1), tagged(b));
    };
    pushBlocks(1, 2);
    const struct {
        double frame, tag;
        const char* what;
    } early[] = {
        {0.0, 0.5, "before the first block: the meters before it"},
        {999.9, 0.5, "just before it"},
        {1000.0, 1.0, "its first frame"},
        {1099.0, 1.0, "its last"},
        {1150.0, 2.0, "inside the newest"},
        {1e9, 2.0, "long after: the newest"},
    };
    for (const auto& c : early)
        EXPECT_EQ(tagAt(history, c.frame), c.tag) << c.what;

    // Three places: after blocks 1 to 5, blocks 3, 4 and 5 are kept.
    pushBlocks(3, 5);
    const struct {
        double frame, tag;
        const char* what;
    } turned[] = {
        {0.0, 3.0, "before all kept: the oldest kept"},
        {1150.0, 3.0, "inside a block no longer kept: the oldest kept"},
        {1200.0, 3.0, "the oldest kept's first frame"},
        {1350.0, 4.0, "inside the middle one"},
        {1450.0, 5.0, "inside the newest"},
    };
    for (const auto& c : turned)
        EXPECT_EQ(tagAt(history, c.frame), c.tag) << c.what;

    // A history asked for no places keeps one: the newest block.
    MeterHistory one(0);
    one.reset(tagged(0.5));
    one.push(1000, tagged(1));
    one.push(1100, tagged(2));
    EXPECT_EQ(tagAt(one, 1050.0), 2.0);
}

}  // namespace
