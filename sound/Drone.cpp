// Drone construction and settings; the per-sample tick is inline in the header.
#include "sound/Drone.h"

#include "common/StderrLines.h"

using stk::StkFloat;

Drone::Drone(StkFloat lowestFrequency)
{
    length_ = static_cast<int>(stk::Stk::sampleRate() / lowestFrequency + 1);
    loopGain_ = 0.999;
    delayLine_ = new stk::DelayA(length_ * 0.5, length_);
    loopFilter_ = new stk::OneZero();
    noise_ = new stk::Noise();
    envelope_ = new stk::ADSR();
    // Sustain is set before the decay rate is derived, so the fall is 1 / (0.5 s * rate).
    envelope_->setAllTimes(2.0, 0.5, 0.0, 0.5);
    clear();
}

Drone::~Drone()
{
    delete delayLine_;
    delete loopFilter_;
    delete envelope_;
    delete noise_;
}

void Drone::clear()
{
    delayLine_->clear();
    loopFilter_->clear();
}

void Drone::setFrequency(StkFloat frequency)
{
    if (!(frequency > 0.0)) {
        sayOnStderr("Drone: setFrequency parameter is less than or equal to zero!");
        frequency = 220.0;
    }
    StkFloat delay = stk::Stk::sampleRate() / frequency - 0.5;
    if (delay <= 0.0)
        delay = 0.3;
    else if (delay > length_)
        delay = length_;
    delayLine_->setDelay(delay);

    loopGain_ = 0.997 + frequency * 0.000002;
    if (loopGain_ >= 1.0)
        loopGain_ = 0.99999;
}

void Drone::pluck(StkFloat)
{
    envelope_->keyOn();
}

void Drone::noteOn(StkFloat frequency, StkFloat amplitude)
{
    setFrequency(frequency);
    pluck(amplitude);
}

void Drone::noteOff(StkFloat amplitude)
{
    loopGain_ = 1.0 - amplitude;
    if (loopGain_ < 0.0) {
        sayOnStderr("Drone: noteOff amplitude greater than 1.0!");
        loopGain_ = 0.0;
    } else if (!(loopGain_ <= 1.0)) {
        // A NaN goes with the low amplitudes, as setFrequency's does: left in the loop it
        // would sound as NaN for ever, and through the reverberators so would the mix.
        sayOnStderr("Drone: noteOff amplitude less than or zero!");
        loopGain_ = 0.99999;
    }
}

stk::StkFrames& Drone::tick(stk::StkFrames& frames, unsigned int channel)
{
    const unsigned int step = frames.channels();
    StkFloat* sample = &frames[channel];
    for (unsigned int i = 0; i < frames.frames(); ++i, sample += step)
        *sample = tick();
    return frames;
}
