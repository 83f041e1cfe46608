// The picture's stream: frames read back from OpenGL (RGBA, bottom row first) turned
// into the encoder's YUV, upright, and encoded at a fixed rate, frame k at k / fps.
#pragma once
#include <cstdint>
#include <string>

#include "render/EncodedStream.h"
#include "render/VideoFormat.h"

class VideoStream {
public:
    VideoStream() = default;
    ~VideoStream();
    VideoStream(const VideoStream&) = delete;
    VideoStream& operator=(const VideoStream&) = delete;

    // Adds the stream to `file` and opens its encoder; false with the reason.
    bool open(AVFormatContext* file, const VideoFormat& format, int width, int height, int fps,
              std::string& error);
    // Encodes the next frame.
    bool write(const std::uint8_t* rgba, std::string& error);
    // Drains the encoder.
    bool finish(std::string& error);
    long frames() const { return frames_; }

private:
    EncodedStream stream_;
    AVFrame* frame_ = nullptr;
    int width_ = 0, height_ = 0;
    int bands_ = 1;  // converted at once
    long frames_ = 0;
};
