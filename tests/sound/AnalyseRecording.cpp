// Checks a recording of the music: `parec --format=s16le --rate=22050 --channels=2`.
// Passes when it is not silent, does not clip, carries no offset (no one-second mean of
// either channel above 1 % of full scale), and its spectrum shows the drone chord
// (peaks near 55, 82.4, 110 and 220 Hz above the neighbouring bands).
// With --from-onset SECONDS only that much is analysed, from where the sound begins (the
// drones ring loudest in their first seconds), and each chord tone is judged in its best
// one-second window: from the onset, where every drone is struck, a tone stands clear in
// one window at least, and the short windows are wide enough for the strings' slight
// flatness.
// With --dropouts it only counts the gaps in the sound instead: runs of at least 3 ms of
// digital silence between the first and the last sound, as an output that ran dry
// leaves them (the drones never fall silent while the music plays).
// With --min-tones N, N of the chord's four tones must stand out rather than all four:
// music heard mid-phrase may have one drone between plucks.
// A FILE whose name ends in .flac (the program's own recordings) is decoded first, to
// the same 16-bit samples.
// With --level FROM TO it prints the RMS level in dBFS of the seconds FROM to TO of the
// recording, both channels together, instead.
// With --steps FILE TIME... the volume went up at the first TIME (seconds into the
// recording, as the keys were sent), down at the next, and so on. The moment a recording
// begins is known only roughly, and a change is heard some lead after its keys, so the
// steps are found in the recording itself: the one delay that best sets the 50 ms levels
// apart into loud and quiet stretches. It prints that delay, each stretch's RMS level and
// floor (its quietest fifth of 50 ms levels), and the mean over the changes of how far
// the loud stretch's floor either side stands above the quiet one's.
// Usage: analyse_recording [--min-tones N] [--from-onset SECONDS] FILE
//        | analyse_recording --dropouts FILE
//        | analyse_recording --level FROM TO FILE
//        | analyse_recording --steps FILE TIME TIME...
#include <algorithm>
#include <cmath>
#include <complex>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

#include <sndfile.h>

