// The queue between the music, written on the drawing thread, and whatever plays it: a
// sound server's stream on its own thread, or the steady clock while there is none.
// Shared, so a stream that is abandoned with its thread can never outlive it.
#pragma once
#include <atomic>
#include <chrono>
#include <cstdint>
#include <vector>

struct SampleRing {
    explicit SampleRing(std::uint64_t capacityFrames)
        : capacity(capacityFrames), samples(capacityFrames * 2, 0.0)
    {
    }

    const std::uint64_t capacity;
    std::vector<double> samples;                // interleaved stereo
    std::atomic<std::uint64_t> written{0};      // frames queued; the writer's alone
    std::atomic<std::uint64_t> consumed{0};     // frames taken by the player
    std::atomic<int> player{0};                 // the stream that may take frames, 0: none
    std::atomic<std::int64_t> lastTakeNs{0};    // when that stream last asked for frames
    std::atomic<std::uint64_t> takes{0};        // buffers the players asked for
    std::atomic<std::uint64_t> underruns{0};    // of those, the ones the queue could not fill

    // The steady clock in nanoseconds, the unit of lastTakeNs.
    static std::int64_t nowNs()
    {
        return std::chrono::duration_cast<std::chrono::nanoseconds>(
                   std::chrono::steady_clock::now().time_since_epoch())
            .count();
    }

    // Frames [consumed, written) into out (interleaved, `frames` long), zeros after them;
    // true when every frame was there.
    bool take(double* out, std::uint64_t frames);
};
