// Frames and swarm steps a second, over the last second, for the statistics overlay.
#pragma once
#include <array>
#include <cstdint>

class RateCounter {
public:
    // A frame was shown at steadyNs, with `steps` steps taken in all so far.
    void frame(std::int64_t steadyNs, long steps);
    // Over the second before the latest frame; 0 until two frames are in it.
    double framesPerSecond() const;
    double stepsPerSecond() const;

private:
    struct Mark {
        std::int64_t ns = 0;
        long steps = 0;
    };
    // The mark `back` frames before the newest.
    const Mark& at(long back) const { return marks_[(count_ - 1 - back) % marks_.size()]; }
    // How many frames back the oldest mark within a second of the newest lies.
    long framesBackWithinSecond() const;

    // Enough for a second at 500 frames a second.
    std::array<Mark, 512> marks_{};
    long count_ = 0;
};
