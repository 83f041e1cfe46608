// One stream to the desktop's sound server through RtAudio, playing a SampleRing from
// RtAudio's own thread. Every call that can block on the server (connect, start, stop,
// close) belongs on a thread other than the drawing thread: a stuck server holds
// RtAudio's lock inside a blocked write, and whoever asks for it waits with it.
#pragma once
#include <atomic>
#include <memory>
#include <mutex>
#include <string>

#include <RtAudio.h>

#include "sound/SampleRing.h"

class RtAudioStream {
public:
    static constexpr unsigned int channels = 2;
    static constexpr unsigned int bufferFrames = 2048;
    static constexpr unsigned int numberOfBuffers = 4;

    // Connects to the default output and starts playing the ring as stream number
    // `id` (non-zero) once the ring names it its player. Null, with the reason in
    // *error, when there is no server or it refuses.
    static std::unique_ptr<RtAudioStream> open(std::shared_ptr<SampleRing> ring, int id,
                                               double sampleRate, std::string* error);
    // Stops and closes the stream, on this thread.
    ~RtAudioStream();
    RtAudioStream(const RtAudioStream&) = delete;
    RtAudioStream& operator=(const RtAudioStream&) = delete;

    // True once RtAudio reported an error on the stream.
    bool failed() const { return failed_.load(); }
    std::string errorText() const;
    int id() const { return id_; }

    // Closes the stream on a thread of its own that nobody waits for: a stream stuck in
    // a frozen server is left to it.
    static void abandon(std::unique_ptr<RtAudioStream> stream);

private:
    RtAudioStream(std::shared_ptr<SampleRing> ring, int id);
    bool openAndStart(double sampleRate, std::string* error);
    void fail(const std::string& text);
    static int onAudio(void* out, void* in, unsigned int frames, double streamTime,
                       RtAudioStreamStatus status, void* self);
    static void onError(RtAudioError::Type type, const std::string& text);

    std::shared_ptr<SampleRing> ring_;
    const int id_;
    std::unique_ptr<RtAudio> audio_;
    std::atomic<bool> failed_{false};
    mutable std::mutex errorMutex_;
    std::string errorText_;
};
