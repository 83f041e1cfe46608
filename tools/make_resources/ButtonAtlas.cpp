// Button pictures: an emblem on a shaded face, a bevelled metal rim, a gloss arc and a
// specular spot. Every sample is weighted by the same edge coverage as the mask, so the
// colour is black exactly where the mask is.
#include "tools/make_resources/ButtonAtlas.h"

#include <algorithm>
#include <cmath>

namespace {

constexpr double pi = 3.14159265358979323846;
constexpr double faceRadius = 0.86;  // face inside the rim, in disc radii
constexpr int supersample = 4;       // per axis

// Channels nominally run from 0 to 1, but shading may push them higher. Nothing clamps them until
// toByte, after the samples of a pixel have been averaged.
struct Rgb {
    double r, g, b;
};

Rgb operator*(Rgb c, double k) { return {c.r * k, c.g * k, c.b * k}; }
Rgb operator+(Rgb a, Rgb b) { return {a.r + b.r, a.g + b.g, a.b + b.b}; }
Rgb mix(Rgb a, Rgb b, double t) { return a * (1.0 - t) + b * t; }

double clamp01(double v) { return std::clamp(v, 0.0, 1.0); }
double smoothstep(double e0, double e1, double x)
{
    // The edges must differ, or this divides by zero. Halfway between them the result is 0.5, and
    // the slope is zero at both ends.
    double t = clamp01((x - e0) / (e1 - e0));
    return t * t * (3.0 - 2.0 * t);
}
// Rounding down makes negative input wrap upwards: -0.25 gives 0.75. Angles from atan2 can be
// negative, and the patterns rely on this to continue evenly through angle 0.
double fract(double v) { return v - std::floor(v); }

Rgb hsv(double h, double s, double v)
{
    // The hue wraps at 360 degrees, then splits into a sixth of the circle and a position inside
    // it. Hue 212 becomes 3.533, so i is 3 and f is 0.533; with s 0.55 and v 1 the result is about
    // (0.45, 0.71, 1).
    h = fract(h / 360.0) * 6.0;
    int i = static_cast<int>(h);
    double f = h - i, p = v * (1 - s), q = v * (1 - s * f), t = v * (1 - s * (1 - f));
    switch (i) {
    case 0: return {v, t, p};
    case 1: return {q, v, p};
    case 2: return {p, v, t};
    case 3: return {p, q, v};
    case 4: return {t, p, v};
    default: return {v, p, q};
    }
}

enum class Emblem { Rings, Star, Petals, Spiral, Dots, Stripes, Bands, Gem, Sunburst, Pinwheel,
                    Checker, Flower, Cross, Polka, Waves, Crescent, Target, DoubleStar, Nested };
enum class Rim { Silver, Gold, Bronze, Tinted };

// One button's recipe; its index in the table is also its cell in the atlas, counted along the
// rows from the top. Hues are in degrees. A count of 0 suits only emblems that ignore it, since
// others divide by it.
struct Style {
    Emblem emblem;
    int count;       // points, petals, arms, rings... depending on the emblem
    double param;    // twist, angle or inner radius depending on the emblem
    double hue;      // face
    double accent;   // emblem
    double accentSat;
    Rim rim;
};

// clang-format off
const Style styles[atlasColumns * atlasRows] = {
    {Emblem::Rings,      4, 0.0,  212, 188, 0.55, Rim::Silver},
    {Emblem::Star,       5, 0.40,   0,  48, 0.80, Rim::Gold},
    {Emblem::Petals,     6, 0.0,  300, 330, 0.25, Rim::Silver},
    {Emblem::Spiral,     3, 1.6,  268, 176, 0.70, Rim::Silver},
    {Emblem::Dots,       8, 0.0,  122,  58, 0.85, Rim::Gold},
    {Emblem::Stripes,    5, 45,    24,  40, 0.12, Rim::Bronze},
    {Emblem::Bands,      5, 0.0,  200,  32, 0.85, Rim::Silver},
    {Emblem::Gem,        8, 0.0,  158, 158, 0.80, Rim::Gold},
    {Emblem::Sunburst,  12, 0.0,   46,  14, 0.90, Rim::Bronze},
    {Emblem::Pinwheel,   4, 0.0,  338, 218, 0.75, Rim::Silver},
    {Emblem::Checker,    8, 3.0,  236,  54, 0.85, Rim::Gold},
    {Emblem::Flower,     5, 0.0,   92, 320, 0.55, Rim::Silver},
    {Emblem::Cross,      4, 0.0,  172,  46, 0.70, Rim::Gold},
    {Emblem::Polka,      0, 0.36, 178,   0, 0.05, Rim::Silver},
    {Emblem::Waves,      6, 0.0,  258, 285, 0.35, Rim::Tinted},
    {Emblem::Crescent,   0, 0.0,  228,  48, 0.75, Rim::Gold},
    {Emblem::Gem,        6, 0.0,  350, 350, 0.85, Rim::Silver},
    {Emblem::Star,       8, 0.55, 190,   0, 0.05, Rim::Silver},
    {Emblem::Spiral,     5, 2.6,   30, 352, 0.85, Rim::Bronze},
    {Emblem::Rings,      7, 0.0,  326,  48, 0.75, Rim::Bronze},
    {Emblem::Petals,    12, 0.0,  200, 262, 0.60, Rim::Silver},
    {Emblem::Dots,       6, 0.0,    4,   0, 0.05, Rim::Gold},
    {Emblem::Stripes,    8, -30,  150, 205, 0.75, Rim::Silver},
    {Emblem::Sunburst,  20, 0.0,  280, 318, 0.65, Rim::Gold},
    {Emblem::Gem,       12, 0.0,  214, 214, 0.85, Rim::Silver},
    {Emblem::Target,     3, 0.0,    2,   0, 0.05, Rim::Silver},
    {Emblem::Pinwheel,   6, 0.0,   52, 122, 0.80, Rim::Bronze},
    {Emblem::Flower,     8, 0.0,  272,  42, 0.75, Rim::Gold},
    {Emblem::Checker,   12, 4.0,   18, 182, 0.70, Rim::Bronze},
    {Emblem::Waves,     10, 0.0,  132,  88, 0.75, Rim::Silver},
    {Emblem::DoubleStar, 6, 0.0,  244, 182, 0.65, Rim::Silver},
    {Emblem::Nested,     6, 0.0,  302, 192, 0.70, Rim::Gold},
};
// clang-format on

// Radius of a regular polygon with `sides` corners (corner at angle 0) in direction `a`.
double polygonRadius(double a, int sides)
{
    // The cosine below is taken from the middle of a side. For a square, angle 0 gives cos 45 /
    // cos 45 = 1, a corner, and 45 degrees gives cos 45 / cos 0 = 0.707, the middle of a side.
    double sector = 2.0 * pi / sides;
    return std::cos(pi / sides) / std::cos(fract(a / sector) * sector - pi / sides);
}

// Position within a sector of width 2*pi/count: 0 on the sector's centre line, 1 at its edges.
double sectorOffset(double a, int count)
{
    // Adding 0.5 puts angle 0 on a centre line. With a count of 4, angle 0 gives a fraction of 0.5
    // and so 0, while 45 degrees wraps to a fraction of 0 and so gives 1.
    return std::abs(fract(a * count / (2.0 * pi) + 0.5) * 2.0 - 1.0);
}

// Radius of a star with straight edges, tips at `outer` (one at angle 0) and valleys at `inner`.
double starRadius(double a, int points, double outer, double inner)
{
    double half = pi / points;
    double phi = sectorOffset(a, points) * half;  // 0 at a tip, half at a valley
    // This is the straight line from tip to valley in polar form: at phi 0 it reduces to outer,
    // and at phi equal to half it reduces to inner.
    return outer * inner * std::sin(half) / (outer * std::sin(phi) + inner * std::sin(half - phi));
}

// The face colour at face coordinates (u, v), radius r <= 1 and angle a.
Rgb face(const Style& s, double u, double v, double r, double a)
{
    Rgb base = mix(hsv(s.hue, 0.55, 1.0), hsv(s.hue, 0.95, 0.55), std::pow(r, 1.4));
    Rgb accent = mix(hsv(s.accent, s.accentSat * 0.8, 1.0), hsv(s.accent, s.accentSat, 0.8), r);
    Rgb third = hsv(46, 0.65, 1.0);  // gold centres
    const int n = s.count;

    switch (s.emblem) {
    case Emblem::Rings:
        if (r < 0.16) return third;
        // With 4 rings, r = 0.25 gives a fraction of 0.25 and takes the accent; r = 0.3 gives 0.45
        // and takes the base.
        return fract(r * n + 0.25) < 0.42 ? accent : base;
    case Emblem::Star: {
        // Since y runs down, straight up is angle -pi/2. The quarter turn maps it to 0, where
        // starRadius has a tip, so the star points up.
        double limit = starRadius(a + pi / 2, n, 0.95, s.param);
        if (r < 0.18) return third;
        return r < limit ? accent * (1.05 - 0.25 * r / limit) : base;
    }
    case Emblem::DoubleStar: {
        double big = starRadius(a + pi / 2, n, 0.95, 0.5);
        // The extra half sector puts the small star's tips over the big star's valleys. They reach
        // 0.6, past the valleys at 0.5, so they show between the big points.
        double small = starRadius(a + pi / 2 + pi / n, n, 0.6, 0.3);
        if (r < small) return hsv(s.hue, 0.3, 1.0);
        return r < big ? accent : base;
    }
    case Emblem::Petals:
    case Emblem::Flower: {
        // The absolute cosine peaks n times a turn, once per petal, for odd n as well. The power
        // below 1 widens the petals. Where the radius falls to 0 no r is below it, so the division
        // by petal further down is not reached.
        double petal = 0.92 * std::pow(std::abs(std::cos(n * a / 2.0)), 0.7);
        if (r < 0.2) return third * (1.0 - 0.6 * r);
        if (s.emblem == Emblem::Flower && r > 0.8 && r < 0.88) return third;
        return r < petal ? accent * (0.75 + 0.35 * r / petal) : base;
    }
    case Emblem::Spiral:
        if (r < 0.1) return accent;
        // The count must be whole for the arms to meet where atan2 jumps from pi to -pi. The
        // radius term twists them: 1.6 shifts the pattern by 1.6 arm spacings between centre and
        // edge.
        return fract(a / (2.0 * pi) * n + r * s.param) < 0.5 ? accent : base;
    case Emblem::Dots: {
        if (r < 0.22) return third;
        // Rounding to the nearest multiple of step finds the closest dot, the only one that needs
        // testing. Even with 8 dots the centres are about 0.46 apart, more than the 0.32 diameter.
        double step = 2.0 * pi / n, c = std::round(a / step) * step;
        double du = u - 0.6 * std::cos(c), dv = v - 0.6 * std::sin(c);
        if (du * du + dv * dv < 0.16 * 0.16) return accent;
        return (r > 0.88 && r < 0.93) ? accent : base;
    }
    case Emblem::Stripes: {
        double angle = s.param * pi / 180.0;
        double p = u * std::cos(angle) + v * std::sin(angle);
        // Because p runs from -1 to 1 across the face, halving n gives n accent and base pairs
        // over the full width.
        return fract(p * n / 2.0 + 0.5) < 0.5 ? accent : base;
    }
    case Emblem::Bands: {
        int band = static_cast<int>(r * n) % 3;
        return band == 0 ? base : band == 1 ? accent : hsv(s.hue, 0.15, 1.0);
    }
    case Emblem::Gem: {
        double poly = polygonRadius(a, n);
        if (r > 0.95 * poly) return hsv(s.hue, 0.9, 0.35);
        if (r < 0.45 * poly) return hsv(s.hue, 0.55, 1.0);
        // Two triangular facets per side, lit from the upper left.
        double sector = 2.0 * pi / n;
        // Both facets of a side get one flat shade, taken at the facet's middle angle. With 8
        // sides a facet spans 22.5 degrees, so an angle of 30 falls in facet 1 and is lit as
        // 33.75. The light term then runs from 0.1 to 1 and peaks at -135 degrees, the upper left.
        double half = std::floor(a / (sector / 2.0));
        double facet = (half + 0.5) * sector / 2.0;
        double light = 0.55 + 0.45 * std::cos(facet + 3.0 * pi / 4.0);
        return hsv(s.hue, 0.85, 0.35 + 0.65 * light);
    }
    case Emblem::Sunburst:
        if (r < 0.24) return third;
        if (r < 0.29) return base;
        return fract(a * n / (2.0 * pi)) < 0.5 ? mix(accent, base, smoothstep(0.3, 1.0, r) * 0.5) : base;
    case Emblem::Pinwheel:
        if (r < 0.12) return third;
        // Taking 1.4 * r off the angle bends the blades by 1.4 radians between centre and edge.
        return fract((a - 1.4 * r) * n / (2.0 * pi)) < 0.45 ? accent * (1.0 - 0.3 * r) : base;
    case Emblem::Checker: {
        int ring = static_cast<int>(r * s.param);
        // Adding pi keeps the index from going negative, so the remainder below is 0 or 1. The
        // count must be even, or the first and last sectors would share a colour where they meet.
        int sector = static_cast<int>(std::floor((a + pi) * n / (2.0 * pi)));
        return (ring + sector) % 2 ? accent : base;
    }
    case Emblem::Cross: {
        bool bar = (std::abs(u) < 0.2 && std::abs(v) < 0.68) || (std::abs(v) < 0.2 && std::abs(u) < 0.68);
        return bar ? accent : base;
    }
    case Emblem::Polka: {
        // Hexagonal lattice of dots, turned so it reads well while spinning.
        double pitch = s.param, c = std::cos(0.5), sn = std::sin(0.5);
        double x = u * c - v * sn, y = u * sn + v * c;
        double row = std::round(y / (pitch * 0.866));
        // Odd rows move by half a pitch; for negative odd rows the remainder is -1, which also
        // counts as true. Rows lie 0.866 of a pitch apart, so neighbouring dots are equally
        // spaced. At pitch 0.36 half a row is 0.156, more than the dot radius of 0.11, so testing
        // the nearest row is enough.
        double shift = (static_cast<long>(row) % 2) ? pitch / 2 : 0.0;
        double col = std::round((x - shift) / pitch);
        double dx = x - (col * pitch + shift), dy = y - row * pitch * 0.866;
        return dx * dx + dy * dy < 0.11 * 0.11 ? accent : base;
    }
    case Emblem::Waves: {
        double w = r + 0.07 * std::sin(n * a);
        return fract(w * 4.0) < 0.5 ? accent : base;
    }
    case Emblem::Crescent: {
        // A disc of radius 0.6 loses a smaller one centred up and to the right, leaving a crescent
        // thickest at the lower left. The small dot below sits inside the part cut away.
        bool moon = r < 0.6 && ((u - 0.25) * (u - 0.25) + (v + 0.15) * (v + 0.15)) > 0.5 * 0.5;
        double su = u - 0.35, sv = v + 0.32;
        bool star = su * su + sv * sv < 0.1 * 0.1;
        return (moon || star) ? accent : base;
    }
    case Emblem::Target: {
        bool notch = std::abs(std::sin(2.0 * a)) < 0.14;
        bool ring = fract(r * n) < 0.5;
        // On four narrow spokes along the axes, notch is true and the two colours trade places.
        return (ring != notch) ? base : accent;
    }
    case Emblem::Nested: {
        // Dividing by the polygon's radius in this direction makes lines of equal p polygons
        // instead of circles, so the bands come out as nested outlines.
        double p = r / polygonRadius(a + pi / n, n);
        return fract(p * 4.0) < 0.5 ? accent : base;
    }
    }
    return base;
}

Rgb rimColour(const Style& s)
{
    switch (s.rim) {
    case Rim::Silver: return {0.82, 0.84, 0.88};
    case Rim::Gold: return hsv(43, 0.62, 0.95);
    case Rim::Bronze: return hsv(24, 0.58, 0.82);
    case Rim::Tinted: return hsv(s.hue, 0.35, 0.95);
    }
    return {1, 1, 1};
}

// Colour of one sample at disc coordinates (x, y), with radius 1 at the disc's edge.
Rgb shade(const Style& s, double x, double y)
{
    const double r = std::hypot(x, y), a = std::atan2(y, x);
    const double lightAngle = std::atan2(-0.7, -0.7);  // upper left; y runs down
    Rgb c;
    if (r < faceRadius) {
        double fu = x / faceRadius, fv = y / faceRadius, fr = r / faceRadius;
        c = face(s, fu, fv, fr, a);
        // Dome light and a recessed inner edge.
        double tilt = (-0.45 * fu - 0.55 * fv) * 0.25;
        c = c * ((0.9 + tilt) * (1.0 - 0.22 * fr * fr));
        // This darkens only the side away from the light: at the face's edge the factor is 1 at
        // the upper left and 0.65 at the lower right.
        c = c * (1.0 - 0.35 * smoothstep(0.9, 1.0, fr) * (0.5 - 0.5 * std::cos(a - lightAngle)));
        // Gloss: a soft arc over the top half, brightest at its top.
        double gu = fu / 0.68, gv = (fv + 0.42) / 0.42;
        // The ellipse runs from fv -0.84 down to the face's centre line. g is 1 in its middle and
        // 0 on its outline, which lets the gloss fade in without a hard edge.
        double g = 1.0 - (gu * gu + gv * gv);
        if (g > 0.0)
            c = mix(c, Rgb{1, 1, 1}, 0.42 * smoothstep(0.0, 0.35, g) * clamp01(0.9 - 0.6 * fv - 0.3));
        // Specular spot.
        double su = fu + 0.38, sv = fv + 0.46;
        c = mix(c, Rgb{1, 1, 1}, 0.55 * std::exp(-(su * su + sv * sv) / 0.012));
    } else {
        // Bevelled metal: a ridge across the band, bright where it faces the light.
        double p = (r - faceRadius) / (1.0 - faceRadius);
        double facing = 0.5 + 0.5 * std::cos(a - lightAngle);
        double ridge = std::sin(pi * p);
        // The cosine changes sign in mid-band, so on the lit side the inner half brightens and the
        // outer half darkens. On the far side it is the other way round.
        double slope = std::cos(pi * p) * (facing - 0.5);
        c = rimColour(s) * (0.45 + 0.4 * ridge + 0.5 * slope + 0.2 * facing);
        if (p < 0.12) c = c * 0.35;  // groove between face and rim
    }
    return c;
}

// Edge coverage at `d` pixels from the disc's centre: 1 inside, a smooth ramp, 0 outside.
double coverage(double d)
{
    // With the present constants the ramp runs from 57 to 60 pixels and passes 0.5 at 58.5.
    return 1.0 - smoothstep(buttonRadius - buttonEdge, buttonRadius, d);
}

unsigned char toByte(double v)
{
    // Clamping comes first because highlights can exceed 1, and the cast would then wrap a bright
    // value to a dark one.
    return static_cast<unsigned char>(std::lround(clamp01(v) * 255.0));
}

}  // namespace

