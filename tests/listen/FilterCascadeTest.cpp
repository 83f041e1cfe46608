// The band filters' edges against steady tones: each passes what lies inside its band at
// full height and holds what lies beyond its edge down by its design (a Butterworth's
// half power at its cutoff and its slope past it; an inverse Chebyshev's depth from its
// stop frequency on, at any distance, met exactly at that frequency), and refuses an order
// it cannot build.
#include <algorithm>
#include <cmath>
#include <functional>
#include <stdexcept>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "listen/FilterCascade.h"

namespace {

constexpr double rate = 22050.0;

// The steady height of a unit sine at hz after the cascade: its peak over the last half
// second of two.
double heightAt(FilterCascade& cascade, double hz)
{
    double peak = 0.0;
    const int frames = static_cast<int>(2.0 * rate);
    for (int i = 0; i < frames; ++i) {
        const double y = cascade.tick(std::sin(2.0 * M_PI * hz * i / rate));
        if (i >= frames * 3 / 4)
            peak = std::max(peak, std::fabs(y));
    }
    return peak;
}

struct Point {
    double hz;
    double lowest;   // the height at hz lies within [lowest, highest]
    double highest;
};

struct EdgeCase {
    const char* name;
    std::function<void(FilterCascade&)> build;
    std::vector<Point> points;
};

const double minus35Db = std::pow(10.0, -35.0 / 20.0);
const double minus40Db = std::pow(10.0, -40.0 / 20.0);
// A little over each bound, for the height read off a sampled sine.
const double slack = 1.01;

TEST(FilterCascade, EachEdgePassesItsBandAndHoldsDownWhatLiesBeyond)
{
    const std::vector<EdgeCase> cases = {
        {"Butterworth low-pass, 4th order at 500 Hz",
         [](FilterCascade& c) { c.lowPass(4, 500.0, rate); },
         {{100.0, 0.999, 1.0 * slack}, {500.0, 0.70, 0.715}, {1000.0, 0.061, 0.064}}},
        {"Butterworth high-pass, 8th order at 520 Hz",
         [](FilterCascade& c) { c.highPass(8, 520.0, rate); },
         {{4000.0, 0.999, 1.0 * slack}, {520.0, 0.70, 0.715}, {260.0, 0.0035, 0.0041}}},
        {"inverse Chebyshev low-pass, 6th order, 40 dB from 130 Hz",
         [](FilterCascade& c) { c.lowPassStop(6, 130.0, 40.0, rate); },
         {{40.0, 0.99, 1.0 * slack},
          {60.0, 0.99, 1.0 * slack},
          {130.0, 0.95 * minus40Db, minus40Db * slack},
          {175.0, 0.0, minus40Db * slack},
          {300.0, 0.0, minus40Db * slack},
          {2000.0, 0.0, minus40Db * slack},
          {10000.0, 0.0, minus40Db * slack}}},
        {"inverse Chebyshev high-pass, 6th order, 35 dB below 70 Hz",
         [](FilterCascade& c) { c.highPassStop(6, 70.0, 35.0, rate); },
         {{200.0, 0.99, 1.0 * slack},
          {2000.0, 0.99, 1.0 * slack},
          {70.0, 0.95 * minus35Db, minus35Db * slack},
          {50.0, 0.0, minus35Db * slack},
          {25.0, 0.0, minus35Db * slack}}},
        {"a band of both kinds: 35 dB below 70 Hz and from 240 Hz",
         [](FilterCascade& c) { c.highPassStop(6, 70.0, 35.0, rate).lowPassStop(6, 240.0, 35.0, rate); },
         {{130.0, 0.98, 1.0 * slack},
          {50.0, 0.0, minus35Db * slack},
          {240.0, 0.0, minus35Db * slack},
          {1000.0, 0.0, minus35Db * slack}}},
    };
    for (const EdgeCase& c : cases) {
        for (const Point& p : c.points) {
            FilterCascade cascade;
            c.build(cascade);
            const double h = heightAt(cascade, p.hz);
            EXPECT_GE(h, p.lowest) << c.name << " at " << p.hz << " Hz";
            EXPECT_LE(h, p.highest) << c.name << " at " << p.hz << " Hz";
        }
    }
}

TEST(FilterCascade, RefusesOrdersItCannotBuild)
{
    const struct {
        const char* name;
        std::function<void(FilterCascade&)> build;
    } cases[] = {
        {"odd Butterworth", [](FilterCascade& c) { c.lowPass(3, 100.0, rate); }},
        {"odd inverse Chebyshev", [](FilterCascade& c) { c.highPassStop(5, 100.0, 40.0, rate); }},
        {"no order", [](FilterCascade& c) { c.lowPassStop(0, 100.0, 40.0, rate); }},
        {"a stop band no deeper than the pass band", [](FilterCascade& c) { c.lowPassStop(4, 100.0, 0.0, rate); }},
        {"past the section budget",
         [](FilterCascade& c) { c.highPass(8, 100.0, rate).lowPassStop(10, 300.0, 40.0, rate); }},
    };
    for (const auto& c : cases) {
        FilterCascade cascade;
        EXPECT_THROW(c.build(cascade), std::invalid_argument) << c.name;
    }
    // Up to the budget is fine.
    FilterCascade full;
    EXPECT_NO_THROW(full.highPassStop(8, 100.0, 40.0, rate).lowPass(8, 300.0, rate));
}

}  // namespace
