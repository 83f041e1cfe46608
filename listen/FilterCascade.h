// A chain of STK biquads making low- and high-passes of even order, for splitting heard
// sound into bands with steep enough edges that a tone in one band barely shows in its
// neighbours: Butterworth edges, flat to their cutoff and ever steeper beyond it, and
// inverse Chebyshev ones, held at a fixed depth from a stop frequency on, which reach that
// depth with fewer sections and let the band's own sound through sooner.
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
    // Inverse Chebyshev: flat in the band, and at least stopDb down from stopHz on (below
    // it for the high-pass). Throws as above, and for a stop depth not above 0 dB.
    FilterCascade& lowPassStop(int order, double stopHz, double stopDb, double sampleRate);
    FilterCascade& highPassStop(int order, double stopHz, double stopDb, double sampleRate);

    double tick(double x)
    {
        for (int i = 0; i < count_; ++i)
            x = sections_[i].tick(x);
        return x;
    }

private:
    FilterCascade& append(bool high, int order, double cutoffHz, double sampleRate);
    FilterCascade& appendStop(bool high, int order, double stopHz, double stopDb, double sampleRate);
    void reserve(int order);

    std::array<stk::BiQuad, maxSections> sections_;
    int count_ = 0;
};
