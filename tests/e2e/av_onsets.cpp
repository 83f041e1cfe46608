// See av_onsets.h.
#include "av_onsets.h"

#include <algorithm>
#include <cmath>
#include <deque>

namespace av {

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
        const double x = (static_cast<double>(k) / fps - start) / step;
        const double below = std::floor(x), f = x - below;
        const auto i = static_cast<long>(below);
        if (i >= 0 && i < static_cast<long>(n))
            out[static_cast<std::size_t>(i)] += rise * (1 - f);
        if (i + 1 >= 0 && i + 1 < static_cast<long>(n))
            out[static_cast<std::size_t>(i + 1)] += rise * f;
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

}  // namespace av
