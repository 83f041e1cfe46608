// The generative music: drones, sitar and tabla through two reverberators, rendered one
// block of 1024 stereo frames per drawn frame. A process-wide module; its running state
// (scale position, beat countdown, meter ring) outlives start and stop.
#pragma once
#include "sound/AudioOutput.h"
#include "sound/LevelMeters.h"

namespace MusicGenerator {

constexpr int blockFrames = 1024;

// Builds the instruments and the output, plays the one-second pre-roll and points
// levelMeters at ring entry 0.
void start(LevelMeters*& levelMeters);
// Renders and outputs one block, writes its peaks where levelMeters points, then moves
// levelMeters on to the next ring entry.
void renderBlock(LevelMeters*& levelMeters);
// Releases the output and the instruments.
void stop();
// x * r / 32768 for the next 15-bit random value r: in [0, x).
double randomUpTo(double x);

// Chooses how start() makes its output; null restores the sound device (with its
// silent, paced fallback).
void setOutputFactory(AudioOutputFactory factory);

}  // namespace MusicGenerator
