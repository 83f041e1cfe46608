// How many blocks a drawn frame renders. The music keeps its own time: the output's
// queue is kept just under a target lead, deep enough to ride out a stalled frame.
// A frame renders one block when the queue has room for one, as many as it takes to
// refill it when it has run low, and none while a block would overfill it. Pure
// arithmetic, so the pace can be checked without a clock or a sound card.
#pragma once

class OutputPacer {
public:
    // targetFrames: the lead the queue is kept under; maxBlocks: the most a frame renders.
    OutputPacer(double sampleRate, int blockFrames, int targetFrames, int maxBlocks);

    // Blocks to render now with `queued` frames waiting to be played.
    int blocksDue(double queued) const;
    // Seconds until a block fits under the target while the queue drains; 0 when due.
    double secondsUntilDue(double queued) const;

    double sampleRate() const { return sampleRate_; }
    int blockFrames() const { return blockFrames_; }
    int targetFrames() const { return targetFrames_; }
    int maxBlocks() const { return maxBlocks_; }

private:
    double sampleRate_;
    int blockFrames_;
    int targetFrames_;
    int maxBlocks_;
};
