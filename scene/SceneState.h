// The scene's fields that the swarm reads and writes, apart from the GL scene itself,
// so the swarm's motion can run without a window.
#pragma once
#include "sound/LevelMeters.h"

struct SceneState {
    int width = 0;                        // viewport, pixels
    int height = 0;
    float now = 0.0f;                     // frame clock, seconds in whole milliseconds: the
                                          // frame's own time while drawing, the step's while stepping
    float requestedAngle = 36.0f;         // wedge angle after the latest step, degrees
    float nbrReflections = 10.0f;         // 360 / angle
    float previousReflections = 10.0f;    // nbrReflections after the step before
    float stepBlend = 1.0f;               // how far the frame lies from that step to the latest
    float shownAngle = 36.0f;             // the wedge angle the frame is drawn with
    const LevelMeters* levelMeters = nullptr;  // the block heard as the frame is shown
};
