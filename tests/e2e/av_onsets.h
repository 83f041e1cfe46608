// Where a picture and a sound start things, on one even grid: the rises of the sound's
// level and of a picture's feature, for telling how far apart they are as a person sees
// a flash against a hit. A picture that rises at once and falls slowly reads, when its
// whole shape is correlated with the sound's, later than it rises; its rises alone do
// not. Standard library only.
#pragma once

#include <cstddef>
#include <vector>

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

// A Gaussian blur of `sigma` grid steps, out to three sigma; symmetric, so no peak moves.
std::vector<double> blurred(const std::vector<double>& v, double sigma);

}  // namespace av
