// The flash guard's coarse copy of a real frame: the grid keeps the frame's proportions,
// stands the right way up (top row first), and samples the rectangle it is given; read
// queued, it hands out each frame one frame later, with its own size and stamp.
#include <GL/gl.h>
#include <gtest/gtest.h>

#include <cstdint>

#include "scene/FrameProbe.h"
#include "tests/support/GLContext.h"

namespace {

// Fills window pixels x, y (from the bottom left), w, h with one colour.
void fill(int x, int y, int w, int h, float r, float g, float b)
{
    glEnable(GL_SCISSOR_TEST);
    glScissor(x, y, w, h);
    glClearColor(r, g, b, 1.0f);
    glClear(GL_COLOR_BUFFER_BIT);
    glDisable(GL_SCISSOR_TEST);
}

const std::uint8_t* cell(const FrameProbe& p, int x, int y)
{
    return p.rgb() + 3 * (y * p.width() + x);
}

TEST(FrameProbe, ReadsACoarseGridTopRowFirst)
{
    GLContext gl(200, 100);
    ASSERT_TRUE(gl.ok());
    glViewport(0, 0, 200, 100);
    fill(0, 0, 200, 100, 0, 0, 0);
    fill(0, 50, 100, 50, 1, 0, 0);  // the top left quarter red
    fill(100, 0, 100, 50, 0, 0, 1);  // the bottom right quarter blue
    FrameProbe probe(96);
    ASSERT_TRUE(probe.read(0, 0, 200, 100));
    EXPECT_EQ(probe.width(), 96);
    EXPECT_EQ(probe.height(), 48);
    EXPECT_EQ(cell(probe, 0, 0)[0], 255);
    EXPECT_EQ(cell(probe, 47, 23)[0], 255);
    EXPECT_EQ(cell(probe, 48, 23)[0], 0);
    EXPECT_EQ(cell(probe, 95, 47)[2], 255);
    EXPECT_EQ(cell(probe, 48, 24)[2], 255);
    EXPECT_EQ(cell(probe, 0, 47)[0] + cell(probe, 0, 47)[2], 0);

    // A rectangle of the window: its right half, where only the blue stands.
    ASSERT_TRUE(probe.read(100, 0, 100, 100));
    EXPECT_EQ(probe.height(), 96);
    EXPECT_EQ(cell(probe, 0, 0)[2], 0);
    EXPECT_EQ(cell(probe, 0, 95)[2], 255);
    EXPECT_FALSE(probe.read(0, 0, 0, 100));

    // The program's grid, coarser: the same quarters at half the cells.
    FrameProbe coarse;
    ASSERT_TRUE(coarse.read(0, 0, 200, 100));
    EXPECT_EQ(coarse.width(), FrameProbe::defaultAcross);
    EXPECT_EQ(coarse.height(), FrameProbe::defaultAcross / 2);
    const int w = coarse.width(), h = coarse.height();
    EXPECT_EQ(cell(coarse, w / 2 - 1, h / 2 - 1)[0], 255);
    EXPECT_EQ(cell(coarse, w / 2, h / 2)[2], 255);
    EXPECT_EQ(cell(coarse, w / 2, h / 2 - 1)[0] + cell(coarse, w / 2, h / 2 - 1)[2], 0);
}

TEST(FrameProbe, AQueuedReadHandsOutTheFrameBefore)
{
    GLContext gl(200, 100);
    ASSERT_TRUE(gl.ok());
    glViewport(0, 0, 200, 100);
    FrameProbe probe;
    fill(0, 0, 200, 100, 1, 0, 0);
    EXPECT_FALSE(probe.readQueued(0, 0, 200, 100, 1.0));  // nothing queued before
    gl.swap();
    fill(0, 0, 200, 100, 0, 0, 1);
    ASSERT_TRUE(probe.readQueued(0, 0, 200, 100, 2.0));
    EXPECT_EQ(probe.stamp(), 1.0);
    EXPECT_EQ(probe.width(), FrameProbe::defaultAcross);
    EXPECT_EQ(cell(probe, 0, 0)[0], 255);  // the red frame
    EXPECT_EQ(cell(probe, probe.width() - 1, probe.height() - 1)[2], 0);
    gl.swap();
    // A new size: the frame before keeps its own.
    fill(0, 0, 100, 100, 0, 1, 0);
    ASSERT_TRUE(probe.readQueued(0, 0, 100, 100, 3.0));
    EXPECT_EQ(probe.stamp(), 2.0);
    EXPECT_EQ(probe.height(), FrameProbe::defaultAcross / 2);
    EXPECT_EQ(cell(probe, 3, 3)[2], 255);  // the blue frame
    ASSERT_TRUE(probe.readQueued(0, 0, 100, 100, 4.0));
    EXPECT_EQ(probe.height(), FrameProbe::defaultAcross);
    EXPECT_EQ(cell(probe, 3, 3)[1], 255);  // the green one
}

}  // namespace
