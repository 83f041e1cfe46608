// The pieces file_av_offset and av_offset find rises with: each must leave every moment where it was,
// since a shift of a millisecond in any of them is a millisecond in every reading.
#include "av_onsets.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numeric>
#include <random>
#include <vector>

namespace {

// Where a series' weight sits, in grid steps.
double centre(const std::vector<double>& v)
{
    double sum = 0, moment = 0;
    for (std::size_t i = 0; i < v.size(); ++i) {
        sum += v[i];
        moment += v[i] * static_cast<double>(i);
    }
    return moment / sum;
}

std::size_t largestAt(const std::vector<double>& v)
{
    return static_cast<std::size_t>(std::max_element(v.begin(), v.end()) - v.begin());
}

// A frame's rise sits at the moment the frame shows, between grid points too; a fall
// counts as nothing.
TEST(FrameRises, SitWhereTheirFrameShows)
{
    struct Case {
        double fps, start, step;
        int frame;
    };
    const Case cases[] = {{60, 0.0, 0.001, 30}, {60, 0.005, 0.001, 31}, {60, 0.0, 0.001, 32},
                          {30, 0.0123, 0.001, 17}, {25, 0.0, 0.001, 9},  {60, 0.0, 0.004, 40}};
    for (const Case& c : cases) {
        std::vector<double> values(100, 0.2);
        for (std::size_t k = c.frame; k < values.size(); ++k)
            values[k] = 0.7;
        values[c.frame + 20] = 0.1;  // a fall, and the rise back after it
        values[c.frame + 21] = 0.7;
        const std::vector<double> rises = av::frameRises(values, c.fps, c.start, c.step, 2000);
        std::vector<double> first(rises.begin(), rises.begin() + static_cast<long>((c.frame + 10) / c.fps / c.step));
        const double expected = (c.frame / c.fps - c.start) / c.step;
        EXPECT_NEAR(centre(first), expected, 1e-9) << c.fps << " fps, frame " << c.frame;
        EXPECT_NEAR(std::accumulate(first.begin(), first.end(), 0.0), 0.5, 1e-9) << c.fps << " fps";
        EXPECT_NEAR(std::accumulate(rises.begin(), rises.end(), 0.0), 1.1, 1e-9) << c.fps << " fps: a fall counted";
    }
}

// A grab's rise is spread evenly over the time since the grab before it, wherever the
// grabs fall against the grid and however unevenly they come; a fall counts as nothing.
TEST(GrabRises, SpreadOverTheTimeSinceTheGrabBefore)
{
    struct Case {
        double before, at, step;
    };
    const Case cases[] = {{0.1000, 0.1080, 0.001}, {0.1003, 0.1071, 0.001}, {0.2004, 0.2005, 0.001},
                          {0.0500, 0.0830, 0.001}, {0.1002, 0.1139, 0.004}};
    for (const Case& c : cases) {
        const std::vector<double> t = {0.02, c.before, c.at, c.at + 0.03, c.at + 0.031};
        const std::vector<double> values = {0.2, 0.2, 0.7, 0.1, 0.4};
        const std::vector<double> rises = av::grabRises(t, values, 0.0, c.step, 1000);
        std::vector<double> first(rises.begin(), rises.begin() + static_cast<long>((c.at + 0.01) / c.step));
        EXPECT_NEAR(centre(first), (c.before + c.at) / 2 / c.step, 1e-9) << c.before << " to " << c.at;
        EXPECT_NEAR(std::accumulate(first.begin(), first.end(), 0.0), 0.5, 1e-9) << c.before << " to " << c.at;
        // Nothing lies outside the time between the two grabs (a grid step's sharing aside).
        for (std::size_t i = 0; i < first.size(); ++i) {
            const double x = static_cast<double>(i) * c.step;
            if (x < c.before - c.step || x > c.at + c.step) {
                EXPECT_EQ(first[i], 0.0) << c.before << " to " << c.at << ", point " << i;
            }
        }
        // Spread, not gathered: a long wait between grabs puts as much near its start as near its end.
        if (c.at - c.before > 0.02) {
            const auto quarter = static_cast<long>((c.at - c.before) / 4 / c.step);
            const auto from = static_cast<long>(c.before / c.step) + 1, to = static_cast<long>(c.at / c.step);
            const double early = std::accumulate(first.begin() + from, first.begin() + from + quarter, 0.0);
            const double late = std::accumulate(first.begin() + to - quarter, first.begin() + to, 0.0);
            EXPECT_NEAR(early, late, 0.02) << c.before << " to " << c.at;
        }
        EXPECT_NEAR(std::accumulate(rises.begin(), rises.end(), 0.0), 0.8, 1e-9) << c.before << ": a fall counted";
    }
}

// A blur keeps every impulse's centre, near the ends as well.
TEST(Blurred, KeepsTheCentre)
{
    for (double sigma : {2.0, 5.0, 10.0}) {
        for (std::size_t at : {40ul, 100ul, 161ul}) {
            std::vector<double> v(200, 0.0);
            v[at] = 1.0;
            const std::vector<double> b = av::blurred(v, sigma);
            EXPECT_NEAR(centre(b), static_cast<double>(at), 1e-9) << "sigma " << sigma << " at " << at;
            EXPECT_EQ(largestAt(b), at);
            EXPECT_GT(b[at + static_cast<std::size_t>(sigma)], 0.5 * b[at]) << "sigma " << sigma;
        }
    }
}

// The high-pass delays nothing: an impulse comes out symmetric about itself. It passes
// the highs and keeps a bass note's slow build out.
TEST(ZeroPhaseHighPass, DelaysNothingAndKeepsTheHighs)
{
    const int rate = 22050;
    std::vector<double> impulse(4001, 0.0);
    impulse[2000] = 1.0;
    const std::vector<double> out = av::zeroPhaseHighPass(impulse, rate, 1000);
    for (int d = 1; d < 200; ++d)
        ASSERT_NEAR(out[2000 - d], out[2000 + d], 1e-6) << d;
    EXPECT_EQ(largestAt(out), 2000u);
    // Gain of a steady tone, from its root mean square in the middle of a second.
    auto gain = [&](double hz) {
        std::vector<double> tone(rate);
        for (int i = 0; i < rate; ++i)
            tone[i] = std::sin(2 * M_PI * hz * i / rate);
        const std::vector<double> passed = av::zeroPhaseHighPass(tone, rate, 1000);
        double in = 0, through = 0;
        for (int i = rate / 4; i < 3 * rate / 4; ++i) {
            in += tone[i] * tone[i];
            through += passed[i] * passed[i];
        }
        return std::sqrt(through / in);
    };
    EXPECT_NEAR(gain(1000), 0.5, 0.01);  // -3 dB each way
    EXPECT_GT(gain(5000), 0.97);
    EXPECT_LT(gain(100), 0.001);
}

// A sharp onset rises most at the onset itself, whether it comes out of silence or over
// a steady tone; a hit soon after a louder one rises less than the same hit alone.
TEST(SoundRises, PeakAtTheOnsetAndCountWhatStandsOut)
{
    const int rate = 22050;
    const double step = 0.001;
    std::mt19937 random(3);
    std::normal_distribution<double> noise(0.0, 1.0);
    auto hit = [&](std::vector<double>& samples, double at, double strength) {
        const auto first = static_cast<std::size_t>(std::lround(at * rate));
        for (std::size_t i = 0; i < static_cast<std::size_t>(0.1 * rate); ++i)
            samples[first + i] += strength * noise(random) * std::exp(-static_cast<double>(i) / rate / 0.02);
    };
    for (double at : {0.3, 0.3004, 0.5117}) {
        for (double hum : {0.0, 0.2}) {
            std::vector<double> samples(rate);
            for (int i = 0; i < rate; ++i)
                samples[i] = hum * std::sin(2 * M_PI * 3000 * i / rate);
            hit(samples, at, 0.5);
            const std::vector<double> rises = av::soundRises(samples, rate, 0.003, 0.010, 0.050, 0.0, step, 1000);
            EXPECT_NEAR(static_cast<double>(largestAt(rises)) * step, at, 0.0011) << "at " << at << ", hum " << hum;
        }
    }
    std::vector<double> alone(rate, 0.0), after(rate, 0.0);
    hit(alone, 0.5, 0.5);
    hit(after, 0.46, 1.0);
    hit(after, 0.5, 0.5);
    const auto a = av::soundRises(alone, rate, 0.003, 0.010, 0.050, 0.0, step, 1000);
    const auto b = av::soundRises(after, rate, 0.003, 0.010, 0.050, 0.0, step, 1000);
    EXPECT_LT(*std::max_element(b.begin() + 495, b.begin() + 506), 0.5 * a[largestAt(a)]);
}

// The whole measure on hits that start on frames: a picture that brightens in the
// frame a hit starts and falls slowly reads its lead to the millisecond; one whose
// rises are broad humps 133 ms ahead or behind, beyond the lags looked at, peaks at
// their end and counts as not following, however much it correlates there.
TEST(OnsetLead, ReadsAKnownLeadAndRefusesOneBeyondItsLags)
{
    const int rate = 22050;
    const double fps = 60, seconds = 20;
    std::mt19937 random(5);
    std::normal_distribution<double> noise(0.0, 1.0);
    std::uniform_int_distribution<int> gap(8, 40);  // frames between hits
    std::vector<double> samples(static_cast<std::size_t>(seconds * rate), 0.0);
    std::vector<int> hitFrames;
    for (int k = 30; k < static_cast<int>((seconds - 1) * fps); k += gap(random)) {
        hitFrames.push_back(k);
        const auto first = static_cast<std::size_t>(std::lround(k / fps * rate));
        for (std::size_t i = 0; i < static_cast<std::size_t>(0.1 * rate); ++i)
            samples[first + i] += 0.5 * noise(random) * std::exp(-static_cast<double>(i) / rate / 0.02);
    }
    const auto frames = static_cast<std::size_t>(seconds * fps);
    const auto n = static_cast<std::size_t>((seconds - 0.5) / av::riseStep);
    // Brightness that jumps `leadFrames` before each hit and then falls by 0.7 every
    // `fallFrames`; with `smoothFrames`, smoothed twice over that many frames about
    // each, so that its rises are humps of twice that width.
    auto picture = [&](int leadFrames, int fallFrames, int smoothFrames) {
        std::vector<double> target(frames, 0.0), values(frames, 0.0);
        for (int hit : hitFrames)
            if (hit - leadFrames >= 0)
                target[static_cast<std::size_t>(hit - leadFrames)] = 1.0;
        double level = 0;
        for (std::size_t k = 0; k < frames; ++k) {
            if (target[k] > 0)
                level = 1.0;
            else if (k % static_cast<std::size_t>(fallFrames) == 0)
                level *= 0.7;
            values[k] = level;
        }
        const auto half = static_cast<long>(smoothFrames / 2), last = static_cast<long>(frames) - 1;
        for (int pass = 0; pass < 2 && smoothFrames > 1; ++pass) {
            std::vector<double> smooth(frames, 0.0);
            for (long k = 0; k <= last; ++k)
                for (long d = -half; d <= half; ++d)
                    smooth[static_cast<std::size_t>(k)] +=
                        values[static_cast<std::size_t>(std::clamp(k + d, 0L, last))] / static_cast<double>(2 * half + 1);
            values = smooth;
        }
        return av::frameRises(values, fps, 0.0, av::riseStep, n);
    };
    for (int leadFrames : {0, 1, -1, 3}) {
        const av::OnsetLead lead =
            av::onsetLead(samples, rate, 0.0, {picture(leadFrames, 8, 1)}, av::riseBlurSteps(1 / fps));
        EXPECT_NEAR(lead.rise.peak.lag * av::riseStep, leadFrames / fps, 0.001) << leadFrames << " frames";
        EXPECT_TRUE(lead.follows()) << leadFrames << " frames";
    }
    for (int leadFrames : {8, -8}) {
        const av::OnsetLead beyond =
            av::onsetLead(samples, rate, 0.0, {picture(leadFrames, 8, 5)}, av::riseBlurSteps(1 / fps));
        EXPECT_TRUE(beyond.atEdge) << leadFrames << " frames";
        EXPECT_GT(av::significance(beyond.rise.peak), 4) << leadFrames << " frames: too little to tell the edge";
        EXPECT_FALSE(beyond.follows()) << leadFrames << " frames";
    }
}

}  // namespace
