// When the swarm steps. Its motion is defined per step, so it steps once per block of
// heard sound, however often frames are drawn, and every frame in between shows it part
// way between its last two steps. Step j takes block j's meters; at the step clock's
// position h (in blocks) the picture is the blend of step floor(h) and the step after it,
// at the fraction of h, so at each block boundary it is exactly the stepped state of that
// block. Pure arithmetic, so the schedule can be checked without a clock.
#pragma once

class StepSchedule {
public:
    // The most steps one frame takes: after a stall the swarm catches up over a few frames
    // instead of freezing the picture on one.
    static constexpr int maxStepsPerFrame = 8;
    // Further behind than this (a minimised window, a clock that jumped) the swarm skips
    // ahead rather than racing to catch up.
    static constexpr long resyncSteps = 64;

    struct Plan {
        long first = 0;     // index of the first step to take now
        int count = 0;      // steps to take now, in order from first
        double blend = 1.0; // where the frame lies between the last two steps, 0..1
        bool skipped = false;  // the steps before first were skipped, not taken
    };

    // The steps due for a frame shown at step-clock position h (NaN takes none).
    Plan plan(double h);
    // A new step clock (a new sound, a new scene): the next frame starts from it afresh.
    void restart() { started_ = false; }
    bool started() const { return started_; }
    // The index of the next step to take.
    long next() const { return next_; }

private:
    bool started_ = false;
    long next_ = 0;
};
