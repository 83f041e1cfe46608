// The statistics overlay drawn over the picture while T has switched it on.
#pragma once
#include <array>
#include <memory>
#include <string>

#include "app/BitmapFont.h"

class Kaleidoscope;

// The font of the current window, made after its scene; null between windows.
extern std::unique_ptr<BitmapFont> currentFont;

// The five lines about the scene and the swarm's feedback scale ss.
std::array<std::string, 5> statisticsLines(const Kaleidoscope& scene, double ss);
// Draws them over the picture with the current font, for the current window's scene.
void drawStatistics();
