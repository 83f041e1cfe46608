// The flash counter on made-up frame sequences whose flashes are known: full-screen
// flashing at 2 and 5 a second, patches below and above a quarter of a field, changes
// too small or too bright to count, and red flashes with and without a luminance flash;
// the same sequences counted by an analyser that forgets all but the last second; and
// changes spread over frames, within the rule's window and beyond it.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <ostream>
#include <string>
#include <vector>

#include "scene/FlashAnalyser.h"

namespace {

// A quarter of 1024 x 768: a field is 85 x 64, a quarter of it 1360 pixels.
constexpr int width = 256;
constexpr int height = 192;
constexpr double fps = 30.0;

struct Rgb {
    std::uint8_t r, g, b;
};

struct Case {
    std::string name;
    double hertz;           // alternations between the two colours a second, halved
    Rgb on, off;            // the patch's two colours; the rest stays `off`
    int x, y, w, h;         // the patch
    int general, red;       // worst flashes in one second
};

// With `forgetting`, the analyser forgets each frame what is over a second old, as the
// flash guard's does; `recent` takes the last frame's transitions in the last second.
FlashAnalyser::Report run(const Case& c, bool forgetting = false, int* recent = nullptr)
{
    FlashAnalyser analyser(width, height);
    std::vector<std::uint8_t> frame(width * height * 3);
    for (int i = 0; i < 90; ++i) {
        const double t = i / fps;
        const bool lit = static_cast<int>(std::floor(2.0 * c.hertz * t + 1e-9)) % 2 == 1;
        for (int y = 0; y < height; ++y)
            for (int x = 0; x < width; ++x) {
                const bool inside = x >= c.x && x < c.x + c.w && y >= c.y && y < c.y + c.h;
                const Rgb p = inside && lit ? c.on : c.off;
                std::uint8_t* q = &frame[3 * (y * width + x)];
                q[0] = p.r;
                q[1] = p.g;
                q[2] = p.b;
            }
        analyser.add(frame.data(), t);
        const int kept = forgetting ? analyser.forgetBefore(t - 1.0) : -1;
        if (forgetting) {
            EXPECT_EQ(kept, analyser.transitionsSince(t - 1.0)) << "at " << t << " s";
        }
        if (recent)
            *recent = analyser.transitionsSince(t - 1.0);
    }
    return analyser.report();
}

constexpr Rgb black{0, 0, 0};
constexpr Rgb white{255, 255, 255};

class FlashAnalyserTest : public ::testing::TestWithParam<Case> {};

TEST_P(FlashAnalyserTest, CountsTheWorstSecond)
{
    const Case& c = GetParam();
    const FlashAnalyser::Report r = run(c);
    EXPECT_EQ(r.frames, 90);
    EXPECT_EQ(r.worstGeneral, c.general);
    EXPECT_EQ(r.worstRed, c.red);
}

TEST_P(FlashAnalyserTest, ForgettingKeepsTheWorstSecond)
{
    const Case& c = GetParam();
    int recent = -1;
    const FlashAnalyser::Report r = run(c, true, &recent);
    EXPECT_EQ(r.worstGeneral, c.general);
    EXPECT_EQ(r.worstRed, c.red);
    EXPECT_EQ(r.worstGeneralAt, run(c).worstGeneralAt);
    // Flashing steadily to the end: the last second's transitions are its flashes' two
    // each, give or take the one on its edge.
    const int flashes = std::max(c.general, c.red);
    EXPECT_GE(recent, 2 * flashes - 1);
    EXPECT_LE(recent, 2 * flashes + 1);
}

INSTANTIATE_TEST_SUITE_P(
    Sequences, FlashAnalyserTest,
    ::testing::Values(
        Case{"FullScreen2Hz", 2, white, black, 0, 0, width, height, 2, 0},
        Case{"FullScreen5Hz", 5, white, black, 0, 0, width, height, 5, 0},
        // 900 pixels: under a quarter of any field, wherever it stands.
        Case{"PatchBelowQuarterField", 5, white, black, 100, 70, 30, 30, 0, 0},
        // 2000 pixels off the fields' grid: some field holds a quarter of it.
        Case{"PatchAboveQuarterField", 5, white, black, 60, 50, 50, 40, 5, 0},
        // 15 % of the width, the whole height: a field's width is a third of the screen's.
        Case{"NarrowStrip", 5, white, black, 100, 0, 38, height, 5, 0},
        // Luminance 0.133 against 0.214 (grey 100 and 130): less than 0.1 apart.
        Case{"LowContrast", 5, Rgb{130, 130, 130}, Rgb{100, 100, 100}, 0, 0, width, height, 0, 0},
        // Both states brighter than 0.8 (grey 235 and 255): the darker is not below 0.8.
        Case{"BothBright", 5, white, Rgb{235, 235, 235}, 0, 0, width, height, 0, 0},
        // Full red on black: a flash in luminance (0.21) and a saturated red one.
        Case{"RedOnBlack", 4, Rgb{255, 0, 0}, black, 0, 0, width, height, 4, 4},
        // Dark red: luminance changes by 0.06 only, (R - G - B) x 320 by 96.
        Case{"DarkRedOnBlack", 5, Rgb{150, 0, 0}, black, 0, 0, width, height, 0, 5},
        // Red with much blue: a luminance flash, but R / (R + G + B) is only 0.63.
        Case{"UnsaturatedRed", 5, Rgb{255, 0, 200}, black, 0, 0, width, height, 5, 0}),
    [](const ::testing::TestParamInfo<Case>& info) { return info.param.name; });

// A change spread over several frames: the screen goes from black to white and back in
// five steps, each lighting or darkening every fifth column (a fifth of every field,
// under the quarter that makes a field's transition). Steps within the rule's window of
// each other add up to a transition of the field; steps further apart, as a moving
// picture's are, never do.
struct SpreadCase {
    std::string name;
    int stepFrames;   // frames from one step to the next, at 60 a second
    int transitions;  // of the busiest field over the 3 s
};

void PrintTo(const SpreadCase& c, std::ostream* os)
{
    *os << c.name;
}

class FlashAnalyserSpreadTest : public ::testing::TestWithParam<SpreadCase> {};

TEST_P(FlashAnalyserSpreadTest, CountsStepsTogetherOnlyWithinTheWindow)
{
    const SpreadCase& c = GetParam();
    constexpr double spreadFps = 60.0;
    constexpr int sets = 5, frames = 180;
    FlashAnalyser analyser(width, height);
    std::vector<std::uint8_t> frame(width * height * 3);
    for (int i = 0; i < frames; ++i) {
        // Step k, at frame 1 + k * stepFrames, turns column set k % 5 over.
        const int steps = i >= 1 ? (i - 1) / c.stepFrames + 1 : 0;
        for (int x = 0; x < width; ++x) {
            const int set = x % sets;
            const int turns = steps / sets + (set < steps % sets ? 1 : 0);
            const std::uint8_t v = turns % 2 ? 255 : 0;
            for (int y = 0; y < height; ++y)
                std::fill_n(&frame[3 * (y * width + x)], 3, v);
        }
        analyser.add(frame.data(), i / spreadFps);
    }
    EXPECT_EQ(analyser.transitionsSince(-1.0), c.transitions);
    EXPECT_EQ(analyser.report().worstRed, 0);
}

INSTANTIATE_TEST_SUITE_P(
    Spreads, FlashAnalyserSpreadTest,
    ::testing::Values(
        // A field turns at the second step of each sweep: every 5 frames, 36 times.
        SpreadCase{"OneFrameApart", 1, 36},
        // 0.133 s apart, inside the 0.15 s window: every 40 frames from frame 9, 5 times.
        SpreadCase{"JustInsideTheWindow", 8, 5},
        // 0.167 s apart: each step alone is a fifth of a field.
        SpreadCase{"JustBeyondTheWindow", 10, 0}),
    [](const ::testing::TestParamInfo<SpreadCase>& info) { return info.param.name; });

TEST(FlashAnalyserLuminance, FollowsLinearisedSrgb)
{
    EXPECT_DOUBLE_EQ(FlashAnalyser::relativeLuminance(0, 0, 0), 0.0);
    EXPECT_NEAR(FlashAnalyser::relativeLuminance(255, 255, 255), 1.0, 1e-6);
    // Mid grey is a fifth of white's luminance, not half of it.
    EXPECT_NEAR(FlashAnalyser::relativeLuminance(128, 128, 128), 0.2158, 1e-3);
    EXPECT_NEAR(FlashAnalyser::relativeLuminance(0, 255, 0), 0.7152, 1e-6);
}

}  // namespace
