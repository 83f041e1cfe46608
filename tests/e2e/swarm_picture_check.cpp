// Checks a screenshot of the running kaleidoscope with a given number of reflections:
// every wedge copy holds coloured buttons, and the picture is symmetric about the screen
// centre under rotation by two wedges and under reflection in the wedges' edges. The
// whole picture turns with the clock, so the edges are found first, as the line of best
// mirror symmetry. A rotation by a fraction of a wedge is measured too, as a control: a
// blank or smeared picture would pass the symmetry checks alone.
// Only a disc around the centre is sampled, which leaves out the logo at the lower right.
// Usage: swarm_picture_check IMAGE.png REFLECTIONS
#include <png.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <vector>

namespace {

struct Picture {
    int width = 0;
    int height = 0;
    std::vector<unsigned char> rgb;

    const unsigned char* at(int x, int y) const { return &rgb[(std::size_t(y) * width + x) * 3]; }
};

bool load(const char* path, Picture& picture)
{
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_file(&image, path))
        return false;
    image.format = PNG_FORMAT_RGB;
    picture.width = static_cast<int>(image.width);
    picture.height = static_cast<int>(image.height);
    picture.rgb.resize(PNG_IMAGE_SIZE(image));
    return png_image_finish_read(&image, nullptr, picture.rgb.data(), 0, nullptr) != 0;
}

bool isContent(const unsigned char* p)
{
    return std::max({p[0], p[1], p[2]}) > 40;
}

// Coloured, as the buttons are: bright enough and far from grey.
bool isSaturated(const unsigned char* p)
{
    const int hi = std::max({p[0], p[1], p[2]});
    const int lo = std::min({p[0], p[1], p[2]});
    return hi > 80 && hi - lo > 60;
}

// A point in the picture's own frame: origin at the screen centre, y up, in pixels.
struct Point {
    double x, y;
};

class Checker {
public:
    explicit Checker(const Picture& picture)
        : p_(picture), cx_(picture.width / 2.0), cy_(picture.height / 2.0),
          radius_(std::min(picture.width, picture.height) / 2.0 - 20.0)
    {
    }

    // Calls f for sample points on a grid inside the disc.
    void forEachSample(const std::function<void(Point)>& f, double step = 3.0) const
    {
        for (double y = -radius_; y <= radius_; y += step)
            for (double x = -radius_; x <= radius_; x += step)
                if (x * x + y * y <= radius_ * radius_ && x * x + y * y >= 100.0)
                    f({x, y});
    }

    const unsigned char* pixel(Point q) const
    {
        return p_.at(column(q.x), row(q.y));
    }

    // Whether the pixel at q matches some pixel within two of the point t: the copies are
    // sampled from textures at other angles, so edges land a pixel or so apart.
    bool matches(Point q, Point t) const
    {
        const unsigned char* a = pixel(q);
        const int tx = column(t.x), ty = row(t.y);
        for (int dy = -2; dy <= 2; ++dy)
            for (int dx = -2; dx <= 2; ++dx) {
                const int x = std::clamp(tx + dx, 0, p_.width - 1);
                const int y = std::clamp(ty + dy, 0, p_.height - 1);
                const unsigned char* b = p_.at(x, y);
                if (std::abs(a[0] - b[0]) <= 48 && std::abs(a[1] - b[1]) <= 48 &&
                    std::abs(a[2] - b[2]) <= 48)
                    return true;
            }
        return false;
    }

    // Share of the content samples whose image under the map matches them.
    double agreement(const std::function<Point(Point)>& map, double step = 3.0) const
    {
        long content = 0, agreeing = 0;
        forEachSample(
            [&](Point q) {
                if (!isContent(pixel(q)))
                    return;
                ++content;
                agreeing += matches(q, map(q));
            },
            step);
        return content ? double(agreeing) / content : 0.0;
    }

private:
    int column(double x) const { return std::clamp(int(std::floor(cx_ + x)), 0, p_.width - 1); }
    int row(double y) const { return std::clamp(int(std::floor(cy_ - y)), 0, p_.height - 1); }

    const Picture& p_;
    double cx_, cy_, radius_;
};

