// Where the listener stands in the music: published by the thread that feeds the sound
// server, each time the server reports its timing (or the silent drain moves on), and
// read by the drawing thread without a lock, which extrapolates it to any moment.
#pragma once
#include <atomic>
#include <cstdint>

struct PlayPoint {
    double frame = 0.0;        // the frame the server reads (plays into its sink) at stampNs
    double latency = 0.0;      // frames between that and what is heard
    std::int64_t stampNs = 0;  // steady clock; 0 until something was published
    bool advancing = false;    // reading moves on at the sample rate

    // The frame read at steadyNs: moving on from the stamp while advancing, never past
    // `limit` (what was written) nor further than `maxAheadSeconds` from the stamp, so a
    // server that stops reporting cannot run the clock away.
    double readAt(std::int64_t steadyNs, double sampleRate, double limit,
                  double maxAheadSeconds = 0.25) const;
    // The frame heard at steadyNs.
    double heardAt(std::int64_t steadyNs, double sampleRate, double limit) const
    {
        return readAt(steadyNs, sampleRate, limit) - latency;
    }
};

// One writer, any readers; a reader never waits for the writer.
class PlayClock {
public:
    void publish(const PlayPoint& point);
    PlayPoint read() const;

private:
    std::atomic<std::uint32_t> sequence_{0};
    std::atomic<double> frame_{0.0};
    std::atomic<double> latency_{0.0};
    std::atomic<std::int64_t> stampNs_{0};
    std::atomic<bool> advancing_{false};
};

// The steady clock in nanoseconds, the unit of the stamps.
std::int64_t steadyNowNs();
