// Silent output paced by the steady clock.
#include "sound/SilentPacedOutput.h"

#include <thread>

SilentPacedOutput::SilentPacedOutput(double sampleRate, int blockFrames)
    : sampleRate_(sampleRate), blockFrames_(blockFrames)
{
}

void SilentPacedOutput::tickFrame(const double*)
{
    if (frames_ % blockFrames_ == 0) {
        const Clock::time_point now = Clock::now();
        if (!anchored_) {
            anchor_ = now;
            frames_ = 0;
            anchored_ = true;
        }
        const auto due = anchor_ + std::chrono::duration_cast<Clock::duration>(
                                       std::chrono::duration<double>(frames_ / sampleRate_));
        // A caller that fell far behind (a stalled frame) is not made to catch up in a
        // burst; the pace starts again from now.
        if (now - due > std::chrono::milliseconds(250)) {
            anchor_ = now;
            frames_ = 0;
        } else {
            std::this_thread::sleep_until(due);
        }
    }
    ++frames_;
}
