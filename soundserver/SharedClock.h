// A stream's clock line as the other threads see it: published by the sound server's
// thread at each timing answer (or as the silent drain moves on), read by the drawing
// thread without a lock, which extrapolates it to any moment.
#pragma once
#include <atomic>
#include <cstdint>

#include "soundserver/HeardClock.h"

// One writer, any readers; a reader never waits for the writer.
class SharedClock {
public:
    void publish(const ClockLine& line);
    ClockLine read() const;

private:
    std::atomic<std::uint32_t> sequence_{0};
    std::atomic<double> frame_{0.0};
    std::atomic<std::int64_t> stampNs_{0};
    std::atomic<double> ratio_{1.0};
    std::atomic<bool> advancing_{false};
    std::atomic<double> latency_{0.0};
};

// The steady clock in nanoseconds, the unit of the stamps.
std::int64_t steadyNowNs();
