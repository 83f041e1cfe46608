// The frame clock the content animates by: seconds since its start, in whole
// milliseconds, read from a monotonic high-resolution counter. One clock serves the
// whole process, so a scene built after a mode switch continues on the same time line.
#pragma once
#include <cstdint>

class FrameClock {
public:
    using Counter = std::uint64_t (*)();

    // The steady counter in nanoseconds unless a scripted one is given.
    explicit FrameClock(Counter counter = nullptr, std::uint64_t frequency = 0);

    bool started() const { return started_; }
    // Remembers the current count as time zero; later calls change nothing.
    void start();
    // Seconds since start, truncated to whole milliseconds; 0 before start.
    float seconds() const;

    // The one clock of the program.
    static FrameClock& process();

private:
    Counter counter_;
    std::uint64_t frequency_;
    bool started_ = false;
    std::uint64_t startCount_ = 0;
};
