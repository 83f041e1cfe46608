/*
 * Draws text in OpenGL by compiling one display list per character code, so that the bytes of a
 * string serve directly as list numbers. The constructor renders the glyphs and compiles the
 * lists; print formats into a buffer and passes it to drawText, which maps bytes to lists through
 * the list base. beginOverlay2D and endOverlay2D go around the drawing and must be paired, as the
 * first pushes both matrix stacks and the second pops them.
 */
#include "app/BitmapFont.h"

#include <GL/gl.h>

#include <cstdarg>
#include <cstdio>
#include <cstring>

#include "app/GlyphSource.h"
#include "common/StderrLines.h"

namespace {

constexpr int firstCode = 32;
constexpr int codeCount = 224;

// Said once per run: every window builds a font anew.
void reportMissingFont(const char* faceName)
{
    static bool said = false;
    if (!said)
        sayOnStderrf("Prismoth: no font found for \"%s\"; statistics will not be shown", faceName);
    said = true;
}

}  // namespace

BitmapFont::BitmapFont(const char* faceName, int pointSize, int weight, int dotsPerInch)
{
    listBase = glGenLists(codeCount);
    // A negative system-font height: the character height in pixels, rounded.
    const int pixelHeight = (pointSize * dotsPerInch + 36) / 72;
    // Adding 36, half of 72, rounds to the nearest pixel: 11 points at 96 dots per inch give (1056
    // + 36) / 72 = 15, where plain division would give 14.
    const auto glyphs = GlyphSource::open(faceName, pixelHeight, weight);
    hasGlyphs = glyphs != nullptr;
    if (!hasGlyphs)
        reportMissingFont(faceName);

    GLint alignment = 4;
    glGetIntegerv(GL_UNPACK_ALIGNMENT, &alignment);
    // Rows then start at the next byte; the default of 4 would make GL skip padding between rows.
    // The caller's value is put back after the loop.
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    for (int i = 0; i < codeCount; ++i) {
        // A list is compiled even without a glyph, so every code from 32 up has one to call. GL
        // copies the bits while compiling, so g may go at the end of each turn.
        glNewList(listBase + i, GL_COMPILE);
        if (glyphs) {
            const GlyphBitmap g = glyphs->render(static_cast<unsigned char>(firstCode + i));
            glBitmap(g.width, g.rows, static_cast<GLfloat>(-g.left),
                     static_cast<GLfloat>(g.rows - g.top), static_cast<GLfloat>(g.advance), 0.0f,
                     g.bits.empty() ? nullptr : g.bits.data());
        }
        glEndList();
    }
    glPixelStorei(GL_UNPACK_ALIGNMENT, alignment);
}

void print(const BitmapFont& font, float x, float y, const char* format, ...)
{
    // Shared by all calls, each overwriting the last; drawText is done with it before print
    // returns.
    static char text[512];
    va_list args;
    va_start(args, format);
    std::vsnprintf(text, sizeof text, format, args);
    va_end(args);
    drawText(font, x, y, text);
}

void drawText(const BitmapFont& font, float x, float y, const char* text)
{
    if (!text || !*text)
        return;
    glPushAttrib(GL_LIST_BIT | GL_CURRENT_BIT);
    // Byte 'A' (65) thus calls list listBase + 33. The attribute push above keeps this base, the
    // colour and the raster position from leaking to the caller.
    glListBase(font.listBase - firstCode);
    // Set before any raster position, so the text has this colour whatever the caller set.
    glColor3f(0.5f, 0.5f, 0.75f);
    // An empty line draws nothing but still moves down: "a\n\nb" puts b 20 units below a.
    for (const char* line = text;; y += 10.0f) {
        const char* end = std::strchr(line, '\n');
        const std::size_t length = end ? static_cast<std::size_t>(end - line) : std::strlen(line);
        glRasterPos2f(x, y);
        glCallLists(static_cast<GLsizei>(length), GL_UNSIGNED_BYTE, line);
        if (!end)
            break;
        line = end + 1;
    }
    glPopAttrib();
}

void beginOverlay2D()
{
    glMatrixMode(GL_PROJECTION);
    glPushMatrix();
    glLoadIdentity();
    glOrtho(0, 640, 480, 0, -1, 1);
    glMatrixMode(GL_MODELVIEW);
    glPushMatrix();
    glLoadIdentity();
}

void endOverlay2D()
{
    glMatrixMode(GL_PROJECTION);
    glPopMatrix();
    glMatrixMode(GL_MODELVIEW);
    glPopMatrix();
}
