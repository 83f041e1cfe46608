// Where a picture and a sound start things, on one even grid: the rises of the sound's
// level and of a picture's feature, for telling how far apart they are as a person sees
// a flash against a hit. A picture that rises at once and falls slowly reads, when its
// whole shape is correlated with the sound's, later than it rises; its rises alone do
// not. Standard library only.
#pragma once

#include <cstddef>
#include <vector>

#include "av_correlation.h"

namespace av {

// How much the sound's level rises at each point start + i * step, i < n: the root mean
// square over `after` seconds from the point on less that over `before` seconds up to
// it, when more. A short `after` keeps the figure from growing before a sharp onset,
// whose energy comes first, so it peaks at the onset itself; a long `before` keeps a
// low tone's own ripple from counting. `samples` are at `rate`, the first at time 0.
std::vector<double> soundRises(const std::vector<double>& samples, int rate, double after,
                               double before, double hold, double start, double step, std::size_t n);

// The samples high-passed at `hz` with no delay at any frequency: filtered forwards and
// then backwards.
std::vector<double> zeroPhaseHighPass(const std::vector<double>& samples, int rate, double hz);

// The rises of a value shown frame by frame, frame k from k / fps on: each frame's gain
// over the one before, placed at the moment it shows, shared between the two nearest
// grid points so that its centre stays exact. Falls count as nothing.
std::vector<double> frameRises(const std::vector<double>& values, double fps, double start,
                               double step, std::size_t n);

// The rises of a value seen by grabs of the screen at increasing times t: each grab's
// gain over the one before, spread evenly over the time since that grab, since the
// change came on screen somewhere in it and a grab knows no more; on the grid as
// frameRises places them. Falls count as nothing.
std::vector<double> grabRises(const std::vector<double>& t, const std::vector<double>& values, double start,
                              double step, std::size_t n);

// A Gaussian blur of `sigma` grid steps, out to three sigma; symmetric, so no peak moves.
std::vector<double> blurred(const std::vector<double>& v, double sigma);

// How far a picture's rises lead a sound's, on a grid of riseStep seconds: the sound's
// highs above 1 kHz against each picture feature's rises (frameRises or grabRises over
// the same n points), the lag where the features that brighten with the sound stand out
// above chance together, out to maxRiseLag steps either way.
constexpr double riseStep = 0.001;
constexpr int maxRiseLag = 100;

struct OnsetLead {
    FeaturePeak rise;     // its lag in riseStep steps, positive: the picture is ahead
    bool atEdge = false;  // the peak is at the end of the lags looked at
    // Whether the picture's rises follow the sound's at all. Dense music's rises
    // correlate over a broad hump, so contrast says little; chance and a peak at the end
    // of the lags do.
    bool follows() const;
};

// The blur both series get, in riseStep steps, for pictures that change every
// `interval` seconds at most.
double riseBlurSteps(double interval);

// The sound as `samples` at `rate`, the first at time 0; the grid starts at `start` on
// that clock.
OnsetLead onsetLead(const std::vector<double>& samples, int rate, double start,
                    std::vector<std::vector<double>> pictureRises, double blurSteps);

}  // namespace av
