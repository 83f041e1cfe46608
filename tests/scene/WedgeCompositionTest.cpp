// The wedge drawn once and placed in every copy against every copy drawing the sprites
// itself, on a real GL context with the real swarm: the same picture up to resampling,
// in every way the copies are cut and mirrored, with the canvas sized for the viewport
// it is placed in.
#include <GL/gl.h>
#include <gtest/gtest.h>

#include <cmath>
#include <memory>

#include "common/Random.h"
#include "scene/ButtonSwarm.h"
#include "scene/Kaleidoscope.h"
#include "tests/support/GLContext.h"
#include "tools/framediff/FrameComparison.h"

namespace {

unsigned lcgState = 11;
int lcg()
{
    lcgState = lcgState * 1103515245u + 12345u;
    return static_cast<int>((lcgState >> 16) & 0x7FFF);
}

class WedgeComposition : public ::testing::Test {
protected:
    static constexpr int width = 400, height = 300;

    void SetUp() override
    {
        ASSERT_TRUE(gl.ok());
        setRandomSource(lcg);
        for (int k = 0; k < 5; ++k)
            meters[k] = 0.0;
        // Loud enough to swell, tint and brighten the sprites.
        meters[LevelMeters::tabla] = 0.3;
        meters[LevelMeters::sitar] = 0.01;
        meters[LevelMeters::rootDrone] = 0.01;
        SceneOptions options;
        options.seed = 5;
        options.music = false;
        scene = std::make_unique<Kaleidoscope>(width, height, defaultContent, options);
        moment.meters = &meters;
        // Let the swarm gather for a while, as it does on screen.
        for (int i = 0; i < 40; ++i) {
            moment.now = 0.05 * i;
            moment.heardBlocks = i;
            scene->drawAt(Kaleidoscope::allowMirrors, moment);
        }
    }
    void TearDown() override
    {
        scene.reset();
        setRandomSource(nullptr);
    }

    // The frame at the same moment both ways; the moment takes no further step.
    FrameComparison bothWays(float angle)
    {
        scene->setAngle(angle);
        scene->drawWedgeOnce = false;
        scene->drawAt(Kaleidoscope::allowMirrors, moment);
        const std::vector<unsigned char> reference = gl.readRGB();
        scene->drawWedgeOnce = true;
        scene->drawAt(Kaleidoscope::allowMirrors, moment);
        return compareFrames(width, height, reference, gl.readRGB());
    }

    GLContext gl{width, height};
    LevelMeters meters;
    FrameMoment moment;
    std::unique_ptr<Kaleidoscope> scene;
};

TEST_F(WedgeComposition, PlacedCopiesShowWhatEachCopyWouldDraw)
{
    const struct {
        float angle;
        int passes;
        bool mirrorsOff;
    } cases[] = {
        {36.0f, 1, false},  // ten copies
        {10.0f, 1, false},  // thirty-six
        {50.0f, 1, false},  // a cut direct copy
        {42.0f, 1, false},  // a cut mirrored copy
        {40.0f, 1, false},  // two mirrored copies meet
        {90.0f, 1, false},  // the widest wedge
        {36.0f, 3, false},  // the sprites drawn only into the first capture
        {36.0f, 1, true},   // one unclipped copy, drawn as it is
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.angle << " degrees, " << c.passes << " passes"
                                        << (c.mirrorsOff ? ", mirrors off" : ""));
        scene->passes = c.passes;
        scene->mirrorsOff = c.mirrorsOff;
        const FrameComparison r = bothWays(c.angle);
        ASSERT_GT(r.litPixels, width * height / 10) << "the sprites are on screen";
        EXPECT_LT(r.meanAbs, 2.0);
        EXPECT_LT(r.worstBlock, 10.0) << "a sprite missing, moved or tinted";
        EXPECT_LE(r.clearOffEdge, r.litPixels / 2000) << "differences away from the edges";
        EXPECT_GT(r.sharpnessAfter, 0.95 * r.sharpnessBefore);
        EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
    }
}

// The canvas follows the viewport of its pass: the window's, or the captures' 512 rows.
TEST_F(WedgeComposition, TheCanvasHasTheResolutionOfItsViewport)
{
    const auto canvasRows = [&](int w, int h, int passes) {
        scene->reshape(w, h);
        scene->passes = passes;
        scene->drawAt(Kaleidoscope::allowMirrors, moment);
        return static_cast<double>(scene->wedgeCanvas().texelsHigh());
    };
    const double small = canvasRows(200, 150, 1), large = canvasRows(400, 300, 1);
    EXPECT_NEAR(large / small, 2.0, 0.1);
    // Rows per unit of the wedge's plane: the viewport's height over 9, oversampled.
    const WedgeCanvas& canvas = scene->wedgeCanvas();
    EXPECT_NEAR(canvas.texelsHigh() / (canvas.top() - canvas.bottom()), 300.0 / 9.0 * WedgeCanvas::oversample, 0.5);
    const double captured = canvasRows(400, 300, 2);
    EXPECT_NEAR(captured / large, 512.0 / 300.0, 0.1);
    scene->reshape(width, height);
}

