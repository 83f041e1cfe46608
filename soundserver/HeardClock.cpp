// Second-order delay-locked loop after Adriaensen's "Using a DLL to filter time": the
// error between a reply and the line's prediction nudges the phase by b·err and the rate
// by c·err per second, with b and c from the loop's bandwidth and the time since the last
// reply, so replies that come in a burst move the line little.
#include "soundserver/HeardClock.h"

#include <algorithm>
#include <cmath>

namespace {

// Wide for a quick lock, then narrow: a period's steps (tens of ms) are smoothed to well
// under a millisecond while a sound card's drift (a few hundred ppm) is still followed.
constexpr double startBandwidthHz = 2.0;
constexpr double settledBandwidthHz = 0.2;
// Replies over which the bandwidth narrows by e.
constexpr double narrowingReplies = 40.0;
// No real device is this far from its nominal rate.
constexpr double maxRateError = 0.005;

}  // namespace

double ClockLine::frameAt(std::int64_t steadyNs, double sampleRate, double maxAheadSeconds) const
{
    if (!advancing)
        return frame;
    const double since = std::min((steadyNs - stampNs) * 1e-9, maxAheadSeconds);
    return frame + since * sampleRate * ratio;
}

std::int64_t ClockLine::timeOf(double at, double sampleRate) const
{
    if (!advancing)
        return stampNs;
    return stampNs + static_cast<std::int64_t>(std::llround((at - frame) / (sampleRate * ratio) * 1e9));
}

HeardClock::HeardClock(double sampleRate, double relockSeconds) : rate_(sampleRate), relockSeconds_(relockSeconds) {}

void HeardClock::reset()
{
    line_ = ClockLine{};
    locked_ = false;
    updates_ = 0;
}

void HeardClock::observe(std::int64_t steadyNs, double frame, bool advancing)
{
    if (!advancing) {
        // A standing stream: the line waits where it is, and locks afresh when it moves.
        line_ = ClockLine{frame, steadyNs, 1.0, false};
        locked_ = false;
        return;
    }
    const double dt = (steadyNs - line_.stampNs) * 1e-9;
    if (locked_ && dt <= 0.0)
        return;  // an older reply than the line's: it says nothing new
    const double predicted = line_.frameAt(steadyNs, rate_, dt);
    const double error = frame - predicted;
    if (!locked_ || std::fabs(error) > relockSeconds_ * rate_) {
        line_ = ClockLine{frame, steadyNs, 1.0, true};
        locked_ = true;
        updates_ = 0;
        return;
    }
    const double bandwidth = settledBandwidthHz + (startBandwidthHz - settledBandwidthHz) *
                                                      std::exp(-updates_ / narrowingReplies);
    const double omega = 2.0 * M_PI * bandwidth * dt;
    const double b = std::min(0.7, std::sqrt(2.0) * omega);
    const double c = std::min(0.25, omega * omega);
    line_.frame = predicted + b * error;
    line_.stampNs = steadyNs;
    line_.ratio = std::clamp(line_.ratio + c * error / (rate_ * dt), 1.0 - maxRateError, 1.0 + maxRateError);
    ++updates_;
}
