// Compares two frames dumped by frame_bench --dump (RGB bytes, bottom row first) and says
// whether they differ only as resampling explains: the mean absolute difference over the
// frame and over the lit pixels, how many clear differences lie away from any edge, the
// largest difference of 16x16 block means (a sprite missing, moved or tinted moves a
// block mean far more than a resampled edge does), and the sharpness of both (mean local
// gradient over the lit pixels). Writes the difference, four times amplified, as a PNG.
// Usage: frame_diff WIDTH HEIGHT BEFORE AFTER DIFF.png
#include <png.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <vector>

namespace {

using Image = std::vector<unsigned char>;

bool readFrame(const char* path, std::size_t bytes, Image& out)
{
    FILE* in = std::fopen(path, "rb");
    if (!in)
        return false;
    out.resize(bytes);
    const bool ok = std::fread(out.data(), 1, bytes, in) == bytes && std::fgetc(in) == EOF;
    std::fclose(in);
    return ok;
}

bool writePng(const char* path, int width, int height, const Image& rgb)
{
    FILE* out = std::fopen(path, "wb");
    if (!out)
        return false;
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png ? png_create_info_struct(png) : nullptr;
    if (!info || setjmp(png_jmpbuf(png))) {
        png_destroy_write_struct(&png, &info);
        std::fclose(out);
        return false;
    }
    png_init_io(png, out);
    png_set_IHDR(png, info, width, height, 8, PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE,
                 PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    png_write_info(png, info);
    // The dump's rows run from the bottom.
    for (int y = height - 1; y >= 0; --y)
        png_write_row(png, const_cast<png_bytep>(rgb.data() + static_cast<std::size_t>(y) * width * 3));
    png_write_end(png, nullptr);
    png_destroy_write_struct(&png, &info);
    return std::fclose(out) == 0;
}

}  // namespace

int main(int argc, char** argv)
{
    if (argc != 6) {
        std::fprintf(stderr, "usage: frame_diff WIDTH HEIGHT BEFORE AFTER DIFF.png\n");
        return 2;
    }
    const int w = std::atoi(argv[1]), h = std::atoi(argv[2]);
    if (w < 3 || h < 3) {
        std::fprintf(stderr, "frame_diff: a frame of %sx%s is too small\n", argv[1], argv[2]);
        return 2;
    }
    const std::size_t bytes = static_cast<std::size_t>(w) * h * 3;
    Image a, b;
    if (!readFrame(argv[3], bytes, a) || !readFrame(argv[4], bytes, b)) {
        std::fprintf(stderr, "frame_diff: %s and %s must each hold %zu bytes\n", argv[3], argv[4], bytes);
        return 2;
    }
    const auto at = [w](int x, int y) { return (static_cast<std::size_t>(y) * w + x) * 3; };
    const auto lit = [&](const Image& im, std::size_t i) { return im[i] + im[i + 1] + im[i + 2] > 0; };

    // An edge pixel: somewhere in its 5x5 neighbourhood, in either frame, a channel spans
    // more than a quarter of the range.
    std::vector<char> edge(static_cast<std::size_t>(w) * h, 0);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            for (int c = 0; c < 3 && !edge[static_cast<std::size_t>(y) * w + x]; ++c)
                for (const Image* im : {&a, &b}) {
                    int lo = 255, hi = 0;
                    for (int dy = -2; dy <= 2; ++dy)
                        for (int dx = -2; dx <= 2; ++dx) {
                            const int xx = std::clamp(x + dx, 0, w - 1), yy = std::clamp(y + dy, 0, h - 1);
                            const int v = (*im)[at(xx, yy) + c];
                            lo = std::min(lo, v), hi = std::max(hi, v);
                        }
                    if (hi - lo > 64)
                        edge[static_cast<std::size_t>(y) * w + x] = 1;
                }

    double sum = 0.0, litSum = 0.0, sharpA = 0.0, sharpB = 0.0;
    long litPixels = 0, clear = 0, clearOffEdge = 0;
    int largest = 0;
    Image diff(bytes);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            const std::size_t i = at(x, y);
            int most = 0, pixelSum = 0;
            for (int c = 0; c < 3; ++c) {
                const int d = std::abs(a[i + c] - b[i + c]);
                pixelSum += d;
                most = std::max(most, d);
                diff[i + c] = static_cast<unsigned char>(std::min(255, 4 * d));
            }
            sum += pixelSum;
            largest = std::max(largest, most);
            if (most > 16) {
                ++clear;
                clearOffEdge += !edge[static_cast<std::size_t>(y) * w + x];
            }
            if (lit(a, i) || lit(b, i)) {
                ++litPixels;
                litSum += pixelSum;
                if (x + 1 < w && y + 1 < h)
                    for (int c = 0; c < 3; ++c) {
                        sharpA += std::abs(a[at(x + 1, y) + c] - a[i + c]) + std::abs(a[at(x, y + 1) + c] - a[i + c]);
                        sharpB += std::abs(b[at(x + 1, y) + c] - b[i + c]) + std::abs(b[at(x, y + 1) + c] - b[i + c]);
                    }
            }
        }

    constexpr int block = 16;
    double worstBlock = 0.0;
    for (int by = 0; by + block <= h; by += block)
        for (int bx = 0; bx + block <= w; bx += block)
            for (int c = 0; c < 3; ++c) {
                double da = 0.0, db = 0.0;
                for (int y = by; y < by + block; ++y)
                    for (int x = bx; x < bx + block; ++x) {
                        da += a[at(x, y) + c];
                        db += b[at(x, y) + c];
                    }
                worstBlock = std::max(worstBlock, std::abs(da - db) / (block * block));
            }

    const double channels = 3.0;
    std::printf("mean abs diff %.3f levels (lit pixels: %.3f over %ld)  max %d  "
                "pixels off by >16: %ld, off any edge: %ld  worst %dx%d block mean %.2f  "
                "sharpness before %.2f after %.2f (x%.3f)\n",
                sum / (channels * w * h), litPixels ? litSum / (channels * litPixels) : 0.0, litPixels,
                largest, clear, clearOffEdge, block, block, worstBlock,
                litPixels ? sharpA / (channels * litPixels) : 0.0, litPixels ? sharpB / (channels * litPixels) : 0.0,
                sharpA > 0.0 ? sharpB / sharpA : 0.0);
    if (!writePng(argv[5], w, h, diff)) {
        std::fprintf(stderr, "frame_diff: cannot write %s\n", argv[5]);
        return 1;
    }
    return 0;
}
