// Measures from outside how far the picture on screen is from the sound heard: records
// the default sink's monitor, grabs a patch of the screen many times a second, and finds
// the lag at which the picture's brightness and colour best follow the sound's envelope.
// Prints picture_lead_ms (positive: the picture is ahead of the sound), the correlation
// peak, its contrast (over the median of all lags) and its significance (over the spread
// of r between unrelated series as smooth as these). A picture that ignores the sound
// still reaches a contrast of 4-6 by chance over 301 lags, but a significance of only
// 2-3; so exits 1 when the contrast is under 3 or the significance under 4, 2 on a usage
// or set-up error.
// Beside the whole shapes it measures rises, as a person sees a flash against a hit:
// where the picture's features start rising against where the sound's highs do
// (onset_lead_ms, within 100 ms either way), with onset_significance and onset_follows
// (whether that stands out from chance, at least 4, and off the end of the lags). A
// picture that rises at once and falls slowly reads late by whole shapes, not by rises.
// The rises do not decide the exit status.
// Usage: av_offset [--seconds S] [--window ID] [--rect X,Y,W,H] [--min-contrast C]
//                  [--min-significance Z] [--source MONITOR] [--fragment-ms N]
//                  [--search-ms N] [--frames N]
// --search-ms looks for the peak only within N ms either side of zero (the contrast
// still weighs it against all 1.5 s): a check that knows where a following picture can
// be is not fooled by a chance peak a second away.
// --frames goes on past --seconds until the picture has changed N times, for at most
// three times --seconds: a renderer too slow to keep its pace shows fewer frames a
// second, each up longer, and over the same seconds the peak comes out broad and noisy
// (at ten passes on one slow core, some 7 frames a second: a lag off by 55 ms in one
// run of four, and contrast and significance at the thresholds).
// The monitor is read in fragments of 10 ms unless told: on pipewire-pulse a fragment
// becomes the graph's quantum, and one under 21.3 ms (1024 frames at 48 kHz) makes the
// graph run short cycles that a loaded machine misses, losing samples of the recording.
#include <X11/Xlib.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "av_correlation.h"
#include "av_onsets.h"
#include "monitor_capture.h"
#include "screen_patch.h"

namespace {

constexpr double step = 0.010;         // the common grid
constexpr std::size_t detrendPoints = 101;  // about 1 s
constexpr int maxLagSteps = 150;       // +-1.5 s
constexpr double minGrabInterval = 0.008;  // at most ~125 grabs per second

struct Options {
    double seconds = 20;
    Window window = 0;
    int x = 0, y = 0, w = 0, h = 0;
    double minContrast = 3;
    double minSignificance = 4;
    std::string source = "@DEFAULT_MONITOR@";
    int fragmentMs = 10;
    int searchMs = 1500;
    int frames = 0;
};

bool parse(int argc, char** argv, Options& o)
{
    for (int i = 1; i < argc; ++i) {
        const bool more = i + 1 < argc;
        if (!std::strcmp(argv[i], "--seconds") && more) {
            o.seconds = std::atof(argv[++i]);
        } else if (!std::strcmp(argv[i], "--window") && more) {
            o.window = std::strtoul(argv[++i], nullptr, 0);
        } else if (!std::strcmp(argv[i], "--rect") && more) {
            if (std::sscanf(argv[++i], "%d,%d,%d,%d", &o.x, &o.y, &o.w, &o.h) != 4 || o.w <= 0 ||
                o.h <= 0)
                return false;
        } else if (!std::strcmp(argv[i], "--min-contrast") && more) {
            o.minContrast = std::atof(argv[++i]);
        } else if (!std::strcmp(argv[i], "--min-significance") && more) {
            o.minSignificance = std::atof(argv[++i]);
        } else if (!std::strcmp(argv[i], "--source") && more) {
            o.source = argv[++i];
        } else if (!std::strcmp(argv[i], "--fragment-ms") && more) {
            o.fragmentMs = std::atoi(argv[++i]);
        } else if (!std::strcmp(argv[i], "--search-ms") && more) {
            o.searchMs = std::atoi(argv[++i]);
        } else if (!std::strcmp(argv[i], "--frames") && more) {
            o.frames = std::atoi(argv[++i]);
        } else {
            return false;
        }
    }
    return o.seconds >= 4 && o.frames >= 0 && o.fragmentMs >= 1 && o.fragmentMs <= 100 && o.searchMs >= 10 &&
           o.searchMs <= 1500;
}

int xErrors = 0;
int countXError(Display*, XErrorEvent*)
{
    ++xErrors;
    return 0;
}

// The 10 ms peak envelope of the sound, dated at each bin's middle.
void envelope(const MonitorCapture::Take& take, std::vector<double>& t, std::vector<double>& v)
{
    const int bin = MonitorCapture::rate / 100;
    for (std::size_t start = 0; start + bin <= take.magnitude.size(); start += bin) {
        float p = 0;
        for (int i = 0; i < bin; ++i)
            p = std::max(p, take.magnitude[start + i]);
        t.push_back(take.t0 + (static_cast<double>(start) + bin / 2.0) / MonitorCapture::rate);
        v.push_back(p);
    }
}

// The refined index of the largest of v[from..to].
double peakWithin(const std::vector<double>& v, std::size_t from, std::size_t to)
{
    return from + av::peakIndex(std::vector<double>(v.begin() + from, v.begin() + to + 1));
}

}  // namespace

