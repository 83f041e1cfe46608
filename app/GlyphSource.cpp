/*
 * Finds a font file and renders single characters from it as one-bit bitmaps. GlyphSource::open
 * asks fontconfig for the file, then sets up a FreeType face that the object owns for its
 * lifetime. Each render call maps the code to Unicode, loads the glyph into the face's slot and
 * copies it out in the row order glBitmap reads.
 */
#include "app/GlyphSource.h"

#include <fontconfig/fontconfig.h>
#include <ft2build.h>
#include FT_FREETYPE_H

#include <algorithm>
#include <string>

struct GlyphSource::Face {
    FT_Library library = nullptr;
    FT_Face face = nullptr;
    ~Face()
    {
        // The face goes before the library that it belongs to. The null tests let a Face that open
        // left half made be destroyed as well.
        if (face)
            FT_Done_Face(face);
        if (library)
            FT_Done_FreeType(library);
    }
};

namespace {

// The file and face index fontconfig chooses for a family name and weight.
bool findFontFile(const char* faceName, int weight, std::string& file, int& index)
{
    if (!FcInit())
        return false;
    FcPattern* pattern = FcPatternCreate();
    FcPatternAddString(pattern, FC_FAMILY, reinterpret_cast<const FcChar8*>(faceName));
    // Fontconfig has its own weight scale: 400 becomes 80 and 700 becomes 200.
    FcPatternAddInteger(pattern, FC_WEIGHT, FcWeightFromOpenType(weight));
    FcPatternAddInteger(pattern, FC_SLANT, FC_SLANT_ROMAN);
    // Both substitutions have to run before FcFontMatch, which expects a completed pattern. The
    // match is the nearest font, so it may be of another family.
    FcConfigSubstitute(nullptr, pattern, FcMatchPattern);
    FcDefaultSubstitute(pattern);
    FcResult result = FcResultNoMatch;
    FcPattern* match = FcFontMatch(nullptr, pattern, &result);
    FcPatternDestroy(pattern);
    bool found = false;
    FcChar8* path = nullptr;
    if (match && FcPatternGetString(match, FC_FILE, 0, &path) == FcResultMatch) {
        // The path belongs to match, so it is copied before match is destroyed.
        file = reinterpret_cast<const char*>(path);
        if (FcPatternGetInteger(match, FC_INDEX, 0, &index) != FcResultMatch)
            index = 0;
        found = true;
    }
    if (match)
        FcPatternDestroy(match);
    return found;
}

}  // namespace

std::unique_ptr<GlyphSource> GlyphSource::open(const char* faceName, int pixelHeight, int weight)
{
    std::string file;
    int index = 0;
    if (!findFontFile(faceName, weight, file, index))
        return nullptr;
    // Held by a unique_ptr from the start, so a failure in any step below releases what was
    // already opened.
    auto face = std::make_unique<Face>();
    if (FT_Init_FreeType(&face->library) != 0 ||
        FT_New_Face(face->library, file.c_str(), index, &face->face) != 0 ||
        FT_Set_Pixel_Sizes(face->face, 0, static_cast<FT_UInt>(pixelHeight > 0 ? pixelHeight : 1)) != 0)
        return nullptr;
    // render looks characters up by Unicode value, so this charmap is needed.
    FT_Select_Charmap(face->face, FT_ENCODING_UNICODE);
    return std::unique_ptr<GlyphSource>(new GlyphSource(std::move(face)));
}

GlyphSource::GlyphSource(std::unique_ptr<Face> face) : face_(std::move(face)) {}

// Defined here, where Face is complete; the unique_ptr could not delete it from the header.
GlyphSource::~GlyphSource() = default;

GlyphBitmap GlyphSource::render(unsigned char code) const
{
    GlyphBitmap glyph;
    FT_Face face = face_->face;
    // A character the face lacks gives index 0, the font's missing-glyph shape.
    const FT_UInt index = FT_Get_Char_Index(face, windows1252ToUnicode(code));
    if (FT_Load_Glyph(face, index, FT_LOAD_RENDER | FT_LOAD_TARGET_MONO) != 0)
        return glyph;
    const FT_GlyphSlot slot = face->glyph;
    if (slot->bitmap.pixel_mode != FT_PIXEL_MODE_MONO && slot->bitmap.rows > 0)
        FT_Render_Glyph(slot, FT_RENDER_MODE_MONO);
    const FT_Bitmap& bitmap = slot->bitmap;
    // The advance is in 64ths of a pixel, and 32 rounds it: 480, or 7.5 pixels, gives 512 >> 6 =
    // 8.
    glyph.advance = static_cast<int>((slot->advance.x + 32) >> 6);
    glyph.left = slot->bitmap_left;
    glyph.top = slot->bitmap_top;
    if (bitmap.pixel_mode != FT_PIXEL_MODE_MONO)
        return glyph;
    glyph.width = static_cast<int>(bitmap.width);
    glyph.rows = static_cast<int>(bitmap.rows);
    const int rowBytes = (glyph.width + 7) / 8;
    glyph.bits.resize(static_cast<size_t>(rowBytes) * glyph.rows);
    // FreeType gives rows top first, glBitmap wants them bottom first.
    for (int r = 0; r < glyph.rows; ++r) {
        // The pitch is the step between source rows and may be longer than rowBytes.
        const unsigned char* src = bitmap.buffer + static_cast<long>(r) * bitmap.pitch;
        if (bitmap.pitch < 0)
            src = bitmap.buffer + static_cast<long>(glyph.rows - 1 - r) * -bitmap.pitch;
        // Source row 0 lands in the last row of bits. Only rowBytes are copied, which drops the
        // padding.
        std::copy(src, src + rowBytes, glyph.bits.begin() + static_cast<long>(glyph.rows - 1 - r) * rowBytes);
    }
    return glyph;
}

char32_t windows1252ToUnicode(unsigned char code)
{
    static const char32_t high[32] = {
        0x20AC, 0,      0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021,
        0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0,      0x017D, 0,
        0,      0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,
        0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0,      0x017E, 0x0178};
    // Only 0x80 to 0x9F differ from Unicode: 0x80 gives 0x20AC, while 0xE9 stays 0xE9.
    if (code >= 0x80 && code < 0xA0)
        return high[code - 0x80];
    return code;
}
