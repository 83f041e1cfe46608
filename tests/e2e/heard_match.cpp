// Finds where a recording's first three seconds were played, from outside: records the default
// sink's monitor, dates the marks a check sends (one line "mark" just before and one just
// after each key press), and on "match FILE" finds the recording's first three seconds in
// what the monitor heard, and its last three, by cross-correlating their envelopes on a
// 1 ms grid.
// Prints the recording's length, the time between the first two presses and the time
// the monitor took to play it; when the music was first played, against the first
// press; then the lag of the recording's first frame after the first press and of its
// last after the second, in ms, each with its correlation.
// Usage: heard_match FIFO      (lines: mark | match FILE); exits 2 on a set-up error.
#include <sndfile.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <string>
#include <utility>
#include <vector>

#include "monitor_capture.h"

namespace {

constexpr int fileRate = 22050;
// How much of each end is matched: a second of drones alone has too little shape to be
// found surely, and two seconds at times matched at 0.44, or best at a place 0.6 s off;
// three matched at 0.7 or more in the same runs, and fit in the shortest recording twice.
constexpr int matchFrames = 3 * fileRate;
constexpr int fileBin = 22;  // frames of the file per grid step: 0.998 ms
// Frames of the monitor per grid step, as near the file's as its rate allows (within
// 0.3 %, a few ms over the second matched); places in the monitor go by its own step.
constexpr int monitorBin = (MonitorCapture::rate * fileBin + fileRate / 2) / fileRate;
constexpr double step = double(monitorBin) / MonitorCapture::rate;

// The largest magnitude in each grid step.
std::vector<double> binned(const std::vector<float>& magnitude, int bin)
{
    std::vector<double> out(magnitude.size() / bin);
    for (std::size_t k = 0; k < out.size(); ++k)
        out[k] = *std::max_element(magnitude.begin() + k * bin, magnitude.begin() + (k + 1) * bin);
    return out;
}

double pearson(const std::vector<double>& a, const std::vector<double>& b, std::size_t offset)
{
    const std::size_t n = a.size();
    double ma = 0, mb = 0;
    for (std::size_t i = 0; i < n; ++i) {
        ma += a[i];
        mb += b[offset + i];
    }
    ma /= n;
    mb /= n;
    double ab = 0, aa = 0, bb = 0;
    for (std::size_t i = 0; i < n; ++i) {
        const double x = a[i] - ma, y = b[offset + i] - mb;
        ab += x * y;
        aa += x * x;
        bb += y * y;
    }
    return aa > 0 && bb > 0 ? ab / std::sqrt(aa * bb) : 0.0;
}

// The grid step at which `part` best matches the monitor, searched within two seconds
// of the time `around`, and the correlation there.
std::pair<double, double> find(const std::vector<double>& part, const std::vector<double>& monitor, double t0,
                               double around)
{
    const double from = around - 2.0 - t0, to = around + 2.0 - t0;
    double best = -2.0, at = 0.0;
    for (long k = std::max(0L, long(from / step)); k < long(to / step); ++k) {
        if (std::size_t(k) + part.size() > monitor.size())
            break;
        const double r = pearson(part, monitor, k);
        if (r > best) {
            best = r;
            at = t0 + k * step;
        }
    }
    return {at, best};
}

int match(const MonitorCapture::Take& heard, const std::vector<double>& marks, const std::string& path)
{
    SF_INFO info{};
    SNDFILE* file = sf_open(path.c_str(), SFM_READ, &info);
    if (!file || info.channels != 2 || info.samplerate != fileRate || info.frames < 2 * matchFrames ||
        marks.size() < 4) {
        std::fprintf(stderr, "heard_match: cannot read %d seconds of %s, or not two presses\n", 2 * matchFrames / fileRate,
                     path.c_str());
        if (file)
            sf_close(file);
        return 2;
    }
    std::vector<double> frames(2 * info.frames);
    sf_readf_double(file, frames.data(), info.frames);
    sf_close(file);
    // The envelopes of the recording's two ends.
    auto envelope = [&](sf_count_t begin) {
        std::vector<float> magnitude(matchFrames);
        for (int i = 0; i < matchFrames; ++i)
            magnitude[i] = static_cast<float>(
                std::max(std::abs(frames[2 * (begin + i)]), std::abs(frames[2 * (begin + i) + 1])));
        return binned(magnitude, fileBin);
    };
    const std::vector<double> monitor = binned(heard.magnitude, monitorBin);
    const double press = (marks[0] + marks[1]) / 2, second = (marks[2] + marks[3]) / 2;
    const double seconds = double(info.frames) / fileRate;
    const auto [start, r1] = find(envelope(0), monitor, heard.t0, press);
    const double matched = double(matchFrames) / fileRate;
    const auto [last, r2] = find(envelope(info.frames - matchFrames), monitor, heard.t0, second - matched);
    // The first sound of ours the monitor played: nothing else plays on this sink.
    double onset = heard.t0 + heard.magnitude.size() / double(MonitorCapture::rate);
    for (std::size_t i = 0; i < heard.magnitude.size(); ++i)
        if (heard.magnitude[i] > 0.0f) {
            onset = heard.t0 + i / double(MonitorCapture::rate);
            break;
        }
    std::printf("recording %.3f s, presses %.3f s apart, played over %.3f s\n", seconds, second - press,
                last + matched - start);
    std::printf("music first played %+.1f ms after the first press\n", (onset - press) * 1000.0);
    std::printf("first frame played %+.1f ms after the first press, correlation %.3f\n",
                (start - press) * 1000.0, r1);
    std::printf("last frame played %+.1f ms after the second press, correlation %.3f\n",
                (last + matched - second) * 1000.0, r2);
    return 0;
}

}  // namespace

int main(int argc, char** argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: heard_match FIFO\n");
        return 2;
    }
    MonitorCapture capture;
    std::string error;
    // The test runs on PulseAudio, where the default source is the null sink's monitor.
    if (!capture.start("@DEFAULT_MONITOR@", 10, error)) {
        std::fprintf(stderr, "heard_match: %s\n", error.c_str());
        return 2;
    }
    std::ifstream lines(argv[1]);
    std::vector<double> marks;
    std::string line;
    while (std::getline(lines, line)) {
        if (line == "mark") {
            marks.push_back(MonitorCapture::now());
        } else if (line.rfind("match ", 0) == 0) {
            capture.stop();
            return match(capture.take(), marks, line.substr(6));
        }
    }
    std::fprintf(stderr, "heard_match: no match asked for\n");
    return 2;
}