int main(int argc, char** argv)
{
    Options options;
    if (!parse(argc, argv, options)) {
        std::fprintf(stderr, "usage: av_offset [--seconds S>=4] [--window ID] [--rect X,Y,W,H] "
                             "[--min-contrast C] [--min-significance Z] [--source MONITOR] "
                             "[--fragment-ms 1-100] [--search-ms 10-1500] [--frames N]\n");
        return 2;
    }
    Display* display = XOpenDisplay(nullptr);
    if (!display) {
        std::fprintf(stderr, "av_offset: cannot open the display\n");
        return 2;
    }
    XSetErrorHandler(countXError);
    const Window target = options.window ? options.window : DefaultRootWindow(display);
    ScreenPatch patch;
    std::string error;
    if (!patch.open(display, target, options.x, options.y, options.w, options.h, error)) {
        std::fprintf(stderr, "av_offset: %s\n", error.c_str());
        return 2;
    }
    MonitorCapture sound;
    if (!sound.start(options.source, options.fragmentMs, error)) {
        std::fprintf(stderr, "av_offset: %s\n", error.c_str());
        return 2;
    }

    std::vector<double> grabTimes;
    std::vector<ScreenPatch::Features> grabs;
    double grabBusy = 0, worstGrab = 0;
    const double begin = MonitorCapture::now();
    int changes = 0;
    auto more = [&](double elapsed) {
        return elapsed < options.seconds || (changes < options.frames && elapsed < 3 * options.seconds);
    };
    for (double now = begin; more(now - begin); now = MonitorCapture::now()) {
        ScreenPatch::Features f{};
        const bool ok = patch.grab(f);
        const double end = MonitorCapture::now();
        if (ok) {
            changes += !grabs.empty() && f != grabs.back();
            grabTimes.push_back((now + end) / 2);
            grabs.push_back(f);
        }
        grabBusy += end - now;
        worstGrab = std::max(worstGrab, end - now);
        if (end - now < minGrabInterval)
            std::this_thread::sleep_for(std::chrono::duration<double>(minGrabInterval - (end - now)));
    }
    const double seconds = MonitorCapture::now() - begin;
    sound.stop();
    if (sound.abandoned())
        std::fprintf(stderr, "av_offset: the monitor stopped answering; measuring what arrived\n");
    XCloseDisplay(display);
    const MonitorCapture::Take take = sound.take();

    std::printf("patch %s\n", patch.describe().c_str());
    std::printf("grab_seconds %.1f\n", seconds);
    std::printf("grabs_per_s %.1f\n", static_cast<double>(grabs.size()) / seconds);
    std::printf("picture_changes_per_s %.1f\n", changes / seconds);
    std::printf("grab_ms mean %.2f worst %.1f\n", 1000 * grabBusy / std::max<std::size_t>(1, grabs.size()),
                1000 * worstGrab);
    std::printf("sound_seconds %.2f chunks %ld gaps_ms %.0f\n",
                static_cast<double>(take.magnitude.size()) / MonitorCapture::rate, sound.chunks(),
                1000 * take.lostSeconds);
    if (sound.failed() || xErrors || grabs.size() < 100) {
        std::fprintf(stderr, "av_offset: the recording or the grabs broke off (%d X errors)\n", xErrors);
        return 2;
    }

    std::vector<double> soundTimes, soundLevels;
    envelope(take, soundTimes, soundLevels);
    if (soundLevels.size() < 400) {
        std::fprintf(stderr, "av_offset: under 4 s of sound recorded\n");
        return 2;
    }
    const double start = std::max(grabTimes.front(), soundTimes.front());
    const double stop = std::min(grabTimes.back(), soundTimes.back());
    const auto n = static_cast<std::size_t>((stop - start) / step);
    std::vector<double> heard = av::onGrid(soundTimes, soundLevels, start, step, n);
    av::removeMovingAverage(heard, detrendPoints);
    double level = 0;
    for (double l : soundLevels)
        level = std::max(level, l);
    std::printf("sound_peak %.3f\n", level);

    // Each feature follows other voices (size, tint, glow), so each alone may peak by
    // chance somewhere else; the lag is where they stand out above chance together (the
    // sum of their squared significances), and the feature that stands out most there
    // carries the figures. Peaks are looked for within the search window only.
    const int search = std::min(maxLagSteps, static_cast<int>(std::lround(options.searchMs / 1000.0 / step)));
    const std::size_t from = maxLagSteps - search, to = maxLagSteps + search;
    std::vector<std::vector<double>> series(ScreenPatch::featureCount);  // each feature's, grab by grab
    for (const auto& f : grabs)
        for (int k = 0; k < ScreenPatch::featureCount; ++k)
            series[k].push_back(f[k]);
    std::vector<std::vector<double>> curves;
    std::vector<double> chances;
    std::vector<double> joint(2 * maxLagSteps + 1, 0.0);
    for (int k = 0; k < ScreenPatch::featureCount; ++k) {
        std::vector<double> seen = av::onGrid(grabTimes, series[k], start, step, n);
        av::removeMovingAverage(seen, detrendPoints);
        const std::vector<double> curve = av::correlationCurve(seen, heard, maxLagSteps);
        const double chance = av::chanceSpread(seen, heard);
        std::vector<double> magnitudes(curve.size());
        std::transform(curve.begin(), curve.end(), magnitudes.begin(), [](double r) { return std::abs(r); });
        const double index = peakWithin(magnitudes, from, to);
        const auto at = static_cast<std::size_t>(
            std::max_element(magnitudes.begin() + from, magnitudes.begin() + to + 1) - magnitudes.begin());
        std::printf("feature %-5s lead_ms %+7.1f r %+.3f contrast %.1f chance_r %.3f\n",
                    ScreenPatch::name(k), (index - maxLagSteps) * step * 1000, curve[at],
                    av::contrastAt(curve, at), chance);
        if (chance > 0)
            for (std::size_t i = 0; i < joint.size(); ++i)
                joint[i] += curve[i] * curve[i] / (chance * chance);
        curves.push_back(curve);
        chances.push_back(chance);
    }
    const double jointIndex = peakWithin(joint, from, to);
    const auto at = static_cast<std::size_t>(std::max_element(joint.begin() + from, joint.begin() + to + 1) - joint.begin());
    const av::FeaturePeak chosen = av::mostSignificantAt(curves, chances, at, jointIndex - maxLagSteps);
    const av::Peak& best = chosen.peak;
    const int bestFeature = chosen.feature;
    std::printf("feature %s\n", ScreenPatch::name(bestFeature));
    std::printf("picture_lead_ms %+.0f\n", best.lag * step * 1000);
    std::printf("peak %.3f\n", std::abs(best.r));
    std::printf("contrast %.1f\n", best.contrast);
    std::printf("significance %.1f\n", av::significance(best));

    // The rises, each grab's spread over the time since the grab before it: the change
    // came on screen somewhere in that time, and the screen says no more. Placed at the
    // grab alone, every rise would read late by half the time between grabs on average
    // (some 4 ms at 125 grabs a second, more when the grabs are slow).
    const auto riseN = static_cast<std::size_t>((stop - start) / av::riseStep);
    std::vector<std::vector<double>> pictureRises;
    for (const std::vector<double>& values : series)
        pictureRises.push_back(av::grabRises(grabTimes, values, start, av::riseStep, riseN));
    std::vector<double> intervals;
    for (std::size_t i = 1; i < grabTimes.size(); ++i)
        intervals.push_back(grabTimes[i] - grabTimes[i - 1]);
    std::nth_element(intervals.begin(), intervals.begin() + intervals.size() / 2, intervals.end());
    const av::OnsetLead onset =
        av::onsetLead(std::vector<double>(take.wave.begin(), take.wave.end()), MonitorCapture::rate, start - take.t0,
                      pictureRises, av::riseBlurSteps(intervals[intervals.size() / 2]));
    std::printf("onset_feature %s\n", ScreenPatch::name(onset.rise.feature));
    std::printf("onset_lead_ms %+.1f\n", onset.rise.peak.lag * av::riseStep * 1000);
    std::printf("onset_contrast %.1f\n", onset.rise.peak.contrast);
    std::printf("onset_significance %.1f\n", av::significance(onset.rise.peak));
    std::printf("onset_follows %s\n", onset.follows() ? "yes" : "no");
    if (best.contrast < options.minContrast || av::significance(best) < options.minSignificance) {
        std::printf("the picture does not follow the sound (contrast under %.1f or significance "
                    "under %.1f)\n", options.minContrast, options.minSignificance);
        return 1;
    }
    return 0;
}
