// GainRamp's settings; the per-sample tick is inline in the header.
#include "sound/GainRamp.h"

#include <algorithm>

GainRamp::GainRamp(int glideSamples) : glideSamples_(std::max(1, glideSamples)) {}

void GainRamp::set(double gain)
{
    gain_ = target_ = gain;
    left_ = 0;
}

void GainRamp::glideTo(double gain)
{
    target_ = gain;
    step_ = (gain - gain_) / glideSamples_;
    left_ = glideSamples_;
}
