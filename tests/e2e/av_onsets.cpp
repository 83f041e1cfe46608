// See av_onsets.h.
#include "av_onsets.h"

#include <algorithm>
#include <cmath>
#include <deque>

namespace av {

namespace {

// The sound's highs above 1 kHz, where a 3 ms window resolves an onset and a bass note's
// slow build does not blur it, over 3 ms from each point on against the loudest 10 ms of
// the 50 ms before (a hit that follows a louder one closely, as in a double kick, stands
// out no more than the picture can show it); both series blurred by 0.3 of a frame and
// at least 5 ms, so that sounds spread evenly over a frame's time read at their middle
// rather than anywhere in it; lags up to 100 ms either way, short of our meters' 140 ms
// steps down.
constexpr double highPassHz = 1000;
constexpr double after = 0.003;
constexpr double before = 0.010;
constexpr double hold = 0.050;
constexpr double blurSeconds = 0.005;
constexpr double blurFrames = 0.3;
constexpr std::size_t detrendPoints = 1001;

// Adds `amount` at grid position x, shared between the two nearest points so that its
// centre stays exact.
void place(std::vector<double>& out, double x, double amount)
{
    const double below = std::floor(x), f = x - below;
    const auto i = static_cast<long>(below);
    if (i >= 0 && i < static_cast<long>(out.size()))
        out[static_cast<std::size_t>(i)] += amount * (1 - f);
    if (i + 1 >= 0 && i + 1 < static_cast<long>(out.size()))
        out[static_cast<std::size_t>(i + 1)] += amount * f;
}

}  // namespace

std::vector<double> soundRises(const std::vector<double>& samples, int rate, double after,
                               double before, double hold, double start, double step, std::size_t n)
{
    std::vector<double> squares(samples.size() + 1, 0.0);
    for (std::size_t i = 0; i < samples.size(); ++i)
        squares[i + 1] = squares[i] + samples[i] * samples[i];
    const auto total = static_cast<long>(samples.size());
    // Root mean square over [from, from + width), clipped to the sound.
    auto rms = [&](long from, long width) {
        const long lo = std::clamp(from, 0L, total), hi = std::clamp(from + width, 0L, total);
        return hi > lo ? std::sqrt((squares[hi] - squares[lo]) / static_cast<double>(hi - lo)) : 0.0;
    };
    const auto afterFrames = std::max<long>(1, std::lround(after * rate));
    const auto beforeFrames = std::max<long>(1, std::lround(before * rate));
    // The level before each point, then the loudest of it over `hold` seconds back.
    std::vector<double> level(n, 0.0), out(n, 0.0);
    for (std::size_t i = 0; i < n; ++i) {
        const long at = std::lround((start + static_cast<double>(i) * step) * rate);
        level[i] = rms(at - beforeFrames, beforeFrames);
    }
    const auto holdSteps = static_cast<std::size_t>(std::lround(hold / step));
    std::deque<std::size_t> loudest;  // indices of decreasing levels, the window's maximum first
    for (std::size_t i = 0; i < n; ++i) {
        while (!loudest.empty() && level[loudest.back()] <= level[i])
            loudest.pop_back();
        loudest.push_back(i);
        if (loudest.front() + holdSteps < i)
            loudest.pop_front();
        const long at = std::lround((start + static_cast<double>(i) * step) * rate);
        out[i] = std::max(0.0, rms(at, afterFrames) - level[loudest.front()]);
    }
    return out;
}

std::vector<double> zeroPhaseHighPass(const std::vector<double>& samples, int rate, double hz)
{
    // A second-order Butterworth high-pass, run forwards and then backwards.
    const double w = std::tan(M_PI * hz / rate), q = std::sqrt(0.5);
    const double norm = 1 / (1 + w / q + w * w);
    const double b0 = norm, b1 = -2 * norm, b2 = norm;
    const double a1 = 2 * (w * w - 1) * norm, a2 = (1 - w / q + w * w) * norm;
    std::vector<double> out(samples);
    auto run = [&](auto first, auto last) {
        double x1 = 0, x2 = 0, y1 = 0, y2 = 0;
        for (auto it = first; it != last; ++it) {
            const double x = *it, y = b0 * x + b1 * x1 + b2 * x2 - a1 * y1 - a2 * y2;
            x2 = x1, x1 = x, y2 = y1, y1 = y;
            *it = y;
        }
    };
    run(out.begin(), out.end());
    run(out.rbegin(), out.rend());
    return out;
}

std::vector<double> frameRises(const std::vector<double>& values, double fps, double start,
                               double step, std::size_t n)
{
    std::vector<double> out(n, 0.0);
    for (std::size_t k = 1; k < values.size(); ++k) {
        const double rise = values[k] - values[k - 1];
        if (!(rise > 0))
            continue;
        place(out, (static_cast<double>(k) / fps - start) / step, rise);
    }
    return out;
}

std::vector<double> grabRises(const std::vector<double>& t, const std::vector<double>& values, double start,
                              double step, std::size_t n)
{
    std::vector<double> out(n, 0.0);
    for (std::size_t k = 1; k < values.size() && k < t.size(); ++k) {
        const double rise = values[k] - values[k - 1];
        if (!(rise > 0))
            continue;
        // Equal shares at the middles of equal pieces, four to a grid step.
        const double from = (t[k - 1] - start) / step, to = (t[k] - start) / step;
        const auto pieces = std::max(1L, static_cast<long>(std::ceil(4 * (to - from))));
        for (long p = 0; p < pieces; ++p)
            place(out, from + (to - from) * (static_cast<double>(p) + 0.5) / static_cast<double>(pieces),
                  rise / static_cast<double>(pieces));
    }
    return out;
}

std::vector<double> blurred(const std::vector<double>& v, double sigma)
{
    const auto reach = static_cast<long>(std::ceil(3 * sigma));
    std::vector<double> kernel;
    for (long d = -reach; d <= reach; ++d)
        kernel.push_back(std::exp(-0.5 * d * d / (sigma * sigma)));
    const auto n = static_cast<long>(v.size());
    std::vector<double> out(v.size(), 0.0);
    for (long i = 0; i < n; ++i) {
        if (v[static_cast<std::size_t>(i)] == 0.0)
            continue;
        for (long d = -reach; d <= reach; ++d)
            if (i + d >= 0 && i + d < n)
                out[static_cast<std::size_t>(i + d)] += v[static_cast<std::size_t>(i)] * kernel[d + reach];
    }
    return out;
}

bool OnsetLead::follows() const
{
    return rise.peak.r > 0 && significance(rise.peak) >= 4 && !atEdge;
}

double riseBlurSteps(double interval)
{
    return std::max(blurSeconds, blurFrames * interval) / riseStep;
}

OnsetLead onsetLead(const std::vector<double>& samples, int rate, double start,
                    std::vector<std::vector<double>> pictureRises, double blurSteps)
{
    OnsetLead out;
    if (pictureRises.empty())
        return out;
    const std::size_t n = pictureRises.front().size();
    std::vector<double> heard = blurred(
        soundRises(zeroPhaseHighPass(samples, rate, highPassHz), rate, after, before, hold, start, riseStep, n),
        blurSteps);
    removeMovingAverage(heard, detrendPoints);
    // Only a feature that brightens with the sound counts.
    std::vector<std::vector<double>> curves;
    std::vector<double> chances, joint(2 * maxRiseLag + 1, 0.0);
    for (std::vector<double>& rises : pictureRises) {
        std::vector<double> seen = blurred(rises, blurSteps);
        removeMovingAverage(seen, detrendPoints);
        curves.push_back(correlationCurve(seen, heard, maxRiseLag));
        chances.push_back(chanceSpread(seen, heard));
        if (chances.back() > 0)
            for (std::size_t i = 0; i < joint.size(); ++i) {
                const double r = std::max(0.0, curves.back()[i]);
                joint[i] += r * r / (chances.back() * chances.back());
            }
    }
    const auto at = static_cast<std::size_t>(std::max_element(joint.begin(), joint.end()) - joint.begin());
    out.rise = mostSignificantAt(curves, chances, at, peakIndex(joint) - maxRiseLag);
    out.atEdge = at == 0 || at + 1 == joint.size();
    return out;
}

}  // namespace av
