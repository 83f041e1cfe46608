// The snapshot: the picture of a complete frame, read back and saved as a PNG file.
#include <GL/gl.h>

#include <vector>

#include "scene/Kaleidoscope.h"
#include "scene/SnapshotFile.h"

int snapshotCounter = 0;

namespace {
// Process-wide, so a request made just before a full-screen toggle is kept.
bool snapshotRequested = false;
}  // namespace

void Kaleidoscope::saveSnapshot()
{
    snapshotRequested = true;
}

void Kaleidoscope::writePendingSnapshot()
{
    if (!snapshotRequested)
        return;
    snapshotRequested = false;
    // Taken before anything can fail: a failed snapshot still uses up its number.
    int number = ++snapshotCounter;
    std::vector<unsigned char> pixels(static_cast<std::size_t>(width) * height * 3);
    GLint alignment = 4;
    glGetIntegerv(GL_PACK_ALIGNMENT, &alignment);
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadBuffer(GL_BACK);
    glReadPixels(0, 0, width, height, GL_RGB, GL_UNSIGNED_BYTE, pixels.data());
    glPixelStorei(GL_PACK_ALIGNMENT, alignment);
    saveSnapshotPng(width, height, number, pixels.data());
    // Names taken by earlier runs were passed over; the count goes on from the one used.
    snapshotCounter = number;
}
