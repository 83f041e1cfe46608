// Compares two frames dumped by frame_bench --dump (RGB bytes, bottom row first): the
// figures of FrameComparison on one line, and the difference, four times amplified, as a
// PNG.
// Usage: frame_diff WIDTH HEIGHT BEFORE AFTER DIFF.png
#include <png.h>

#include "tools/framediff/FrameComparison.h"

#include <cstdio>
#include <cstdlib>
#include <vector>

namespace {

using Image = std::vector<unsigned char>;

// Succeeds only if the file holds exactly the expected bytes. The extra read must hit the end of
// the file, so a longer dump, such as one of a larger frame, is refused too.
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
    // libpng reports an error by jumping back to this setjmp, which then returns non-zero and
    // enters the cleanup branch. Both pointers are set before it and left alone until the final
    // destroy, so they are still valid after the jump. The same branch handles a failed creation
    // of either struct.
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
    // Closing flushes what is still buffered, so a full disk may show only here; its result
    // therefore decides success.
    return std::fclose(out) == 0;
}

}  // namespace

int main(int argc, char** argv)
{
    if (argc != 6) {
        std::fprintf(stderr, "usage: frame_diff WIDTH HEIGHT BEFORE AFTER DIFF.png\n");
        return 2;
    }
    // atoi yields 0 for text that is no number, which the check below turns away.
    const int w = std::atoi(argv[1]), h = std::atoi(argv[2]);
    if (w < 1 || h < 1) {
        std::fprintf(stderr, "frame_diff: a frame of %sx%s has no pixels\n", argv[1], argv[2]);
        return 2;
    }
    // The cast comes first so that the whole product is computed in size_t rather than int.
    const std::size_t bytes = static_cast<std::size_t>(w) * h * 3;
    Image a, b;
    // With both buffers at exactly this size, compareFrames cannot return early with its zeroed
    // result.
    if (!readFrame(argv[3], bytes, a) || !readFrame(argv[4], bytes, b)) {
        std::fprintf(stderr, "frame_diff: %s and %s must each hold %zu bytes\n", argv[3], argv[4], bytes);
        return 2;
    }
    const FrameComparison r = compareFrames(w, h, a, b);
    // The last figure is the sharpness ratio: 12 before and 9 after print x0.750, a softer
    // picture. It prints as 0 when the first frame has no sharpness to divide by.
    std::printf("mean abs diff %.3f levels (lit pixels: %.3f over %ld)  max %d  pixels off by >%d: %ld, "
                "off any edge: %ld  worst %dx%d block mean %.2f  sharpness before %.2f after %.2f (x%.3f)\n",
                r.meanAbs, r.litMeanAbs, r.litPixels, r.largest, FrameComparison::clearLevels, r.clearPixels,
                r.clearOffEdge, FrameComparison::blockSize, FrameComparison::blockSize, r.worstBlock,
                r.sharpnessBefore, r.sharpnessAfter,
                r.sharpnessBefore > 0.0 ? r.sharpnessAfter / r.sharpnessBefore : 0.0);
    // The figures are already printed by now, so they survive a failed PNG. The exit code tells
    // only whether the tool ran, not whether the frames differ.
    if (!writePng(argv[5], w, h, differenceImage(a, b))) {
        std::fprintf(stderr, "frame_diff: cannot write %s\n", argv[5]);
        return 1;
    }
    return 0;
}
