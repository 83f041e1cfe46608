// How the meters change a sprite's look: the sitar brightens it and makes it opaque, each
// drone takes its own channel away, the tabla swells it. The drawing and the flash guard
// share these so the guard judges the picture that is drawn.
#pragma once
#include <array>

#include "sound/LevelMeters.h"

namespace SpriteLook {

// Red, green, blue and opacity before GL clamps them to [0, 1].
inline std::array<double, 4> colour(double glow, const LevelMeters& m)
{
    const double b = glow * m[LevelMeters::sitar] * 20.0;
    const double c = b + 1.0;
    return {c - 20.0 * m[LevelMeters::rootDrone], c - 20.0 * m[LevelMeters::fifthOctaveDrones],
            c - 20.0 * m[LevelMeters::highDrone], b + 0.8};
}

// Size against the sprite's resting size.
inline double scale(double pulse, const LevelMeters& m)
{
    return pulse * m[LevelMeters::tabla] + 1.0;
}

}  // namespace SpriteLook
