// An output that plays nothing but keeps the real-time pace, so the pictures move at
// their normal speed when there is no sound device or it has failed.
#pragma once
#include <chrono>
#include <cstdint>

#include "sound/AudioOutput.h"

/// Drops every frame; at each block boundary it waits until that many frames would
/// have played at the given rate.
class SilentPacedOutput : public AudioOutput {
public:
    explicit SilentPacedOutput(double sampleRate = 22050.0, int blockFrames = 1024);
    void tickFrame(const double frame[2]) override;

private:
    using Clock = std::chrono::steady_clock;
    double sampleRate_;
    int blockFrames_;
    std::uint64_t frames_ = 0;    // handed over since the clock was anchored
    Clock::time_point anchor_;
    bool anchored_ = false;
};
