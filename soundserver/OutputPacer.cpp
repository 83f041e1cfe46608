/*
 * Turns the queue's depth into a block count or a wait, using limits the constructor raises to
 * workable minimums.
 */
#include "soundserver/OutputPacer.h"

#include <algorithm>
#include <cmath>

OutputPacer::OutputPacer(double sampleRate, int blockFrames, int targetFrames, int maxBlocks)
    : sampleRate_(sampleRate),
      blockFrames_(std::max(1, blockFrames)),
      targetFrames_(std::max(blockFrames_, targetFrames)),
      maxBlocks_(std::max(1, maxBlocks))
{
}

int OutputPacer::blocksDue(double queued) const
{
    const double room = targetFrames_ - std::max(0.0, queued);
    if (!(room >= blockFrames_))
        return 0;
    // With target 10240, blocks of 1024 and 5000 queued, room is 5240, so 5 blocks.
    return static_cast<int>(std::min<double>(std::floor(room / blockFrames_), maxBlocks_));
}

double OutputPacer::secondsUntilDue(double queued) const
{
    const double excess = queued - (targetFrames_ - blockFrames_);
    return excess > 0.0 ? excess / sampleRate_ : 0.0;
}
