// The flash guard on made-up meter series at 60 frames a second: slow music and small
// quick wiggles pass untouched; hits, drone swings and red swings that turn the picture
// more often than that are held to three turns in any second, counted from the picture's
// drives as worked out here, yet still reach the drawing. And shown a screen that
// flashes where the meters alone see no turn, it holds the picture.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "scene/FlashAnalyser.h"
#include "scene/FlashGuard.h"

namespace {

constexpr double fps = 60.0;

struct Case {
    std::string name;
    std::function<LevelMeters(double)> meters;  // the reading at a time, seconds
    bool untouched;                             // whether the guard must pass it as it is
};

LevelMeters hitsEvery(double t, double period, int meter, double height)
{
    LevelMeters m;
    const double since = std::fmod(t, period);
    m[meter] = height * std::exp(-since / 0.05);
    return m;
}

LevelMeters drones(double v)
{
    LevelMeters m;
    m[LevelMeters::rootDrone] = m[LevelMeters::fifthOctaveDrones] = m[LevelMeters::highDrone] = v;
    return m;
}

// The judge, written out here rather than taken from the guard, so that a guard whose
// model of the picture is wrong cannot pass by its own measure. The median sprite (glow
// 0.5, pulse 1) as drawn over black with a white picture: the sitar brightens every
// channel and the opacity by 20 x glow x its level, each drone takes 20 x its level
// from its own channel, the tabla swells the side by its level. Its drives are the
// luminance in linear light, the saturated red (R - G - B, linear) and the area; a
// drive turns when it goes back from its extreme by 0.18, 0.05 and 0.45: steps that
// could each make a transition of a quarter of a field.
constexpr int limit = 3;  // turns in any one second
constexpr std::array<double, 3> turnSteps = {0.18, 0.05, 0.45};

double linearLight(double coded)
{
    const double c = std::clamp(coded, 0.0, 1.0);
    return c <= 0.04045 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4);
}

std::array<double, 3> drawnDrives(const LevelMeters& m)
{
    const double bright = 0.5 * m[LevelMeters::sitar] * 20.0;
    const double opacity = std::clamp(bright + 0.8, 0.0, 1.0);
    auto channel = [&](int drone) {
        return linearLight(opacity * std::clamp(bright + 1.0 - 20.0 * m[drone], 0.0, 1.0));
    };
    const double r = channel(LevelMeters::rootDrone), g = channel(LevelMeters::fifthOctaveDrones),
                 b = channel(LevelMeters::highDrone);
    const double side = 1.0 + m[LevelMeters::tabla];
    return {0.2126 * r + 0.7152 * g + 0.0722 * b, std::max(0.0, r - g - b), side * side};
}

// Turns a second in the worst second, or with `total` the turns of the whole series.
int worstTurns(const std::vector<LevelMeters>& series, bool total = false)
{
    std::vector<double> times;
    for (std::size_t d = 0; d < turnSteps.size(); ++d) {
        double extreme = drawnDrives(series[0])[d];
        int dir = 0;
        for (std::size_t i = 1; i < series.size(); ++i) {
            const double x = drawnDrives(series[i])[d];
            const double back = dir > 0 ? extreme - x : dir < 0 ? x - extreme : std::fabs(x - extreme);
            if (back >= turnSteps[d]) {
                dir = x > extreme ? 1 : -1;
                extreme = x;
                times.push_back(i / fps);
            } else if ((dir > 0 && x > extreme) || (dir < 0 && x < extreme)) {
                extreme = x;
            }
        }
    }
    std::sort(times.begin(), times.end());
    // Turns of different drives in one frame are one change of the picture.
    times.erase(std::unique(times.begin(), times.end()), times.end());
    if (total)
        return static_cast<int>(times.size());
    int worst = 0;
    for (std::size_t i = 0, j = 0; i < times.size(); ++i) {
        while (j < times.size() && times[j] < times[i] + 1.0)
            ++j;
        worst = std::max(worst, static_cast<int>(j - i));
    }
    return worst;
}

class FlashGuardTest : public ::testing::TestWithParam<Case> {};

