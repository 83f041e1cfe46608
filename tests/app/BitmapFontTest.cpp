/*
 * Checks text drawing from the character code down to the pixels in the window. The first two
 * tests need no GL context: they look at the code mapping and at single glyph bitmaps. The others
 * share a fixture with a cleared window, draw between beginOverlay2D and endOverlay2D, and judge
 * the result from pixels read back or GL state queried. GL hands rows over bottom first, so each y
 * is flipped before it is compared with overlay positions, which count from the top.
 */
#include "app/BitmapFont.h"

#include <GL/gl.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "app/GlyphSource.h"
#include "tests/support/GLContext.h"

namespace {

// Windows-1252 departs from Latin-1 between 0x80 and 0x9F: 0x80 is the euro sign U+20AC, and the
// unassigned 0x81 has to give 0. Elsewhere, as for 'A' or 0xE9, the code is its own Unicode value.
TEST(GlyphSource, HighCodesAreWindows1252)
{
    struct Case {
        unsigned char code;
        char32_t unicode;
    } cases[] = {{'A', U'A'}, {0x80, 0x20AC}, {0x81, 0}, {0x8A, 0x0160}, {0x99, 0x2122},
                 {0x9F, 0x0178}, {0xA0, 0xA0}, {0xE9, 0xE9}, {0xFF, 0xFF}};
    for (const Case& c : cases)
        EXPECT_EQ(windows1252ToUnicode(c.code), c.unicode) << int(c.code);
}

TEST(GlyphSource, FindsTheOverlayFaceAndRendersItsGlyphs)
{
    auto glyphs = GlyphSource::open("Comic Sans MS", 16, 400);
    ASSERT_TRUE(glyphs);
    const GlyphBitmap h = glyphs->render('H');
    EXPECT_GT(h.rows, 8);
    EXPECT_LE(h.rows, 16);
    EXPECT_GT(h.advance, 4);
    int set = 0;
    for (unsigned char b : h.bits)
        set += __builtin_popcount(b);
    EXPECT_GT(set, 10);
    const GlyphBitmap space = glyphs->render(' ');
    EXPECT_GT(space.advance, 0);
    // Rows are padded to whole bytes: a width of 9 takes (9 + 7) / 8 = 2 bytes.
    EXPECT_EQ(space.bits.size(), std::size_t(space.rows) * ((space.width + 7) / 8));
}

// Draws into a window twice the overlay's size, so one overlay unit is two pixels.
class OverlayText : public ::testing::Test {
protected:
    GLContext gl{1280, 960};
    void SetUp() override
    {
        ASSERT_TRUE(gl.ok());
        glClearColor(0, 0, 0, 1);
        glClear(GL_COLOR_BUFFER_BIT);
    }
    // Rows (from the top) that hold any text-coloured pixel.
    std::vector<int> inkedRows()
    {
        const auto rgb = gl.readRGB();
        std::vector<int> rows;
        for (int y = 0; y < gl.height(); ++y)
            for (int x = 0; x < gl.width(); ++x) {
                const unsigned char* p = &rgb[(std::size_t(y) * gl.width() + x) * 3];
                if (p[0] || p[1] || p[2]) {
                    // Checked in the helper, so a test that asks for rows also verifies the text's
                    // colour.
                    EXPECT_EQ(p[0], 128);
                    EXPECT_EQ(p[1], 128);
                    EXPECT_EQ(p[2], 191);
                    rows.push_back(gl.height() - 1 - y);
                    break;
                }
            }
        // Rows were met bottom up, so they are in descending order; grouping neighbours into bands
        // needs them ascending.
        std::sort(rows.begin(), rows.end());
        return rows;
    }
};

TEST_F(OverlayText, GlyphsLandWhereTheTextShouldBe)
{
    BitmapFont font("Comic Sans MS", 12, 400);
    ASSERT_TRUE(font.hasGlyphs);
    beginOverlay2D();
    // This red must not show: the text brings its own colour, and inkedRows below would report red
    // pixels as failures.
    glColor3f(1, 0, 0);
    drawText(font, 50, 80, "Hello");
    endOverlay2D();
    const auto rgb = gl.readRGB();
    // The extremes start inverted, so a window without ink leaves minX at 1280 and fails its upper
    // bound.
    int minX = gl.width(), maxX = -1, minY = gl.height(), maxY = -1;
    for (int y = 0; y < gl.height(); ++y)
        for (int x = 0; x < gl.width(); ++x)
            if (rgb[(std::size_t(y) * gl.width() + x) * 3 + 2]) {
                const int top = gl.height() - 1 - y;
                minX = std::min(minX, x), maxX = std::max(maxX, x);
                minY = std::min(minY, top), maxY = std::max(maxY, top);
            }
    // The baseline sits at 80 units = 160 pixels from the top, text starts at 100 pixels.
    EXPECT_GE(minX, 98);
    EXPECT_LE(minX, 104);
    EXPECT_GT(maxX, minX + 20);
    EXPECT_LE(maxY, 162);
    EXPECT_GE(maxY, 150);
    EXPECT_GE(minY, 160 - 18);
    for (int row : inkedRows())
        EXPECT_TRUE(row >= 140 && row <= 165) << row;
}

TEST_F(OverlayText, NewlinesStartLinesTenUnitsApart)
{
    BitmapFont font("Comic Sans MS", 12, 400);
    beginOverlay2D();
    // A hyphen inks one unbroken band per line, where the gap in an 'i' would count as another.
    // Ten units are twenty pixels here.
    drawText(font, 50, 80, "-\n-\n-");
    endOverlay2D();
    // Three bands of ink, twenty pixels apart.
    std::vector<int> starts;
    int previous = -10;
    for (int row : inkedRows()) {
        if (row > previous + 1)
            starts.push_back(row);
        previous = row;
    }
    ASSERT_EQ(starts.size(), 3u);
    EXPECT_EQ(starts[1] - starts[0], 20);
    EXPECT_EQ(starts[2] - starts[1], 20);
}

TEST_F(OverlayText, EmptyTextDrawsNothingAndLeavesStateAlone)
{
    BitmapFont font("Comic Sans MS", 12, 400);
    // Neither this list base nor the colour below is GL's default, so a reset would show as well
    // as a change.
    glListBase(7);
    glColor4f(0.25f, 0.5f, 1.0f, 1.0f);
    beginOverlay2D();
    drawText(font, 50, 80, "");
    drawText(font, 50, 80, nullptr);
    print(font, 50, 80, "%s", "");
    endOverlay2D();
    GLint base = 0;
    glGetIntegerv(GL_LIST_BASE, &base);
    EXPECT_EQ(base, 7);
    GLfloat colour[4];
    glGetFloatv(GL_CURRENT_COLOR, colour);
    EXPECT_FLOAT_EQ(colour[0], 0.25f);
    EXPECT_FLOAT_EQ(colour[1], 0.5f);
    EXPECT_TRUE(inkedRows().empty());
}

TEST_F(OverlayText, OverlaySpaceRestoresTheMatrices)
{
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    glScalef(2, 2, 2);
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
    glTranslatef(1, 2, 3);
    beginOverlay2D();
    GLfloat projection[16];
    glGetFloatv(GL_PROJECTION_MATRIX, projection);
    EXPECT_FLOAT_EQ(projection[0], 2.0f / 640);
    // The matrix is column-major, so element 5 scales y; its minus sign puts 0 at the top and 480
    // at the bottom.
    EXPECT_FLOAT_EQ(projection[5], -2.0f / 480);
    endOverlay2D();
    GLint mode = 0;
    glGetIntegerv(GL_MATRIX_MODE, &mode);
    EXPECT_EQ(mode, GL_MODELVIEW);
    GLfloat modelview[16];
    glGetFloatv(GL_MODELVIEW_MATRIX, modelview);
    EXPECT_FLOAT_EQ(modelview[12], 1.0f);
    glGetFloatv(GL_PROJECTION_MATRIX, projection);
    EXPECT_FLOAT_EQ(projection[0], 2.0f);
}

}  // namespace
