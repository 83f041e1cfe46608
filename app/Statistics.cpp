// The statistics overlay: the kaleidoscope's numbers over the picture.
#include "app/Statistics.h"

#include <GL/gl.h>

#include <cstdio>

#include "app/GLWindow.h"
#include "scene/ButtonSwarm.h"

std::unique_ptr<BitmapFont> currentFont;
RateCounter frameStatistics;

std::array<std::string, 2> rateLines(const RateCounter& rates)
{
    // snprintf cuts a line at 31 characters rather than overrun its buffer, and the strings
    // returned are copies.
    char text[2][32];
    std::snprintf(text[0], sizeof text[0], "frames/s %.1f", rates.framesPerSecond());
    std::snprintf(text[1], sizeof text[1], "steps/s %.1f", rates.stepsPerSecond());
    return {text[0], text[1]};
}

std::array<std::string, 5> statisticsLines(const Kaleidoscope& scene, double ss)
{
    char text[5][64];
    std::snprintf(text[0], sizeof text[0], "nbrReflections %5.2f",
                  static_cast<double>(scene.nbrReflections));
    std::snprintf(text[1], sizeof text[1], "ms->nbrRef %d", scene.ms.nbrRef);
    std::snprintf(text[2], sizeof text[2], "ms->angle %5.2f", static_cast<double>(scene.ms.angle));
    std::snprintf(text[3], sizeof text[3], "ms->isPartial %d", scene.ms.isPartial ? 1 : 0);
    std::snprintf(text[4], sizeof text[4], "ss %g", ss);
    return {text[0], text[1], text[2], text[3], text[4]};
}

void drawStatistics()
{
    // The dereferences below rely on this check of the font, the window and its scene.
    if (!currentFont || !glWindow || !glWindow->scene)
        return;
    // Without a swarm the fifth line reads "ss 0".
    const ButtonSwarm* swarm = ButtonSwarm::current;
    const auto lines = statisticsLines(*glWindow->scene, swarm ? swarm->ss : 0.0);
    // The prints stay between this call and endOverlay2D, so an early return belongs above it.
    beginOverlay2D();
    glColor3f(1, 1, 1);
    // The lines go at y 80 to 160, as arguments to "%s" so that a percent sign in one is not read
    // as a format.
    for (int i = 0; i < 5; ++i)
        print(*currentFont, 50, 80.0f + 20.0f * i, "%s", lines[i].c_str());
    const auto rates = rateLines(frameStatistics);
    // These go at 250 and 270, apart from the scene's lines.
    for (int i = 0; i < 2; ++i)
        print(*currentFont, 50, 250.0f + 20.0f * i, "%s", rates[i].c_str());
    endOverlay2D();
}