namespace {

// The recording as s16le stereo bytes; false when it cannot be read.
bool readRecording(const char* path, std::vector<char>& bytes)
{
    const std::string name = path;
    if (name.size() < 5 || name.compare(name.size() - 5, 5, ".flac") != 0) {
        std::ifstream in(path, std::ios::binary);
        if (!in)
            return false;
        bytes.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
        return true;
    }
    SF_INFO info{};
    SNDFILE* file = sf_open(path, SFM_READ, &info);
    if (!file)
        return false;
    if (info.channels != 2 || info.samplerate != 22050) {
        std::printf("FAIL: %d channels at %d Hz\n", info.channels, info.samplerate);
        sf_close(file);
        return false;
    }
    short buffer[2 * 4096];
    sf_count_t got;
    while ((got = sf_readf_short(file, buffer, 4096)) > 0)
        for (sf_count_t i = 0; i < 2 * got; ++i) {
            bytes.push_back(static_cast<char>(buffer[i] & 0xFF));
            bytes.push_back(static_cast<char>((buffer[i] >> 8) & 0xFF));
        }
    sf_close(file);
    return true;
}

// Power at one frequency over the whole recording (Goertzel), Hann-windowed.
double powerAt(const std::vector<double>& x, double frequency, double rate)
{
    const double w = 2.0 * M_PI * frequency / rate;
    const double coefficient = 2.0 * std::cos(w);
    double s1 = 0.0, s2 = 0.0;
    const std::size_t n = x.size();
    for (std::size_t i = 0; i < n; ++i) {
        const double hann = 0.5 - 0.5 * std::cos(2.0 * M_PI * i / (n - 1));
        const double s0 = x[i] * hann + coefficient * s1 - s2;
        s2 = s1;
        s1 = s0;
    }
    return s1 * s1 + s2 * s2 - coefficient * s1 * s2;
}

// How far a chord tone stands above the bands a few semitones either side of it, which
// lie between the chord's tones.
double peakRatio(const std::vector<double>& x, double f, double rate)
{
    const double tone = std::max({powerAt(x, f * 0.995, rate), powerAt(x, f, rate),
                                  powerAt(x, f * 1.005, rate)});
    const double below = powerAt(x, f * std::pow(2.0, -2.5 / 12), rate);
    const double above = powerAt(x, f * std::pow(2.0, 2.5 / 12), rate);
    return tone / std::max(below, above);
}

// The best peakRatio over one-second windows that advance by half a second: a drone rings
// out between its plucks and a drum stroke swells a neighbouring band now and then, so a
// tone is judged where it is heard clearest.
double bestWindowRatio(const std::vector<double>& x, double f, double rate)
{
    const std::size_t length = static_cast<std::size_t>(rate);
    double best = 0.0;
    for (std::size_t start = 0; start + length <= x.size(); start += length / 2)
        best = std::max(best, peakRatio(std::vector<double>(x.begin() + start, x.begin() + start + length), f, rate));
    return best;
}

std::int16_t sampleAt(const std::vector<char>& bytes, std::size_t k)
{
    return static_cast<std::int16_t>(static_cast<std::uint8_t>(bytes[k]) |
                                     static_cast<std::uint8_t>(bytes[k + 1]) << 8);
}

int countDropouts(const std::vector<char>& bytes)
{
    const double rate = 22050.0;
    const std::size_t frames = bytes.size() / 4;
    auto quiet = [&](std::size_t f) {
        return std::abs(int(sampleAt(bytes, f * 4))) <= 2 && std::abs(int(sampleAt(bytes, f * 4 + 2))) <= 2;
    };
    std::size_t first = 0, last = frames;
    while (first < frames && quiet(first))
        ++first;
    while (last > first && quiet(last - 1))
        --last;
    const std::size_t shortest = static_cast<std::size_t>(0.003 * rate);
    std::size_t dropouts = 0, silentFrames = 0, longest = 0, run = 0;
    for (std::size_t f = first; f <= last; ++f) {
        if (f < last && quiet(f)) {
            ++run;
            continue;
        }
        if (run >= shortest) {
            ++dropouts;
            silentFrames += run;
            longest = std::max(longest, run);
        }
        run = 0;
    }
    std::printf("dropouts %zu (%.3f s of silence, longest %.3f s) in %.1f s of sound\n", dropouts,
                silentFrames / rate, longest / rate, (last - first) / rate);
    return dropouts == 0 ? 0 : 1;
}

double frameValue(const std::vector<char>& bytes, std::size_t sample)
{
    return sampleAt(bytes, 2 * sample) / 32768.0;
}

// RMS level in dB of the samples [from, to), both channels.
double levelDb(const std::vector<char>& bytes, std::size_t from, std::size_t to)
{
    to = std::min(to, bytes.size() / 2);
    if (to <= from)
        return -200.0;
    double sum = 0.0;
    for (std::size_t i = from; i < to; ++i)
        sum += frameValue(bytes, i) * frameValue(bytes, i);
    return 10.0 * std::log10(std::max(sum / static_cast<double>(to - from), 1e-20));
}

int volumeSteps(const std::vector<char>& bytes, const std::vector<double>& times)
{
    const double rate = 22050.0;
    const double cell = 0.05;
    const auto cellSamples = static_cast<std::size_t>(cell * rate) * 2;
    std::vector<double> cells;
    for (std::size_t from = 0; from + cellSamples <= bytes.size() / 2; from += cellSamples)
        cells.push_back(levelDb(bytes, from, from + cellSamples));
    const double end = static_cast<double>(cells.size()) * cell;
    // Stretch k runs from times[k] to times[k + 1] (or to the end); odd ones are quiet.
    auto stretchOf = [&](double t, double delay) -> int {
        for (std::size_t k = times.size(); k-- > 0;)
            if (t >= times[k] + delay)
                return static_cast<int>(k);
        return -1;
    };
    // Cells within 0.2 s of a change are left out: the change ramps, and the delay is
    // searched in whole cells.
    auto settled = [&](double t, double delay) {
        for (double x : times)
            if (std::fabs(t - (x + delay)) < 0.2)
                return false;
        return true;
    };
    double bestDelay = 0.0, bestSpread = -1e9;
    for (double delay = -2.0; delay <= 2.0 + 1e-9; delay += cell) {
        double sums[2] = {0.0, 0.0};
        int counts[2] = {0, 0};
        for (std::size_t c = 0; c < cells.size(); ++c) {
            const double t = (static_cast<double>(c) + 0.5) * cell;
            const int k = stretchOf(t, delay);
            if (k < 0 || !settled(t, delay))
                continue;
            sums[k % 2] += cells[c];
            ++counts[k % 2];
        }
        if (counts[0] == 0 || counts[1] == 0)
            continue;
        const double spread = sums[0] / counts[0] - sums[1] / counts[1];
        if (spread > bestSpread) {
            bestSpread = spread;
            bestDelay = delay;
        }
    }
    std::printf("heard %.2f s after the keys (from the recording's own start)\n", bestDelay);
    // A stretch's level is the floor of its 50 ms levels, the fifth of them that is
    // quietest: the drones' bed between strokes and plucks. A stroke more or less moves a
    // stretch's RMS by several dB; the floor wanders about half as much.
    std::vector<double> levels;
    for (std::size_t k = 0; k < times.size(); ++k) {
        const double from = times[k] + bestDelay + 0.2;
        // The last stretch runs to the recording's end.
        const double to = k + 1 < times.size() ? times[k + 1] + bestDelay - 0.2 : end;
        if (to - from < 0.5 || to > end) {
            std::printf("FAIL: the recording ends before the stretch from %.2f s\n", times[k]);
            return 1;
        }
        std::vector<double> inside(cells.begin() + static_cast<std::ptrdiff_t>(std::ceil(from / cell)),
                                   cells.begin() + static_cast<std::ptrdiff_t>(std::floor(to / cell)));
        auto quietest = inside.begin() + static_cast<std::ptrdiff_t>(inside.size() / 5);
        std::nth_element(inside.begin(), quietest, inside.end());
        levels.push_back(*quietest);
        std::printf("stretch %s from %.2f s: %.2f dBFS RMS, floor %.2f dBFS\n", k % 2 ? "quiet" : "loud",
                    times[k],
                    levelDb(bytes, static_cast<std::size_t>(from * rate) * 2, static_cast<std::size_t>(to * rate) * 2),
                    levels.back());
    }
    // Each change against the stretches either side of it, averaged: over 40 s of
    // music, the mean of these wanders less than their median does.
    double sum = 0.0;
    for (std::size_t k = 0; k + 1 < levels.size(); ++k)
        sum += k % 2 ? levels[k + 1] - levels[k] : levels[k] - levels[k + 1];
    if (levels.size() < 2) {
        std::printf("FAIL: no change between two stretches\n");
        return 1;
    }
    const double difference = sum / static_cast<double>(levels.size() - 1);
    std::printf("difference %.2f\n", difference);
    return 0;
}

}  // namespace

