// Bitmap glyphs for the overlay font: a face found through fontconfig, rendered with
// FreeType to one bit per pixel, for the Windows-1252 codes the overlay draws.
#pragma once
#include <memory>
#include <vector>

struct GlyphBitmap {
    int width = 0;             // pixels
    int rows = 0;
    int left = 0;              // from the pen to the bitmap's left edge
    int top = 0;               // from the baseline up to the bitmap's top row
    int advance = 0;           // pen movement, pixels
    std::vector<unsigned char> bits;  // rows bottom first, (width + 7) / 8 bytes each, MSB left
};

class GlyphSource {
public:
    // The face that fontconfig gives for the name and weight (100..900), at a character
    // height in pixels; null when no font can be opened at all.
    static std::unique_ptr<GlyphSource> open(const char* faceName, int pixelHeight, int weight);
    ~GlyphSource();

    // The glyph of a Windows-1252 character code (32..255).
    GlyphBitmap render(unsigned char code) const;

private:
    struct Face;
    explicit GlyphSource(std::unique_ptr<Face> face);
    std::unique_ptr<Face> face_;
};

// The Unicode character of a Windows-1252 code; 0 for the five unassigned codes.
char32_t windows1252ToUnicode(unsigned char code);
