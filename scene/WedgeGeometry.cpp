// Wedge geometry from the angle. The wedge hangs down from the centre (270 degrees)
// and opens counter-clockwise; the cut copy keeps the part next to the edge that meets
// the gap, which depends on whether the last position is a direct or a mirrored copy.
#include "scene/WedgeGeometry.h"

#include <cmath>

namespace {

// The degree-to-radian factor the pictures were tuned with; kept as is.
constexpr float k = 0.01745328f;

void setPlane(double plane[4], double a, double b)
{
    plane[0] = a;
    plane[1] = b;
    plane[2] = 0.0;
    plane[3] = 0.0;
}

// Keeps the half-plane through the centre that the direction at `degrees` points into.
void setPlaneFacing(double plane[4], float degrees)
{
    setPlane(plane, std::cos(degrees * k), std::sin(degrees * k));
}

}  // namespace

void WedgeGeometry::rebuild(float newAngle)
{
    angle = newAngle;
    const float reflections = 360.0f / angle;

    const int c = static_cast<int>(reflections);
    nbrRef = c;
    if (360.0f - c * angle > 0.9f || reflections - c > 0.001f)
        nbrRef = c + 1;

    apex.zero();
    rimStart.set(4.0f * std::cos(4.712385f), 4.0f * std::sin(4.712385f), 0.0f);
    rimEnd.set(4.0f * std::cos((angle + 270.0f) * k), 4.0f * std::sin((angle + 270.0f) * k), 0.0f);

    setPlane(wedgePlanes[0], 1.0, 0.0);
    setPlaneFacing(wedgePlanes[1], angle + 270.0f - 90.0f);

    const float f = reflections - static_cast<float>(static_cast<int>(reflections));
    if (f <= 0.001f) {
        isPartial = false;
        return;
    }
    isPartial = true;
    partialAngle = f * angle;
    if (nbrRef % 2 == 0) {
        setPlane(partialPlanes[0], 1.0, 0.0);
        setPlaneFacing(partialPlanes[1], partialAngle + 270.0f - 90.0f);
    } else {
        setPlaneFacing(partialPlanes[0], angle - partialAngle + 360.0f);
        for (int j = 0; j < 4; ++j)
            partialPlanes[1][j] = wedgePlanes[1][j];
    }
}
