/*
 * Asks the pacer how many blocks are due, sleeping in slices and measuring the queue again until
 * some are or the wait runs out.
 */
#include "soundserver/PacedOutput.h"

#include <algorithm>
#include <chrono>
#include <thread>

PacedOutput::PacedOutput(const OutputPacer& pacer, double maxWaitSeconds)
    : pacer_(pacer), maxWaitSeconds_(maxWaitSeconds)
{
}

int PacedOutput::blocksDue(int maxBlocks)
{
    double waited = 0.0;
    for (;;) {
        const double queued = queuedFrames();
        const int due = pacer_.blocksDue(queued);
        if (due > 0)
            return std::min(due, std::max(1, maxBlocks));
        if (waited >= maxWaitSeconds_)
            return 0;
        // Short slices: the queue's estimate sharpens as the device takes its buffers.
        const double slice = std::min({pacer_.secondsUntilDue(queued), 0.01,
                                       maxWaitSeconds_ - waited});
        // The floor keeps a tiny remainder from spinning the loop; the total may pass the limit by
        // under 0.5 ms.
        const double wait = std::max(slice, 0.0005);
        sleepFor(wait);
        // Adds the time asked for, not measured, so oversleeping goes uncounted.
        waited += wait;
    }
}

int PacedOutput::blocksDueNow(int maxBlocks)
{
    // A cap below 1 counts as 1, yet a full queue still gives 0.
    return std::min(pacer_.blocksDue(queuedFrames()), std::max(1, maxBlocks));
}

void PacedOutput::sleepFor(double seconds)
{
    std::this_thread::sleep_for(std::chrono::duration<double>(seconds));
}
