// PeakLimiter: the last stage before the speakers, so a raised volume never clips.
// Depends on nothing but the standard library.
#pragma once
#include <algorithm>
#include <cmath>

/// A stereo peak limiter without lookahead. Above its threshold the gain falls fast
/// (about half a millisecond) and recovers slowly (20 dB a second); a sample that would
/// still pass the ceiling lowers the gain at once, so none ever does. Below the
/// threshold, with the gain at rest, a frame passes bit for bit: the mix at 0 dB peaks
/// some 8 dB under the default threshold. No lookahead: a delay would move the sound
/// against the picture, which follows the music's own meters.
class PeakLimiter {
public:
    // Threshold and ceiling in dBFS, at the given sample rate.
    explicit PeakLimiter(double sampleRate = 22050.0, double thresholdDb = -4.0,
                         double ceilingDb = -1.1);

    // Back to rest: gain 1.
    void reset() { gain_ = 1.0; }
    // Limits one stereo frame in place; both channels take the same gain.
    void tick(double frame[2]);
    // The gain applied to the last frame, 1 at rest.
    double gain() const { return gain_; }
    // The ceiling no sample passes, as a linear amplitude.
    double ceiling() const { return ceiling_; }

private:
    double threshold_;
    double ceiling_;
    double attack_;   // share of the distance to the wanted gain closed per sample
    double release_;  // factor the gain recovers by per sample
    double gain_ = 1.0;
};

inline void PeakLimiter::tick(double frame[2])
{
    const double peak = std::max(std::abs(frame[0]), std::abs(frame[1]));
    const double wanted = peak > threshold_ ? threshold_ / peak : 1.0;
    if (wanted < gain_)
        gain_ += (wanted - gain_) * attack_;
    else if (gain_ < 1.0)
        gain_ = std::min(wanted, gain_ * release_);
    if (peak * gain_ > ceiling_)
        gain_ = ceiling_ / peak;
    // At rest the gain is exactly 1, and the frame passes unchanged.
    frame[0] *= gain_;
    frame[1] *= gain_;
}
