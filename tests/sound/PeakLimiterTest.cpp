// The limiter on the real music and on signals made to provoke it: today's music passes
// bit for bit, nothing ever passes the ceiling, the gain moves without jumps on music,
// and it comes back to rest exactly once the loud part is over.
#include "sound/PeakLimiter.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <vector>

#include "tests/sound/RenderedMusic.h"

namespace {

constexpr double rate = 22050.0;
const double minus1dBFS = std::pow(10.0, -1.0 / 20.0);

double db(double amplitude) { return 20.0 * std::log10(amplitude); }

// Forty seconds of the music as mixed at 0 dB.
const RenderedMusic& music()
{
    static const RenderedMusic rendered = renderMusic(0.0, 40 * 22050 / 1024);
    return rendered;
}

TEST(PeakLimiter, TodaysMusicPassesBitForBit)
{
    const RenderedMusic& m = music();
    PeakLimiter limiter(rate);
    double peak = 0.0;
    std::size_t changed = 0;
    for (std::size_t i = 0; i < m.left.size(); ++i) {
        double frame[2] = {m.left[i], m.right[i]};
        limiter.tick(frame);
        changed += frame[0] != m.left[i] || frame[1] != m.right[i];
        peak = std::max({peak, std::abs(m.left[i]), std::abs(m.right[i])});
    }
    EXPECT_EQ(changed, 0u);
    EXPECT_EQ(limiter.gain(), 1.0);
    std::printf("music at 0 dB peaks at %.1f dBFS\n", db(peak));
}

TEST(PeakLimiter, MusicAt12dBStaysBelowMinus1dBFSWithoutJumps)
{
    const RenderedMusic& m = music();
    const double gain = std::pow(10.0, 12.0 / 20.0);
    PeakLimiter limiter(rate);
    double peakIn = 0.0, peakOut = 0.0, largestStep = 0.0, deepest = 1.0;
    double previous = 1.0;
    for (std::size_t i = 0; i < m.left.size(); ++i) {
        double frame[2] = {m.left[i] * gain, m.right[i] * gain};
        peakIn = std::max({peakIn, std::abs(frame[0]), std::abs(frame[1])});
        limiter.tick(frame);
        peakOut = std::max({peakOut, std::abs(frame[0]), std::abs(frame[1])});
        largestStep = std::max(largestStep, std::abs(db(limiter.gain() / previous)));
        deepest = std::min(deepest, limiter.gain());
        previous = limiter.gain();
    }
    std::printf("at +12 dB: in %.2f dBFS, out %.2f dBFS, deepest %.2f dB, largest step %.3f dB\n",
                db(peakIn), db(peakOut), db(deepest), largestStep);
    // The music does reach the limiter at this volume, or the case proves nothing.
    EXPECT_GT(peakIn, minus1dBFS);
    EXPECT_LT(peakOut, minus1dBFS);
    // A jump in the gain is a click; on music it moves by a few tenths of a dB a sample at most.
    EXPECT_LT(largestStep, 0.3);
}

// Signals that provoke it: each must stay below the ceiling throughout, and after the
// loud part, two seconds of a quiet tone must come out untouched, the gain back at 1.
TEST(PeakLimiter, HoldsTheCeilingAndComesBackToRest)
{
    const double pi = 3.14159265358979323846;
    struct Case {
        const char* label;
        std::function<double(long)> loud;  // one second of it
    } cases[] = {
        {"full-scale 100 Hz sine at +20 dB", [&](long n) { return 10.0 * std::sin(2 * pi * 100 * n / rate); }},
        {"a step from silence to 4", [](long n) { return n < 1000 ? 0.0 : 4.0; }},
        {"clicks of 8 every 10 ms", [](long n) { return n % 220 == 0 ? 8.0 : 0.0; }},
        {"alternating full scale at Nyquist", [](long n) { return n % 2 ? 1.0 : -1.0; }},
        {"just under the ceiling", [&](long n) { return 0.88 * std::sin(2 * pi * 50 * n / rate); }},
    };
    for (const Case& c : cases) {
        PeakLimiter limiter(rate);
        double peak = 0.0;
        for (long n = 0; n < rate; ++n) {
            double frame[2] = {c.loud(n), -0.5 * c.loud(n)};
            limiter.tick(frame);
            peak = std::max({peak, std::abs(frame[0]), std::abs(frame[1])});
        }
        EXPECT_LT(peak, minus1dBFS) << c.label;
        long untouched = 0, quiet = static_cast<long>(2 * rate);
        for (long n = 0; n < quiet; ++n) {
            const double x = 0.1 * std::sin(2 * pi * 220 * n / rate);
            double frame[2] = {x, x};
            limiter.tick(frame);
            untouched = frame[0] == x ? untouched + 1 : 0;
        }
        // At 20 dB a second the deepest of these recovers within 1.2 s.
        EXPECT_GT(untouched, static_cast<long>(0.5 * rate)) << c.label;
        EXPECT_EQ(limiter.gain(), 1.0) << c.label;
    }
}

}  // namespace
