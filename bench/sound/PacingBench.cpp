// Prints how evenly the sound device output releases the frame loop: the interval
// between 1024-frame block hand-overs after the one-second pre-roll, on whatever the
// default output is (the PulseAudio null sink in the test setup).
// Usage: sound_pacing_bench [blocks]
#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "sound/RtAudioOutput.h"

int main(int argc, char** argv)
{
    const int blocks = argc > 1 ? std::atoi(argv[1]) : 400;
    const double rate = 22050.0;
    std::string error;
    auto output = RtAudioOutput::open(rate, &error);
    if (!output) {
        std::fprintf(stderr, "sound_pacing_bench: no audio output (%s)\n", error.c_str());
        return 1;
    }
    double phase = 0.0;
    auto tone = [&](int frames) {
        for (int i = 0; i < frames; ++i) {
            const double v = 0.2 * std::sin(phase);
            phase += 2.0 * M_PI * 220.0 / rate;
            const double frame[2] = {v, v};
            output->tickFrame(frame);
        }
    };
    tone(static_cast<int>(rate));
    const std::uint64_t underrunsAfterPreRoll = output->underruns();

    using Clock = std::chrono::steady_clock;
    std::vector<double> intervals;
    Clock::time_point last = Clock::now();
    for (int b = 0; b < blocks; ++b) {
        tone(1024);
        const Clock::time_point now = Clock::now();
        intervals.push_back(std::chrono::duration<double, std::milli>(now - last).count());
        last = now;
    }
    const std::uint64_t underruns = output->underruns() - underrunsAfterPreRoll;
    std::sort(intervals.begin(), intervals.end());
    auto at = [&](double q) { return intervals[static_cast<std::size_t>(q * (intervals.size() - 1))]; };
    const double nominal = 1024.0 / rate * 1000.0;
    std::printf("blocks %d, nominal interval %.2f ms\n", blocks, nominal);
    std::printf("interval ms: min %.2f  p5 %.2f  median %.2f  p95 %.2f  max %.2f\n", at(0.0),
                at(0.05), at(0.5), at(0.95), at(1.0));
    std::printf("median/nominal %.3f  p95/nominal %.3f  underruns after pre-roll %llu  silent %d\n",
                at(0.5) / nominal, at(0.95) / nominal, static_cast<unsigned long long>(underruns),
                output->silent() ? 1 : 0);
    const bool even = std::fabs(at(0.5) / nominal - 1.0) <= 0.10 &&
                      std::fabs(at(0.95) / nominal - 1.0) <= 0.25 && underruns == 0 &&
                      !output->silent();
    std::printf("%s\n", even ? "even: yes" : "even: NO");
    return even ? 0 : 1;
}
