// The timing of one stream, on the sound server's thread, for playback and capture alike:
// asks the server at an interval where the stream stands, watches that an answer comes,
// and turns each answer into the frame heard at the moment of the answer, fed to the
// stream's clock and published for the other threads. Frames are counted as the link
// counts them: the stream's index 0 is the link's `firstFrame`.
#pragma once
#include <cstdint>

#include "soundserver/HeardClock.h"
#include "soundserver/SharedClock.h"

struct pa_stream;
struct pa_operation;
struct pa_timing_info;

class StreamTiming {
public:
    enum class Direction { playback, capture };
    StreamTiming(Direction direction, double sampleRate, std::int64_t intervalNs, SharedClock& shared);
    ~StreamTiming();
    StreamTiming(const StreamTiming&) = delete;
    StreamTiming& operator=(const StreamTiming&) = delete;

    // A stream that just became ready; the clock starts afresh with its first answer.
    void begin(pa_stream* stream, double firstFrame, std::int64_t now);
    // Forgets the stream; a question still out is cancelled.
    void end();
    // One turn: asks again when the interval is up. False when a question has gone
    // unanswered for `answerLimitNs`: the server does not answer.
    bool service(std::int64_t now);
    // The server's read index (playback) or write index (capture) in the last answer, in
    // frames of the stream, and when it last moved on.
    double lastIndex() const { return lastIndex_; }
    std::int64_t lastProgressNs() const { return lastProgressNs_; }
    // `frames` of the stream are not counted by the link (dropped): later stream frames
    // map that much lower.
    void skip(double frames);
    // Latency the server has but does not report, counted from its next answer on.
    void setUnreportedLatency(double usec) { unreportedUsec_ = usec; }
    // Publishes a line that does not come from the server (the silent drain).
    void publish(const ClockLine& line);

    static constexpr std::int64_t answerLimitNs = 1'000'000'000;

    // The frame of the stream heard at the answer's moment: libpulse's own arithmetic for
    // a stream's time, without its transport term, since the moment taken is the server's
    // own (the answer's timestamp) rather than its arrival.
    static double heardIndex(const pa_timing_info& timing, bool playback, double frameBytes, double sampleRate);

private:
    void answered(bool success);

    Direction direction_;
    double rate_;
    std::int64_t intervalNs_;
    SharedClock& shared_;
    HeardClock clock_;
    pa_stream* stream_ = nullptr;
    pa_operation* request_ = nullptr;
    double firstFrame_ = 0.0;
    std::int64_t askedNs_ = 0;
    double lastIndex_ = -1.0;
    std::int64_t lastProgressNs_ = 0;
    double latency_ = -1.0;  // smoothed; negative until the first answer
    double unreportedUsec_ = 0.0;
};