int main(int argc, char** argv)
{
    if (argc == 3 && std::strcmp(argv[1], "--dropouts") == 0) {
        std::vector<char> bytes;
        if (!readRecording(argv[2], bytes)) {
            std::printf("FAIL: cannot read %s\n", argv[2]);
            return 2;
        }
        return countDropouts(bytes);
    }
    if (argc >= 5 && std::strcmp(argv[1], "--steps") == 0) {
        std::vector<char> bytes;
        if (!readRecording(argv[2], bytes)) {
            std::printf("FAIL: cannot read %s\n", argv[2]);
            return 2;
        }
        std::vector<double> times;
        for (int i = 3; i < argc; ++i)
            times.push_back(std::atof(argv[i]));
        if (!std::is_sorted(times.begin(), times.end())) {
            std::printf("FAIL: the times go back\n");
            return 2;
        }
        return volumeSteps(bytes, times);
    }
    if (argc == 5 && std::strcmp(argv[1], "--level") == 0) {
        std::vector<char> bytes;
        if (!readRecording(argv[4], bytes)) {
            std::printf("FAIL: cannot read %s\n", argv[4]);
            return 2;
        }
        // Seconds to samples of both channels; a TO past the end reads to the end.
        const auto from = static_cast<std::size_t>(std::max(0.0, std::atof(argv[2])) * 22050.0) * 2;
        const auto to = std::min(bytes.size() / 2,
                                 static_cast<std::size_t>(std::max(0.0, std::atof(argv[3])) * 22050.0) * 2);
        if (to <= from) {
            std::printf("FAIL: the recording does not reach %s s\n", argv[3]);
            return 1;
        }
        std::printf("%.2f\n", levelDb(bytes, from, to));
        return 0;
    }
    double window = 0.0;
    int tonesNeeded = 4;
    if (argc >= 4 && std::strcmp(argv[1], "--min-tones") == 0) {
        tonesNeeded = std::atoi(argv[2]);
        argv += 2;
        argc -= 2;
    }
    if (argc == 4 && std::strcmp(argv[1], "--from-onset") == 0) {
        window = std::atof(argv[2]);
        argv += 2;
        argc -= 2;
    }
    if (argc != 2 || window < 0.0 || tonesNeeded < 1 || tonesNeeded > 4) {
        std::fprintf(stderr, "usage: analyse_recording [--min-tones 1-4] [--from-onset SECONDS] FILE\n"
                             "       analyse_recording --dropouts FILE\n");
        return 2;
    }
    std::vector<char> bytes;
    if (!readRecording(argv[1], bytes)) {
        std::printf("FAIL: cannot read %s\n", argv[1]);
        return 1;
    }
    const double rate = 22050.0;
    std::size_t first = 0;
    std::size_t last = bytes.size();
    if (window > 0.0) {
        // The onset: the first sample above the quiet floor of a sink that plays nothing.
        while (first + 3 < bytes.size()) {
            const auto v = static_cast<std::int16_t>(static_cast<std::uint8_t>(bytes[first]) |
                                                     static_cast<std::uint8_t>(bytes[first + 1]) << 8);
            if (std::abs(int(v)) > 64)
                break;
            first += 2;
        }
        if (first + 3 >= bytes.size()) {
            std::printf("FAIL: silent (no sound begins)\n");
            return 1;
        }
        first -= first % 4;
        last = std::min(last, first + 4 * static_cast<std::size_t>(window * rate));
    }
    std::vector<double> mono;
    std::vector<double> secondSums[2];
    double peak = 0.0, sumSquares = 0.0;
    std::size_t clipped = 0;
    for (std::size_t k = first; k + 3 < last; k += 4) {
        const auto l = static_cast<std::int16_t>(static_cast<std::uint8_t>(bytes[k]) |
                                                 static_cast<std::uint8_t>(bytes[k + 1]) << 8);
        const auto r = static_cast<std::int16_t>(static_cast<std::uint8_t>(bytes[k + 2]) |
                                                 static_cast<std::uint8_t>(bytes[k + 3]) << 8);
        for (int v : {int(l), int(r)}) {
            peak = std::max(peak, std::fabs(v / 32768.0));
            clipped += v >= 32767 || v <= -32768;
        }
        const double m = (l + r) / 65536.0;
        if (mono.size() % static_cast<std::size_t>(rate) == 0) {
            secondSums[0].push_back(0.0);
            secondSums[1].push_back(0.0);
        }
        secondSums[0].back() += l / 32768.0;
        secondSums[1].back() += r / 32768.0;
        mono.push_back(m);
        sumSquares += m * m;
    }
    if (mono.size() < rate) {
        std::printf("FAIL: recording shorter than one second (%zu frames)\n", mono.size());
        return 1;
    }
    const double rms = std::sqrt(sumSquares / mono.size());
    if (window > 0.0)
        std::printf("onset at %.2f s, peaks in their best 1 s windows, ", first / 4 / rate);
    std::printf("frames %zu  rms %.5f  peak %.4f  clipped samples %zu\n", mono.size(), rms, peak,
                clipped);
    bool ok = true;
    if (rms < 1e-3) {
        std::printf("FAIL: silent\n");
        ok = false;
    }
    if (clipped > 0) {
        std::printf("FAIL: clipping\n");
        ok = false;
    }
    // Whole seconds only: a partial last window says little about an offset.
    double offset[2] = {0.0, 0.0};
    const std::size_t seconds = mono.size() / static_cast<std::size_t>(rate);
    for (int c = 0; c < 2; ++c)
        for (std::size_t s = 0; s < seconds; ++s)
            offset[c] = std::max(offset[c], std::fabs(secondSums[c][s] / rate));
    std::printf("largest one-second mean: left %.4f  right %.4f of full scale\n", offset[0], offset[1]);
    if (std::max(offset[0], offset[1]) > 0.01) {
        std::printf("FAIL: an offset from zero\n");
        ok = false;
    }
    // A struck drone stands some 25 dB clear in its best window; the bar for a best window
    // is set well above what a chance window of other sound reaches.
    const double needed = window > 0.0 ? std::pow(10.0, 12.0 / 10.0) : 4.0;
    int tones = 0;
    for (double f : {55.0, 82.41, 110.0, 220.0}) {
        const double ratio = window > 0.0 ? bestWindowRatio(mono, f, rate) : peakRatio(mono, f, rate);
        std::printf("%7.2f Hz: %.1f dB above its neighbours\n", f, 10.0 * std::log10(ratio));
        if (ratio >= needed)
            ++tones;
        else
            std::printf("no clear peak near %.2f Hz\n", f);
    }
    if (tones < tonesNeeded) {
        std::printf("FAIL: %d of the chord's 4 tones stand out, %d needed\n", tones, tonesNeeded);
        ok = false;
    }
    std::printf("%s\n", ok ? "recording ok" : "recording NOT ok");
    return ok ? 0 : 1;
}
