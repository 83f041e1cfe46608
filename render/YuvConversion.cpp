// See YuvConversion.h. BT.709 in limited range: Y = 16 + 0.1826 R + 0.6142 G + 0.0620 B,
// Cb = 128 - 0.1006 R - 0.3386 G + 0.4392 B, Cr = 128 + 0.4392 R - 0.3989 G - 0.0403 B;
// chroma in 1/32768ths.
#include "render/YuvConversion.h"

namespace {

constexpr int ur = -3297, ug = -11094, ub = 14392;
constexpr int vr = 14392, vg = -13073, vb = -1320;

// Luma in 1/256ths, which keeps every sum within 16 bits and so twice as many lanes per
// vector; it is off by at most one level from the exact value.
constexpr unsigned yr8 = 47, yg8 = 157, yb8 = 16;

void lumaRow(const std::uint8_t* rgba, std::uint8_t* y, int width)
{
    for (int x = 0; x < width; ++x) {
        const std::uint16_t sum = static_cast<std::uint16_t>(yr8 * rgba[4 * x] + yg8 * rgba[4 * x + 1] +
                                                             yb8 * rgba[4 * x + 2] + (16 << 8) + 128);
        y[x] = static_cast<std::uint8_t>(sum >> 8);
    }
}

}  // namespace

void rgbaToYuv420(const std::uint8_t* rgba, int width, int height, const YuvPlanes& out, int firstRow,
                  int endRow)
{
    const long stride = static_cast<long>(width) * 4;
    for (int y = firstRow; y < endRow; y += 2) {
        // Row y from the top is row height - 1 - y from the bottom.
        const std::uint8_t* upper = rgba + (height - 1 - y) * stride;
        const std::uint8_t* lower = upper - stride;
        std::uint8_t* y0 = out.data[0] + static_cast<long>(y) * out.stride[0];
        std::uint8_t* y1 = y0 + out.stride[0];
        std::uint8_t* u = out.data[1] + static_cast<long>(y / 2) * out.stride[1];
        std::uint8_t* v = out.data[2] + static_cast<long>(y / 2) * out.stride[2];
        lumaRow(upper, y0, width);
        lumaRow(lower, y1, width);
        for (int x = 0; x < width / 2; ++x) {
            const std::uint8_t* a = upper + 8 * x;
            const std::uint8_t* b = lower + 8 * x;
            const int r = a[0] + a[4] + b[0] + b[4];
            const int g = a[1] + a[5] + b[1] + b[5];
            const int bl = a[2] + a[6] + b[2] + b[6];
            // Four pixels' sums: two more bits of shift.
            u[x] = static_cast<std::uint8_t>((ur * r + ug * g + ub * bl + (128 << 17) + (1 << 16)) >> 17);
            v[x] = static_cast<std::uint8_t>((vr * r + vg * g + vb * bl + (128 << 17) + (1 << 16)) >> 17);
        }
    }
}
