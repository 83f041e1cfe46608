// Where the music's stereo frames go. The program plays them on the sound device;
// tests capture or discard them.
#pragma once
#include <memory>

class AudioOutput {
public:
    virtual ~AudioOutput() = default;
    // Takes one stereo frame (left, right). Never waits on the device.
    virtual void tickFrame(const double frame[2]) = 0;
    // Called once per drawn frame: waits, within a bound, for the output's pace and says
    // how many blocks to render now, at most maxBlocks. Outputs without a queue of their
    // own take one block per frame.
    virtual int blocksDue(int maxBlocks)
    {
        (void)maxBlocks;
        return 1;
    }
};

// Drops every frame at once: for tests and benchmarks that must not wait.
class DiscardOutput : public AudioOutput {
public:
    void tickFrame(const double*) override {}
};

using AudioOutputFactory = std::unique_ptr<AudioOutput> (*)();
