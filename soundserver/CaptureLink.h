// What a listener and the sound server's thread share about one capture of what the
// desktop plays: the monitor of the default output, as mono at 22050 Hz. The listener
// lets go of it when it is done; the server thread closes the stream at its next turn.
#pragma once
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <functional>

struct CaptureLink {
    static constexpr double sampleRate = 22050.0;

    // Called on the server thread with captured frames, and the steady time (ns) at
    // which the listener hears the last of them.
    using Deliver = std::function<void(const float* mono, std::size_t frames, std::int64_t heardNs)>;
    explicit CaptureLink(Deliver d) : deliver(std::move(d)) {}

    const Deliver deliver;
    std::atomic<bool> wanted{true};
};
