#include "render/YuvConversion.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <vector>

namespace {

struct Pixel {
    std::uint8_t r, g, b;
};

// A width x height RGBA picture as OpenGL reads it back: bottom row first.
struct Picture {
    int width, height;
    std::vector<std::uint8_t> rgba;
    Picture(int w, int h) : width(w), height(h), rgba(static_cast<std::size_t>(w) * h * 4, 0) {}
    // x from the left, y from the top.
    void set(int x, int y, Pixel p)
    {
        std::uint8_t* at = &rgba[(static_cast<std::size_t>(height - 1 - y) * width + x) * 4];
        at[0] = p.r;
        at[1] = p.g;
        at[2] = p.b;
        at[3] = 0xAB;  // whatever the alpha holds, it is ignored
    }
};

struct Yuv {
    std::vector<std::uint8_t> y, u, v;
    int width;
    Yuv(const Picture& picture) : y(picture.rgba.size() / 4), u(y.size() / 4), v(y.size() / 4), width(picture.width)
    {
        const YuvPlanes planes{{y.data(), u.data(), v.data()}, {width, width / 2, width / 2}};
        rgbaToYuv420(picture.rgba.data(), picture.width, picture.height, planes, 0, picture.height);
    }
};

// BT.709 in limited range, each within one level of the exact value.
TEST(YuvConversion, ColoursAsBt709LimitedRange)
{
    struct Case {
        Pixel in;
        int y, u, v;
    } cases[] = {
        {{0, 0, 0}, 16, 128, 128},
        {{255, 255, 255}, 235, 128, 128},
        {{255, 0, 0}, 63, 102, 240},
        {{0, 255, 0}, 173, 42, 26},
        {{0, 0, 255}, 32, 240, 118},
        {{128, 128, 128}, 126, 128, 128},
    };
    for (const Case& c : cases) {
        Picture picture(2, 2);
        for (int y = 0; y < 2; ++y)
            for (int x = 0; x < 2; ++x)
                picture.set(x, y, c.in);
        const Yuv out(picture);
        const int r = c.in.r, g = c.in.g, b = c.in.b;
        EXPECT_LE(std::abs(out.y[0] - c.y), 1) << r << "," << g << "," << b;
        EXPECT_LE(std::abs(out.u[0] - c.u), 1) << r << "," << g << "," << b;
        EXPECT_LE(std::abs(out.v[0] - c.v), 1) << r << "," << g << "," << b;
    }
}

// The top row of the picture is the first row out, left stays left, and each chroma
// sample is the mean of its own 2 x 2 pixels only.
TEST(YuvConversion, UprightAndChromaFromItsOwnPixels)
{
    Picture picture(6, 4);
    picture.set(0, 0, {0, 0, 255});               // the top-left pixel alone is blue
    for (int y = 2; y < 4; ++y)
        for (int x = 4; x < 6; ++x)
            picture.set(x, y, {255, 0, 0});       // the bottom-right block is red
    const Yuv out(picture);
    for (int y = 0; y < 4; ++y) {
        for (int x = 0; x < 6; ++x) {
            const int level = out.y[y * 6 + x];
            if (x == 0 && y == 0)
                EXPECT_LE(std::abs(level - 32), 1);
            else if (x >= 4 && y >= 2)
                EXPECT_LE(std::abs(level - 63), 1) << x << "," << y;
            else
                EXPECT_EQ(level, 16) << x << "," << y;
        }
    }
    // Chroma is 3 x 2: a quarter of the way from grey to blue in the first sample (Cb
    // 128 + 112 / 4, Cr 128 - 10 / 4), red in the last, grey in between.
    EXPECT_LE(std::abs(out.u[0] - 156), 1);
    EXPECT_LE(std::abs(out.v[0] - 125.5), 1);
    for (int i = 1; i < 5; ++i) {
        EXPECT_EQ(out.u[i], 128) << i;
        EXPECT_EQ(out.v[i], 128) << i;
    }
    EXPECT_LE(std::abs(out.u[5] - 102), 1);
    EXPECT_LE(std::abs(out.v[5] - 240), 1);
}

// Each of a block's four pixels weighs the same in its chroma: one blue pixel anywhere in
// it moves the chroma a quarter of the way from grey to blue.
TEST(YuvConversion, EachPixelOfABlockWeighsAQuarter)
{
    const struct {
        int x, y;
    } places[] = {{0, 0}, {1, 0}, {0, 1}, {1, 1}};
    for (const auto& at : places) {
        Picture picture(2, 2);
        picture.set(at.x, at.y, {0, 0, 255});
        const Yuv out(picture);
        EXPECT_LE(std::abs(out.u[0] - 156), 1) << at.x << "," << at.y;
        EXPECT_LE(std::abs(out.v[0] - 125.5), 1) << at.x << "," << at.y;
    }
}

// Bands converted one at a time make the same picture as the whole at once.
TEST(YuvConversion, BandsMakeTheWhole)
{
    Picture picture(32, 12);
    std::srand(3);
    for (std::uint8_t& byte : picture.rgba)
        byte = static_cast<std::uint8_t>(std::rand());
    const Yuv whole(picture);
    Yuv banded(picture);
    std::fill(banded.y.begin(), banded.y.end(), 0);
    const YuvPlanes planes{{banded.y.data(), banded.u.data(), banded.v.data()}, {32, 16, 16}};
    for (int row : {8, 0, 4})
        rgbaToYuv420(picture.rgba.data(), 32, 12, planes, row, row + 4);
    EXPECT_EQ(banded.y, whole.y);
    EXPECT_EQ(banded.u, whole.u);
    EXPECT_EQ(banded.v, whole.v);
}

}  // namespace
