// See StepSchedule.h.
#include "timing/StepSchedule.h"

#include <algorithm>
#include <cmath>

StepSchedule::Plan StepSchedule::plan(double h)
{
    Plan p;
    if (!std::isfinite(h)) {
        p.first = next_;
        return p;
    }
    const long k = static_cast<long>(std::floor(h));
    // The frame shows steps k and k + 1, so k + 1 must have been taken.
    const long wanted = k + 2;
    if (!started_) {
        // What the swarm holds now stands for step k; the step after it comes first.
        started_ = true;
        next_ = k + 1;
        p.skipped = true;
    } else if (wanted - next_ > resyncSteps) {
        next_ = k + 1;
        p.skipped = true;
    }
    p.first = next_;
    p.count = static_cast<int>(std::clamp<long>(wanted - next_, 0, maxStepsPerFrame));
    next_ += p.count;
    // The last step taken is next_ - 1; the frame blends from the one before it.
    p.blend = std::clamp(h - static_cast<double>(next_ - 2), 0.0, 1.0);
    return p;
}
