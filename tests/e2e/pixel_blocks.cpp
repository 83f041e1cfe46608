// Whether a picture was drawn at every pixel or at half and doubled: of the 2x2 blocks at
// even coordinates that have detail around them, the share whose four pixels are equal.
// A doubled picture reads 1, one drawn at every pixel near 0. Reads a binary PPM (P6,
// 8 bits) on stdin; prints "blocks N uniform F", or fails when there is no detail.
#include <cstdio>
#include <cstdlib>
#include <vector>

namespace {

// A step between neighbours this large in any channel is detail, not noise.
constexpr int detailStep = 24;

}  // namespace

int main()
{
    int width = 0, height = 0, maxValue = 0;
    if (std::scanf("P6 %d %d %d", &width, &height, &maxValue) != 3 || maxValue != 255 ||
        width < 4 || height < 4 || std::getchar() == EOF) {
        std::fprintf(stderr, "pixel_blocks: not an 8-bit binary PPM\n");
        return 2;
    }
    std::vector<unsigned char> rgb(static_cast<std::size_t>(width) * height * 3);
    if (std::fread(rgb.data(), 1, rgb.size(), stdin) != rgb.size()) {
        std::fprintf(stderr, "pixel_blocks: the picture is cut short\n");
        return 2;
    }
    const auto at = [&](int x, int y, int c) { return int{rgb[(std::size_t(y) * width + x) * 3 + c]}; };
    const auto same = [&](int x0, int y0, int x1, int y1) {
        return at(x0, y0, 0) == at(x1, y1, 0) && at(x0, y0, 1) == at(x1, y1, 1) &&
               at(x0, y0, 2) == at(x1, y1, 2);
    };
    long blocks = 0, uniform = 0;
    for (int y = 2; y + 3 < height; y += 2) {
        for (int x = 2; x + 3 < width; x += 2) {
            // Detail: a step in the 4x4 around the block, across its rows or columns.
            bool detail = false;
            for (int yy = y - 1; yy <= y + 2 && !detail; ++yy)
                for (int xx = x - 1; xx <= x + 2 && !detail; ++xx)
                    for (int c = 0; c < 3 && !detail; ++c)
                        detail = std::abs(at(xx, yy, c) - at(xx + 1, yy, c)) >= detailStep ||
                                 std::abs(at(xx, yy, c) - at(xx, yy + 1, c)) >= detailStep;
            if (!detail)
                continue;
            ++blocks;
            if (same(x, y, x + 1, y) && same(x, y, x, y + 1) && same(x, y, x + 1, y + 1))
                ++uniform;
        }
    }
    if (blocks == 0) {
        std::fprintf(stderr, "pixel_blocks: no detail in the picture\n");
        return 1;
    }
    std::printf("blocks %ld uniform %.3f\n", blocks, static_cast<double>(uniform) / blocks);
    return 0;
}
