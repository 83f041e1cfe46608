// The button atlas: 8 by 4 cells of 128 by 128 pixels, each a glossy disc on black, and
// the matching mask (white disc with a soft edge).
#pragma once
#include <vector>

constexpr int atlasColumns = 8;
constexpr int atlasRows = 4;
constexpr int atlasCell = 128;
constexpr double buttonRadius = 60.0;  // pixels; leaves a black margin inside the cell
constexpr double buttonEdge = 3.0;     // pixels of soft edge, inside the radius

struct ButtonAtlas {
    int width = atlasColumns * atlasCell;
    int height = atlasRows * atlasCell;
    std::vector<unsigned char> colour;  // RGB, rows top first
    std::vector<unsigned char> mask;    // grey
};

// Renders all 32 buttons, supersampled.
ButtonAtlas renderButtonAtlas();
