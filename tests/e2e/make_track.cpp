// Writes a test track of our own making for measuring picture against sound: drum hits
// at irregular intervals (0.12-0.7 s) and strengths, a click over a falling body; a bass
// whose notes (40-100 Hz) change at random; a melody (0.5-4 kHz) with rests. Irregular
// onsets give the cross-correlation one clear peak. The same seed gives the same track.
// With --drums-only: hard hits alone, 2-8 a second at irregular intervals, loud against
// silence, the hardest thing to watch.
// Depends on libsndfile. Usage: make_track [--seconds S] [--seed N] [--rate R] [--drums-only] OUT.wav
#include <sndfile.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <random>
#include <vector>

namespace {

constexpr double pi = 3.14159265358979323846;

class Track {
public:
    Track(double seconds, int rate, unsigned seed)
        : rate_(rate), samples_(static_cast<std::size_t>(seconds * rate), 0.0), random_(seed)
    {
    }

    // Hits every `shortest`..`longest` seconds, at `weakest`..1 of full strength.
    void addDrums(double shortest = 0.12, double longest = 0.7, double weakest = 0.25)
    {
        std::normal_distribution<double> noise(0.0, 1.0);
        for (double t = 0.3 + uniform(0, 0.3); t < seconds() - 0.3; t += uniform(shortest, longest)) {
            const double strength = uniform(weakest, 1.0);
            const double pitch = uniform(70, 130);
            const std::size_t at = index(t);
            double phase = 0, previous = 0;
            for (std::size_t i = 0; i < index(0.35) && at + i < samples_.size(); ++i) {
                const double s = static_cast<double>(i) / rate_;
                // The click: differenced noise, bright and over in a few milliseconds.
                const double n = noise(random_);
                const double click = (n - previous) * 0.5 * std::exp(-s / 0.004);
                previous = n;
                // The body: a sine falling an octave as it dies away.
                phase += 2 * pi * pitch * (1 + std::exp(-s / 0.03)) / rate_;
                const double body = std::sin(phase) * std::exp(-s / 0.09);
                samples_[at + i] += strength * (0.6 * click + 0.7 * body);
            }
        }
    }

    void addBass()
    {
        double phase = 0;
        for (double t = 0; t < seconds();) {
            const double length = uniform(0.2, 1.2);
            const double frequency = uniform(40, 100);
            const double strength = uniform(0.15, 0.35);
            note(t, length, frequency, strength, 0.01, 0.25, phase, 0.3);
            t += length;
        }
    }

    void addMelody()
    {
        double phase = 0;
        for (double t = uniform(0, 1); t < seconds();) {
            if (uniform(0, 1) < 0.3) {
                t += uniform(0.2, 1.5);  // a rest
                continue;
            }
            const double length = uniform(0.08, 0.5);
            const double frequency = 500 * std::pow(2.0, uniform(0, 3));  // 0.5-4 kHz
            note(t, length, frequency, uniform(0.05, 0.2), 0.005, 0.08, phase, 0.0);
            t += length;
        }
    }

    // Scales the mix to a peak of 0.8 and writes 16-bit PCM; false on failure.
    bool write(const char* path) const
    {
        double peak = 0;
        for (double s : samples_)
            peak = std::max(peak, std::abs(s));
        std::vector<float> out(samples_.size());
        for (std::size_t i = 0; i < out.size(); ++i)
            out[i] = static_cast<float>(peak > 0 ? samples_[i] * 0.8 / peak : 0.0);
        SF_INFO info{};
        info.samplerate = rate_;
        info.channels = 1;
        info.format = SF_FORMAT_WAV | SF_FORMAT_PCM_16;
        SNDFILE* file = sf_open(path, SFM_WRITE, &info);
        if (!file) {
            std::fprintf(stderr, "make_track: cannot write %s: %s\n", path, sf_strerror(nullptr));
            return false;
        }
        const bool ok = sf_writef_float(file, out.data(), static_cast<sf_count_t>(out.size())) ==
                        static_cast<sf_count_t>(out.size());
        sf_close(file);
        return ok;
    }

private:
    double seconds() const { return static_cast<double>(samples_.size()) / rate_; }
    std::size_t index(double t) const { return static_cast<std::size_t>(t * rate_); }
    double uniform(double lo, double hi) { return std::uniform_real_distribution<double>(lo, hi)(random_); }

    // A note with a short attack and an exponential decay; the phase runs on between
    // notes so that changes of pitch do not click. `second` adds the octave above.
    void note(double t, double length, double frequency, double strength, double attack,
              double decay, double& phase, double second)
    {
        const std::size_t at = index(t), n = index(length);
        for (std::size_t i = 0; i < n && at + i < samples_.size(); ++i) {
            const double s = static_cast<double>(i) / rate_;
            const double release = std::min(1.0, (length - s) / 0.01);
            const double shape = std::min(1.0, s / attack) * std::exp(-s / decay) * release;
            phase += 2 * pi * frequency / rate_;
            samples_[at + i] += strength * shape * (std::sin(phase) + second * std::sin(2 * phase));
        }
    }

    int rate_;
    std::vector<double> samples_;
    std::mt19937 random_;
};

}  // namespace

int main(int argc, char** argv)
{
    double seconds = 30;
    unsigned seed = 1;
    int rate = 44100;
    const char* path = nullptr;
    bool bad = false, drumsOnly = false;
    for (int i = 1; i < argc; ++i) {
        const bool more = i + 1 < argc;
        if (!std::strcmp(argv[i], "--seconds") && more)
            seconds = std::atof(argv[++i]);
        else if (!std::strcmp(argv[i], "--seed") && more)
            seed = static_cast<unsigned>(std::strtoul(argv[++i], nullptr, 0));
        else if (!std::strcmp(argv[i], "--rate") && more)
            rate = std::atoi(argv[++i]);
        else if (!std::strcmp(argv[i], "--drums-only"))
            drumsOnly = true;
        else if (!path && argv[i][0] != '-')
            path = argv[i];
        else
            bad = true;
    }
    if (bad || !path || seconds < 1 || seconds > 3600 || (rate != 22050 && rate != 44100)) {
        std::fprintf(stderr, "usage: make_track [--seconds S] [--seed N] [--rate 22050|44100] [--drums-only] OUT.wav\n");
        return 2;
    }
    Track track(seconds, rate, seed);
    if (drumsOnly) {
        track.addDrums(0.125, 0.5, 0.8);
        return track.write(path) ? 0 : 1;
    }
    track.addDrums();
    track.addBass();
    track.addMelody();
    return track.write(path) ? 0 : 1;
}
