// The sound device output: the music's frames go into a SampleRing that a stream to the
// desktop's sound server plays from its own thread. A supervisor thread owns every call
// that can block on the server: it connects, watches the stream, and when the server
// is lost, stuck or not there yet, abandons the stream and tries again every two
// seconds. Meanwhile the ring drains on the steady clock, so the music goes on silently
// at its own pace and resumes through the next stream from where it is. One line on
// stderr says when the sound is lost, one when it is back.
#pragma once
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>
#include <thread>

#include "sound/PacedOutput.h"
#include "sound/SampleRing.h"

class RtAudioOutput : public PacedOutput {
public:
    static constexpr unsigned int blockFrames = 1024;
    // Room for the one-second pre-roll on top of the lead.
    static constexpr std::uint64_t capacityFrames = 65536;

    explicit RtAudioOutput(double sampleRate = 22050.0);
    // Stops the supervisor; a healthy stream is closed within a short bound, a stuck one
    // is left behind.
    ~RtAudioOutput() override;
    RtAudioOutput(const RtAudioOutput&) = delete;
    RtAudioOutput& operator=(const RtAudioOutput&) = delete;

    void tickFrame(const double frame[2]) override;

    // True while a stream plays the music.
    bool playing() const;
    // True while the music goes on without a stream (none yet, lost, or stuck).
    bool silent() const;
    // Buffers a stream asked for when the ring could not fill them.
    std::uint64_t underruns() const;
    // Frames dropped because the ring was full.
    std::uint64_t overflows() const { return overflows_; }

    // The supervisor's shared state; opaque outside the output.
    struct Link;

protected:
    double queuedFrames() override;

private:
    using Clock = std::chrono::steady_clock;
    void startSupervisor();

    std::shared_ptr<Link> link_;
    std::thread supervisor_;
    bool supervising_ = false;
    Clock::time_point supervisorStart_;
    std::uint64_t overflows_ = 0;
    // The silent clock: where it has played to, and when it last moved.
    bool clockRunning_ = false;
    double clockPlayed_ = 0.0;
    Clock::time_point clockLast_;
};
