// An output that plays nothing but keeps the real-time pace, so the pictures move at
// their normal speed with no sound at all: tests and benchmarks.
#pragma once
#include <chrono>
#include <cstdint>

#include "soundserver/PacedOutput.h"

/// Drops every frame; its queue drains at the sample rate on the steady clock.
class SilentPacedOutput : public PacedOutput {
public:
    explicit SilentPacedOutput(double sampleRate = 22050.0, int blockFrames = 1024);
    void tickFrame(const double frame[2]) override;
    // As `frames` calls of tickFrame: a clock with nothing to play need not hand frames.
    void skipFrames(std::uint64_t frames) { written_ += frames; }
    double heardFrame(std::int64_t steadyNs) override;

protected:
    double queuedFrames() override;

private:
    using Clock = std::chrono::steady_clock;
    std::uint64_t written_ = 0;
    double played_ = 0.0;
    Clock::time_point last_;
    bool running_ = false;
};
