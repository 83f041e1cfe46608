// The sound's stream: interleaved float samples at their own rate and channel count,
// resampled to the encoder's rate, format and stereo, and handed to the encoder in
// frames of exactly the size it asks for; only the last may be short, and only where
// the encoder takes a short last frame (else it is made up with silence).
#pragma once
#include <cstdint>
#include <string>

#include "render/EncodedStream.h"
#include "render/VideoFormat.h"

struct AVAudioFifo;
struct SwrContext;

class AudioStream {
public:
    AudioStream() = default;
    ~AudioStream();
    AudioStream(const AudioStream&) = delete;
    AudioStream& operator=(const AudioStream&) = delete;

    // Adds the stream to `file` and opens its encoder for sound of `rate` and `channels`.
    bool open(AVFormatContext* file, const VideoFormat& format, int rate, int channels,
              std::string& error);
    // Takes `frames` interleaved frames.
    bool write(const float* samples, long frames, std::string& error);
    // Resamples what is left, encodes the last frame and drains the encoder.
    bool finish(std::string& error);
    // The encoder's rate, and the samples encoded so far at that rate.
    int rate() const;
    std::int64_t samplesEncoded() const { return samples_; }

private:
    // Encodes whole frames from the FIFO; with `last`, what remains too.
    bool encodeFrames(bool last, std::string& error);

    EncodedStream stream_;
    SwrContext* resampler_ = nullptr;
    AVAudioFifo* fifo_ = nullptr;
    AVFrame* frame_ = nullptr;
    std::uint8_t** converted_ = nullptr;
    int convertedCapacity_ = 0;
    int inChannels_ = 0;
    int frameSize_ = 0;
    bool shortLastFrame_ = false;
    std::int64_t samples_ = 0;
};
