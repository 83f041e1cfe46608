// The sound device output on RtAudio: stereo 64-bit frames at 22050 Hz into a ring that
// RtAudio's thread drains in 2048-frame buffers (4 buffers). It releases the caller one
// 1024-frame block at a time at an even pace, and survives a sound server that goes away:
// on the first stream error it stops the stream, says so once and plays on silently.
#pragma once
#include <atomic>
#include <chrono>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include <RtAudio.h>

#include "sound/AudioOutput.h"
#include "sound/SilentPacedOutput.h"

class RtAudioOutput : public AudioOutput {
public:
    static constexpr unsigned int channels = 2;
    static constexpr unsigned int bufferFrames = 2048;
    static constexpr unsigned int numberOfBuffers = 4;
    static constexpr unsigned int blockFrames = 1024;

    // Opens the default output device; null, with the reason in *error, when none opens.
    static std::unique_ptr<RtAudioOutput> open(double sampleRate, std::string* error);
    ~RtAudioOutput() override;
    RtAudioOutput(const RtAudioOutput&) = delete;
    RtAudioOutput& operator=(const RtAudioOutput&) = delete;

    void tickFrame(const double frame[2]) override;

    // True once the stream has failed and the output plays silently.
    bool silent() const { return silent_; }
    // Buffers the device asked for when the ring could not fill them.
    std::uint64_t underruns() const { return underruns_.load(); }

private:
    using Clock = std::chrono::steady_clock;
    explicit RtAudioOutput(double sampleRate);
    bool openStream(RtAudio::Api api, std::string* error);
    static int onAudio(void* out, void* in, unsigned int frames, double streamTime,
                       RtAudioStreamStatus status, void* self);
    static void onError(RtAudioError::Type type, const std::string& text);
    // Waits for the due time of the next block on the estimated playback clock.
    void paceBlock();
    // Waits for room in the ring; false when the stream failed meanwhile.
    bool waitForRoom();
    // Stops the stream after a failure, writes the one line, and turns silent.
    void fail(const std::string& reason);

    double sampleRate_;
    std::unique_ptr<RtAudio> audio_;
    std::vector<double> ring_;                  // capacity frames, interleaved
    std::uint64_t capacity_;
    std::atomic<std::uint64_t> written_{0};     // frames handed over
    std::atomic<std::uint64_t> consumed_{0};    // frames taken by the device
    std::atomic<std::int64_t> lastCallbackNs_{0};
    std::atomic<std::uint64_t> underruns_{0};
    std::atomic<bool> streamError_{false};
    std::mutex errorMutex_;
    std::string errorText_;
    bool started_ = false;
    bool silent_ = false;
    bool paced_ = false;
    Clock::time_point due_;
    SilentPacedOutput fallback_;
};
