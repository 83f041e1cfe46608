#include "sound/ListenAnalyser.h"

#include <algorithm>
#include <cmath>
#include <utility>

#include "sound/MusicMeterRanges.h"

namespace {

// The input's high-pass: no offset reaches the bands, the lowest bass does.
const double inputHighPassHz = 20.0;
// Band edges. Eighth-order edges keep a tone well inside one band out of its
// neighbours: a 130 Hz tone shows at -25 to -30 dB in the bass and low-mid bands.
const double bassTopHz = 85.0;
const double lowBottomHz = 95.0;
const double lowTopHz = 175.0;
const double lowMidBottomHz = 200.0;
const double lowMidTopHz = 500.0;
const double melodyBottomHz = 520.0;
const double melodyTopHz = 4000.0;
// Onsets come from the highs, where a steady bass or voice leaves no ripple.
const double onsetBottomHz = 3000.0;

// A tonal band's level: its rectified signal over about 10 ms, long enough that a click
// adds little, short enough to follow a note.
const double tonalEnvelopeSeconds = 0.010;
// Onsets: a peak follower that falls within 5 ms, minus its own 50 ms average.
const double onsetReleaseSeconds = 0.005;
const double onsetAverageSeconds = 0.050;

// The sensitivity trackers climb within a fraction of a second and sink over seconds.
const double loudRiseSeconds = 0.2;
const double loudFallSeconds = 4.0;

// A band's scale is bounded by the whole sound's loud moments: a band counts as loud
// only from this fraction of the whole sound's peak on (for tonal bands, of the
// rectified average a sine of that peak would give). Leakage sits far below it.
const double tonalShareOfWhole = 0.3 * 2.0 / M_PI;
const double onsetShareOfWhole = 0.1;

// Anything smaller is 0: no denormal reaches a meter.
const double meterFloor = 1e-9;

void setSmoother(stk::OnePole& pole, double seconds)
{
    pole.ignoreSampleRateChange();
    pole.setPole(std::exp(-1.0 / (seconds * ListenAnalyser::sampleRate)));
}

}  // namespace

ListenAnalyser::ListenAnalyser(Sink sink)
    : sink_(std::move(sink)),
      onsetRelease_(std::exp(-1.0 / (onsetReleaseSeconds * sampleRate))),
      loud_{[] {
          const double step = hopFrames / sampleRate;
          LoudMomentTracker t(step, loudRiseSeconds, loudFallSeconds);
          std::array<LoudMomentTracker, levelCount> all{t, t, t, t, t, t};
          return all;
      }()}
{
    const double fs = sampleRate;
    inputHighPass_.highPass(2, inputHighPassHz, fs);
    tonal_[0].lowPass(8, bassTopHz, fs);
    tonal_[1].highPass(8, lowBottomHz, fs).lowPass(8, lowTopHz, fs);
    tonal_[2].highPass(8, lowMidBottomHz, fs).lowPass(8, lowMidTopHz, fs);
    tonal_[3].highPass(8, melodyBottomHz, fs).lowPass(4, melodyTopHz, fs);
    for (stk::OnePole& envelope : tonalEnvelope_)
        setSmoother(envelope, tonalEnvelopeSeconds);
    onsetHighPass_.highPass(4, onsetBottomHz, fs);
    setSmoother(onsetSlow_, onsetAverageSeconds);
}

void ListenAnalyser::process(const float* mono, std::size_t frames)
{
    for (std::size_t i = 0; i < frames; ++i) {
        const float s = mono[i];
        analyse(std::isfinite(s) ? std::clamp(static_cast<double>(s), -1.0, 1.0) : 0.0);
        ++frames_;
        if (++frameInHop_ == hopFrames) {
            frameInHop_ = 0;
            finishHop();
        }
    }
}

void ListenAnalyser::analyse(double x)
{
    // A tiny alternating offset keeps every filter's state out of the denormal range
    // when the input falls silent; it is far below anything the gate lets through.
    antiDenormal_ = -antiDenormal_;
    const double whole = inputHighPass_.tick(x + antiDenormal_);
    hopPeak_[broadPeak] = std::max(hopPeak_[broadPeak], std::fabs(whole));

    static constexpr int tonalMeter[tonalBands] = {LevelMeters::rootDrone,
                                                   LevelMeters::fifthOctaveDrones,
                                                   LevelMeters::highDrone, LevelMeters::sitar};
    for (int b = 0; b < tonalBands; ++b) {
        const double level = tonalEnvelope_[b].tick(std::fabs(tonal_[b].tick(whole)));
        double& peak = hopPeak_[tonalMeter[b]];
        peak = std::max(peak, level);
    }

    onsetFast_ = std::max(std::fabs(onsetHighPass_.tick(whole)), onsetFast_ * onsetRelease_);
    const double onset = std::max(0.0, onsetFast_ - onsetSlow_.tick(onsetFast_));
    hopPeak_[LevelMeters::tabla] = std::max(hopPeak_[LevelMeters::tabla], onset);
}

double ListenAnalyser::gain(int meter) const
{
    const double share = meter == LevelMeters::tabla ? onsetShareOfWhole : tonalShareOfWhole;
    const double loud = std::max(loud_[meter].level(), share * loud_[broadPeak].level());
    return MusicMeterRanges::p95[meter] / loud;
}

void ListenAnalyser::finishHop()
{
    recent_[hops_ % windowHops] = hopPeak_;
    hopPeak_.fill(0.0);
    std::array<double, levelCount> window{};
    for (const auto& hop : recent_)
        for (int l = 0; l < levelCount; ++l)
            window[l] = std::max(window[l], hop[l]);

    const bool heard = window[broadPeak] >= gateLevel;
    if (heard)
        for (int l = 0; l < levelCount; ++l)
            loud_[l].update(window[l]);

    // This slot last held the reading of decayHops hops ago.
    LevelMeters& meters = decayRing_[hops_ % decayHops];
    for (int k = 0; k < LevelMeters::count; ++k) {
        const double fresh = heard ? std::min(MusicMeterRanges::max[k], gain(k) * window[k]) : 0.0;
        const double value = std::max(0.7 * meters[k], fresh);
        meters[k] = value < meterFloor ? 0.0 : value;
    }
    ++hops_;
    sink_(ListenReading{frames_, meters});
}
