#include "scene/WedgeGeometry.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

constexpr double degToRad = 3.14159265358979 / 180.0;

// True when the point at the given direction (degrees) and radius 2 passes both planes.
bool inside(const double planes[2][4], double degrees)
{
    const double x = 2.0 * std::cos(degrees * degToRad);
    const double y = 2.0 * std::sin(degrees * degToRad);
    for (int p = 0; p < 2; ++p)
        if (planes[p][0] * x + planes[p][1] * y + planes[p][2] * 0.0 + planes[p][3] < 0.0)
            return false;
    return true;
}

struct AngleCase {
    float angle;
    int nbrRef;
    bool isPartial;
    float partialAngle;
};

const AngleCase angleCases[] = {
    {36.0f, 10, false, 0.0f}, {40.0f, 9, false, 0.0f},  {50.0f, 8, true, 10.0f},
    {42.0f, 9, true, 24.0f},  {90.0f, 4, false, 0.0f},  {10.0f, 36, false, 0.0f},
    {35.999f, 10, false, 0.0f},
};

TEST(WedgeGeometry, CountsWedgesAndTheCutOne)
{
    for (const AngleCase& c : angleCases) {
        WedgeGeometry ms;
        ms.rebuild(c.angle);
        EXPECT_EQ(ms.angle, c.angle);
        EXPECT_EQ(ms.nbrRef, c.nbrRef) << c.angle;
        EXPECT_EQ(ms.isPartial, c.isPartial) << c.angle;
        if (c.isPartial) {
            EXPECT_NEAR(ms.partialAngle, c.partialAngle, 1e-3) << c.angle;
        }
    }
}

TEST(WedgeGeometry, FullWedgePlanesKeepTheSectorBelowTheCentre)
{
    // The wedge runs from straight down (270 degrees) counter-clockwise by its angle.
    for (const AngleCase& c : angleCases) {
        WedgeGeometry ms;
        ms.rebuild(c.angle);
        const double a = c.angle;
        EXPECT_TRUE(inside(ms.wedgePlanes, 270.0 + 0.05)) << a;
        EXPECT_TRUE(inside(ms.wedgePlanes, 270.0 + a / 2)) << a;
        EXPECT_TRUE(inside(ms.wedgePlanes, 270.0 + a - 0.05)) << a;
        EXPECT_FALSE(inside(ms.wedgePlanes, 270.0 - 0.05)) << a;
        EXPECT_FALSE(inside(ms.wedgePlanes, 270.0 + a + 0.05)) << a;
        EXPECT_FALSE(inside(ms.wedgePlanes, 90.0 + a / 2)) << a;
    }
}

TEST(WedgeGeometry, CutPlanesKeepThePartNextToTheEdgeThatMeetsTheGap)
{
    // Even count: the cut copy is a direct one and keeps the start of its wedge.
    WedgeGeometry even;
    even.rebuild(50.0f);
    EXPECT_TRUE(inside(even.partialPlanes, 270.0 + 0.5));
    EXPECT_TRUE(inside(even.partialPlanes, 270.0 + 9.5));
    EXPECT_FALSE(inside(even.partialPlanes, 270.0 + 10.5));
    EXPECT_FALSE(inside(even.partialPlanes, 270.0 - 0.5));

    // Odd count: the cut copy is a mirrored one and keeps the end next to the far edge.
    WedgeGeometry odd;
    odd.rebuild(42.0f);
    EXPECT_TRUE(inside(odd.partialPlanes, 270.0 + 42.0 - 0.5));
    EXPECT_TRUE(inside(odd.partialPlanes, 270.0 + 42.0 - 23.5));
    EXPECT_FALSE(inside(odd.partialPlanes, 270.0 + 42.0 - 24.5));
    EXPECT_FALSE(inside(odd.partialPlanes, 270.0 + 42.0 + 0.5));
}

TEST(WedgeGeometry, TriangleRunsFromTheCentreDownAndRound)
{
    WedgeGeometry ms;
    ms.rebuild(36.0f);
    EXPECT_EQ(ms.apex.x, 0.0f);
    EXPECT_EQ(ms.apex.y, 0.0f);
    EXPECT_NEAR(ms.rimStart.x, 0.0f, 1e-4);
    EXPECT_NEAR(ms.rimStart.y, -4.0f, 1e-4);
    EXPECT_NEAR(ms.rimEnd.x, 4.0 * std::cos(306.0 * degToRad), 1e-3);
    EXPECT_NEAR(ms.rimEnd.y, 4.0 * std::sin(306.0 * degToRad), 1e-3);
}

}  // namespace
