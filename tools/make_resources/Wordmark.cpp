// Wordmark rendering with FreeType's anti-aliased glyphs, in Comic Neue Bold as found by
// fontconfig (which falls back to the closest installed font when it is missing).
#include "tools/make_resources/Wordmark.h"

#include <algorithm>
#include <climits>
#include <cstdio>

#include <fontconfig/fontconfig.h>
#include <ft2build.h>
#include FT_FREETYPE_H

namespace {

// Turns a string into a centred grey picture by drawing it twice with the same routine. The font
// path comes first, since FreeType opens a file and not a font name. A measuring pass without a
// canvas then tries falling pixel sizes and collects the ink's box, and a last pass draws at the
// size found, shifted so that the box sits in the middle. The box is the only thing carried from
// measuring to drawing, so both passes must place glyphs alike.
std::string findFontFile()
{
    std::string file;
    if (!FcInit())
        return file;
    FcPattern* pattern = FcNameParse(reinterpret_cast<const FcChar8*>("Comic Neue:style=Bold"));
    FcConfigSubstitute(nullptr, pattern, FcMatchPattern);
    FcDefaultSubstitute(pattern);
    FcResult result;
    FcPattern* match = FcFontMatch(nullptr, pattern, &result);
    FcChar8* path = nullptr;
    // The string returned here belongs to the match pattern, so it is copied into `file` before
    // the pattern is destroyed.
    if (match && FcPatternGetString(match, FC_FILE, 0, &path) == FcResultMatch)
        file = reinterpret_cast<const char*>(path);
    if (match)
        FcPatternDestroy(match);
    FcPatternDestroy(pattern);
    FcFini();
    return file;
}

// Starts inside out, so the first inked pixel sets all four edges through min and max.
struct InkBox {
    int left = INT_MAX, top = INT_MAX, right = INT_MIN, bottom = INT_MIN;
};

// Draws `text` at pixel size `size` with its pen origin at (originX, baseline) into `canvas`
// (when not null), and returns the ink's bounding box.
InkBox drawText(FT_Face face, const std::string& text, int size, int originX, int baseline,
                Wordmark* canvas)
{
    InkBox box;
    FT_Set_Pixel_Sizes(face, 0, static_cast<FT_UInt>(size));
    // The pen counts in 64ths of a pixel, the unit of FreeType's kerning and advances, so
    // fractions add up across letters instead of being rounded at each one.
    long pen = static_cast<long>(originX) * 64;
    FT_UInt previous = 0;
    for (unsigned char ch : text) {
        FT_UInt glyph = FT_Get_Char_Index(face, ch);
        if (previous && FT_HAS_KERNING(face)) {
            FT_Vector kern;
            FT_Get_Kerning(face, previous, glyph, FT_KERNING_DEFAULT, &kern);
            pen += kern.x;
        }
        if (FT_Load_Glyph(face, glyph, FT_LOAD_RENDER) != 0)
            continue;
        const FT_GlyphSlot slot = face->glyph;
        const FT_Bitmap& bitmap = slot->bitmap;
        int x0 = static_cast<int>(pen / 64) + slot->bitmap_left;
        // bitmap_top counts upwards from the baseline while rows count downwards: baseline 47 and
        // a top of 40 put the first row at 7.
        int y0 = baseline - slot->bitmap_top;
        for (unsigned row = 0; row < bitmap.rows; ++row) {
            for (unsigned col = 0; col < bitmap.width; ++col) {
                unsigned char value = bitmap.buffer[row * bitmap.pitch + col];
                if (!value)
                    continue;
                int x = x0 + static_cast<int>(col), y = y0 + static_cast<int>(row);
                box.left = std::min(box.left, x);
                // Right and bottom lie one past the ink, so a lone pixel at x = 5 gives 5 to 6, a
                // width of 1.
                box.right = std::max(box.right, x + 1);
                box.top = std::min(box.top, y);
                box.bottom = std::max(box.bottom, y + 1);
                if (canvas && x >= 0 && y >= 0 && x < canvas->width && y < canvas->height) {
                    unsigned char& dst = canvas->grey[static_cast<std::size_t>(y) * canvas->width + x];
                    dst = std::max(dst, value);  // overlapping letters must not sum past white
                }
            }
        }
        pen += slot->advance.x;
        previous = glyph;
    }
    return box;
}

}  // namespace

Wordmark renderWordmark(const std::string& text, int width, int height)
{
    Wordmark mark;
    std::string file = findFontFile();
    FT_Library library;
    if (FT_Init_FreeType(&library) != 0) {
        std::fprintf(stderr, "make_resources: FreeType cannot start\n");
        return mark;
    }
    FT_Face face;
    if (file.empty() || FT_New_Face(library, file.c_str(), 0, &face) != 0) {
        std::fprintf(stderr, "make_resources: no usable font for the wordmark (%s)\n", file.c_str());
        FT_Done_FreeType(library);
        return mark;
    }
    std::printf("wordmark font: %s\n", file.c_str());

    // The largest size whose ink fits inside the margins.
    const int margin = 3;
    int size = height * 2;
    InkBox box;
    for (; size > 4; --size) {
        box = drawText(face, text, size, 0, 0, nullptr);
        if (box.right - box.left <= width - 2 * margin && box.bottom - box.top <= height - 2 * margin)
            break;
    }
    mark.width = width;
    mark.height = height;
    mark.grey.assign(static_cast<std::size_t>(width) * height, 0);
    // Subtracting box.left cancels the ink's own offset from the pen. With width 256 and ink from
    // 2 to 202, the origin is 28 - 2 = 26 and the ink lands on 28 to 228.
    int originX = (width - (box.right - box.left)) / 2 - box.left;
    int baseline = (height - (box.bottom - box.top)) / 2 - box.top;
    drawText(face, text, size, originX, baseline, &mark);

    FT_Done_Face(face);
    FT_Done_FreeType(library);
    return mark;
}
