// The embedded pictures, decoded from memory with libjpeg: format, layout and content.
#include "common/Resources.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <csetjmp>
#include <cstdio>  // jpeglib.h needs FILE declared first
#include <cstdlib>
#include <string>
#include <vector>

#include <jpeglib.h>

namespace {

struct Segment {
    int code;
    std::string data;
};

struct Picture {
    bool decoded = false;
    int width = 0, height = 0, channels = 0;
    bool progressive = false, arithmetic = false, jfif = false;
    J_COLOR_SPACE colourSpace = JCS_UNKNOWN;
    int precision = 0;
    unsigned restartInterval = 0;
    std::vector<std::pair<int, int>> sampling;  // per component: h, v
    std::vector<Segment> appSegments;           // APP1 to APP15 as saved by the decoder
    std::vector<unsigned char> pixels;          // rows top first

    unsigned char at(int x, int y, int c = 0) const
    {
        return pixels[(static_cast<std::size_t>(y) * width + x) * channels + c];
    }
};

struct ErrorJump {
    jpeg_error_mgr manager;
    std::jmp_buf jump;
};

void jumpOnError(j_common_ptr cinfo)
{
    (*cinfo->err->output_message)(cinfo);
    std::longjmp(reinterpret_cast<ErrorJump*>(cinfo->err)->jump, 1);
}

// Decodes with libjpeg's own memory source; on a decoding error `decoded` stays false.
// Everything that outlives a jump is owned by `out`, made before setjmp.
void decode(const ResourceBytes& bytes, Picture& out)
{
    jpeg_decompress_struct cinfo;
    ErrorJump error;
    cinfo.err = jpeg_std_error(&error.manager);
    error.manager.error_exit = jumpOnError;
    if (setjmp(error.jump)) {
        jpeg_destroy_decompress(&cinfo);
        return;
    }
    jpeg_create_decompress(&cinfo);
    jpeg_mem_src(&cinfo, bytes.data, static_cast<unsigned long>(bytes.size));
    for (int app = 1; app < 16; ++app)
        jpeg_save_markers(&cinfo, JPEG_APP0 + app, 0xFFFF);
    jpeg_read_header(&cinfo, TRUE);

    out.progressive = cinfo.progressive_mode;
    out.arithmetic = cinfo.arith_code;
    out.jfif = cinfo.saw_JFIF_marker;
    out.colourSpace = cinfo.jpeg_color_space;
    out.precision = cinfo.data_precision;
    out.restartInterval = cinfo.restart_interval;
    for (int c = 0; c < cinfo.num_components; ++c)
        out.sampling.emplace_back(cinfo.comp_info[c].h_samp_factor, cinfo.comp_info[c].v_samp_factor);
    for (jpeg_saved_marker_ptr m = cinfo.marker_list; m; m = m->next)
        out.appSegments.push_back({m->marker, std::string(m->data, m->data + m->data_length)});

    jpeg_start_decompress(&cinfo);
    out.width = static_cast<int>(cinfo.output_width);
    out.height = static_cast<int>(cinfo.output_height);
    out.channels = cinfo.output_components;
    out.pixels.assign(static_cast<std::size_t>(out.width) * out.height * out.channels, 0);
    while (cinfo.output_scanline < cinfo.output_height) {
        JSAMPROW row = out.pixels.data() +
                       static_cast<std::size_t>(cinfo.output_scanline) * out.width * out.channels;
        jpeg_read_scanlines(&cinfo, &row, 1);
    }
    jpeg_finish_decompress(&cinfo);
    jpeg_destroy_decompress(&cinfo);
    out.decoded = true;
}

Picture load(const char* name)
{
    Picture picture;
    auto bytes = findResource(name);
    if (bytes)
        decode(*bytes, picture);
    return picture;
}

// Frame headers (SOFn) met while walking the segments, and restart markers in the scan data.
struct MarkerCount {
    std::vector<int> frameHeaders;
    int restarts = 0;
};

MarkerCount countMarkers(const char* name)
{
    MarkerCount count;
    auto bytes = findResource(name);
    if (!bytes || bytes->size < 4)
        return count;
    const unsigned char* p = bytes->data;
    const std::size_t size = bytes->size;
    std::size_t i = 2;  // after SOI
    while (i + 4 <= size && p[i] == 0xFF) {
        int code = p[i + 1];
        std::size_t length = static_cast<std::size_t>(p[i + 2]) << 8 | p[i + 3];
        if (code >= 0xC0 && code <= 0xCF && code != 0xC4 && code != 0xC8 && code != 0xCC)
            count.frameHeaders.push_back(code);
        i += 2 + length;
        if (code == 0xDA)  // start of scan: entropy-coded data follows, 0xFF stuffed as FF 00
            break;
    }
    for (; i + 1 < size; ++i) {
        if (p[i] != 0xFF)
            continue;
        if (p[i + 1] >= 0xD0 && p[i + 1] <= 0xD7)
            ++count.restarts;
        if (p[i + 1] == 0xD9)
            break;
    }
    return count;
}

constexpr int cellSize = 128;
constexpr int cellCount = 32;

// Distance from the centre of pixel (x, y) to the centre of its cell.
double cellDistance(int x, int y)
{
    double dx = x % cellSize + 0.5 - cellSize / 2.0;
    double dy = y % cellSize + 0.5 - cellSize / 2.0;
    return std::hypot(dx, dy);
}

TEST(PictureResources, FormatsAreBaselineEightBitWithTheRightShape)
{
    struct Case {
        const char* name;
        int width, height, channels;
        J_COLOR_SPACE colourSpace;
    };
    const Case cases[] = {
        {"JPEG_BUTTONS_RGB", 1024, 512, 3, JCS_YCbCr},
        {"JPEG_BUTTONS_MASK", 1024, 512, 1, JCS_GRAYSCALE},
        {"LOGO_MASK", 256, 64, 1, JCS_GRAYSCALE},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Picture p = load(c.name);
        ASSERT_TRUE(p.decoded);
        EXPECT_EQ(p.width, c.width);
        EXPECT_EQ(p.height, c.height);
        EXPECT_EQ(p.channels, c.channels);
        EXPECT_EQ(p.colourSpace, c.colourSpace);
        EXPECT_EQ(p.precision, 8);
        EXPECT_FALSE(p.progressive);
        EXPECT_FALSE(p.arithmetic);
        EXPECT_EQ(countMarkers(c.name).frameHeaders, std::vector<int>{0xC0});  // SOF0: baseline
    }
}

TEST(PictureResources, AtlasPicturesAreJfifAndTheColourIsSubsampled)
{
    Picture colour = load("JPEG_BUTTONS_RGB");
    Picture mask = load("JPEG_BUTTONS_MASK");
    ASSERT_TRUE(colour.decoded);
    ASSERT_TRUE(mask.decoded);
    EXPECT_TRUE(colour.jfif);
    EXPECT_TRUE(mask.jfif);
    const std::vector<std::pair<int, int>> lumaTwoByTwo = {{2, 2}, {1, 1}, {1, 1}};
    EXPECT_EQ(colour.sampling, lumaTwoByTwo);
}

TEST(PictureResources, LogoHasRestartMarkersAndExtraApplicationSegments)
{
    Picture logo = load("LOGO_MASK");
    ASSERT_TRUE(logo.decoded);
    EXPECT_EQ(logo.restartInterval, 32u);
    // 256 by 64 grey is 32 by 8 MCUs: a marker after every 32 but the last.
    EXPECT_EQ(countMarkers("LOGO_MASK").restarts, 256 / 32 - 1);

    std::vector<int> codes;
    for (const Segment& s : logo.appSegments) {
        codes.push_back(s.code);
        EXPECT_FALSE(s.data.empty()) << "APP" << s.code - JPEG_APP0;
        // Contents a decoder could mistake for its own (Exif, Photoshop, Adobe) are not ours.
        for (const char* foreign : {"Exif", "Photoshop", "Adobe"})
            EXPECT_NE(s.data.rfind(foreign, 0), 0u) << "APP" << s.code - JPEG_APP0;
    }
    EXPECT_EQ(codes, (std::vector<int>{JPEG_APP0 + 1, JPEG_APP0 + 13, JPEG_APP0 + 14}));
}

TEST(PictureResources, LogoIsAWhiteWordmarkOnBlackThatFillsThePicture)
{
    Picture logo = load("LOGO_MASK");
    ASSERT_TRUE(logo.decoded);
    int inkLeft = logo.width, inkRight = -1, inkTop = logo.height, inkBottom = -1, white = 0;
    for (int y = 0; y < logo.height; ++y) {
        for (int x = 0; x < logo.width; ++x) {
            unsigned char v = logo.at(x, y);
            if (x == 0 || y == 0 || x == logo.width - 1 || y == logo.height - 1) {
                EXPECT_LE(v, 24) << "border pixel " << x << ',' << y;
            }
            if (v > 128) {
                inkLeft = std::min(inkLeft, x);
                inkRight = std::max(inkRight, x);
                inkTop = std::min(inkTop, y);
                inkBottom = std::max(inkBottom, y);
            }
            white += v > 240;
        }
    }
    EXPECT_GT(inkRight - inkLeft, logo.width * 8 / 10);
    EXPECT_GT(inkBottom - inkTop, logo.height * 6 / 10);
    const int area = logo.width * logo.height;
    EXPECT_GT(white, area / 10);  // solid strokes, not a faint smear
    EXPECT_LT(white, area / 2);   // letters, not a white block
}

TEST(PictureResources, MaskIsAWhiteDiscOnBlackInEveryCell)
{
    Picture mask = load("JPEG_BUTTONS_MASK");
    ASSERT_TRUE(mask.decoded);
    ASSERT_EQ(mask.width, 8 * cellSize);
    for (int cell = 0; cell < cellCount; ++cell) {
        SCOPED_TRACE("cell " + std::to_string(cell));
        const int left = cell % 8 * cellSize, top = cell / 8 * cellSize;
        for (int y = top; y < top + cellSize; ++y) {
            for (int x = left; x < left + cellSize; ++x) {
                double d = cellDistance(x, y);
                // Inside: fully opaque; past the rim, with room for JPEG ringing: transparent.
                if (d < 54.0) {
                    ASSERT_GE(mask.at(x, y), 245) << x << ',' << y;
                } else if (d > 61.0) {
                    ASSERT_LE(mask.at(x, y), 10) << x << ',' << y;
                }
            }
        }
        // Corners are black to the pixel, so nothing of the neighbour shows when spinning.
        for (auto [x, y] : {std::pair{left, top}, {left + cellSize - 1, top},
                            {left, top + cellSize - 1}, {left + cellSize - 1, top + cellSize - 1}})
            EXPECT_LE(mask.at(x, y), 2);
    }
}

TEST(PictureResources, ColourIsBlackOutsideTheMasksDiscs)
{
    Picture colour = load("JPEG_BUTTONS_RGB");
    Picture mask = load("JPEG_BUTTONS_MASK");
    ASSERT_TRUE(colour.decoded);
    ASSERT_TRUE(mask.decoded);
    ASSERT_EQ(colour.width, mask.width);
    ASSERT_EQ(colour.height, mask.height);
    int lit = 0, outside = 0;
    double outsideSum = 0.0;
    for (int y = 0; y < colour.height; ++y) {
        for (int x = 0; x < colour.width; ++x) {
            int brightest = std::max({colour.at(x, y, 0), colour.at(x, y, 1), colour.at(x, y, 2)});
            if (cellDistance(x, y) > 61.0) {
                // JPEG ringing next to the rim may lift a pixel a little; a background may not.
                ASSERT_LE(brightest, 20) << x << ',' << y;
                outsideSum += brightest;
                ++outside;
            }
            // Where the mask is opaque the button is drawn, not left black.
            if (mask.at(x, y) == 255)
                lit += brightest > 24;
        }
    }
    EXPECT_LT(outsideSum / outside, 1.5);
    EXPECT_GT(lit, cellCount * 3 * 50 * 50);
}

TEST(PictureResources, AllButtonsAreDifferent)
{
    Picture colour = load("JPEG_BUTTONS_RGB");
    ASSERT_TRUE(colour.decoded);
    // Mean absolute difference over the disc's face, per pair of cells.
    auto difference = [&](int a, int b) {
        double sum = 0.0;
        int count = 0;
        for (int y = 0; y < cellSize; ++y) {
            for (int x = 0; x < cellSize; ++x) {
                if (cellDistance(x, y) > 50.0)
                    continue;
                for (int c = 0; c < 3; ++c) {
                    int pa = colour.at(a % 8 * cellSize + x, a / 8 * cellSize + y, c);
                    int pb = colour.at(b % 8 * cellSize + x, b / 8 * cellSize + y, c);
                    sum += std::abs(pa - pb);
                    ++count;
                }
            }
        }
        return sum / count;
    };
    for (int a = 0; a < cellCount; ++a)
        for (int b = a + 1; b < cellCount; ++b) {
            EXPECT_GT(difference(a, b), 20.0) << "cells " << a << " and " << b;
        }
}

}  // namespace
