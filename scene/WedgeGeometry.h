// The geometry of one kaleidoscope wedge, rebuilt from its angle: how many copies close
// the circle, the triangle for the outline, and the clip planes of full and cut copies.
// Pure arithmetic, no GL, so every angle can be checked without a window.
#pragma once
#include "common/Vec3.h"

struct WedgeGeometry {
    float angle = 36.0f;            // degrees
    int nbrRef = 10;                // wedge positions around the circle, the cut one included
    Vec3 apex, rimStart, rimEnd;    // the wedge triangle, for the outline only
    double wedgePlanes[2][4] = {};  // a*x + b*y + c*z + d >= 0 is inside
    double partialPlanes[2][4] = {};
    bool isPartial = false;         // one copy is cut short to close the circle
    float partialAngle = 0.0f;      // degrees left over after the whole wedges

    // Rebuilds every field for a wedge of the given angle (degrees, above 0). The cut
    // copy's planes and angle keep their old values when the circle closes exactly.
    void rebuild(float newAngle);
};
