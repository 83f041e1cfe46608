// A coarse copy of the frame in the back buffer, for the flash guard: single pixels on a
// grid `across` wide and as many down as keep its cells square, read a row at a time, so
// a frame costs a few dozen short reads rather than the whole picture. Each row is one
// read, and the reads are what cost, so the grid is as coarse as the flash rule allows:
// a field of view is still 16 x 12 cells. (Shrinking the frame by a framebuffer blit
// first cost more than the rows on the software renderer.)
#pragma once
#include <cstdint>
#include <vector>

class FrameProbe {
public:
    static constexpr int defaultAcross = 48;
    explicit FrameProbe(int across = defaultAcross) : across_(across) {}
    // Frees its pixel buffers: the context they were made in must be current, as it is
    // when the scene goes before its window.
    ~FrameProbe();
    FrameProbe(const FrameProbe&) = delete;
    FrameProbe& operator=(const FrameProbe&) = delete;

    // Reads the back buffer's rectangle x, y, width, height (window pixels from the
    // bottom left); false for an empty one. The GL context must be current.
    bool read(int x, int y, int width, int height);
    // The same without waiting for the frame to be drawn: this frame's rows go into a
    // pixel buffer, and the frame queued before, stamped `stamp` then, is handed out
    // (true) once it is there. A read waits for the drawing to finish, which costs a
    // heavy setting its overlap of drawing and the next frame's work. Where the context
    // has no pixel buffers it reads at once.
    bool readQueued(int x, int y, int width, int height, double stamp);
    double stamp() const { return stamp_; }
    // The grid as packed RGB, top row first, and its size.
    const std::uint8_t* rgb() const { return rgb_.data(); }
    int width() const { return grid_.width; }
    int height() const { return grid_.height; }

private:
    struct Size {
        int width, height;
    };
    Size gridSize(int width, int height) const;
    // One row of `width` pixels through each of `rows` cell centres, to the address `to`,
    // or to that offset in the pixel buffer bound.
    static void readRows(int x, int y, int width, int height, int rows, std::uintptr_t to);
    // The grid of `size` from rows read as readRows reads them.
    void sampleRows(const std::uint8_t* rows, int width, Size size);

    int across_;
    unsigned buffers_[2] = {0, 0};
    int pixelBuffers_ = -1;  // -1 not yet asked, 0 none, 1 there
    int queued_ = -1;        // buffer holding the frame queued before, or -1
    int queuedWidth_ = 0;
    Size queuedGrid_{0, 0};
    double queuedStamp_ = 0.0, stamp_ = 0.0;
    std::size_t bufferBytes_[2] = {0, 0};
    std::vector<std::uint8_t> row_;
    std::vector<std::uint8_t> rgb_;
    Size grid_{0, 0};
};
