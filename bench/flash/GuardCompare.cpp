// The flash guard against our own music and against hard drum hits heard: the meters
// that reach the drawing with and without it, offline. Our music renders block by block
// (several seeds, as the program seeds from the clock) and is sampled as a 60 Hz frame
// clock would; the drums (make_track --drums-only) go through the listen analyser. Per
// meter: the largest difference guarded - unguarded, the correlation of the two series,
// and the share of frames the guard changed; then the turns a second it let through.
// Usage: flash_guard_compare [minutes per seed] [seeds] [drums.wav]
#include <sndfile.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <vector>

#include "common/Random.h"
#include "scene/FlashGuard.h"
#include "listen/ListenAnalyser.h"
#include "sound/MusicGenerator.h"

namespace {

const char* names[LevelMeters::count] = {"rootDrone", "fifthOctaveDrones", "highDrone", "tabla", "sitar"};
constexpr double frameRate = 60.0;

// Readings at 60 frames a second from a series of (time, meters).
struct Series {
    std::vector<double> times;
    std::vector<LevelMeters> meters;
};

void compare(const char* title, const Series& readings)
{
    FlashGuard guard;
    std::vector<LevelMeters> plain, guarded;
    std::size_t i = 0;
    const double end = readings.times.empty() ? 0.0 : readings.times.back();
    for (double t = 0.0; t < end; t += 1.0 / frameRate) {
        while (i + 1 < readings.times.size() && readings.times[i + 1] <= t)
            ++i;
        plain.push_back(readings.meters[i]);
        guarded.push_back(*guard.apply(&readings.meters[i], t));
    }
    std::printf("\n%s: %zu frames, %.1f s, %.2f turns a second let through\n", title, plain.size(),
                plain.size() / frameRate, guard.turns() / (plain.size() / frameRate));
    std::printf("%-18s %10s %10s %12s %10s\n", "meter", "max", "max diff", "correlation", "changed");
    for (int k = 0; k < LevelMeters::count; ++k) {
        double maxValue = 0, maxDiff = 0, sa = 0, sb = 0, saa = 0, sbb = 0, sab = 0;
        std::size_t changed = 0;
        const double n = static_cast<double>(plain.size());
        for (std::size_t f = 0; f < plain.size(); ++f) {
            const double a = plain[f][k], b = guarded[f][k];
            maxValue = std::max(maxValue, a);
            maxDiff = std::max(maxDiff, std::fabs(a - b));
            changed += a != b;
            sa += a;
            sb += b;
            saa += a * a;
            sbb += b * b;
            sab += a * b;
        }
        const double cov = sab / n - sa * sb / (n * n);
        const double va = saa / n - sa * sa / (n * n), vb = sbb / n - sb * sb / (n * n);
        const double r = va > 0 && vb > 0 ? cov / std::sqrt(va * vb) : 1.0;
        std::printf("%-18s %10.4f %10.4f %12.4f %9.2f%%\n", names[k], maxValue, maxDiff, r, 100.0 * changed / n);
    }
}

Series ourMusic(double minutes, int seeds)
{
    MusicGenerator::setOutputFactory([]() -> std::unique_ptr<AudioOutput> {
        return std::make_unique<DiscardOutput>();
    });
    Series s;
    const int blocks = static_cast<int>(minutes * 60.0 * 22050.0 / MusicGenerator::blockFrames);
    double t = 0.0;
    for (int seed = 0; seed < seeds; ++seed) {
        seedRandom(static_cast<unsigned>(seed * 67 % 256));
        MusicGenerator::resetState();
        const LevelMeters* meters = nullptr;
        MusicGenerator::start(meters);
        for (int b = 0; b < blocks; ++b) {
            MusicGenerator::renderBlock(meters);  // heard at once through this output
            s.times.push_back(t);
            s.meters.push_back(*meters);
            t += MusicGenerator::blockFrames / 22050.0;
        }
        MusicGenerator::stop();
    }
    return s;
}

bool heard(const char* path, Series& s)
{
    SF_INFO info{};
    SNDFILE* file = sf_open(path, SFM_READ, &info);
    if (!file || info.samplerate != 22050) {
        std::fprintf(stderr, "flash_guard_compare: %s is not a 22050 Hz track\n", path);
        if (file)
            sf_close(file);
        return false;
    }
    std::vector<float> frames(static_cast<std::size_t>(info.frames) * info.channels);
    sf_readf_float(file, frames.data(), info.frames);
    sf_close(file);
    std::vector<float> mono(static_cast<std::size_t>(info.frames));
    for (std::size_t i = 0; i < mono.size(); ++i) {
        double sum = 0;
        for (int c = 0; c < info.channels; ++c)
            sum += frames[i * info.channels + c];
        mono[i] = static_cast<float>(sum / info.channels);
    }
    ListenAnalyser analyser([&s](const ListenReading& r) {
        s.times.push_back(static_cast<double>(r.endFrame) / ListenAnalyser::sampleRate);
        s.meters.push_back(r.meters);
    });
    analyser.process(mono.data(), mono.size());
    return true;
}

}  // namespace

int main(int argc, char** argv)
{
    const double minutes = argc > 1 ? std::atof(argv[1]) : 2.0;
    const int seeds = argc > 2 ? std::atoi(argv[2]) : 4;
    compare("our music", ourMusic(minutes, seeds));
    if (argc > 3) {
        Series drums;
        if (!heard(argv[3], drums))
            return 1;
        compare("drum hits heard", drums);
    }
    return 0;
}
