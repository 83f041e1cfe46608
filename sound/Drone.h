// Drone: a string loop (allpass-interpolated delay closed through a one-zero lowpass)
// excited by enveloped white noise; it holds the chord under the music.
// Depends on STK's DelayA, OneZero, Noise and ADSR.
#pragma once
#include <stk/ADSR.h>
#include <stk/DelayA.h>
#include <stk/Instrmnt.h>
#include <stk/Noise.h>
#include <stk/OneZero.h>

/// A noise-bowed string. Each strike swells the noise for two seconds and fades it in
/// half a second; the loop then rings on at its pitch, dying away slowly.
class Drone : public stk::Instrmnt {
public:
    // Builds a silent voice whose pitch can go down to about lowestFrequency.
    explicit Drone(stk::StkFloat lowestFrequency);
    ~Drone() override;

    // Zeroes the loop; the envelope and noise are left alone.
    void clear() override;
    // Tunes the loop and sets loopGain; a non-positive frequency becomes 220 Hz.
    void setFrequency(stk::StkFloat frequency) override;
    // Starts the envelope's attack; the amplitude plays no part.
    void pluck(stk::StkFloat amplitude);
    // setFrequency, then pluck.
    void noteOn(stk::StkFloat frequency, stk::StkFloat amplitude) override;
    // loopGain = 1 - amplitude, kept within 0 and 0.99999 when out of range (NaN: 0.99999).
    void noteOff(stk::StkFloat amplitude) override;

    // The next output sample.
    stk::StkFloat tick(unsigned int channel = 0) override;
    // Fills one channel of frames with successive samples.
    stk::StkFrames& tick(stk::StkFrames& frames, unsigned int channel = 0) override;

    // Largest loop delay in samples, fixed at construction.
    int length() const { return length_; }
    // Feedback gain of the loop.
    stk::StkFloat loopGain() const { return loopGain_; }
    // The loop's current delay in samples.
    stk::StkFloat delay() const { return delayLine_->getDelay(); }

private:
    stk::DelayA* delayLine_;
    stk::OneZero* loopFilter_;
    stk::ADSR* envelope_;
    stk::Noise* noise_;
    int length_;
    stk::StkFloat loopGain_;
};

inline stk::StkFloat Drone::tick(unsigned int)
{
    const stk::StkFloat previous = delayLine_->lastOut();
    const stk::StkFloat filtered = loopFilter_->tick(previous * loopGain_);
    const stk::StkFloat n = noise_->tick();
    const stk::StkFloat e = envelope_->tick();
    lastFrame_[0] = delayLine_->tick(e * n * 0.005 + filtered);
    return lastFrame_[0];
}