ButtonAtlas renderButtonAtlas()
{
    ButtonAtlas atlas;
    atlas.colour.assign(static_cast<std::size_t>(atlas.width) * atlas.height * 3, 0);
    atlas.mask.assign(static_cast<std::size_t>(atlas.width) * atlas.height, 0);
    const double centre = atlasCell / 2.0;
    const double sampleWeight = 1.0 / (supersample * supersample);

    for (int cell = 0; cell < atlasColumns * atlasRows; ++cell) {
        const Style& style = styles[cell];
        // Cell 10 is column 2 of row 1, so its top left corner is at (256, 128).
        const int left = (cell % atlasColumns) * atlasCell, top = (cell / atlasColumns) * atlasCell;
        for (int py = 0; py < atlasCell; ++py) {
            for (int px = 0; px < atlasCell; ++px) {
                Rgb sum{0, 0, 0};
                double cover = 0.0;
                for (int sy = 0; sy < supersample; ++sy) {
                    for (int sx = 0; sx < supersample; ++sx) {
                        // Samples sit in the middle of their subcells, at 0.125, 0.375, 0.625 and
                        // 0.875 of a pixel, so they are symmetric about the centre.
                        double x = px + (sx + 0.5) / supersample - centre;
                        double y = py + (sy + 0.5) / supersample - centre;
                        double w = coverage(std::hypot(x, y));
                        if (w <= 0.0)
                            continue;
                        // The sum is weighted but not divided by cover afterwards, so a rim pixel
                        // with half coverage stores half its colour, already blended over black.
                        sum = sum + shade(style, x / buttonRadius, y / buttonRadius) * w;
                        cover += w;
                    }
                }
                std::size_t i = static_cast<std::size_t>(top + py) * atlas.width + left + px;
                atlas.mask[i] = toByte(cover * sampleWeight);
                atlas.colour[i * 3 + 0] = toByte(sum.r * sampleWeight);
                atlas.colour[i * 3 + 1] = toByte(sum.g * sampleWeight);
                atlas.colour[i * 3 + 2] = toByte(sum.b * sampleWeight);
            }
        }
    }
    return atlas;
}
