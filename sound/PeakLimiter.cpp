// PeakLimiter construction; the per-frame tick is inline in the header.
#include "sound/PeakLimiter.h"

namespace {

constexpr double attackSeconds = 0.0005;
constexpr double releaseDbPerSecond = 20.0;

double amplitude(double db)
{
    return std::pow(10.0, db / 20.0);
}

}  // namespace

PeakLimiter::PeakLimiter(double sampleRate, double thresholdDb, double ceilingDb)
    : threshold_(amplitude(std::min(thresholdDb, ceilingDb))),
      ceiling_(amplitude(ceilingDb)),
      attack_(1.0 - std::exp(-1.0 / (attackSeconds * sampleRate))),
      release_(amplitude(releaseDbPerSecond / sampleRate))
{
}
