// See av_correlation.h.
#include "av_correlation.h"

#include <algorithm>
#include <cmath>

namespace av {

// Samples the series v, taken at times t, at n even steps from start, by straight lines between
// neighbours. The times must ascend, since j only moves forward, and v needs a value for each
// time. Outside the times the first or last value is held; with no times the result is all zeros.
std::vector<double> onGrid(const std::vector<double>& t, const std::vector<double>& v,
                           double start, double step, std::size_t n)
{
    std::vector<double> out(n, 0.0);
    if (t.empty())
        return out;
    std::size_t j = 0;
    for (std::size_t i = 0; i < n; ++i) {
        const double x = start + static_cast<double>(i) * step;
        while (j + 1 < t.size() && t[j + 1] <= x)
            ++j;
        if (x <= t.front()) {
            out[i] = v.front();
        } else if (j + 1 >= t.size()) {
            out[i] = v.back();
        } else {
            // The loop above has left t[j] <= x < t[j + 1], so the divisor is above zero even when
            // times repeat. With times 0 and 2, values 10 and 20 and x = 0.5, f is 0.25 and the
            // result 12.5.
            const double f = (x - t[j]) / (t[j + 1] - t[j]);
            out[i] = v[j] + f * (v[j + 1] - v[j]);
        }
    }
    return out;
}

void removeMovingAverage(std::vector<double>& v, std::size_t width)
{
    const std::size_t n = v.size(), half = width / 2;
    // Running sums make each window's total one subtraction, and being taken before v is changed,
    // they keep every average on the original values.
    std::vector<double> sum(n + 1, 0.0);
    for (std::size_t i = 0; i < n; ++i)
        sum[i + 1] = sum[i] + v[i];
    for (std::size_t i = 0; i < n; ++i) {
        // The window is centred and shrinks at the ends, so the divisor is its real length. For
        // {1, 2, 6} and width 3 the averages are 1.5, 3 and 4, leaving -0.5, -1 and 2. An even
        // width covers one point more than asked.
        const std::size_t lo = i >= half ? i - half : 0, hi = std::min(n, i + half + 1);
        v[i] -= (sum[hi] - sum[lo]) / static_cast<double>(hi - lo);
    }
}

namespace {

// Autocorrelation of v at lags 0..maxLag, normalised to 1 at lag 0.
std::vector<double> autocorrelation(const std::vector<double>& v, std::size_t maxLag)
{
    std::vector<double> r(maxLag + 1, 0.0);
    for (std::size_t k = 0; k <= maxLag && k < v.size(); ++k)
        for (std::size_t i = 0; i + k < v.size(); ++i)
            r[k] += v[i] * v[i + k];
    const double zero = r[0];
    // A series of zeros has no energy to divide by and stays all zeros.
    if (zero > 0)
        for (double& x : r)
            x /= zero;
    return r;
}

}  // namespace

// Entry k + maxLag holds the correlation of a[i] with b[i + k], so a peak at a positive lag means
// b follows a. Each lag is normalised by the energy of its own overlap, which keeps values within
// -1 and 1. No mean is subtracted here, so a constant offset in both series raises every lag.
std::vector<double> correlationCurve(const std::vector<double>& a, const std::vector<double>& b,
                                     int maxLag)
{
    const auto n = static_cast<long>(std::min(a.size(), b.size()));
    std::vector<double> r;
    for (long k = -maxLag; k <= maxLag; ++k) {
        double ab = 0, aa = 0, bb = 0;
        // A negative lag starts at i = -k to keep i + k at zero or above: lag -2 first pairs a[2]
        // with b[0].
        for (long i = std::max(0L, -k); i < n && i + k < n; ++i) {
            ab += a[i] * b[i + k];
            aa += a[i] * a[i];
            bb += b[i + k] * b[i + k];
        }
        r.push_back(aa > 0 && bb > 0 ? ab / std::sqrt(aa * bb) : 0.0);
    }
    return r;
}

// Estimates how far a correlation of two unrelated series strays from zero by chance. Series that
// vary slowly have fewer independent points, which the products of their autocorrelations account
// for. If neither resembles itself at other lags the sum is 1, so 400 points give 1 / 20 = 0.05.
double chanceSpread(const std::vector<double>& a, const std::vector<double>& b)
{
    const std::size_t reach = 300;
    const std::vector<double> ra = autocorrelation(a, reach), rb = autocorrelation(b, reach);
    double sum = ra[0] * rb[0];
    // Doubled because lags k and -k contribute alike.
    for (std::size_t k = 1; k <= reach; ++k)
        sum += 2 * ra[k] * rb[k];
    const auto n = std::min(a.size(), b.size());
    // The products can be negative, so the sum is held at zero before the root.
    return n ? std::sqrt(std::max(0.0, sum) / static_cast<double>(n)) : 0.0;
}

double peakIndex(const std::vector<double>& v)
{
    if (v.empty())
        return -1;
    const auto best = static_cast<std::size_t>(std::max_element(v.begin(), v.end()) - v.begin());
    double index = static_cast<double>(best);
    if (best > 0 && best + 1 < v.size()) {
        const double l = v[best - 1], c = v[best], h = v[best + 1];
        // A parabola through the largest value and its neighbours gives the place between points.
        // For {1, 3, 2}, d is -3 and the shift 0.5 * -1 / -3, so the peak is at about 1.17. A peak
        // at either end, or a flat top, keeps its whole index.
        const double d = l - 2 * c + h;
        if (d < 0)
            index += 0.5 * (l - h) / d;
    }
    return index;
}

double contrastAt(const std::vector<double>& r, std::size_t index)
{
    if (index >= r.size())
        return 0.0;
    std::vector<double> magnitudes(r.size());
    std::transform(r.begin(), r.end(), magnitudes.begin(), [](double x) { return std::abs(x); });
    // This reorders the values, so it works on the copy and leaves r as it was.
    std::nth_element(magnitudes.begin(), magnitudes.begin() + magnitudes.size() / 2, magnitudes.end());
    const double median = magnitudes[magnitudes.size() / 2];
    return median > 0 ? std::abs(r[index]) / median : 0.0;
}

double significance(const Peak& p)
{
    return p.chance > 0 ? std::abs(p.r) / p.chance : 0.0;
}

FeaturePeak mostSignificantAt(const std::vector<std::vector<double>>& curves,
                              const std::vector<double>& chances, std::size_t at, double lag)
{
    FeaturePeak best;
    for (std::size_t k = 0; k < curves.size(); ++k) {
        Peak p;
        p.r = curves[k][at];
        p.chance = chances[k];
        p.lag = lag;
        p.contrast = contrastAt(curves[k], at);
        // Curves are compared by r over its own chance level, not by r alone, and a tie keeps the
        // earlier curve. The first is taken unconditionally so that best names a real curve even
        // when its significance is 0.
        if (k == 0 || significance(p) > significance(best.peak))
            best = {p, static_cast<int>(k)};
    }
    return best;
}

Peak crossCorrelate(const std::vector<double>& a, const std::vector<double>& b, int maxLag)
{
    const std::vector<double> r = correlationCurve(a, b, maxLag);
    Peak peak;
    if (r.empty())
        return peak;
    std::vector<double> magnitudes(r.size());
    std::transform(r.begin(), r.end(), magnitudes.begin(), [](double x) { return std::abs(x); });
    // Searching magnitudes lets a strong negative correlation win too; peak.r below is read from r
    // and keeps its sign.
    const double index = peakIndex(magnitudes);
    const auto best =
        static_cast<std::size_t>(std::max_element(magnitudes.begin(), magnitudes.end()) - magnitudes.begin());
    peak.r = r[best];
    // Index maxLag is lag 0, so with maxLag 50 an index of 52.3 is a lag of 2.3 steps. The lag is
    // interpolated, while r and the contrast are those of the nearest computed point.
    peak.lag = index - maxLag;
    peak.contrast = contrastAt(r, best);
    peak.chance = chanceSpread(a, b);
    return peak;
}

}  // namespace av
