// Test output that keeps every frame handed to it, so the music can be checked without
// a sound card.
#pragma once
#include <vector>

#include "soundserver/AudioOutput.h"

class CapturingOutput : public AudioOutput {
public:
    void tickFrame(const double frame[2]) override
    {
        left.push_back(frame[0]);
        right.push_back(frame[1]);
    }
    std::size_t frames() const { return left.size(); }

    std::vector<double> left;
    std::vector<double> right;
};
