// Counts the flashes in raw frames read from standard input: packed 8-bit RGB, top row
// first, WIDTH x HEIGHT each, shown FPS a second. Prints the worst second of general and
// of red flashes; exits 1 when either is above three.
// Usage: flash_count WIDTH HEIGHT FPS < frames.rgb
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "scene/FlashAnalyser.h"

int main(int argc, char** argv)
{
    const int width = argc == 4 ? std::atoi(argv[1]) : 0;
    const int height = argc == 4 ? std::atoi(argv[2]) : 0;
    const double fps = argc == 4 ? std::atof(argv[3]) : 0.0;
    if (width <= 0 || height <= 0 || fps <= 0.0) {
        std::fprintf(stderr, "usage: flash_count WIDTH HEIGHT FPS < frames.rgb\n");
        return 2;
    }
    FlashAnalyser analyser(width, height);
    std::vector<unsigned char> frame(static_cast<std::size_t>(width) * height * 3);
    int n = 0;
    while (std::fread(frame.data(), 1, frame.size(), stdin) == frame.size())
        analyser.add(frame.data(), n++ / fps);
    const FlashAnalyser::Report r = analyser.report();
    std::printf("frames %d\nworst_general %d at %.2f s\nworst_red %d at %.2f s\n", r.frames, r.worstGeneral,
                r.worstGeneralAt, r.worstRed, r.worstRedAt);
    return r.worstGeneral > 3 || r.worstRed > 3 ? 1 : 0;
}
