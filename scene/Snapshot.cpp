// The snapshot: the picture of a complete frame, read back here and saved as a PNG file
// in the background.
#include <GL/gl.h>

#include "scene/Kaleidoscope.h"
#include "scene/SnapshotWriter.h"

std::atomic<int> snapshotCounter{0};

namespace {
// Process-wide, so a request made just before a full-screen toggle is kept.
bool snapshotRequested = false;

// The run's writer, numbering from snapshotCounter. Never deleted: its thread may be
// stuck in the kernel when the process ends.
SnapshotWriter& snapshotWriter()
{
    static SnapshotWriter* writer = new SnapshotWriter(snapshotCounter);
    return *writer;
}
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
    snapshotWriter().take(width, height, [this](unsigned char* rgb) {
        GLint alignment = 4;
        glGetIntegerv(GL_PACK_ALIGNMENT, &alignment);
        glPixelStorei(GL_PACK_ALIGNMENT, 1);
        glReadBuffer(GL_BACK);
        glReadPixels(0, 0, width, height, GL_RGB, GL_UNSIGNED_BYTE, rgb);
        glPixelStorei(GL_PACK_ALIGNMENT, alignment);
    });
}

bool Kaleidoscope::waitForSnapshots(std::chrono::milliseconds bound)
{
    return snapshotWriter().waitIdle(bound);
}

bool Kaleidoscope::finishSnapshots(std::chrono::milliseconds bound)
{
    return snapshotWriter().finishAll(bound);
}
