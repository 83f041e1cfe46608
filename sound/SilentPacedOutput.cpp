// Silent output paced by the steady clock.
#include "sound/SilentPacedOutput.h"

#include <algorithm>

#include "sound/OutputLead.h"

SilentPacedOutput::SilentPacedOutput(double sampleRate, int blockFrames)
    : PacedOutput(outputLeadPacer(sampleRate, blockFrames), outputMaxWaitSeconds)
{
}

void SilentPacedOutput::tickFrame(const double*)
{
    ++written_;
}

double SilentPacedOutput::queuedFrames()
{
    const Clock::time_point now = Clock::now();
    // The clock starts with the first question, when the first frames are queued.
    if (running_)
        played_ += std::chrono::duration<double>(now - last_).count() * pacer().sampleRate();
    running_ = true;
    last_ = now;
    // A queue that ran dry stays empty; the lost time is not made up.
    played_ = std::min(played_, static_cast<double>(written_));
    return written_ - played_;
}
