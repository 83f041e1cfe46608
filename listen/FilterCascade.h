// A chain of STK biquads making Butterworth low- and high-passes of even order, for
// splitting heard sound into bands with steep enough edges that a tone in one band
// barely shows in its neighbours.
#pragma once
#include <array>

#include <stk/BiQuad.h>

class FilterCascade {
public:
    static constexpr int maxSections = 8;

    // Coefficients come from the given rate, never from STK's global one.
    FilterCascade()
    {
        for (stk::BiQuad& s : sections_)
            s.ignoreSampleRateChange();
    }
    FilterCascade(const FilterCascade&) = delete;
    FilterCascade& operator=(const FilterCascade&) = delete;

    // Append a Butterworth low- or high-pass of the given even order (2 to 16 overall)
    // at cutoffHz. Throws std::invalid_argument for an odd order or too many sections.
    FilterCascade& lowPass(int order, double cutoffHz, double sampleRate);
    FilterCascade& highPass(int order, double cutoffHz, double sampleRate);

    double tick(double x)
    {
        for (int i = 0; i < count_; ++i)
            x = sections_[i].tick(x);
        return x;
    }

private:
    FilterCascade& append(bool high, int order, double cutoffHz, double sampleRate);

    std::array<stk::BiQuad, maxSections> sections_;
    int count_ = 0;
};
