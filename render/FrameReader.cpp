// See FrameReader.h. Pixel-pack buffers are core since OpenGL 2.1.
#define GL_GLEXT_PROTOTYPES 1
#include "render/FrameReader.h"

#include <GL/gl.h>
#include <GL/glext.h>

#include <algorithm>

// Keeps a ring of pixel-pack buffers in which read() starts a transfer and handOut() later maps
// the result for the sink. next_ and queued_ describe the ring together, the oldest frame lying
// queued_ slots behind next_. With depth 3, frame 0 comes out during the read of frame 3, so
// drain() is needed for the last ones. The depth is clamped to the size of the fixed arrays.
FrameReader::FrameReader(int width, int height, int depth)
    : width_(width), height_(height), depth_(std::clamp(depth, 1, 8)),
      bytes_(static_cast<std::size_t>(width) * height * 4)
{
    glGenBuffers(depth_, buffers_);
    for (int i = 0; i < depth_; ++i) {
        glBindBuffer(GL_PIXEL_PACK_BUFFER, buffers_[i]);
        glBufferData(GL_PIXEL_PACK_BUFFER, static_cast<GLsizeiptr>(bytes_), nullptr, GL_STREAM_READ);
    }
    glBindBuffer(GL_PIXEL_PACK_BUFFER, 0);
}

FrameReader::~FrameReader()
{
    glDeleteBuffers(depth_, buffers_);
}

bool FrameReader::read(long frame, const Sink& sink)
{
    bool ok = true;
    // In a full ring the oldest slot is next_ itself, so it must be emptied before being
    // overwritten.
    if (queued_ == depth_)
        ok = handOut((next_ + depth_ - queued_) % depth_, sink);
    glBindBuffer(GL_PIXEL_PACK_BUFFER, buffers_[next_]);
    glPixelStorei(GL_PACK_ALIGNMENT, 4);
    // With a pack buffer bound, the null pointer is an offset into that buffer.
    glReadPixels(0, 0, width_, height_, GL_BGRA, GL_UNSIGNED_BYTE, nullptr);
    glBindBuffer(GL_PIXEL_PACK_BUFFER, 0);
    frames_[next_] = frame;
    next_ = (next_ + 1) % depth_;
    ++queued_;
    return ok;
}

bool FrameReader::drain(const Sink& sink)
{
    bool ok = true;
    // With depth 3, next_ 1 and queued_ 2, the oldest slot is (1 + 3 - 2) % 3 = 2. A failure does
    // not stop the rest.
    while (queued_ > 0)
        ok = handOut((next_ + depth_ - queued_) % depth_, sink) && ok;
    return ok;
}

bool FrameReader::handOut(int slot, const Sink& sink)
{
    glBindBuffer(GL_PIXEL_PACK_BUFFER, buffers_[slot]);
    const void* pixels = glMapBuffer(GL_PIXEL_PACK_BUFFER, GL_READ_ONLY);
    if (pixels) {
        sink(static_cast<const std::uint8_t*>(pixels), frames_[slot]);
        glUnmapBuffer(GL_PIXEL_PACK_BUFFER);
    }
    glBindBuffer(GL_PIXEL_PACK_BUFFER, 0);
    // Counted down even when mapping failed, or drain() would not end.
    --queued_;
    return pixels != nullptr;
}
