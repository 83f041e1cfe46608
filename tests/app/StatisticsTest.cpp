// The statistics lines for the scene's numbers, formatted as shown over the picture.
#include "app/Statistics.h"

#include <gtest/gtest.h>

#include <GL/gl.h>

#include <memory>
#include <vector>

#include "app/GLWindow.h"

#include "scene/Kaleidoscope.h"
#include "sound/MusicGenerator.h"
#include "tests/support/GLContext.h"

namespace {

std::unique_ptr<AudioOutput> makeDiscard()
{
    return std::make_unique<DiscardOutput>();
}

TEST(Statistics, LinesAtStartAndForAPartialWedge)
{
    GLContext gl(320, 240);
    ASSERT_TRUE(gl.ok());
    // The factory is set before the scene is built, so that any sound output made with it is a
    // DiscardOutput.
    MusicGenerator::setOutputFactory(makeDiscard);
    Kaleidoscope scene(320, 240);

    using Lines = std::array<std::string, 5>;
    // 360 / 36 is exactly 10, so the wedges fill the circle and none is partial.
    EXPECT_EQ(statisticsLines(scene, 2.4),
              (Lines{"nbrReflections 10.00", "ms->nbrRef 10", "ms->angle 36.00",
                     "ms->isPartial 0", "ss 2.4"}));
    // 360 / 50 is 7.2: the count is rounded up to 8 and the last wedge is marked partial.
    scene.setAngle(50.0f);
    EXPECT_EQ(statisticsLines(scene, 2.5),
              (Lines{"nbrReflections  7.20", "ms->nbrRef 8", "ms->angle 50.00",
                     "ms->isPartial 1", "ss 2.5"}));
    // The factory is shared state, so it is cleared for whatever test runs next.
    MusicGenerator::setOutputFactory(nullptr);
}

// Where the overlay's lines sit, read from the pixels: each line begins with a letter that
// rests on its baseline (n, m, s, f), so the ink in the first letter's columns ends there.
// Twice the overlay's size, so one overlay unit is two pixels.
TEST(Statistics, LinesSitOnTheirBaselines)
{
    GLContext gl(1280, 960);
    ASSERT_TRUE(gl.ok());
    MusicGenerator::setOutputFactory(makeDiscard);
    GLWindow window;
    window.scene = std::make_unique<Kaleidoscope>(1280, 960);
    currentFont = std::make_unique<BitmapFont>("Comic Sans MS", 12, 400);
    const bool glyphs = currentFont->hasGlyphs;
    glWindow = &window;
    glClearColor(0, 0, 0, 1);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    drawStatistics();
    const auto rgb = gl.readRGB();
    currentFont.reset();
    glWindow = nullptr;
    window.scene.reset();
    MusicGenerator::setOutputFactory(nullptr);
    ASSERT_TRUE(glyphs);
    std::vector<int> bottoms;  // from the top, the last inked row of each band of ink
    int previous = -10;
    for (int top = 0; top < gl.height(); ++top) {
        const int y = gl.height() - 1 - top;
        bool inked = false;
        for (int x = 100; x < 104; ++x)
            inked = inked || rgb[(std::size_t(y) * gl.width() + x) * 3] != 0;
        if (!inked)
            continue;
        // A gap of a few rows is inside a letter (the middle of an s), not between lines.
        if (top > previous + 8)
            bottoms.push_back(top);
        bottoms.back() = top;
        previous = top;
    }
    // Five lines about the scene from 80 units down, then the two rates from 250, each
    // 20 units below the one before.
    const int baselines[] = {160, 200, 240, 280, 320, 500, 540};
    ASSERT_EQ(bottoms.size(), std::size(baselines));
    for (std::size_t i = 0; i < bottoms.size(); ++i) {
        EXPECT_GE(bottoms[i], baselines[i] - 2) << "line " << i;
        EXPECT_LE(bottoms[i], baselines[i] + 1) << "line " << i;
    }
}

}  // namespace
