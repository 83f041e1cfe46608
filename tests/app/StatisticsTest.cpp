// The statistics lines for the scene's numbers, formatted as shown over the picture.
#include "app/Statistics.h"

#include <gtest/gtest.h>

#include <memory>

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

}  // namespace
