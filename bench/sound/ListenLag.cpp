// How far each listen meter trails the sound it is made from, without a window or a
// server: a track (mono or stereo, 22050 Hz) goes through the analyser in the capture's
// fragments, and each meter is cross-correlated with the track's 10 ms peak envelope,
// as the outside measurement does with the picture. Prints each meter's lag (negative:
// the meter trails), its correlation, and how far the meter's adapted range (its 95th
// percentile after the first 10 s) came to our music's. Then the analysis's own delay, a
// click through it: after the track's first 10 s and 8 s of silence (the meters at rest), one full-scale
// sample; per meter, how long after it the meter first reached half its height and its
// peak (each reading stamped with the end of its hop, as it is heard).
// Usage: sound_listen_lag TRACK.wav [GAIN_DB]   (make one with make_track --rate 22050)
#include <sndfile.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "av_correlation.h"
#include "listen/ListenAnalyser.h"
#include "sound/MusicMeterRanges.h"

namespace {

constexpr double step = 0.001;  // a finer grid than the screen allows: the analysis alone
constexpr int captureFrames = 220;  // the capture's 10 ms fragments

const char* const meterNames[LevelMeters::count] = {"bass", "low", "low-mid", "onsets", "melody"};

}  // namespace

int main(int argc, char** argv)
{
    if (argc != 2 && argc != 3) {
        std::fprintf(stderr, "usage: sound_listen_lag TRACK.wav [GAIN_DB]\n");
        return 2;
    }
    SF_INFO info{};
    SNDFILE* file = sf_open(argv[1], SFM_READ, &info);
    if (!file) {
        std::fprintf(stderr, "sound_listen_lag: %s\n", sf_strerror(nullptr));
        return 2;
    }
    if (info.samplerate != static_cast<int>(ListenAnalyser::sampleRate)) {
        std::fprintf(stderr, "sound_listen_lag: the track must be at %.0f Hz\n", ListenAnalyser::sampleRate);
        sf_close(file);
        return 2;
    }
    std::vector<float> frames(static_cast<std::size_t>(info.frames * info.channels));
    sf_readf_float(file, frames.data(), info.frames);
    sf_close(file);
    const float gain = argc == 3 ? static_cast<float>(std::pow(10.0, std::atof(argv[2]) / 20.0)) : 1.0f;
    std::vector<float> mono(static_cast<std::size_t>(info.frames));
    for (std::size_t i = 0; i < mono.size(); ++i) {
        float sum = 0;
        for (int c = 0; c < info.channels; ++c)
            sum += frames[i * info.channels + c];
        mono[i] = gain * sum / static_cast<float>(info.channels);
    }

    const double rate = ListenAnalyser::sampleRate;
    std::vector<double> readingTimes;
    std::vector<LevelMeters> readings;
    ListenAnalyser analyser([&](const ListenReading& r) {
        readingTimes.push_back(static_cast<double>(r.endFrame) / rate);
        readings.push_back(r.meters);
    });
    // Each fragment reaches the analyser when its last sample has played.
    for (std::size_t at = 0; at < mono.size(); at += captureFrames)
        analyser.process(mono.data() + at, std::min<std::size_t>(captureFrames, mono.size() - at));
    // A reading holds until the next one: sample it as a staircase.
    std::vector<double> stairTimes;
    std::vector<std::vector<double>> stairs(LevelMeters::count);
    for (std::size_t i = 0; i < readings.size(); ++i) {
        for (int copy = 0; copy < 2; ++copy) {
            const double t = copy == 0 ? readingTimes[i] : (i + 1 < readings.size() ? readingTimes[i + 1] - 1e-6 : readingTimes[i]);
            stairTimes.push_back(t);
            for (int k = 0; k < LevelMeters::count; ++k)
                stairs[k].push_back(readings[i][k]);
        }
    }

    const int bin = static_cast<int>(rate / 100);
    std::vector<double> envTimes, env;
    for (std::size_t start = 0; start + bin <= mono.size(); start += bin) {
        float p = 0;
        for (int i = 0; i < bin; ++i)
            p = std::max(p, std::fabs(mono[start + i]));
        envTimes.push_back((static_cast<double>(start) + bin / 2.0) / rate);
        env.push_back(p);
    }
    const double begin = 2.0, end = envTimes.back() - 0.5;  // past the sensitivity's start
    const auto n = static_cast<std::size_t>((end - begin) / step);
    std::vector<double> heard = av::onGrid(envTimes, env, begin, step, n);
    av::removeMovingAverage(heard, 1001);
    std::printf("meter     lag_ms     r      p95/ours\n");
    for (int k = 0; k < LevelMeters::count; ++k) {
        std::vector<double> seen = av::onGrid(stairTimes, stairs[k], begin, step, n);
        av::removeMovingAverage(seen, 1001);
        const av::Peak p = av::crossCorrelate(seen, heard, 300);
        std::vector<double> adapted;
        for (std::size_t i = 0; i < readings.size(); ++i)
            if (readingTimes[i] >= 10.0)
                adapted.push_back(readings[i][k]);
        double range = 0;
        if (!adapted.empty()) {
            std::sort(adapted.begin(), adapted.end());
            range = adapted[static_cast<std::size_t>(0.95 * static_cast<double>(adapted.size() - 1))] /
                    MusicMeterRanges::p95[k];
        }
        std::printf("%-8s %+7.1f  %+.3f  %.2f\n", meterNames[k], p.lag * step * 1000, p.r, range);
    }

    const std::size_t adapted = std::min<std::size_t>(mono.size(), static_cast<std::size_t>(10 * rate));
    std::vector<float> clicked(mono.begin(), mono.begin() + static_cast<long>(adapted));
    const std::size_t clickAt = clicked.size() + static_cast<std::size_t>(8 * rate);
    clicked.resize(clickAt + static_cast<std::size_t>(rate), 0.0f);
    clicked[clickAt] = 1.0f;
    std::vector<ListenReading> afterClick;
    ListenAnalyser clickAnalyser([&](const ListenReading& r) {
        if (r.endFrame > static_cast<std::int64_t>(clickAt))
            afterClick.push_back(r);
    });
    for (std::size_t at = 0; at < clicked.size(); at += captureFrames)
        clickAnalyser.process(clicked.data() + at, std::min<std::size_t>(captureFrames, clicked.size() - at));
    std::printf("a click: meter  half_ms  peak_ms\n");
    for (int k = 0; k < LevelMeters::count; ++k) {
        std::size_t top = 0;
        for (std::size_t i = 0; i < afterClick.size(); ++i)
            if (afterClick[i].meters[k] > afterClick[top].meters[k])
                top = i;
        std::size_t half = 0;
        while (half < top && afterClick[half].meters[k] < 0.5 * afterClick[top].meters[k])
            ++half;
        const auto ms = [&](std::size_t i) {
            return 1000.0 * static_cast<double>(afterClick[i].endFrame - static_cast<std::int64_t>(clickAt)) / rate;
        };
        if (afterClick.empty() || afterClick[top].meters[k] <= 0.0)
            std::printf("%-8s  dark\n", meterNames[k]);
        else
            std::printf("%-8s %7.1f  %7.1f\n", meterNames[k], ms(half), ms(top));
    }
    return 0;
}
