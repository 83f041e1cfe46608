// The statistics overlay drawn over the picture while T has switched it on.
#pragma once
#include <array>
#include <memory>
#include <string>

#include "app/BitmapFont.h"
#include "timing/RateCounter.h"

class Kaleidoscope;

// The font of the current window, made after its scene; null between windows.
extern std::unique_ptr<BitmapFont> currentFont;

// The five lines about the scene and the swarm's feedback scale ss.
std::array<std::string, 5> statisticsLines(const Kaleidoscope& scene, double ss);
// The frames and steps shown over the last second, counted by renderFrame.
extern RateCounter frameStatistics;
// The two lines about them: "frames/s 60.0", "steps/s 21.5".
std::array<std::string, 2> rateLines(const RateCounter& rates);
// Draws them over the picture with the current font, for the current window's scene.
void drawStatistics();
