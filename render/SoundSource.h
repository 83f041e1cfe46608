// What a video's picture follows and its sound track carries: our music made on the spot,
// or a song. The sound's own moments decide the picture's: for a frame shown at t seconds,
// the meters heard at t and the swarm's steps due by then.
#pragma once
#include <string>
#include <vector>

#include "scene/FrameMoment.h"

class SoundSource {
public:
    virtual ~SoundSource() = default;

    // The sound as it goes into the file: interleaved float at this rate and channel count.
    virtual int rate() const = 0;
    virtual int channels() const = 0;
    // Makes the sound, and what the picture reads of it, reach `seconds`; false with the
    // reason when it cannot.
    virtual bool prepare(double seconds, std::string& error) = 0;
    // The moment of a frame shown at `seconds`, after prepare() reached it. Its meters stay
    // valid until the next prepare().
    virtual FrameMoment momentAt(double seconds) = 0;
    // Moves the sound made so far up to `seconds` into `out`, as whole frames; returns how
    // many frames. With `seconds` beyond the end, what is left.
    virtual long takeSound(double seconds, std::vector<float>& out) = 0;
};
