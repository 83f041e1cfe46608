#include "listen/ListenAnalyser.h"

#include <algorithm>
#include <cmath>
#include <utility>

#include "sound/MusicMeterRanges.h"

namespace {

// The input's high-pass: no offset reaches the bands, the lowest bass does.
const double inputHighPassHz = 20.0;
// Band edges. Steep edges keep a tone inside one band out of its neighbours, but they
// delay what passes near them, and the picture trails by as much. Inverse Chebyshev edges
// reach a fixed depth from their stop frequency on with fewer sections than Butterworth
// ones, flat in the band: a tone burst comes out of the bass 5 ms sooner than through an
// eighth-order Butterworth at 85 Hz, which let a 130 Hz tone through at -30 dB where this
// stops it at -40. Each depth is only what keeping a neighbour's tone below the bound on a
// band's scale (below) needs: 40 dB at the bass's top, 35 at the low and low-mid bands'
// edges; the low-mid's and the melody's upper edges and the melody's lower one, far from
// the deep bands' slow sound, stay fourth- and eighth-order Butterworth.
const double bassStopHz = 130.0;
const double bassStopDb = 40.0;
const double lowStopBelowHz = 70.0;
const double lowStopAboveHz = 240.0;
const double lowMidStopBelowHz = 150.0;
const double lowEdgesStopDb = 35.0;
const double lowMidTopHz = 500.0;
const double melodyBottomHz = 520.0;
const double melodyTopHz = 4000.0;
// Onsets come from the highs, where a steady bass or voice leaves no ripple.
const double onsetBottomHz = 3000.0;

// The three low bands' level: a peak follower that rises at once and falls within 30 ms,
// so a note shows as soon as it sounds and a low tone's ripple hardly shows.
const double lowReleaseSeconds = 0.030;
// Between a deep bass's peaks the follower still falls, and a single hop's peak would
// flicker by 20 % at 30 Hz; the bass's level is its peak over three hops (17 ms, half
// a 29 Hz period), so a steady bass holds still.
const int bassHops = 3;
// The melody's level: its rectified signal over a few milliseconds, long enough that a
// click's brief ring adds little, short enough to follow a note.
const double melodyEnvelopeSeconds = 0.004;
// Onsets: a peak follower that falls within 5 ms, minus its own 50 ms average.
const double onsetReleaseSeconds = 0.005;
const double onsetAverageSeconds = 0.050;

// The sensitivity trackers climb within a fraction of a second and sink over seconds.
const double loudRiseSeconds = 0.2;
const double loudFallSeconds = 4.0;

// A band's scale is bounded by the whole sound's loud moments: a band counts as loud
// only from this fraction of the whole sound's peak on (for the melody, of the rectified
// average a sine of that peak would give). Leakage sits well below it.
const double lowShareOfWhole = 0.3;
const double melodyShareOfWhole = 0.3 * 2.0 / M_PI;
const double onsetShareOfWhole = 0.1;

// Anything smaller is 0: no denormal reaches a meter.
const double meterFloor = 1e-9;
// A follower this low has fallen silent; stopping it there keeps it out of denormals.
const double followerFloor = 1e-15;

// An envelope that takes each new peak at once and otherwise falls by `release` a sample.
void follow(double& peak, double x, double release)
{
    peak = std::max(std::fabs(x), peak * release);
    if (peak < followerFloor)
        peak = 0.0;
}

void setSmoother(stk::OnePole& pole, double seconds)
{
    pole.ignoreSampleRateChange();
    pole.setPole(std::exp(-1.0 / (seconds * ListenAnalyser::sampleRate)));
}

}  // namespace

ListenAnalyser::ListenAnalyser(Sink sink)
    : sink_(std::move(sink)),
      lowRelease_(std::exp(-1.0 / (lowReleaseSeconds * sampleRate))),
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
    lowBand_[0].lowPassStop(6, bassStopHz, bassStopDb, fs);
    lowBand_[1].highPassStop(6, lowStopBelowHz, lowEdgesStopDb, fs).lowPassStop(6, lowStopAboveHz, lowEdgesStopDb, fs);
    lowBand_[2].highPassStop(6, lowMidStopBelowHz, lowEdgesStopDb, fs).lowPass(4, lowMidTopHz, fs);
    melodyBand_.highPass(8, melodyBottomHz, fs).lowPass(4, melodyTopHz, fs);
    setSmoother(melodyEnvelope_, melodyEnvelopeSeconds);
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

    static constexpr int lowMeter[lowBands] = {LevelMeters::rootDrone, LevelMeters::fifthOctaveDrones,
                                               LevelMeters::highDrone};
    for (int b = 0; b < lowBands; ++b) {
        follow(lowPeak_[b], lowBand_[b].tick(whole), lowRelease_);
        double& peak = hopPeak_[lowMeter[b]];
        peak = std::max(peak, lowPeak_[b]);
    }
    const double melody = melodyEnvelope_.tick(std::fabs(melodyBand_.tick(whole)));
    hopPeak_[LevelMeters::sitar] = std::max(hopPeak_[LevelMeters::sitar], melody);

    follow(onsetFast_, onsetHighPass_.tick(whole), onsetRelease_);
    const double onset = std::max(0.0, onsetFast_ - onsetSlow_.tick(onsetFast_));
    hopPeak_[LevelMeters::tabla] = std::max(hopPeak_[LevelMeters::tabla], onset);
}

double ListenAnalyser::gain(int meter) const
{
    const double share = meter == LevelMeters::tabla   ? onsetShareOfWhole
                         : meter == LevelMeters::sitar ? melodyShareOfWhole
                                                       : lowShareOfWhole;
    const double loud = std::max(loud_[meter].level(), share * loud_[broadPeak].level());
    return MusicMeterRanges::p95[meter] / loud;
}

void ListenAnalyser::finishHop()
{
    const std::array<double, levelCount> levels = hopPeak_;
    hopPeak_.fill(0.0);
    // Loud moments are judged over a block, as our music's ranges were: a lone click
    // fills one hop of a block, and the block's peak holds it as our meters would.
    recent_[hops_ % blockHops] = levels;
    std::array<double, levelCount> block{};
    for (const auto& hop : recent_)
        for (int l = 0; l < levelCount; ++l)
            block[l] = std::max(block[l], hop[l]);
    if (block[broadPeak] >= gateLevel)
        for (int l = 0; l < levelCount; ++l)
            loud_[l].update(block[l]);

    std::array<double, levelCount> shown = levels;
    for (std::int64_t i = 1; i < bassHops && i <= hops_; ++i)
        shown[LevelMeters::rootDrone] =
            std::max(shown[LevelMeters::rootDrone], recent_[(hops_ - i) % blockHops][LevelMeters::rootDrone]);

    const bool heard = levels[broadPeak] >= gateLevel;
    // This slot last held the reading of decayHops hops ago.
    LevelMeters& meters = decayRing_[hops_ % decayHops];
    for (int k = 0; k < LevelMeters::count; ++k) {
        const double fresh = heard ? std::min(MusicMeterRanges::max[k], gain(k) * shown[k]) : 0.0;
        const double value = std::max(0.7 * meters[k], fresh);
        meters[k] = value < meterFloor ? 0.0 : value;
    }
    ++hops_;
    sink_(ListenReading{frames_, meters});
}
