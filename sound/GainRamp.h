// GainRamp: the music's volume as a gain that glides to each new value, so a change of
// volume makes no click. Depends on nothing but the standard library.
#pragma once

/// A gain that moves in a straight line to its target over a fixed number of samples,
/// then holds the target exactly.
class GainRamp {
public:
    // Glides take `glideSamples` samples (at least one).
    explicit GainRamp(int glideSamples = 441);

    // Jumps to gain at once: for a start, when nothing sounds yet.
    void set(double gain);
    // Glides from the present gain to gain.
    void glideTo(double gain);
    // The gain for the next sample.
    double tick();
    // The gain glided to, or held.
    double target() const { return target_; }

private:
    int glideSamples_;
    double gain_ = 1.0;
    double target_ = 1.0;
    double step_ = 0.0;
    int left_ = 0;
};

inline double GainRamp::tick()
{
    if (left_ > 0) {
        gain_ = --left_ > 0 ? gain_ + step_ : target_;
    }
    return gain_;
}
