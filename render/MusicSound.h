// Our own music as a video's sound: the generator renders block by block into this
// source, the one-second pre-roll first, at its own 22050 Hz; the picture reads the
// generator's meter history at the frame's moment. The generator is process-wide, so
// one MusicSound exists at a time.
#pragma once
#include <cstddef>
#include <vector>

#include "render/SoundSource.h"
#include "sound/LevelMeters.h"

class MusicSound : public SoundSource {
public:
    // Starts the generator with an output of ours.
    MusicSound();
    // Stops the generator and gives the sound device back its place.
    ~MusicSound() override;
    MusicSound(const MusicSound&) = delete;
    MusicSound& operator=(const MusicSound&) = delete;

    int rate() const override { return 22050; }
    int channels() const override { return 2; }
    bool prepare(double seconds, std::string& error) override;
    FrameMoment momentAt(double seconds) override;
    long takeSound(double seconds, std::vector<float>& out) override;

    // Called by the generator's output for every frame it makes.
    void add(const double frame[2]);

private:
    std::vector<float> made_;  // frames made and not yet taken
    long taken_ = 0;           // frames taken before made_[0]
    const LevelMeters* generatorMeters_ = nullptr;
};
