// What the drawing thread's output and the sound server's thread share about one
// playback: the queue of frames, where the listener stands in it, and a few flags. The
// output lets go of it when it is destroyed; the server thread may hold it a little
// longer, until its stream is closed.
#pragma once
#include <atomic>
#include <cstdint>

#include "soundserver/SharedClock.h"
#include "soundserver/SampleRing.h"

struct PlaybackLink {
    PlaybackLink(double rate, std::uint64_t capacityFrames) : ring(capacityFrames), sampleRate(rate) {}

    SampleRing ring;
    const double sampleRate;
    SharedClock clock;  // the ring frame heard, against steady time
    std::atomic<bool> wanted{true};      // false once the output is gone
    std::atomic<bool> started{false};    // the pre-roll is queued: play, or drain
    std::atomic<bool> silenced{false};   // sound off: drain on the clock, no stream
    std::atomic<bool> streaming{false};  // a stream plays the ring now
    std::atomic<std::uint64_t> underruns{0};
};