TEST_P(FlashGuardTest, HoldsTurnsToTheLimit)
{
    const Case& c = GetParam();
    FlashGuard guard;
    std::vector<LevelMeters> in, out;
    for (int i = 0; i < 10 * fps; ++i) {
        in.push_back(c.meters(i / fps));
        out.push_back(*guard.apply(&in.back(), i / fps));
    }
    EXPECT_LE(worstTurns(out), limit);
    if (c.untouched) {
        for (std::size_t i = 0; i < in.size(); ++i)
            for (int k = 0; k < LevelMeters::count; ++k)
                ASSERT_EQ(out[i][k], in[i][k]) << "frame " << i << " meter " << k;
    } else {
        EXPECT_GT(worstTurns(in), limit);  // the case needs the guard
        // Still following: the picture turns more than once a second on the whole.
        EXPECT_GE(worstTurns(out, true), 15);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Series, FlashGuardTest,
    ::testing::Values(
        Case{"SlowDroneSwell", [](double t) { return drones(0.02 + 0.02 * std::sin(t)); }, true},
        Case{"TablaHitsTwiceASecond", [](double t) { return hitsEvery(t, 0.5, LevelMeters::tabla, 0.3); },
             false},
        Case{"SmallQuickWiggles",
             [](double t) { return drones(0.01 + 0.001 * std::sin(2 * M_PI * 8 * t)); }, true},
        Case{"TablaHitsEightASecond",
             [](double t) { return hitsEvery(t, 0.125, LevelMeters::tabla, 0.3); }, false},
        Case{"DronesSwingFiveASecond",
             [](double t) { return drones(std::sin(2 * M_PI * 5 * t) > 0 ? 0.05 : 0.0); }, false},
        Case{"RedSwingsFiveASecond",
             [](double t) {
                 // A saturated red and a grey as bright: only the red drive turns.
                 LevelMeters m;
                 if (std::sin(2 * M_PI * 5 * t) > 0)
                     m[LevelMeters::fifthOctaveDrones] = m[LevelMeters::highDrone] = 0.05;
                 else
                     m[LevelMeters::rootDrone] = m[LevelMeters::fifthOctaveDrones] = m[LevelMeters::highDrone] = 0.02541;
                 return m;
             },
             false}),
    [](const ::testing::TestParamInfo<Case>& info) { return info.param.name; });

// The guard shown the frames of a screen that answers the meters far more strongly than
// the median sprite does (as many passes and mirrors can): small hits eight times a second
// that turn no drive, each lighting a patch of the screen from black to near white.
struct ScreenCase {
    std::string name;
    int x, y, w, h;  // the patch that answers, in cells of a 96 x 54 grid
    bool held;       // whether it is large enough to flash by the rule
};

class FlashGuardScreenTest : public ::testing::TestWithParam<ScreenCase> {};

TEST_P(FlashGuardScreenTest, HoldsAFlashingScreenYetFollows)
{
    const ScreenCase& c = GetParam();
    constexpr int w = 96, h = 54;
    constexpr double blockFps = 22050.0 / 1024.0;
    auto reading = [](double t) { return hitsEvery(t, 0.125, LevelMeters::tabla, 0.03); };
    FlashGuard guard, meterJudgeOnly;
    FlashAnalyser judge(w, h);
    std::vector<std::uint8_t> frame(w * h * 3);
    bool everHeld = false;
    double inLow = 1, inHigh = 0, outLow = 1, outHigh = 0;
    const int frames = static_cast<int>(10 * blockFps);
    for (int i = 0; i < frames; ++i) {
        const double t = i / blockFps;
        const LevelMeters in = reading(t);
        // The meters alone would pass these hits untouched.
        ASSERT_EQ((*meterJudgeOnly.apply(&in, t))[LevelMeters::tabla], in[LevelMeters::tabla]) << "frame " << i;
        const double out = (*guard.apply(&in, t))[LevelMeters::tabla];
        if (!c.held) {
            ASSERT_EQ(out, in[LevelMeters::tabla]) << "frame " << i;
        }
        if (t >= 5.0) {
            inLow = std::min(inLow, in[LevelMeters::tabla]);
            inHigh = std::max(inHigh, in[LevelMeters::tabla]);
            outLow = std::min(outLow, out);
            outHigh = std::max(outHigh, out);
        }
        const auto grey = static_cast<std::uint8_t>(std::lround(255 * std::clamp(30 * out, 0.0, 0.9)));
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x) {
                const bool inside = x >= c.x && x < c.x + c.w && y >= c.y && y < c.y + c.h;
                std::fill_n(&frame[3 * (y * w + x)], 3, inside ? grey : 0);
            }
        guard.shown(frame.data(), w, h, t);
        judge.add(frame.data(), t);
        everHeld = everHeld || guard.held();
    }
    EXPECT_EQ(everHeld, c.held);
    EXPECT_LE(judge.report().worstGeneral, 3);
    // Not frozen, nor dimmed for good: over the last 5 s the meters still swing.
    EXPECT_GE(outHigh - outLow, 0.5 * (inHigh - inLow));
}

INSTANTIATE_TEST_SUITE_P(
    Screens, FlashGuardScreenTest,
    ::testing::Values(ScreenCase{"WholeScreen", 0, 0, 96, 54, true},
                      // 15 % of the width: under a field's height it is nearly half its width.
                      ScreenCase{"NarrowStrip", 40, 0, 14, 54, true},
                      // 100 cells: under a quarter of a field's 768, wherever it stands.
                      ScreenCase{"SmallPatch", 40, 20, 10, 10, false}),
    [](const ::testing::TestParamInfo<ScreenCase>& info) { return info.param.name; });

TEST(FlashGuard, SilenceBeforeTheMusicIsAReadingOfZero)
{
    FlashGuard guard;
    const LevelMeters* out = guard.apply(nullptr, 0.0);
    for (int k = 0; k < LevelMeters::count; ++k)
        EXPECT_EQ((*out)[k], 0.0);
}

}  // namespace
