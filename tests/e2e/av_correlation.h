// The arithmetic of the picture-against-sound measurement: series on one even grid, slow
// drifts taken out, and the normalised cross-correlation with its peak. Standard library
// only.
#pragma once

#include <cstddef>
#include <vector>

namespace av {

// Values v at increasing times t, interpolated linearly at start + i * step, i < n.
std::vector<double> onGrid(const std::vector<double>& t, const std::vector<double>& v,
                           double start, double step, std::size_t n);

// Subtracts the centred moving average over `width` points (fewer at the ends).
void removeMovingAverage(std::vector<double>& v, std::size_t width);

struct Peak {
    double lag = 0;        // in grid steps, refined between steps; b[i + lag] matches a[i]
    double r = 0;          // signed correlation at the peak
    double contrast = 0;   // |r| at the peak over the median |r| of all lags
    double chance = 0;     // spread of r between unrelated series like these
};

// Normalised cross-correlation of a[i] with b[i + k] for |k| <= maxLag, each lag over the
// points both series share; the peak is the lag of the largest |r|. Series that change
// slowly correlate strongly by chance, so the chance spread comes from both series'
// autocorrelations (Bartlett's formula, out to 3 s).
Peak crossCorrelate(const std::vector<double>& a, const std::vector<double>& b, int maxLag);

// The pieces of crossCorrelate: r at each lag -maxLag..maxLag, and the chance spread.
std::vector<double> correlationCurve(const std::vector<double>& a, const std::vector<double>& b,
                                     int maxLag);
double chanceSpread(const std::vector<double>& a, const std::vector<double>& b);

// The index of the largest value, refined between steps by a parabola through it and its
// neighbours; -1 when empty.
double peakIndex(const std::vector<double>& v);

// |r| at `index` over the median |r| of the curve.
double contrastAt(const std::vector<double>& r, std::size_t index);

// |r| at the peak over its chance spread; 0 where the spread is unknown.
double significance(const Peak& p);

// Several features' curves read at one joint peak (`at`, refined to `lag` steps): the
// feature that stands out most from chance there, and its peak.
struct FeaturePeak {
    Peak peak;
    int feature = 0;
};
FeaturePeak mostSignificantAt(const std::vector<std::vector<double>>& curves,
                              const std::vector<double>& chances, std::size_t at, double lag);

}  // namespace av
