// Measures inside a video file how far its picture is from its sound, two ways, from the
// decoded frames' mean red, green and blue and their share of lit pixels. Frame k is
// dated at k / fps, the moment it shows; positive figures: the picture is ahead.
// - Whole shapes: the features against the sound's 10 ms peak envelope, correlated as
//   av_offset does on the screen: picture_lead_ms, contrast and significance. A picture
//   that rises at once and falls slowly reads later than it rises this way (some 7 ms
//   for our meters' 140 ms steps down).
// - Rises: where the features rise against where the sound's highs do, as a person
//   sees a flash against a hit: onset_lead_ms, onset_contrast, onset_significance.
// Exits 1 when the picture does not follow the sound (contrast under 3 or significance
// under 4; with --rises, by the rises: significance under 4, or the peak at the end of
// the lags looked at), 2 on a usage error.
// The inputs come from the ffmpeg tool: frames as rgb24 of WIDTHxHEIGHT, the sound as
// mono s16le at 22050 Hz.
// Usage: file_av_offset [--rises] FRAMES.rgb WIDTHxHEIGHT FPS SOUND.s16
#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <vector>

#include "av_correlation.h"
#include "av_onsets.h"

namespace {

constexpr double step = 0.010;
constexpr std::size_t detrendPoints = 101;
constexpr int maxLagSteps = 150;
constexpr int soundRate = 22050;
// A pixel counts as lit above this mean of its channels.
constexpr int litLevel = 40;

std::vector<unsigned char> slurp(const char* path)
{
    std::ifstream in(path, std::ios::binary);
    return std::vector<unsigned char>(std::istreambuf_iterator<char>(in), {});
}

}  // namespace

int main(int argc, char** argv)
{
    const bool byRises = argc > 1 && !std::strcmp(argv[1], "--rises");
    if (byRises) {
        --argc;
        ++argv;
    }
    int width = 0, height = 0;
    const double fps = argc == 5 ? std::atof(argv[3]) : 0.0;
    if (argc != 5 || std::sscanf(argv[2], "%dx%d", &width, &height) != 2 || width <= 0 || height <= 0 ||
        !(fps > 0)) {
        std::fprintf(stderr, "usage: file_av_offset [--rises] FRAMES.rgb WIDTHxHEIGHT FPS SOUND.s16\n");
        return 2;
    }
    const std::vector<unsigned char> pixels = slurp(argv[1]);
    const std::vector<unsigned char> sound = slurp(argv[4]);
    const std::size_t frameBytes = static_cast<std::size_t>(width) * height * 3;
    const std::size_t frames = pixels.size() / frameBytes;
    const std::size_t samples = sound.size() / 2;
    if (frames < 100 || samples < static_cast<std::size_t>(4 * soundRate)) {
        std::fprintf(stderr, "file_av_offset: under 100 frames or 4 s of sound\n");
        return 2;
    }

    constexpr int featureCount = 4;
    const char* names[featureCount] = {"red", "green", "blue", "lit"};
    std::vector<double> frameTimes;
    std::array<std::vector<double>, featureCount> features;
    for (std::size_t k = 0; k < frames; ++k) {
        const unsigned char* f = pixels.data() + k * frameBytes;
        double sum[3] = {0, 0, 0}, lit = 0;
        for (std::size_t p = 0; p < frameBytes; p += 3) {
            for (int c = 0; c < 3; ++c)
                sum[c] += f[p + c];
            lit += (f[p] + f[p + 1] + f[p + 2]) > 3 * litLevel;
        }
        const double count = static_cast<double>(width) * height;
        for (int c = 0; c < 3; ++c)
            features[c].push_back(sum[c] / count);
        features[3].push_back(lit / count);
        frameTimes.push_back(static_cast<double>(k) / fps);
    }
    std::vector<double> soundTimes, levels, wave(samples);
    for (std::size_t i = 0; i < samples; ++i)
        wave[i] = static_cast<std::int16_t>(sound[2 * i] | (sound[2 * i + 1] << 8)) / 32768.0;
    const int bin = soundRate / 100;
    for (std::size_t start = 0; start + bin <= samples; start += bin) {
        int peak = 0;
        for (int i = 0; i < bin; ++i) {
            const auto s = static_cast<std::int16_t>(sound[2 * (start + i)] | (sound[2 * (start + i) + 1] << 8));
            peak = std::max(peak, std::abs(static_cast<int>(s)));
        }
        soundTimes.push_back((static_cast<double>(start) + bin / 2.0) / soundRate);
        levels.push_back(peak / 32768.0);
    }
    const double start = std::max(frameTimes.front(), soundTimes.front());
    const double stop = std::min(frameTimes.back(), soundTimes.back());
    const auto n = static_cast<std::size_t>((stop - start) / step);
    std::vector<double> heard = av::onGrid(soundTimes, levels, start, step, n);
    av::removeMovingAverage(heard, detrendPoints);

    // As av_offset: the lag where the features stand out above chance together.
    std::vector<std::vector<double>> curves;
    std::vector<double> chances, joint(2 * maxLagSteps + 1, 0.0);
    for (int k = 0; k < featureCount; ++k) {
        std::vector<double> seen = av::onGrid(frameTimes, features[k], start, step, n);
        av::removeMovingAverage(seen, detrendPoints);
        curves.push_back(av::correlationCurve(seen, heard, maxLagSteps));
        chances.push_back(av::chanceSpread(seen, heard));
        if (chances.back() > 0)
            for (std::size_t i = 0; i < joint.size(); ++i)
                joint[i] += curves.back()[i] * curves.back()[i] / (chances.back() * chances.back());
    }
    const double jointIndex = av::peakIndex(joint);
    const auto at = static_cast<std::size_t>(std::max_element(joint.begin(), joint.end()) - joint.begin());
    const av::FeaturePeak chosen = av::mostSignificantAt(curves, chances, at, jointIndex - maxLagSteps);
    const av::Peak& best = chosen.peak;
    const int bestFeature = chosen.feature;
    std::printf("frames %zu sound_seconds %.2f\n", frames, static_cast<double>(samples) / soundRate);
    std::printf("feature %s\n", names[bestFeature]);
    std::printf("picture_lead_ms %+.1f\n", best.lag * step * 1000);
    std::printf("contrast %.1f\n", best.contrast);
    std::printf("significance %.1f\n", av::significance(best));

    // The rises, each frame's at the moment it shows.
    const auto riseN = static_cast<std::size_t>((stop - start) / av::riseStep);
    std::vector<std::vector<double>> pictureRises;
    for (int k = 0; k < featureCount; ++k)
        pictureRises.push_back(av::frameRises(features[k], fps, start, av::riseStep, riseN));
    const av::OnsetLead onset = av::onsetLead(wave, soundRate, start, pictureRises, av::riseBlurSteps(1 / fps));
    const av::FeaturePeak& rise = onset.rise;
    std::printf("onset_feature %s\n", names[rise.feature]);
    std::printf("onset_lead_ms %+.1f\n", rise.peak.lag * av::riseStep * 1000);
    std::printf("onset_contrast %.1f\n", rise.peak.contrast);
    std::printf("onset_significance %.1f\n", av::significance(rise.peak));
    if (byRises) {
        if (!onset.follows()) {
            std::printf("the picture's rises do not follow the sound's\n");
            return 1;
        }
        return 0;
    }
    if (best.contrast < 3 || av::significance(best) < 4) {
        std::printf("the picture does not follow the sound\n");
        return 1;
    }
    return 0;
}
