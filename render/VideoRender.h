// Making a video offline: the scene drawn frame by frame at k / fps seconds of its
// sound, with no display and no sound server, read back and encoded into a file whose
// container and codecs follow its extension. Every failure is one line on stderr and
// leaves no file behind; a stop request (SIGINT, SIGTERM) ends the video where it is,
// complete and playable.
#pragma once
#include "render/RenderOptions.h"

// Where the time went, for the bench: the drawing thread's seconds drawing, reading back
// and waiting for a free frame buffer, and the encoding thread's seconds encoding.
struct RenderStats {
    long frames = 0;
    double seconds = 0.0;      // the video's length
    double wallSeconds = 0.0;  // from the first frame to the file's completion
    double drawSeconds = 0.0, readSeconds = 0.0, waitSeconds = 0.0, encodeSeconds = 0.0;
};

// Makes the video; returns the exit status: 0 for a complete file (a stopped one too),
// 1 for a failure. `stopRequested` is asked before each frame.
int renderVideo(const RenderOptions& options, bool (*stopRequested)(), RenderStats* stats = nullptr);