// However far the sprites swell, the canvas holds no more than the viewport can show.
TEST_F(WedgeComposition, TheCanvasEndsAtTheViewportsCorners)
{
    meters[LevelMeters::tabla] = 40.0;
    scene->passes = 1;
    scene->drawAt(Kaleidoscope::allowMirrors, moment);
    const float seen = 0.5f * std::hypot(400.0f, 300.0f) / (300.0f / 9.0f);
    ASSERT_GT(scene->swarm->flatReach(), 2.0f * seen) << "the sprites reach past the corners";
    const WedgeCanvas& canvas = scene->wedgeCanvas();
    // Beyond them only the margin and the last part of a texel.
    EXPECT_LT(canvas.top() - canvas.bottom(), seen + 0.2f);
    EXPECT_GT(canvas.top() - canvas.bottom(), seen);
}

// The logo is drawn first in the final pass, at the lower right. Copies that reach it
// go over it, so it shows through their clear parts as when each copy draws its sprites;
// copies that stay clear of it may replace the black under them.
TEST_F(WedgeComposition, TheLogoShowsThroughCopiesThatReachIt)
{
    // The logo's quad on screen (rows from the bottom): centred 5 units right of and below
    // the centre in the plane z = 0, 4 by 0.64 units, seen from 5.5 units.
    const double perUnit = height / 11.0;
    const int x0 = static_cast<int>(width / 2 + 3.0 * perUnit) + 2, x1 = static_cast<int>(width / 2 + 7.0 * perUnit) - 2;
    const int y0 = static_cast<int>(height / 2 - 5.32 * perUnit) + 2, y1 = static_cast<int>(height / 2 - 4.68 * perUnit) - 2;
    // The mean level of the area, or its mean difference from `other`, and how many of its
    // values differ from `other` by more than 4 levels.
    struct Area {
        double mean = 0.0;
        int off = 0;
    };
    const auto logoArea = [&](const std::vector<unsigned char>& rgb, const std::vector<unsigned char>* other) {
        Area a;
        for (int y = y0; y < y1; ++y)
            for (int x = x0; x < x1; ++x)
                for (int c = 0; c < 3; ++c) {
                    const std::size_t i = (static_cast<std::size_t>(y) * width + x) * 3 + c;
                    const int d = other ? std::abs(rgb[i] - (*other)[i]) : rgb[i];
                    a.mean += d;
                    a.off += other && d > 4;
                }
        a.mean /= (x1 - x0) * (y1 - y0) * 3;
        return a;
    };
    auto& swarm = dynamic_cast<ButtonSwarm&>(*scene->swarm);
    scene->passes = 1;
    scene->setAngle(36.0f);
    // One sprite at `reach`, the rest near the centre; the logo's area both ways.
    const auto logoBothWays = [&](float reach) {
        for (ButtonSprite& s : swarm.sprites) {
            const float r = std::hypot(s.pos.x, s.pos.y);
            if (r > 1.5f)
                s.pos.set(s.pos.x * 1.5f / r, s.pos.y * 1.5f / r, 0.0f);
            s.snap();
        }
        // Inside the wedge, which hangs down from the centre and opens by 36 degrees.
        swarm.sprites[7].pos.set(reach * std::cos(5.1f), reach * std::sin(5.1f), 0.0f);
        swarm.sprites[7].snap();
        scene->drawWedgeOnce = false;
        scene->drawAt(Kaleidoscope::allowMirrors, moment);
        const std::vector<unsigned char> reference = gl.readRGB();
        EXPECT_GT(logoArea(reference, nullptr).mean, 3.0) << "the logo is seen";
        scene->drawWedgeOnce = true;
        scene->drawAt(Kaleidoscope::allowMirrors, moment);
        return logoArea(gl.readRGB(), &reference);
    };
    {
        SCOPED_TRACE("all the sprites near the centre");
        EXPECT_EQ(logoBothWays(2.0f).off, 0);
    }
    {
        SCOPED_TRACE("one sprite over the logo's corner");
        // Resampling moves the sprite's edges by a fraction of a level on average.
        EXPECT_LT(logoBothWays(5.6f).mean, 2.0);
    }
    // The copies' corners reach past the logo's nearest corner, their sprite short of it:
    // the logo is left whole. Over these reaches the copies' corners pass the logo's by up
    // to a tenth of a unit, which a clearance a tenth too large lets erase.
    for (int k = 0; k <= 6; ++k) {
        const float reach = 3.0f + 0.1f * static_cast<float>(k);
        SCOPED_TRACE(testing::Message() << "one sprite at " << reach);
        EXPECT_EQ(logoBothWays(reach).off, 0);
    }
}

// The swarm's reach is its farthest quad corner; a sprite out of the plane makes it
// one the copies must each draw.
TEST(SwarmReach, FarthestCornerOrNoneOffThePlane)
{
    SceneState state;
    LevelMeters silence;
    for (int k = 0; k < 5; ++k)
        silence[k] = 0.0;
    state.levelMeters = &silence;
    ButtonSwarm swarm(state);
    swarm.createSprites();
    for (ButtonSprite& s : swarm.sprites) {
        s.radius = 0.1f;
        s.pulse = 0.0f;
        s.spin = s.lastSpin = 0.0f;
    }
    ButtonSprite& far = swarm.sprites[7];
    far.pos.set(3.0f, 0.0f, 0.0f);
    far.radius = 0.5f;
    far.snap();
    swarm.buildQuads();
    EXPECT_NEAR(swarm.flatReach(), std::hypot(3.5f, 0.5f), 1e-4);
    swarm.sprites[20].pos.z = 0.25f;
    swarm.sprites[20].snap();
    swarm.buildQuads();
    EXPECT_EQ(swarm.flatReach(), 0.0f);
}

}  // namespace
