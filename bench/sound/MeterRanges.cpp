// Prints the range our own music drives each of the five meters through: median, 95th
// percentile and maximum of the per-block values, over a few minutes rendered with the
// program's own random draws (several seeds, as the program seeds from the clock). These
// figures are what the listen analyser scales other music to.
// Usage: sound_meter_ranges [minutes per seed] [seeds]
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <vector>

#include "common/Random.h"
#include "sound/MusicGenerator.h"

int main(int argc, char** argv)
{
    const double minutes = argc > 1 ? std::atof(argv[1]) : 3.0;
    const int seeds = argc > 2 ? std::atoi(argv[2]) : 4;
    const int blocksPerSeed = static_cast<int>(minutes * 60.0 * 22050.0 / MusicGenerator::blockFrames);
    MusicGenerator::setOutputFactory([]() -> std::unique_ptr<AudioOutput> {
        return std::make_unique<DiscardOutput>();
    });

    std::vector<double> values[LevelMeters::count];
    for (int seed = 0; seed < seeds; ++seed) {
        // The program seeds with the clock modulo 256.
        seedRandom(static_cast<unsigned>(seed * 67 % 256));
        MusicGenerator::resetState();
        LevelMeters* meters = nullptr;
        MusicGenerator::start(meters);
        for (int b = 0; b < blocksPerSeed; ++b) {
            LevelMeters* written = meters;
            MusicGenerator::renderBlock(meters);
            for (int k = 0; k < LevelMeters::count; ++k)
                values[k].push_back((*written)[k]);
        }
        MusicGenerator::stop();
    }

    const char* names[LevelMeters::count] = {"rootDrone", "fifthOctaveDrones", "highDrone",
                                             "tabla", "sitar"};
    std::printf("%d seeds x %.1f min, %zu blocks\n", seeds, minutes, values[0].size());
    std::printf("%-18s %8s %8s %8s\n", "meter", "p50", "p95", "max");
    for (int k = 0; k < LevelMeters::count; ++k) {
        std::vector<double>& v = values[k];
        std::sort(v.begin(), v.end());
        auto at = [&](double q) { return v[static_cast<std::size_t>(q * (v.size() - 1))]; };
        std::printf("%-18s %8.4f %8.4f %8.4f\n", names[k], at(0.5), at(0.95), at(1.0));
    }
    return 0;
}
