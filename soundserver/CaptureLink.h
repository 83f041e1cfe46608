// What a listener and the sound server's thread share about one capture of what the
// desktop plays: the monitor of the default output, as mono at 22050 Hz. The server
// thread writes the samples into the ring and keeps the clock that tells when each is
// heard, counting frames as the ring does; the listener reads both on its own thread. The
// listener lets go of it when it is done; the server thread closes the stream at its next
// turn.
#pragma once
#include <atomic>
#include <cstdint>

#include "soundserver/SampleRing.h"
#include "soundserver/SharedClock.h"

struct CaptureLink {
    static constexpr double sampleRate = 22050.0;
    // Three seconds: longer than any sink's latency, and than a listener's pause between
    // frames. When the listener is away longer (a minimised window) what does not fit is
    // dropped, and the clock counts on without it.
    static constexpr std::uint64_t capacityFrames = 65536;

    CaptureLink() : samples(capacityFrames, 1) {}

    SampleRing samples;
    SharedClock clock;  // the ring's frame count, against the steady time it is heard
    std::atomic<bool> wanted{true};
};
