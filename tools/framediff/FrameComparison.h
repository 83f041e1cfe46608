// Two frames of the same size against each other (RGB bytes, rows in either order, the
// same for both): whether they differ only as resampling explains, or as a fault would.
// A resampled picture moves its values along the edges and keeps every region's mean; a
// sprite missing, moved or tinted changes pixels away from any edge and a region's mean.
#pragma once
#include <vector>

struct FrameComparison {
    double meanAbs = 0.0;          // mean absolute difference per channel, levels of 255
    double litMeanAbs = 0.0;       // the same over the pixels lit in either frame
    long litPixels = 0;
    int largest = 0;               // the largest difference of one channel
    long clearPixels = 0;          // pixels with a channel off by more than clearLevels
    long clearOffEdge = 0;         // of those, the ones with no edge near them in either frame
    double worstBlock = 0.0;       // the largest difference of a channel's block mean
    // Root mean square of the differences to the right and upper neighbours, per channel,
    // over the lit pixels: a softened edge spreads the same step over more pixels, which
    // lowers the squares' sum though not the plain one.
    double sharpnessBefore = 0.0;
    double sharpnessAfter = 0.0;

    static constexpr int clearLevels = 16;
    static constexpr int blockSize = 16;
};

// Frames of width * height * 3 bytes each.
FrameComparison compareFrames(int width, int height, const std::vector<unsigned char>& before,
                              const std::vector<unsigned char>& after);

// The absolute difference per channel, four times amplified so that faint ones show.
std::vector<unsigned char> differenceImage(const std::vector<unsigned char>& before,
                                           const std::vector<unsigned char>& after);
