// Silent output paced by the steady clock.
#include "soundserver/SilentPacedOutput.h"

#include <algorithm>

#include "soundserver/OutputLead.h"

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

double SilentPacedOutput::heardFrame(std::int64_t steadyNs)
{
    if (!running_)
        return 0.0;
    const double since =
        (steadyNs - std::chrono::duration_cast<std::chrono::nanoseconds>(last_.time_since_epoch()).count()) *
        1e-9;
    return std::min(played_ + std::max(0.0, since) * pacer().sampleRate(), static_cast<double>(written_));
}
