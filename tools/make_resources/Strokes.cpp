// Tabla strokes made from a few damped modes and a band-passed noise strike. The small
// drum's modes sit near whole multiples of its pitch (the loaded head's tuning); the large
// drum's boom starts sharp and sinks as the struck head relaxes.
#include "tools/make_resources/Strokes.h"

#include <algorithm>
#include <cmath>
#include <random>

namespace {

constexpr double pi = 3.14159265358979323846;

struct Recipe {
    const char* name;
    std::size_t bytes;        // recorded length the player expects
    std::uint32_t seed;       // the strike noise differs per stroke but never between runs
    bool bass;                // large drum
    double pitch;             // Hz; for the large drum the pitch the glide settles on
    double glide;             // starting pitch as a multiple of `pitch` (1: none)
    double glideTime;         // s
    double decay;             // time constant of the lowest mode, s
    double firstMode;         // level of the lowest mode; below 1 lets the overtones lead
    double brightness;        // level ratio from one overtone to the next
    double overtoneDamping;   // each overtone decays this much faster than the one below
    double strike;            // noise level against the ring
    double strikeDecay;       // s
    double strikeCentre;      // Hz, centre of the strike's band
    double flam;              // s until a second, softer strike (0: none)
};

// Small drum: near-harmonic ratios, slightly stretched as on a real loaded head.
constexpr double smallRatios[] = {1.0, 2.008, 2.994, 4.021, 5.037, 6.06};
// Large drum: a strong fundamental with weak, inharmonic partials.
constexpr double bassRatios[] = {1.0, 1.98, 2.91};
constexpr double bassLevels[] = {1.0, 0.22, 0.07};

// clang-format off
const Recipe recipes[] = {
    // name            bytes seed  bass  pitch glide gT     decay  first bright odamp strike sDec    sCtr  flam
    {"TABLA_DRDAK2",   2438, 101, false, 335, 1.0,  0.0,   0.013, 1.0,  0.55, 0.35, 0.45, 0.0025, 2600, 0.0},
    {"TABLA_DRDAK3",   4706, 102, false, 300, 1.0,  0.0,   0.024, 1.0,  0.42, 0.25, 0.35, 0.0030, 2000, 0.0},
    {"TABLA_DRDAK4",   3782, 103, false, 372, 1.0,  0.0,   0.019, 1.0,  0.65, 0.45, 0.55, 0.0020, 3400, 0.0},
    {"TABLA_DRDDAK1",  5294, 104, false, 318, 1.0,  0.0,   0.022, 1.0,  0.50, 0.30, 0.50, 0.0025, 2800, 0.019},
    {"TABLA_DRDEE1",   9242, 105, false, 292, 1.0,  0.0,   0.045, 1.0,  0.45, 0.20, 0.25, 0.0030, 1800, 0.0},
    {"TABLA_DRDEE2",   9326, 106, false, 326, 1.0,  0.0,   0.040, 1.0,  0.62, 0.30, 0.30, 0.0025, 3000, 0.0},
    {"TABLA_DRDOO1",   2018, 107, true,  138, 1.12, 0.015, 0.011, 1.0,  0.0,  0.0,  0.30, 0.0030,  500, 0.0},
    {"TABLA_DRDOO2",   2774, 108, true,  100, 1.30, 0.020, 0.015, 1.0,  0.0,  0.0,  0.25, 0.0035,  420, 0.0},
    {"TABLA_DRDOO3",   7310, 109, true,   80, 1.30, 0.045, 0.036, 1.0,  0.0,  0.0,  0.20, 0.0040,  380, 0.0},
    {"TABLA_DRJUN1",   4538, 110, false, 350, 1.0,  0.0,   0.022, 0.35, 0.70, 0.25, 0.30, 0.0020, 2400, 0.0},
    {"TABLA_DRJUN2",   4790, 111, false, 392, 1.0,  0.0,   0.024, 0.45, 0.55, 0.35, 0.25, 0.0025, 2000, 0.0},
    {"TABLA_DRDOI1",  19752, 112, true,   88, 1.60, 0.110, 0.090, 1.0,  0.0,  0.0,  0.18, 0.0050,  350, 0.0},
    {"TABLA_DRDOI2",  19752, 113, true,  128, 1.30, 0.070, 0.075, 1.0,  0.0,  0.0,  0.28, 0.0040,  600, 0.0},
    {"TABLA_DRTAK1",   9792, 114, false, 420, 1.0,  0.0,   0.042, 1.0,  0.70, 0.40, 0.80, 0.0018, 4200, 0.0},
    {"TABLA_DRTAK2",   9792, 115, false, 455, 1.0,  0.0,   0.048, 1.0,  0.60, 0.30, 0.65, 0.0022, 3600, 0.0},
};
// clang-format on

// Uniform noise in [-1, 1) straight from the engine's bits, so every library gives the same.
double noiseSample(std::mt19937& engine)
{
    return engine() / 2147483648.0 - 1.0;
}

// Band-pass biquad (constant peak gain) for the strike noise.
class BandPass {
public:
    BandPass(double centre, double q)
    {
        double w = 2.0 * pi * centre / strokeSampleRate;
        double alpha = std::sin(w) / (2.0 * q);
        double a0 = 1.0 + alpha;
        b0_ = alpha / a0;
        a1_ = -2.0 * std::cos(w) / a0;
        a2_ = (1.0 - alpha) / a0;
    }
    double tick(double x)
    {
        double y = b0_ * x - b0_ * x2_ - a1_ * y1_ - a2_ * y2_;
        x2_ = x1_;
        x1_ = x;
        y2_ = y1_;
        y1_ = y;
        return y;
    }

private:
    double b0_, a1_, a2_;
    double x1_ = 0, x2_ = 0, y1_ = 0, y2_ = 0;
};

// One strike starting at sample `start`, added into `out` with the given level.
void addStrike(const Recipe& r, std::size_t start, double level, std::mt19937& engine,
               std::vector<double>& out)
{
    const double attack = 0.0003;  // the stick's contact time: no step at the onset
    BandPass band(r.strikeCentre, r.bass ? 0.9 : 1.4);
    std::vector<double> phase(6, 0.0);
    for (std::size_t n = start; n < out.size(); ++n) {
        double t = (n - start) / strokeSampleRate;
        double onset = 1.0 - std::exp(-t / attack);
        double sample = 0.0;
        if (r.bass) {
            double f = r.pitch * (1.0 + (r.glide - 1.0) * std::exp(-t / r.glideTime));
            for (std::size_t k = 0; k < 3; ++k) {
                phase[k] += 2.0 * pi * f * bassRatios[k] / strokeSampleRate;
                double decay = r.decay / (1.0 + 1.5 * k);
                sample += bassLevels[k] * std::exp(-t / decay) * std::sin(phase[k]);
            }
        } else {
            for (std::size_t k = 0; k < 6; ++k) {
                double f = r.pitch * smallRatios[k];
                phase[k] += 2.0 * pi * f / strokeSampleRate;
                double level = k == 0 ? r.firstMode : std::pow(r.brightness, k);
                double decay = r.decay / (1.0 + r.overtoneDamping * k);
                sample += level * std::exp(-t / decay) * std::sin(phase[k]);
            }
        }
        double noise = band.tick(noiseSample(engine)) * 3.0 * r.strike * std::exp(-t / r.strikeDecay);
        out[n] += level * onset * (sample + noise);
    }
}

// Removes DC, makes the mean exactly zero without disturbing the ends, fades the tail to
// silence and scales to a peak of -3 dBFS.
std::vector<std::int16_t> finish(std::vector<double> x)
{
    const std::size_t count = x.size();
    double r = 1.0 - 2.0 * pi * 20.0 / strokeSampleRate;
    double x1 = 0.0, y1 = 0.0;
    for (double& v : x) {
        double y = v - x1 + r * y1;
        x1 = v;
        y1 = y;
        v = y;
    }

    std::size_t fade = std::min<std::size_t>(static_cast<std::size_t>(0.008 * strokeSampleRate),
                                             count / 5);
    for (std::size_t i = 0; i < fade; ++i) {
        double g = 0.5 - 0.5 * std::cos(pi * i / fade);  // 0 at the last sample
        x[count - 1 - i] *= g;
    }

    // Subtracting a bump that is zero at both ends keeps the silent tail silent.
    double mean = 0.0, bumpMean = 0.0;
    std::vector<double> bump(count);
    for (std::size_t i = 0; i < count; ++i) {
        double s = std::sin(pi * i / (count - 1));
        bump[i] = s * s;
        mean += x[i];
        bumpMean += bump[i];
    }
    for (std::size_t i = 0; i < count; ++i)
        x[i] -= mean / bumpMean * bump[i];

    double peak = 0.0;
    for (double v : x)
        peak = std::max(peak, std::abs(v));
    const double target = 32767.0 * std::pow(10.0, -3.0 / 20.0);
    std::vector<std::int16_t> out(count);
    for (std::size_t i = 0; i < count; ++i)
        out[i] = static_cast<std::int16_t>(std::lround(x[i] / peak * target));
    return out;
}

}  // namespace

std::vector<Stroke> makeStrokes()
{
    std::vector<Stroke> strokes;
    for (const Recipe& r : recipes) {
        std::mt19937 engine(r.seed);
        std::vector<double> x(r.bytes / 2, 0.0);
        addStrike(r, 0, 1.0, engine, x);
        if (r.flam > 0.0)
            addStrike(r, static_cast<std::size_t>(r.flam * strokeSampleRate), 0.7, engine, x);
        strokes.push_back({r.name, finish(std::move(x))});
    }
    return strokes;
}

std::vector<unsigned char> bigEndianBytes(const std::vector<std::int16_t>& samples)
{
    std::vector<unsigned char> bytes;
    bytes.reserve(samples.size() * 2);
    for (std::int16_t s : samples) {
        auto u = static_cast<std::uint16_t>(s);
        bytes.push_back(static_cast<unsigned char>(u >> 8));
        bytes.push_back(static_cast<unsigned char>(u & 0xFF));
    }
    return bytes;
}
