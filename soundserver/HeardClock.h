// Where the ear stands in a stream, as one smooth line: stream frame against steady time.
// The server's timing replies are coarse (its read or write index moves in steps of its
// own period), they arrive late and in bursts; re-stamping the position at each reply
// would make whatever follows it (the frames' pace, the meters shown) jump with them.
// A delay-locked loop filters them instead: locked to the nominal sample rate, it
// corrects phase and rate a little at each reply, starting wide to lock quickly and
// narrowing to smooth the jitter. A jump far beyond any jitter (a move to another
// output, a restart after an underrun) is taken at once. Pure arithmetic.
#pragma once
#include <cstdint>

// The clock's line at one moment: the frame heard at stampNs, and how fast it moves on.
struct ClockLine {
    double frame = 0.0;
    std::int64_t stampNs = 0;  // steady clock; 0 while nothing is known
    double ratio = 1.0;        // frames per nominal frame time
    bool advancing = false;    // false: the stream stands (not started, prebuffering)
    double latency = 0.0;      // playback: frames between the server's reading and the ear

    bool known() const { return stampNs != 0; }
    // The frame heard at steadyNs, extrapolated at most `maxAheadSeconds` past the stamp,
    // so a server that stops answering cannot run the clock away.
    double frameAt(std::int64_t steadyNs, double sampleRate, double maxAheadSeconds = 0.5) const;
    // The steady time at which `at` is heard; frames before the stamp of a standing
    // stream count as heard at the stamp.
    std::int64_t timeOf(double at, double sampleRate) const;
};

class HeardClock {
public:
    // Beyond `relockSeconds` the line jumps instead of slewing: no server's period comes
    // close, and an output whose latency changes (a stream joins that asks for less) is
    // followed at once.
    explicit HeardClock(double sampleRate, double relockSeconds = 0.2);

    // A timing reply: at steadyNs the frame being heard was `frame`; `advancing` false
    // when the server said the stream does not play.
    void observe(std::int64_t steadyNs, double frame, bool advancing);
    // The frames are counted `by` higher (or lower) from now on.
    void shift(double by) { line_.frame += by; }
    // Forgets everything: the next reply starts the line afresh.
    void reset();
    const ClockLine& line() const { return line_; }
    double sampleRate() const { return rate_; }

private:
    double rate_;
    double relockSeconds_;
    ClockLine line_;
    bool locked_ = false;
    int updates_ = 0;
};
