// See FrameComparison.h.
#include "tools/framediff/FrameComparison.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

namespace {

// A channel that spans more than this within a pixel's 5x5 neighbourhood makes it an edge.
constexpr int edgeSpan = 64;
// Two pixels each way from the centre give the 5x5 window.
constexpr int edgeReach = 2;

}  // namespace

FrameComparison compareFrames(int w, int h, const std::vector<unsigned char>& a,
                              const std::vector<unsigned char>& b)
{
    FrameComparison r;
    const std::size_t bytes = static_cast<std::size_t>(w) * h * 3;
    // The sizes are checked before anything is indexed. A mismatch returns the default result, all
    // zeros, which reads like two identical frames, so a caller has to rule it out beforehand.
    if (w <= 0 || h <= 0 || a.size() != bytes || b.size() != bytes)
        return r;
    const auto at = [w](int x, int y) { return (static_cast<std::size_t>(y) * w + x) * 3; };
    const auto lit = [](const std::vector<unsigned char>& im, std::size_t i) {
        return im[i] + im[i + 1] + im[i + 2] > 0;
    };
    // An edge in either frame is enough, since resampling may have softened it in the other.
    // Coordinates are clamped, so at the border the outermost pixels repeat instead of being read
    // past.
    const auto nearEdge = [&](int x, int y) {
        for (const std::vector<unsigned char>* im : {&a, &b})
            for (int c = 0; c < 3; ++c) {
                int lo = 255, hi = 0;
                for (int dy = -edgeReach; dy <= edgeReach; ++dy)
                    for (int dx = -edgeReach; dx <= edgeReach; ++dx) {
                        const int v = (*im)[at(std::clamp(x + dx, 0, w - 1), std::clamp(y + dy, 0, h - 1)) + c];
                        lo = std::min(lo, v);
                        hi = std::max(hi, v);
                    }
                // The span must exceed the limit: values from 10 to 74 span 64 and make no edge,
                // 10 to 75 do.
                if (hi - lo > edgeSpan)
                    return true;
            }
        return false;
    };

    double sum = 0.0, litSum = 0.0, sharpA = 0.0, sharpB = 0.0;
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            const std::size_t i = at(x, y);
            int most = 0, pixelSum = 0;
            for (int c = 0; c < 3; ++c) {
                const int d = std::abs(a[i + c] - b[i + c]);
                pixelSum += d;
                most = std::max(most, d);
            }
            sum += pixelSum;
            r.largest = std::max(r.largest, most);
            if (most > FrameComparison::clearLevels) {
                ++r.clearPixels;
                // The window search runs only for pixels already found clearly different, which
                // keeps its many reads per pixel off the rest.
                r.clearOffEdge += !nearEdge(x, y);
            }
            // Pixels black in both frames are left out, so a large dark background cannot dilute
            // the lit averages.
            if (!lit(a, i) && !lit(b, i))
                continue;
            ++r.litPixels;
            litSum += pixelSum;
            if (x + 1 < w && y + 1 < h)
                for (int c = 0; c < 3; ++c) {
                    const auto square = [](int v) { return static_cast<double>(v) * v; };
                    sharpA += square(a[at(x + 1, y) + c] - a[i + c]) + square(a[at(x, y + 1) + c] - a[i + c]);
                    sharpB += square(b[at(x + 1, y) + c] - b[i + c]) + square(b[at(x, y + 1) + c] - b[i + c]);
                }
        }
    r.meanAbs = sum / (3.0 * w * h);
    // Two wholly black frames have no lit pixels; the lit figures then stay 0 instead of dividing
    // by zero.
    if (r.litPixels > 0) {
        r.litMeanAbs = litSum / (3.0 * r.litPixels);
        r.sharpnessBefore = std::sqrt(sharpA / (3.0 * r.litPixels));
        r.sharpnessAfter = std::sqrt(sharpB / (3.0 * r.litPixels));
    }

    constexpr int n = FrameComparison::blockSize;
    // Only whole blocks are compared: at a width of 100 the blocks cover 96 columns and the last 4
    // are left out.
    for (int by = 0; by + n <= h; by += n)
        for (int bx = 0; bx + n <= w; bx += n)
            for (int c = 0; c < 3; ++c) {
                long da = 0, db = 0;
                for (int y = by; y < by + n; ++y)
                    for (int x = bx; x < bx + n; ++x) {
                        da += a[at(x, y) + c];
                        db += b[at(x, y) + c];
                    }
                // The sums keep their sign until here, so values that merely moved within the
                // block cancel. Sums that differ by 512 over its 256 pixels give 2 levels.
                r.worstBlock = std::max(r.worstBlock, std::abs(da - db) / static_cast<double>(n * n));
            }
    return r;
}

std::vector<unsigned char> differenceImage(const std::vector<unsigned char>& a, const std::vector<unsigned char>& b)
{
    std::vector<unsigned char> out(std::min(a.size(), b.size()));
    // A difference of 10 shows as 40; from 64 upwards the product passes 255 and is clipped.
    for (std::size_t i = 0; i < out.size(); ++i)
        out[i] = static_cast<unsigned char>(std::min(255, 4 * std::abs(a[i] - b[i])));
    return out;
}
