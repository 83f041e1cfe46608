// The scene's fields that the swarm reads and writes, apart from the GL scene itself,
// so the swarm's motion can run without a window.
#pragma once
#include "sound/LevelMeters.h"

struct SceneState {
    int width = 0;                        // viewport, pixels
    int height = 0;
    float now = 0.0f;                     // frame clock, seconds in whole milliseconds
    float requestedAngle = 36.0f;         // wedge angle for the next frame, degrees
    float nbrReflections = 10.0f;         // 360 / angle
    const LevelMeters* levelMeters = nullptr;  // the block heard as the frame is shown
};
