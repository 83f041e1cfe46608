// Writes a video's frames and sound whose offset is known by construction, for checking
// how file_av_offset reads a picture that rises at once and falls slowly, as our meters
// do: drum hits at irregular times (0.12-0.7 s apart), and a picture that brightens by
// each hit's strength in the very frame the hit starts and then falls in 140 ms steps,
// holding each and then dropping to 0.7 of it as our meters fall (with --fade, fading
// smoothly with that time constant instead). Every hit starts on a frame boundary; with
// --lead-ms the sound is moved later by that much (earlier when negative), so the
// picture leads it by exactly that. With --anywhere the hits fall anywhere in a frame's
// time, each shown from the frame that holds it, so the picture leads them by half a
// frame on average (and --lead-ms more). Prints the number of hits and how far the
// picture leads them on average. The same seed gives the same fixture.
// Output: frames as rgb24 of 64x36 at FPS, the sound as mono s16le at 22050 Hz.
// Usage: file_av_fixture [--fps F] [--seconds S] [--lead-ms L] [--seed N] [--fade]
//                        [--anywhere] FRAMES.rgb SOUND.s16
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <random>
#include <vector>

namespace {

constexpr int width = 64, height = 36, soundRate = 22050;
constexpr double fallSeconds = 0.140;
constexpr double pi = 3.14159265358979323846;

bool writeAll(const char* path, const void* data, std::size_t bytes)
{
    std::FILE* f = std::fopen(path, "wb");
    if (!f) {
        std::fprintf(stderr, "file_av_fixture: cannot write %s\n", path);
        return false;
    }
    const bool ok = std::fwrite(data, 1, bytes, f) == bytes;
    return std::fclose(f) == 0 && ok;
}

}  // namespace

int main(int argc, char** argv)
{
    double fps = 60, seconds = 20, leadMs = 0;
    unsigned seed = 1;
    const char* paths[2] = {nullptr, nullptr};
    int given = 0;
    bool bad = false, fade = false, anywhere = false;
    for (int i = 1; i < argc; ++i) {
        const bool more = i + 1 < argc;
        if (!std::strcmp(argv[i], "--fps") && more)
            fps = std::atof(argv[++i]);
        else if (!std::strcmp(argv[i], "--seconds") && more)
            seconds = std::atof(argv[++i]);
        else if (!std::strcmp(argv[i], "--lead-ms") && more)
            leadMs = std::atof(argv[++i]);
        else if (!std::strcmp(argv[i], "--seed") && more)
            seed = static_cast<unsigned>(std::strtoul(argv[++i], nullptr, 0));
        else if (!std::strcmp(argv[i], "--anywhere"))
            anywhere = true;
        else if (!std::strcmp(argv[i], "--fade"))
            fade = true;
        else if (given < 2 && argv[i][0] != '-')
            paths[given++] = argv[i];
        else
            bad = true;
    }
    if (bad || given != 2 || !(fps >= 10 && fps <= 240) || !(seconds >= 5 && seconds <= 600) ||
        !(std::abs(leadMs) <= 200)) {
        std::fprintf(stderr,
                     "usage: file_av_fixture [--fps F] [--seconds S] [--lead-ms L] [--seed N] [--fade] "
                     "[--anywhere] FRAMES.rgb SOUND.s16\n");
        return 2;
    }
    std::mt19937 random(seed);
    auto uniform = [&](double lo, double hi) { return std::uniform_real_distribution<double>(lo, hi)(random); };
    std::normal_distribution<double> noise(0.0, 1.0);

    const auto frames = static_cast<long>(seconds * fps);
    const auto samples = static_cast<std::size_t>(seconds * soundRate);
    double leadSum = 0;
    int hits = 0;
    std::vector<double> brightness(static_cast<std::size_t>(frames), 0.0), sound(samples, 0.0);
    for (double t = 0.5 + uniform(0, 0.3); t < seconds - 0.8; t += uniform(0.12, 0.7)) {
        const long frame = anywhere ? static_cast<long>(std::floor(t * fps)) : std::lround(std::ceil(t * fps));
        const double strength = uniform(0.4, 1.0);
        for (long k = frame; k < frames; ++k) {
            const double after = (k - frame) / fps / fallSeconds;
            brightness[static_cast<std::size_t>(k)] +=
                strength * (fade ? std::exp(-after) : std::pow(0.7, std::floor(after)));
        }
        // The hit: a click of differenced noise over a falling sine, as make_track's drums.
        const double onset = (anywhere ? t : frame / fps) + leadMs / 1000.0;
        leadSum += onset - frame / fps;
        ++hits;
        const auto at = static_cast<std::size_t>(std::llround(onset * soundRate));
        const double pitch = uniform(70, 130);
        double phase = 0, previous = 0;
        for (std::size_t i = 0; i < static_cast<std::size_t>(0.35 * soundRate) && at + i < samples; ++i) {
            const double s = static_cast<double>(i) / soundRate;
            const double n = noise(random);
            const double click = (n - previous) * 0.5 * std::exp(-s / 0.004);
            previous = n;
            phase += 2 * pi * pitch * (1 + std::exp(-s / 0.03)) / soundRate;
            sound[at + i] += strength * (0.6 * click + 0.7 * std::sin(phase) * std::exp(-s / 0.09));
        }
    }

    std::vector<unsigned char> pixels(static_cast<std::size_t>(frames) * width * height * 3);
    for (long k = 0; k < frames; ++k) {
        const auto level = static_cast<unsigned char>(std::lround(std::min(1.0, brightness[k] / 1.5) * 230 + 10));
        std::fill(pixels.begin() + k * width * height * 3, pixels.begin() + (k + 1) * width * height * 3, level);
    }
    double peak = 0;
    for (double s : sound)
        peak = std::max(peak, std::abs(s));
    std::vector<std::int16_t> pcm(samples);
    for (std::size_t i = 0; i < samples; ++i)
        pcm[i] = static_cast<std::int16_t>(std::lround(sound[i] / peak * 0.8 * 32767));
    if (!writeAll(paths[0], pixels.data(), pixels.size()) || !writeAll(paths[1], pcm.data(), pcm.size() * 2))
        return 1;
    std::printf("hits %d\npicture_lead_ms %+.2f\n", hits, leadSum / hits * 1000);
    return 0;
}
