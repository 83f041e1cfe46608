// Text over the picture: a bitmap font built into 224 display lists (codes 32..255),
// drawn at raster positions in a 640 by 480 overlay space, origin top-left, y down.
#pragma once

class BitmapFont {
public:
    // Builds the lists in the current GL context from the face that fontconfig gives for
    // the name, at the pixel height pointSize gives at dotsPerInch, and the weight.
    BitmapFont(const char* faceName, int pointSize, int weight, int dotsPerInch = 96);

    // List listBase + (c - 32) draws the glyph of code c. The lists go with the context.
    unsigned listBase = 0;
    // False when no font could be opened: the lists then draw nothing.
    bool hasGlyphs = false;
};

// printf-style text at (x, y) in overlay units; the text is cut at 511 characters.
void print(const BitmapFont& font, float x, float y, const char* format, ...)
    __attribute__((format(printf, 4, 5)));
// Draws ready text, one line per newline, each line 10 units below the previous one.
void drawText(const BitmapFont& font, float x, float y, const char* text);

// Enter and leave the 640 by 480 overlay space; the matrix mode ends at GL_MODELVIEW.
void beginOverlay2D();
void endOverlay2D();
