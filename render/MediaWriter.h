// A video file being written: the container, the picture's stream and the sound's.
// Open, write frames and sound in any order close in time (the container interleaves
// them), then finish: the encoders are drained and the trailer written, without which a
// file does not play. One thread at a time.
#pragma once
#include <cstdint>
#include <string>

#include "render/AudioStream.h"
#include "render/VideoFormat.h"
#include "render/VideoStream.h"

struct MediaSettings {
    int width = 0, height = 0, fps = 0;
    int audioRate = 0, audioChannels = 0;  // the sound as it is handed in
};

class MediaWriter {
public:
    MediaWriter() = default;
    // Closes the file if it is still open; it is then incomplete.
    ~MediaWriter();
    MediaWriter(const MediaWriter&) = delete;
    MediaWriter& operator=(const MediaWriter&) = delete;

    // Sets up both encoders, then opens `path` for writing and writes the header. The
    // path is a file's, whatever it holds (a colon, "file:"), never a URL.
    bool open(const std::string& path, const VideoFormat& format, const MediaSettings& settings);
    // One frame of OpenGL's RGBA read-back, bottom row first.
    bool writeFrame(const std::uint8_t* rgba);
    // Interleaved float sound at the settings' rate and channels.
    bool writeSound(const float* samples, long frames);
    bool finish();
    // What went wrong, as one clause.
    const std::string& error() const { return error_; }
    long framesWritten() const { return video_.frames(); }
    // The sound as encoded: its rate, and the samples given to the encoder at that rate.
    int soundRate() const { return audio_.rate(); }
    std::int64_t soundSamples() const { return audio_.samplesEncoded(); }

private:
    struct AVFormatContext* file_ = nullptr;
    int fd_ = -1;
    VideoStream video_;
    AudioStream audio_;
    bool headerWritten_ = false;
    std::string error_;
};
