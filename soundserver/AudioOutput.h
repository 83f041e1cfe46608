// Where the music's stereo frames go. The program plays them through the sound server;
// tests capture or discard them.
#pragma once
#include <cstdint>
#include <limits>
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
    // The same without waiting: how many blocks are due at this moment.
    virtual int blocksDueNow(int maxBlocks)
    {
        (void)maxBlocks;
        return 1;
    }
    // The frame, counted from the first one handed over, that the listener hears at the
    // steady time steadyNs (nanoseconds). Outputs without a queue are heard at once.
    virtual double heardFrame(std::int64_t steadyNs)
    {
        (void)steadyNs;
        return std::numeric_limits<double>::infinity();
    }
    // Sound off (true) or on; the music keeps its pace either way.
    virtual void setSilenced(bool silenced) { (void)silenced; }
};

// Drops every frame at once: for tests and benchmarks that must not wait.
class DiscardOutput : public AudioOutput {
public:
    void tickFrame(const double*) override {}
};

using AudioOutputFactory = std::unique_ptr<AudioOutput> (*)();
