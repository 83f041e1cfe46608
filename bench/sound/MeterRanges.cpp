// Prints the range our own music drives each of the five meters through: median, 95th
// percentile and maximum of the per-block values, over a few minutes rendered with the
// program's own random draws (several seeds, as the program seeds from the clock). These
// figures are what the listen analyser scales other music to.
// Then the same music, mixed to mono as the desktop would play it, through the listen
// analyser at full level and 20 dB down: the ranges it reaches once adapted (readings
// from 20 s on), as fractions of the targets.
// Usage: sound_meter_ranges [minutes per seed] [seeds]
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <vector>

#include "common/Random.h"
#include "listen/ListenAnalyser.h"
#include "sound/MusicGenerator.h"
#include "sound/MusicMeterRanges.h"

namespace {

const char* names[LevelMeters::count] = {"rootDrone", "fifthOctaveDrones", "highDrone", "tabla",
                                         "sitar"};
const std::int64_t adaptedFrom = static_cast<std::int64_t>(20.0 * ListenAnalyser::sampleRate);

struct Heard {
    double scale;
    std::vector<double> values[LevelMeters::count];
    std::unique_ptr<ListenAnalyser> analyser;
    float chunk[MusicGenerator::blockFrames];
    int filled = 0;
};
Heard heard[2] = {{1.0, {}, nullptr, {}, 0}, {0.1, {}, nullptr, {}, 0}};

// Plays into both analysers, a block at a time as a capture would deliver it.
class ListeningOutput : public AudioOutput {
public:
    void tickFrame(const double frame[2]) override
    {
        for (Heard& h : heard) {
            h.chunk[h.filled++] = static_cast<float>(h.scale * 0.5 * (frame[0] + frame[1]));
            if (h.filled == MusicGenerator::blockFrames) {
                h.analyser->process(h.chunk, h.filled);
                h.filled = 0;
            }
        }
    }
};

void startListening()
{
    for (Heard& h : heard) {
        Heard* target = &h;
        h.filled = 0;
        h.analyser = std::make_unique<ListenAnalyser>([target](const ListenReading& r) {
            if (r.endFrame >= adaptedFrom)
                for (int k = 0; k < LevelMeters::count; ++k)
                    target->values[k].push_back(r.meters[k]);
        });
    }
}

double at(const std::vector<double>& sorted, double q)
{
    return sorted[static_cast<std::size_t>(q * (sorted.size() - 1))];
}

}  // namespace

int main(int argc, char** argv)
{
    const double minutes = argc > 1 ? std::atof(argv[1]) : 3.0;
    const int seeds = argc > 2 ? std::atoi(argv[2]) : 4;
    const int blocksPerSeed = static_cast<int>(minutes * 60.0 * 22050.0 / MusicGenerator::blockFrames);
    MusicGenerator::setOutputFactory([]() -> std::unique_ptr<AudioOutput> {
        return std::make_unique<ListeningOutput>();
    });

    std::vector<double> values[LevelMeters::count];
    for (int seed = 0; seed < seeds; ++seed) {
        // The program seeds with the clock modulo 256.
        seedRandom(static_cast<unsigned>(seed * 67 % 256));
        MusicGenerator::resetState();
        startListening();
        const LevelMeters* meters = nullptr;
        MusicGenerator::start(meters);
        for (int b = 0; b < blocksPerSeed; ++b) {
            // Heard at once through this output: the block just rendered.
            MusicGenerator::renderBlock(meters);
            for (int k = 0; k < LevelMeters::count; ++k)
                values[k].push_back((*meters)[k]);
        }
        MusicGenerator::stop();
    }

    std::printf("%d seeds x %.1f min, %zu blocks\n", seeds, minutes, values[0].size());
    std::printf("%-18s %8s %8s %8s\n", "meter", "p50", "p95", "max");
    for (int k = 0; k < LevelMeters::count; ++k) {
        std::vector<double>& v = values[k];
        std::sort(v.begin(), v.end());
        std::printf("%-18s %8.4f %8.4f %8.4f\n", names[k], at(v, 0.5), at(v, 0.95), at(v, 1.0));
    }

    std::printf("\nthe same music heard, as fractions of the p95 targets in sound/MusicMeterRanges.h\n");
    std::printf("%-18s %8s %8s %8s %8s %8s %8s\n", "meter", "p50", "p95", "max", "-20dB p50", "p95",
                "max");
    for (int k = 0; k < LevelMeters::count; ++k) {
        std::printf("%-18s", names[k]);
        for (Heard& h : heard) {
            std::vector<double>& v = h.values[k];
            std::sort(v.begin(), v.end());
            const double target = MusicMeterRanges::p95[k];
            std::printf(" %8.2f %8.2f %8.2f", at(v, 0.5) / target, at(v, 0.95) / target,
                        at(v, 1.0) / target);
        }
        std::printf("\n");
    }
    return 0;
}
