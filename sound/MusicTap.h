// What the music sends to its output, seen from beside it as it goes: the recorder's
// view of the music.
#pragma once
#include <cstdint>

class MusicTap {
public:
    virtual ~MusicTap() = default;
    // One stereo frame, just as it went to the output (volume and limiter applied).
    virtual void tickFrame(const double frame[2]) = 0;
    // The output was closed with its newest `frames` frames never heard.
    virtual void dropUnheard(std::uint64_t frames) = 0;
};
