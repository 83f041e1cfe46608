// The lead the program's outputs keep queued ahead of the listener. Deep enough to ride
// out the longest frame stall measured on a software renderer (a few hundred ms), with
// catch-up blocks refilling it long before it runs dry.
#pragma once
#include "soundserver/OutputPacer.h"

// 10 blocks of 1024 frames at 22050 Hz: 464 ms.
constexpr int outputLeadBlocks = 10;
// The most blocks one frame renders to refill the lead: 371 ms of music.
constexpr int outputCatchUpBlocks = 8;
// The longest one frame waits for the pace, whatever the device does: a device that
// stops taking sound slows the picture to ten frames a second at worst.
constexpr double outputMaxWaitSeconds = 0.1;

inline OutputPacer outputLeadPacer(double sampleRate, int blockFrames)
{
    return OutputPacer(sampleRate, blockFrames, outputLeadBlocks * blockFrames, outputCatchUpBlocks);
}
