// The embedded tabla strokes: headerless 16-bit big-endian mono at 22050 Hz, checked for
// length, level, offset, a silent end, and the pitch of the drum they come from.
#include "common/Resources.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

namespace {

// The data is headerless, so nothing in it states the rate; each frequency bound below holds only
// in proportion to this constant.
constexpr double sampleRate = 22050.0;
constexpr double pi = 3.14159265358979323846;

enum class Drum { Small, Large };

// `bytes` is the exact size of the resource, two bytes to a sample, so 2438 means 1219 samples.
// `drum` chooses the band in which the strongest frequency must lie.
struct StrokeCase {
    const char* name;
    std::size_t bytes;
    Drum drum;
};

// The lengths are those the tabla's stroke table was made for.
const StrokeCase strokes[] = {
    {"TABLA_Drdak2", 2438, Drum::Small},   {"TABLA_Drdak3", 4706, Drum::Small},
    {"TABLA_Drdak4", 3782, Drum::Small},   {"TABLA_Drddak1", 5294, Drum::Small},
    {"TABLA_Drdee1", 9242, Drum::Small},   {"TABLA_Drdee2", 9326, Drum::Small},
    {"TABLA_Drdoo1", 2018, Drum::Large},   {"TABLA_Drdoo2", 2774, Drum::Large},
    {"TABLA_Drdoo3", 7310, Drum::Large},   {"TABLA_Drjun1", 4538, Drum::Small},
    {"TABLA_Drjun2", 4790, Drum::Small},   {"TABLA_DrDoi1", 19752, Drum::Large},
    {"TABLA_DrDoi2", 19752, Drum::Large},  {"TABLA_DrTak1", 9792, Drum::Small},
    {"TABLA_DrTak2", 9792, Drum::Small},
};

// A missing resource gives an empty vector, not a failure, so callers check for emptiness or a
// minimum size before they use `back()` or divide by the count.
std::vector<double> samples(const char* name)
{
    std::vector<double> out;
    auto bytes = findResource(name);
    if (!bytes)
        return out;
    // Testing `i + 1` keeps the pair inside the data; an odd last byte would be dropped.
    for (std::size_t i = 0; i + 1 < bytes->size; i += 2) {
        // The high byte comes first. FF FE joins to 0xFFFE, and the signed cast then makes it -2
        // and not 65534.
        auto word = static_cast<std::uint16_t>(bytes->data[i] << 8 | bytes->data[i + 1]);
        out.push_back(static_cast<std::int16_t>(word));
    }
    return out;
}

// The strongest frequency between `low` and `high` Hz in a Hann-windowed stretch.
double dominantFrequency(const std::vector<double>& x, std::size_t start, std::size_t length,
                         double low, double high)
{
    // Starting below zero lets the first frequency win even on silence, where the power is 0.
    double best = 0.0, bestPower = -1.0;
    // The result lies on a 2 Hz grid that begins at `low`. On a tie the lower frequency stays,
    // because only a greater power replaces it.
    for (double f = low; f <= high; f += 2.0) {
        double re = 0.0, im = 0.0;
        // A stretch that runs past the end is cut short, while the window keeps the shape for the
        // full `length`.
        for (std::size_t i = 0; i < length && start + i < x.size(); ++i) {
            // The weight is 0 at the start and 1 at `length / 2`, which keeps the cut edges from
            // smearing power over neighbouring frequencies.
            double w = 0.5 - 0.5 * std::cos(2.0 * pi * i / length);
            double phase = 2.0 * pi * f * i / sampleRate;
            re += w * x[start + i] * std::cos(phase);
            im += w * x[start + i] * std::sin(phase);
        }
        // Summing the squares of the cosine and sine parts makes the power independent of the
        // phase at which the ring starts.
        if (re * re + im * im > bestPower) {
            bestPower = re * re + im * im;
            best = f;
        }
    }
    return best;
}

double peakOf(const std::vector<double>& x)
{
    double peak = 0.0;
    for (double v : x)
        peak = std::max(peak, std::abs(v));
    return peak;
}

TEST(StrokeResources, LengthLevelOffsetAndEnding)
{
    for (const StrokeCase& s : strokes) {
        SCOPED_TRACE(s.name);
        auto bytes = findResource(s.name);
        ASSERT_TRUE(bytes);
        EXPECT_EQ(bytes->size, s.bytes);

        std::vector<double> x = samples(s.name);
        ASSERT_FALSE(x.empty());
        double peak = peakOf(x), sum = 0.0;
        for (double v : x)
            sum += v;
        // Either rail fails: 32767 is not below the limit, and -32768 has the magnitude 32768.
        EXPECT_LT(peak, 32767.0) << "clipped";
        // Relative to full scale, the two limits ask for a peak between about 16423 and 29204.
        double peakDb = 20.0 * std::log10(peak / 32768.0);
        EXPECT_GT(peakDb, -6.0);
        EXPECT_LT(peakDb, -1.0);
        EXPECT_LT(std::abs(sum / x.size()), 8.0) << "DC offset";
        // Fades out: the player stops at the last sample, which must not click.
        EXPECT_EQ(x.back(), 0.0);
        // The last four samples must stay under a hundredth of the peak, for example under 200 for
        // a peak of 20000, so the final zero is reached gradually.
        for (std::size_t i = x.size() - 4; i < x.size(); ++i)
            EXPECT_LT(std::abs(x[i]), peak * 0.01) << "sample " << i;
    }
}

TEST(StrokeResources, EachSoundsLikeItsDrum)
{
    for (const StrokeCase& s : strokes) {
        SCOPED_TRACE(s.name);
        std::vector<double> x = samples(s.name);
        // The shortest stroke listed has 1009 samples. The check also keeps the unsigned `x.size()
        // - start` below from wrapping.
        ASSERT_GT(x.size(), 900u);
        // Past the strike, over the ring (or the boom).
        const std::size_t start = 110, length = std::min<std::size_t>(x.size() - start, 1024);
        // Skipping 110 samples passes over 5 ms, and 1024 samples span about 46 ms. The search is
        // far wider than either band, so a stronger partial elsewhere fails the test.
        double f = dominantFrequency(x, start, length, 40.0, 3000.0);
        // The bands leave a gap from 180 to 250 Hz, so a stroke filed under the wrong drum cannot
        // pass.
        if (s.drum == Drum::Small) {
            EXPECT_GT(f, 250.0);
            EXPECT_LT(f, 1000.0);
        } else {
            EXPECT_GT(f, 70.0);
            EXPECT_LT(f, 180.0);
        }
    }
}

TEST(StrokeResources, LongBassStrokesGlideDown)
{
    for (const char* name : {"TABLA_Drdoo3", "TABLA_DrDoi1", "TABLA_DrDoi2"}) {
        SCOPED_TRACE(name);
        std::vector<double> x = samples(name);
        // More than 3000 samples keeps the two stretches apart: the early one ends before 1134 and
        // the late one starts after 1600.
        ASSERT_GT(x.size(), 3000u);
        double early = dominantFrequency(x, 110, 1024, 40.0, 300.0);
        // Starting 1400 from the end leaves the last 376 samples out of the measurement.
        double late = dominantFrequency(x, x.size() - 1400, 1024, 40.0, 300.0);
        EXPECT_GT(early, late * 1.05) << early << " Hz, then " << late << " Hz";
    }
}

TEST(StrokeResources, NumberedVariantsDiffer)
{
    // Normalised correlation over the common length: near 1 would be the same recording.
    auto correlation = [](const std::vector<double>& a, const std::vector<double>& b) {
        std::size_t n = std::min(a.size(), b.size());
        double ab = 0.0, aa = 0.0, bb = 0.0;
        for (std::size_t i = 0; i < n; ++i) {
            ab += a[i] * b[i];
            aa += a[i] * a[i];
            bb += b[i] * b[i];
        }
        // Dividing by both energies removes loudness: a copy at half volume would still give 1.
        return ab / std::sqrt(aa * bb);
    };
    const std::pair<const char*, const char*> pairs[] = {
        {"TABLA_Drdak2", "TABLA_Drdak3"}, {"TABLA_Drdak3", "TABLA_Drdak4"},
        {"TABLA_Drdee1", "TABLA_Drdee2"}, {"TABLA_Drdoo1", "TABLA_Drdoo2"},
        {"TABLA_Drdoo2", "TABLA_Drdoo3"}, {"TABLA_Drjun1", "TABLA_Drjun2"},
        {"TABLA_DrDoi1", "TABLA_DrDoi2"}, {"TABLA_DrTak1", "TABLA_DrTak2"},
    };
    for (auto [a, b] : pairs) {
        std::vector<double> x = samples(a), y = samples(b);
        ASSERT_FALSE(x.empty());
        ASSERT_FALSE(y.empty());
        EXPECT_LT(correlation(x, y), 0.8) << a << " and " << b;
    }
}

}  // namespace
