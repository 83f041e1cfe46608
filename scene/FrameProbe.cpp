// See FrameProbe.h.
#define GL_GLEXT_PROTOTYPES 1
#include "scene/FrameProbe.h"

#include <GL/gl.h>
#include <GL/glext.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>

// Copies a coarse RGB grid out of the back buffer, at once through read or one call late through
// readQueued. Both take the grid from gridSize, let readRows fetch one full line per grid row, and
// let sampleRows pick the columns and turn the picture upright. The queued way alternates two
// pixel buffers: one takes this frame while the other, filled by an earlier call, is mapped.
FrameProbe::~FrameProbe()
{
    if (pixelBuffers_ > 0)
        glDeleteBuffers(2, buffers_);
}

FrameProbe::Size FrameProbe::gridSize(int width, int height) const
{
    const int across = std::min(across_, width);
    // 1920 x 1080 at 48 across gives 48 * 1080 / 1920 = 27 down. The clamp keeps one row for a
    // very flat picture and needs a height of at least 1, which both callers check first.
    const int down = std::clamp(static_cast<int>(std::lround(static_cast<double>(across) * height / width)), 1, height);
    return {across, down};
}

void FrameProbe::readRows(int x, int y, int width, int height, int rows, std::uintptr_t to)
{
    GLint alignment = 4;
    glGetIntegerv(GL_PACK_ALIGNMENT, &alignment);
    // The addresses step by width * 3 bytes, so rows are packed; the old alignment is put back
    // below.
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadBuffer(GL_BACK);
    for (int r = 0; r < rows; ++r) {
        // Through the cell centres.
        const int sourceRow = y + (2 * r + 1) * height / (2 * rows);
        glReadPixels(x, sourceRow, width, 1, GL_RGB, GL_UNSIGNED_BYTE,
                     reinterpret_cast<void*>(to + static_cast<std::uintptr_t>(r) * width * 3));
    }
    glPixelStorei(GL_PACK_ALIGNMENT, alignment);
}

void FrameProbe::sampleRows(const std::uint8_t* rows, int width, Size size)
{
    grid_ = size;
    rgb_.resize(static_cast<std::size_t>(size.width) * size.height * 3);
    // GL counts rows from the bottom, the grid from the top.
    for (int r = 0; r < size.height; ++r) {
        const std::uint8_t* row = rows + static_cast<std::size_t>(r) * width * 3;
        std::uint8_t* out = rgb_.data() + static_cast<std::size_t>(size.height - 1 - r) * size.width * 3;
        for (int c = 0; c < size.width; ++c) {
            // The column's centre: 1920 pixels into 48 columns takes pixel 20 first and pixel 1900
            // last.
            const std::uint8_t* in = row + static_cast<std::size_t>((2 * c + 1) * width / (2 * size.width)) * 3;
            std::copy(in, in + 3, out + 3 * c);
        }
    }
}

bool FrameProbe::readQueued(int x, int y, int width, int height, double stamp)
{
    if (width <= 0 || height <= 0)
        return false;
    if (pixelBuffers_ < 0) {
        // Pixel buffers are core from OpenGL 2.1.
        const char* version = reinterpret_cast<const char*>(glGetString(GL_VERSION));
        const double number = version ? std::atof(version) : 0.0;
        pixelBuffers_ = number >= 2.1 ? 1 : 0;
        if (pixelBuffers_)
            glGenBuffers(2, buffers_);
    }
    if (!pixelBuffers_) {
        stamp_ = stamp;
        return read(x, y, width, height);
    }
    // Queue this frame into the buffer the frame before does not hold.
    const int next = queued_ == 0 ? 1 : 0;
    const Size size = gridSize(width, height);
    const std::size_t bytes = static_cast<std::size_t>(width) * 3 * size.height;
    glBindBuffer(GL_PIXEL_PACK_BUFFER, buffers_[next]);
    // New storage only when the size changes. The queued frame sits in the other buffer, so a
    // resize does not lose it.
    if (bufferBytes_[next] != bytes) {
        glBufferData(GL_PIXEL_PACK_BUFFER, static_cast<GLsizeiptr>(bytes), nullptr, GL_STREAM_READ);
        bufferBytes_[next] = bytes;
    }
    // Into the bound buffer: the addresses are offsets in it.
    readRows(x, y, width, height, size.height, 0);
    // Hand out the frame queued before, drawn by now.
    bool handed = false;
    if (queued_ >= 0) {
        glBindBuffer(GL_PIXEL_PACK_BUFFER, buffers_[queued_]);
        // If mapping fails, the grid and stamp stay those of the last frame handed out.
        if (const void* rows = glMapBuffer(GL_PIXEL_PACK_BUFFER, GL_READ_ONLY)) {
            // The size this frame was queued with; the window may have changed since.
            sampleRows(static_cast<const std::uint8_t*>(rows), queuedWidth_, queuedGrid_);
            glUnmapBuffer(GL_PIXEL_PACK_BUFFER);
            stamp_ = queuedStamp_;
            handed = true;
        }
    }
    // While a pack buffer is bound, glReadPixels takes addresses as offsets, which would break
    // read.
    glBindBuffer(GL_PIXEL_PACK_BUFFER, 0);
    queued_ = next;
    queuedWidth_ = width;
    queuedGrid_ = size;
    queuedStamp_ = stamp;
    return handed;
}

bool FrameProbe::read(int x, int y, int width, int height)
{
    if (width <= 0 || height <= 0)
        return false;
    const Size size = gridSize(width, height);
    row_.resize(static_cast<std::size_t>(width) * 3 * size.height);
    readRows(x, y, width, height, size.height, reinterpret_cast<std::uintptr_t>(row_.data()));
    sampleRows(row_.data(), width, size);
    return true;
}
