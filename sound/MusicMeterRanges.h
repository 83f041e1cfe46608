// How far our own music drives each of the five meters: the per-block values of
// renderBlock over 8 seeds x 5 minutes, measured with
//     build/bench/sound/sound_meter_ranges 5 8
// (the music is not exactly repeatable; runs differ by up to about 10 %).
// Other music heard in listen mode is scaled into these ranges, so the swarm moves
// with the same character whatever plays.
#pragma once
#include "sound/LevelMeters.h"

namespace MusicMeterRanges {

constexpr double median[LevelMeters::count] = {0.0065, 0.0103, 0.0012, 0.0280, 0.0033};
constexpr double p95[LevelMeters::count] = {0.0197, 0.0252, 0.0204, 0.1491, 0.0521};
constexpr double max[LevelMeters::count] = {0.0337, 0.0478, 0.0401, 0.2374, 0.1539};

}  // namespace MusicMeterRanges
