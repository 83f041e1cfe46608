/*
 * Checks compareFrames and differenceImage on small pictures made in memory. One test draws a set
 * of discs, changes the picture in a harmless or a faulty way and expects the block, edge and
 * sharpness figures to tell the two apart. Another sets single bytes so that each total can be
 * worked out by hand, and the last passes a buffer of the wrong length.
 */
#include "tools/framediff/FrameComparison.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <string>
#include <vector>

namespace {

// Every full buffer holds side * side * 3 = 49152 bytes, row by row, three channels to a pixel.
constexpr int side = 128;

struct Disc {
    double x, y, radius;
    unsigned char r, g, b;
};

// Smooth-edged discs over black, as the sprites are drawn: coverage from 4x4 samples.
std::vector<unsigned char> draw(const std::vector<Disc>& discs, double dx = 0.0)
{
    std::vector<unsigned char> rgb(side * side * 3, 0);
    for (int y = 0; y < side; ++y)
        for (int x = 0; x < side; ++x)
            for (const Disc& d : discs) {
                int inside = 0;
                for (int sy = 0; sy < 4; ++sy)
                    for (int sx = 0; sx < 4; ++sx) {
                        // Samples sit at 0.125, 0.375, 0.625 and 0.875 of the pixel. Subtracting
                        // dx shifts all discs right together, so a fraction of a pixel alters only
                        // their rims.
                        const double px = x + (sx + 0.5) / 4.0 - d.x - dx, py = y + (sy + 0.5) / 4.0 - d.y;
                        inside += px * px + py * py <= d.radius * d.radius;
                    }
                if (inside == 0)
                    continue;
                const double a = inside / 16.0;
                unsigned char* p = &rgb[(y * side + x) * 3];
                const unsigned char c[3] = {d.r, d.g, d.b};
                // Later discs blend over earlier ones: at 8 of 16 samples, a channel of 220 over
                // black gives 110.
                for (int k = 0; k < 3; ++k)
                    p[k] = static_cast<unsigned char>(std::lround(p[k] * (1.0 - a) + c[k] * a));
            }
    return rgb;
}

std::vector<unsigned char> boxBlur(const std::vector<unsigned char>& in)
{
    // A separate output keeps the neighbours still to be read unblurred.
    std::vector<unsigned char> out(in.size());
    for (int y = 0; y < side; ++y)
        for (int x = 0; x < side; ++x)
            for (int k = 0; k < 3; ++k) {
                int sum = 0, n = 0;
                for (int dy = -1; dy <= 1; ++dy)
                    for (int dx = -1; dx <= 1; ++dx) {
                        const int xx = x + dx, yy = y + dy;
                        if (xx >= 0 && xx < side && yy >= 0 && yy < side) {
                            sum += in[(yy * side + xx) * 3 + k];
                            ++n;
                        }
                    }
                // n is 9 inside, 6 at a border and 4 in a corner, so borders do not darken. Adding
                // n / 2 rounds to nearest: 14 over 9 gives 2, not 1.
                out[(y * side + x) * 3 + k] = static_cast<unsigned char>((sum + n / 2) / n);
            }
    return out;
}

// No two discs overlap, even after the five pixel move, so each fault touches one sprite alone.
const std::vector<Disc> swarm = {
    {30, 30, 12, 220, 180, 40}, {64, 40, 9, 40, 200, 220}, {90, 90, 14, 200, 60, 160},
    {40, 95, 10, 250, 250, 250}, {70, 70, 8, 120, 220, 90},
};

// The changes resampling makes pass; a sprite missing, moved or tinted does not, and a
// softened picture shows in the sharpness.
TEST(FrameComparison, TellsResamplingFromAFault)
{
    const std::vector<unsigned char> before = draw(swarm);
    const struct {
        std::string name;
        std::function<std::vector<unsigned char>()> after;
        bool fault;
        bool softer;
    } cases[] = {
        {"identical", [] { return draw(swarm); }, false, false},
        {"a third of a pixel across", [] { return draw(swarm, 0.33); }, false, false},
        {"blurred", [&] { return boxBlur(before); }, false, true},
        {"one sprite missing", [] { auto s = swarm; s.erase(s.begin() + 2); return draw(s); }, true, false},
        {"one sprite moved by five pixels", [] { auto s = swarm; s[0].x += 5; return draw(s); }, true, false},
        {"one sprite tinted", [] { auto s = swarm; s[3].b -= 60; return draw(s); }, true, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const FrameComparison r = compareFrames(side, side, before, c.after());
        if (c.fault) {
            EXPECT_GT(r.clearOffEdge, 0);
            EXPECT_GT(r.worstBlock, 20.0);
        } else {
            EXPECT_EQ(r.clearOffEdge, 0);
            EXPECT_LT(r.worstBlock, 10.0);
            EXPECT_LT(r.meanAbs, 2.0);
        }
        // Comparing two bools tests both ways: cases not marked softer must keep at least nine
        // tenths of their sharpness.
        EXPECT_EQ(r.sharpnessAfter < 0.9 * r.sharpnessBefore, c.softer)
            << r.sharpnessAfter << " against " << r.sharpnessBefore;
    }
}

TEST(FrameComparison, CountsTheLitPixelsOfEitherFrameAndTheLargestDifference)
{
    std::vector<unsigned char> a(side * side * 3, 0), b = a;
    a[0] = 10;               // lit only before
    b[3 * 5 + 2] = 200;      // lit only after
    a[3 * 9 + 1] = b[3 * 9 + 1] = 77;  // lit in both, the same
    const FrameComparison r = compareFrames(side, side, a, b);
    EXPECT_EQ(r.litPixels, 3);
    EXPECT_EQ(r.largest, 200);
    EXPECT_EQ(r.clearPixels, 1);
    // The differences are 10 and 200: their sum is spread over all channels here, and over 3 lit
    // pixels of 3 channels below.
    EXPECT_NEAR(r.meanAbs, 210.0 / (3.0 * side * side), 1e-9);
    EXPECT_NEAR(r.litMeanAbs, 210.0 / 9.0, 1e-9);
    const std::vector<unsigned char> d = differenceImage(a, b);
    EXPECT_EQ(d[0], 40);
    EXPECT_EQ(d[3 * 5 + 2], 255);
    EXPECT_EQ(d[3 * 9 + 1], 0);
}

TEST(FrameComparison, FramesOfTheWrongSizeCompareToNothing)
{
    // Both buffers are lit throughout, so a count of zero lit pixels shows that nothing was
    // compared.
    const std::vector<unsigned char> a(side * side * 3, 9), shorter(side * side * 3 - 1, 9);
    const FrameComparison r = compareFrames(side, side, a, shorter);
    EXPECT_EQ(r.litPixels, 0);
    EXPECT_EQ(r.largest, 0);
}

}  // namespace
