// What one drawn frame shows: the moment it reaches the screen, on each of the clocks the
// picture follows. The scene clock turns the content and tints the logo; the step clock
// counts blocks of heard sound, one swarm step each; the meters are the sound heard then.
// The live shell takes them from the sound server's clock, a video from its frame number.
#pragma once
#include <functional>

#include "sound/LevelMeters.h"

struct FrameMoment {
    double now = 0.0;          // scene clock, seconds
    double heardBlocks = 0.0;  // step clock, blocks of 1024 frames; the fraction is how far into one
    const LevelMeters* meters = nullptr;  // heard as the frame is shown; null is silence
    // The meters the step with this index takes; null or an empty function is silence.
    std::function<const LevelMeters*(long step)> stepMeters;
};
