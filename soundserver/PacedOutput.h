// An output with a queue that plays at the sample rate: it paces the frame loop by its
// OutputPacer, waiting while the queue is full and asking for extra blocks when it runs
// low. Subclasses say how full the queue is and how to wait.
#pragma once
#include "soundserver/AudioOutput.h"
#include "soundserver/OutputPacer.h"

class PacedOutput : public AudioOutput {
public:
    int blocksDue(int maxBlocks) override;
    int blocksDueNow(int maxBlocks) override;
    const OutputPacer& pacer() const { return pacer_; }

protected:
    // maxWaitSeconds bounds the wait of one call, whatever the queue does.
    PacedOutput(const OutputPacer& pacer, double maxWaitSeconds);
    // Frames handed over and not yet played, now.
    virtual double queuedFrames() = 0;
    // Waits on the steady clock; a simulated device moves its own clock instead.
    virtual void sleepFor(double seconds);

private:
    OutputPacer pacer_;
    double maxWaitSeconds_;
};
