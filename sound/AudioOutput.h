// Where the music's stereo frames go. The program plays them on the sound device;
// tests capture or discard them.
#pragma once
#include <memory>

class AudioOutput {
public:
    virtual ~AudioOutput() = default;
    // Takes one stereo frame (left, right). May wait to keep the real-time pace.
    virtual void tickFrame(const double frame[2]) = 0;
};

// Drops every frame at once: for tests and benchmarks that must not wait.
class DiscardOutput : public AudioOutput {
public:
    void tickFrame(const double*) override {}
};

using AudioOutputFactory = std::unique_ptr<AudioOutput> (*)();
