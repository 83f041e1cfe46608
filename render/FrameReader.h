// Reads finished frames back from the framebuffer without waiting for each: a frame's
// pixels go into one of a ring of pixel-pack buffers, and a frame queued some frames
// earlier is mapped and handed out, so the read of one frame overlaps the drawing of
// the next. Rows come bottom first, 4 bytes a pixel (B, G, R, unused), the order the
// software renderer keeps them in. The GL context must be current in every call.
#pragma once
#include <cstdint>
#include <functional>

class FrameReader {
public:
    // The pixels of one frame, bottom row first, valid only during the call.
    using Sink = std::function<void(const std::uint8_t* pixels, long frame)>;

    FrameReader(int width, int height, int depth = 3);
    ~FrameReader();
    FrameReader(const FrameReader&) = delete;
    FrameReader& operator=(const FrameReader&) = delete;

    // Queues the read of the frame just drawn, numbered `frame`; hands the oldest queued
    // frame to `sink` once the ring is full. False when a frame could not be mapped.
    bool read(long frame, const Sink& sink);
    // Hands every queued frame to `sink`, oldest first; false as read().
    bool drain(const Sink& sink);
    std::size_t frameBytes() const { return bytes_; }

private:
    bool handOut(int slot, const Sink& sink);

    int width_, height_, depth_;
    std::size_t bytes_;
    unsigned buffers_[8] = {};
    long frames_[8] = {};
    int queued_ = 0;  // frames in the ring
    int next_ = 0;    // slot the next read goes into
};