Point rotate(Point q, double degrees)
{
    const double a = degrees * M_PI / 180.0;
    return {q.x * std::cos(a) - q.y * std::sin(a), q.x * std::sin(a) + q.y * std::cos(a)};
}

// Reflection in the line through the centre at the given angle.
Point reflect(Point q, double degrees)
{
    const double a = 2.0 * degrees * M_PI / 180.0;
    return {q.x * std::cos(a) + q.y * std::sin(a), q.x * std::sin(a) - q.y * std::cos(a)};
}

}  // namespace

int main(int argc, char** argv)
{
    if (argc != 3 || std::atoi(argv[2]) < 4 || std::atoi(argv[2]) % 2 != 0) {
        std::fprintf(stderr, "usage: swarm_picture_check IMAGE.png EVEN_REFLECTIONS\n");
        return 2;
    }
    Picture picture;
    if (!load(argv[1], picture)) {
        std::printf("FAIL: cannot read %s\n", argv[1]);
        return 1;
    }
    const int reflections = std::atoi(argv[2]);
    const double wedge = 360.0 / reflections;
    const Checker check(picture);
    bool ok = true;

    // The edge of best mirror symmetry within one wedge: coarsely, then finely around it.
    auto mirrorAgreement = [&](double degrees, double step) {
        return check.agreement([&](Point q) { return reflect(q, degrees); }, step);
    };
    double edge = 0.0, best = -1.0;
    for (double a = 0.0; a < wedge; a += 0.5) {
        const double agreement = mirrorAgreement(a, 9.0);
        if (agreement > best) {
            best = agreement;
            edge = a;
        }
    }
    best = -1.0;
    const double coarse = edge;
    for (double a = coarse - 0.5; a <= coarse + 0.5; a += 0.1) {
        const double agreement = mirrorAgreement(a, 6.0);
        if (agreement > best) {
            best = agreement;
            edge = a;
        }
    }
    std::printf("wedge edge at %.1f degrees\n", edge);

    // Coloured buttons in every wedge copy; copy k spans edge + k * wedge degrees onwards.
    std::vector<long> samples(reflections), coloured(reflections);
    check.forEachSample([&](Point q) {
        double a = std::atan2(q.y, q.x) * 180.0 / M_PI - edge;
        a = std::fmod(a + 720.0, 360.0);
        const int k = std::min(reflections - 1, int(a / wedge));
        ++samples[k];
        coloured[k] += isSaturated(check.pixel(q));
    });
    double least = 1.0;
    for (int k = 0; k < reflections; ++k)
        least = std::min(least, double(coloured[k]) / samples[k]);
    std::printf("least coloured wedge: %.2f of its samples\n", least);
    if (least < 0.05) {
        std::printf("FAIL: a wedge without coloured buttons\n");
        ok = false;
    }

    struct Measure {
        const char* name;
        std::function<Point(Point)> map;
    };
    const Measure symmetries[] = {
        {"rotation by two wedges", [&](Point q) { return rotate(q, 2.0 * wedge); }},
        {"rotation by minus two wedges", [&](Point q) { return rotate(q, -2.0 * wedge); }},
        {"mirror in the edge", [&](Point q) { return reflect(q, edge); }},
        {"mirror in the next edge", [&](Point q) { return reflect(q, edge + wedge); }},
        {"mirror in the edge after", [&](Point q) { return reflect(q, edge + 2.0 * wedge); }},
    };
    double weakest = 1.0;
    for (const Measure& m : symmetries) {
        const double agreement = check.agreement(m.map);
        weakest = std::min(weakest, agreement);
        std::printf("%-30s %.3f\n", m.name, agreement);
        if (agreement < 0.85) {
            std::printf("FAIL: not symmetric under %s\n", m.name);
            ok = false;
        }
    }
    const double control = check.agreement([&](Point q) { return rotate(q, 0.3 * wedge); });
    std::printf("%-30s %.3f (control)\n", "rotation by 0.3 wedge", control);
    if (weakest >= 0.85 && control > weakest - 0.15) {
        std::printf("FAIL: the control rotation agrees nearly as well; the picture has too "
                    "little structure to tell\n");
        ok = false;
    }
    std::printf("%s\n", ok ? "picture ok" : "picture NOT ok");
    return ok ? 0 : 1;
}
